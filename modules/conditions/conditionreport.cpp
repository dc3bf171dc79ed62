/*
 * Turns the gathered condition values of one machine into headings and indented sentences.
 * SorvuReportText finds the node, gathers its input and runs Interpret, which writes the machine
 * section and then the bearings worth mentioning. Each section first calls SetBands, and the
 * level, advice and change methods then read those shared limits, so a section must be finished
 * before the next one sets its own. Faults are ranked by value and written worst first, and
 * changes against the reference records follow the statement they belong to.
 */
#include "modules/conditions/conditionreport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "platform/sys/cstring.h"
#include "text/langtexts.h"

namespace SignalAnalysis
{

using k7700::SorvuPointRecord;
using k7700::SorvuValueSet;

namespace
{

constexpr const wchar_t* kIndent = L"   ";

// The numbers index the three sentence tables below, so a level added or moved here needs the same
// change in each table.
enum Level {
    LEVEL_GOOD,
    LEVEL_APPROACH_WARNING,
    LEVEL_WARNING,
    LEVEL_ABOVE_WARNING,
    LEVEL_APPROACH_DANGER,
    LEVEL_DANGER,
    LEVEL_ABOVE_DANGER,
    LEVEL_EXTREME,
};

using TextFn = const std::wstring& (*)();

// The sentences of each level, from good condition to extreme.
constexpr TextFn kMachineSentences[] = {
    lang::Advisor::machineInGoodCondition,      lang::Advisor::machineAproachingWarning,
    lang::Advisor::machineSlightlyAboveWarning, lang::Advisor::machineAboveWarning,
    lang::Advisor::machineAproachingDanger,     lang::Advisor::machineSlightlyAboveDanger,
    lang::Advisor::machineAboveDanger,          lang::Advisor::machineExtremeDanger,
};
constexpr TextFn kBearingSentences[] = {
    lang::Advisor::bearingInGoodCondition,      lang::Advisor::bearingAproachingWarning,
    lang::Advisor::bearingSlightlyAboveWarning, lang::Advisor::bearingAboveWarning,
    lang::Advisor::bearingAproachingDanger,     lang::Advisor::bearingSlightlyAboveDanger,
    lang::Advisor::bearingAboveDanger,          lang::Advisor::bearingExtremeDanger,
};
// No good-condition sentence: below approach-warning the first one.
constexpr TextFn kSeveritySentences[] = {
    lang::Advisor::severityAproachingWarning,    lang::Advisor::severityAproachingWarning,
    lang::Advisor::severitySlightlyAboveWarning, lang::Advisor::severityAboveWarning,
    lang::Advisor::severityAproachingDanger,     lang::Advisor::severitySlightlyAboveDanger,
    lang::Advisor::severityAboveDanger,          lang::Advisor::severityExtremeDanger,
};

// Valid, with a value (DBL_MAX and FLT_MAX both mark a value that is not set).
bool is_valid(const SorvuPointRecord& record)
{
    return record.live.valid != 0 && k7700::is_defined(record.live.live);
}

// The record's value when it is valid and set, else 0.
double value_of(const SorvuPointRecord& record)
{
    return record.live.ValueOrZero();
}

// The result points into the set, so the set must outlive it; the fault entries and change pairs
// below keep such addresses.
const SorvuPointRecord& record_of(const SorvuValueSet& set, k7700::SorvuFaultClass faultClass)
{
    return set.points[faultClass];
}

// The search goes on behind the inserted value, so a value that itself contains the placeholder is
// not expanded again. The placeholder must not be empty: find would then match at each step and
// the loop would not end.
void replace_all(std::wstring& text, const std::wstring& placeholder, const std::wstring& value)
{
    for (size_t at = text.find(placeholder); at != std::wstring::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::wstring formatted(const wchar_t* format, long long value)
{
    CString text;
    text.Format(format, value);
    return text.str();
}

// The higher of two records by value; the second on a tie.
const SorvuPointRecord& higher_or_second(const SorvuPointRecord& first, const SorvuPointRecord& second)
{
    return value_of(first) > value_of(second) ? first : second;
}

} // namespace

// The four texts of each set stand in the order by which DescribeChanges indexes them: percent
// against the reference, percent against the last measurement, then the extreme pair in the same
// order. Only addresses are kept, as are the input and the threshold.
SorvuAnalyzerInterpreter::SorvuAnalyzerInterpreter(const k7700::SorvuReportInput& input, const int* threshold)
    : input_(input),
      threshold_(threshold), machineTexts_{&lang::Advisor::MachineConditionPercentChangeRef(),
                                           &lang::Advisor::MachineConditionPercentChangeLast(),
                                           &lang::Advisor::MachineConditionExtremeChangeRef(),
                                           &lang::Advisor::MachineConditionExtremeChangeLast()},
      bearingTexts_{&lang::Advisor::BearingConditionPercentChangeRef(),
                    &lang::Advisor::BearingConditionPercentChangeLast(),
                    &lang::Advisor::BearingConditionExtremeChangeRef(),
                    &lang::Advisor::BearingConditionExtremeChangeLast()},
      severityTexts_{
          &lang::Advisor::FaultSeverityPercentChangeRef(), &lang::Advisor::FaultSeverityPercentChangeLast(),
          &lang::Advisor::FaultSeverityExtremeChangeRef(), &lang::Advisor::FaultSeverityExtremeChangeLast()}
{
}

// An id without an entry counts as direction 2, so DescribeMachine words it like a point whose
// direction is not defined.
int SorvuAnalyzerInterpreter::PointDirection(uint32_t pointId) const
{
    const auto found = input_.pointInfo.find(pointId);
    return found == input_.pointInfo.end() ? 2 : found->second.direction;
}

// An unknown id gives false, which makes DescribeChanges choose the wording against the last
// measurement.
bool SorvuAnalyzerInterpreter::IsReferencePoint(uint32_t pointId) const
{
    const auto found = input_.pointInfo.find(pointId);
    return found != input_.pointInfo.end() && found->second.reference;
}

std::wstring SorvuAnalyzerInterpreter::PointName(uint32_t pointId) const
{
    const auto found = input_.pointInfo.find(pointId);
    return found == input_.pointInfo.end() ? std::wstring() : found->second.name;
}

// Null for an empty list, so a caller that dereferences the result must pass at least one record.
// The strict comparison keeps the earlier record on a tie.
const SorvuPointRecord*
SorvuAnalyzerInterpreter::HighestRecord(const std::vector<const SorvuPointRecord*>& records)
{
    const SorvuPointRecord* highest = nullptr;
    for (const SorvuPointRecord* record : records) {
        if (highest == nullptr || value_of(*record) > value_of(*highest))
            highest = record;
    }
    return highest;
}

// With W = 4 and D = 10 the limits are 3.2 approach-warning, 4 warning, 6 above-warning, 8
// approach-danger, 10 danger, 13 above-danger and 20 extreme. They ascend like this for positive
// limits with W not above D, which the top-down tests in Level rely on.
void SorvuAnalyzerInterpreter::SetBands(const SorvuPointRecord& record)
{
    const double w = record.severity.warning;
    const double d = record.severity.danger;
    bands_.warning = w;
    bands_.danger = d;
    bands_.approachWarning = w - 0.2 * w;
    bands_.aboveWarning = w + (d - w) / 3.0;
    bands_.approachDanger = d - (d - w) / 3.0;
    bands_.aboveDanger = d + 0.3 * d;
    bands_.extreme = d + d;
}

// Tests the limits from the highest down, so the first one reached decides and a value exactly on
// a limit belongs to the higher level. With W = 4 and D = 10, a value of 7 passes the
// above-warning limit of 6 but not the 8 of approach-danger, so it is LEVEL_ABOVE_WARNING.
int SorvuAnalyzerInterpreter::Level(double v) const
{
    if (v >= bands_.extreme)
        return LEVEL_EXTREME;
    if (v >= bands_.aboveDanger)
        return LEVEL_ABOVE_DANGER;
    if (v >= bands_.danger)
        return LEVEL_DANGER;
    if (v >= bands_.approachDanger)
        return LEVEL_APPROACH_DANGER;
    if (v >= bands_.aboveWarning)
        return LEVEL_ABOVE_WARNING;
    if (v >= bands_.warning)
        return LEVEL_WARNING;
    if (v >= bands_.approachWarning)
        return LEVEL_APPROACH_WARNING;
    return LEVEL_GOOD;
}

// Coarser than Level: only the warning and danger limits count. With W = 4 and D = 10, a value of
// 8.5 is worded as approaching danger yet gets the warning advice, and 3.5 gets none. The limits
// are those of the current section, not the record's own; the leading space joins the advice to
// the sentence before it.
std::wstring SorvuAnalyzerInterpreter::AdviceText(const SorvuPointRecord& record) const
{
    const double v = value_of(record);
    if (v >= bands_.danger)
        return L" " + lang::Advisor::dangerAdvice();
    if (v >= bands_.warning)
        return L" " + lang::Advisor::warningAdvice();
    return std::wstring();
}

// Rates the record by the section's bands, so a fault is worded on the machine's scale even if its
// own record carries other limits.
std::wstring SorvuAnalyzerInterpreter::SeverityText(const SorvuPointRecord& record) const
{
    return L" - " + kSeveritySentences[Level(value_of(record))]();
}

// The machine section comes first and is complete before a bearing replaces the bands. An input
// without points ends after that section, with no bearing heading.
std::wstring SorvuAnalyzerInterpreter::Interpret()
{
    std::wstring text;
    if (!input_.machineName.empty())
        text += lang::Advisor::MachineName() + L": " + input_.machineName + L"\n";
    text += DescribeMachine(input_.current, input_.reference);
    if (input_.points.empty())
        return text;
    text += lang::Advisor::ConditionsOfBearings() + L":\n";
    // DescribeBearing raises this count as it goes, so it starts at 0 again for each call of
    // Interpret.
    count_ = 0;
    std::wstring bearings;
    for (const auto& [id, point] : input_.points)
        bearings += DescribeBearing(point);
    text += bearings;
    // Both tests are needed: a bearing that has fallen back below approach-warning is not counted,
    // but its change can still be written, and the sentence must then stay out.
    if (count_ == 0 && bearings.empty())
        text += kIndent + lang::Advisor::allBearingsInGoodCondition() + L"\n";
    // The closing remark needs at least three bearings at or above their approach-warning limit.
    if (count_ > 2)
        text += kIndent + lang::Advisor::ManyBearings() + L"\n";
    return text;
}

// Rates the machine value, then looks for the faults behind it. The unbalance, misalignment,
// looseness and other values are all compared with the bands of the machine record, which stay in
// force until the text is returned. A machine record without a valid value ends the section before
// the faults.
std::wstring SorvuAnalyzerInterpreter::DescribeMachine(const SorvuValueSet& current,
                                                       const SorvuValueSet& reference)
{
    current_ = &current;
    reference_ = &reference;
    std::wstring text = lang::Advisor::MechanicalConditionOfMachine() + L":\n";
    const SorvuPointRecord& machine = record_of(current, k7700::SORVU_MACHINE);
    SetBands(machine);
    if (!is_valid(machine))
        return text + kIndent + lang::Advisor::machineMissingInfo() + L"\n";

    text += kIndent + kMachineSentences[Level(value_of(machine))]() + AdviceText(machine) + L"\n";
    text += DescribeChanges({{std::wstring(), &machine, &record_of(reference, k7700::SORVU_MACHINE)}},
                            machineTexts_);

    const SorvuPointRecord& unbal = record_of(current, k7700::SORVU_UNBAL);
    const SorvuPointRecord& misal = record_of(current, k7700::SORVU_MISAL);
    const SorvuPointRecord& loos = record_of(current, k7700::SORVU_LOOS);
    const SorvuPointRecord& other = record_of(current, k7700::SORVU_OTHER);
    const SorvuPointRecord& refUnbal = record_of(reference, k7700::SORVU_UNBAL);
    const SorvuPointRecord& refMisal = record_of(reference, k7700::SORVU_MISAL);
    const SorvuPointRecord& refLoos = record_of(reference, k7700::SORVU_LOOS);
    const SorvuPointRecord& refOther = record_of(reference, k7700::SORVU_OTHER);
    // A record without a valid value counts as 0 here, so it ranks below the faults that have a
    // positive value.
    const double u = value_of(unbal);
    const double m = value_of(misal);
    const double l = value_of(loos);
    const double o = value_of(other);
    // Four zeros mean there is nothing to name a cause from. Bit 0x80 of the unbalance record's
    // status then selects the sentence about the undefined speed instead of the general one.
    if (u == 0.0 && m == 0.0 && l == 0.0 && o == 0.0) {
        const uint32_t status = unbal.live.status;
        const bool noSpeed = (status & 0x80) != 0;
        return text + kIndent +
               (noSpeed ? lang::Advisor::speedNotDefined() : lang::Advisor::reasonMissingInfo()) + L"\n";
    }

    // The faults within a factor 1.25 of the largest, above approach-warning.
    enum Fault { UNBALANCE = 1, MISALIGNMENT = 2, LOOSENESS = 4 };
    std::vector<std::pair<double, Fault>> ranked = {{u, UNBALANCE}, {m, MISALIGNMENT}, {l, LOOSENESS}};
    // The stable sort keeps the order unbalance, misalignment, looseness for equal values. The
    // loop below needs the descending order: it takes the first entry as the largest and may stop
    // at the first one that fails.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    int dominant = 0;
    double severity = 0.0;
    // With an approach-warning limit of 3.2 and values of 5 for unbalance, 4.2 for misalignment
    // and 3.9 for looseness, 4.2 * 1.25 = 5.25 reaches 5 and joins, while 3.9 * 1.25 = 4.875 does
    // not. The result is UNBALANCE | MISALIGNMENT with severity 5.
    for (const auto& [value, fault] : ranked) {
        if (value < bands_.approachWarning || value * 1.25 < ranked.front().first)
            break;
        dominant |= fault;
        severity = std::max(severity, value);
    }

    // One undefined direction of the two is enough. It changes the wording only where misalignment
    // and looseness are both dominant; a single one of them is reported by its own name.
    const bool directionUndefined = PointDirection(misal.point_id) == 2 || PointDirection(loos.point_id) == 2;
    const std::wstring& unbalanceName = lang::Advisor::Unbalance();
    const std::wstring& misalignmentName = lang::Advisor::Misalignment();
    const std::wstring& loosenessName = lang::Advisor::Looseness();
    // Misalignment or looseness, when the direction does not tell them
    // apart: the higher of the two, now and in the reference.
    const SorvuPointRecord& misalOrLoos = higher_or_second(misal, loos);
    // The reference side is chosen on its own, so the two sides can be different faults:
    // misalignment 5 over looseness 4 now is compared with looseness 3 over misalignment 2 in the
    // reference.
    const SorvuPointRecord& refMisalOrLoos = higher_or_second(refMisal, refLoos);
    const std::wstring undefinedSuffix = L" (" + lang::Advisor::DirectionNotDefined() + L")";

    // The dominant faults form at most one joint entry, and the other fault may add a second. The
    // build functions capture this method's locals by reference, so they must run before it
    // returns and must not be stored beyond it.
    std::vector<FaultEntry> entries;
    auto add = [&](std::function<std::wstring()> build) { entries.push_back({severity, std::move(build)}); };
    const int all = UNBALANCE | MISALIGNMENT | LOOSENESS;
    // The branches compare the whole mask, so at most one matches, and each undefined-direction
    // case must stand before the plain case of the same mask. With no dominant fault none matches
    // and no entry is added.
    if (dominant == all && directionUndefined) {
        add([&, this] {
            return FaultText(lang::Advisor::UnbalanceAndMisalignmentOrLooseness() + undefinedSuffix,
                             lang::Advisor::DirectionNotDefinedAdvice(),
                             *HighestRecord({&unbal, &misal, &loos}), nullptr,
                             {{unbalanceName, &unbal, &refUnbal},
                              {lang::Advisor::MisalignmentOrLooseness(), &misalOrLoos, &refMisalOrLoos}});
        });
    } else if (dominant == all) {
        add([&, this] {
            return FaultText(lang::Advisor::UnbalanceMisalignmentAndLooseness(),
                             lang::Advisor::UnbalanceMisalignmentAndLoosenessAdvice(),
                             *HighestRecord({&unbal, &misal, &loos}), &misal,
                             {{unbalanceName, &unbal, &refUnbal},
                              {misalignmentName, &misal, &refMisal},
                              {loosenessName, &loos, &refLoos}});
        });
    } else if (dominant == (MISALIGNMENT | LOOSENESS) && directionUndefined) {
        add([&, this] {
            return FaultText(lang::Advisor::MisalignmentOrLooseness() + undefinedSuffix,
                             lang::Advisor::DirectionNotDefinedAdvice(), misalOrLoos, nullptr,
                             {{lang::Advisor::MisalignmentOrLooseness(), &misalOrLoos, &refMisalOrLoos}});
        });
    } else if (dominant == (MISALIGNMENT | LOOSENESS)) {
        add([&, this] {
            return FaultText(lang::Advisor::MisalignmentAndLooseness(),
                             lang::Advisor::MisalignmentAndLoosenessAdvice(), misalOrLoos, &misal,
                             {{misalignmentName, &misal, &refMisal}, {loosenessName, &loos, &refLoos}});
        });
    } else if (dominant == (UNBALANCE | LOOSENESS)) {
        add([&, this] {
            return FaultText(lang::Advisor::UnbalanceAndLooseness(),
                             lang::Advisor::UnbalanceAndLoosenessAdvice(), higher_or_second(unbal, loos),
                             &unbal, {{unbalanceName, &unbal, &refUnbal}, {loosenessName, &loos, &refLoos}});
        });
    } else if (dominant == (UNBALANCE | MISALIGNMENT)) {
        add([&, this] {
            return FaultText(lang::Advisor::UnbalanceAndMisalignment(),
                             lang::Advisor::UnbalanceAndMisalignmentAdvice(), higher_or_second(unbal, misal),
                             &misal,
                             {{unbalanceName, &unbal, &refUnbal}, {misalignmentName, &misal, &refMisal}});
        });
    } else if (dominant == UNBALANCE) {
        add([&, this] {
            return FaultText(unbalanceName, lang::Advisor::UnbalanceAdvice(), unbal, &unbal,
                             {{unbalanceName, &unbal, &refUnbal}});
        });
    } else if (dominant == MISALIGNMENT) {
        add([&, this] {
            return FaultText(misalignmentName, lang::Advisor::MisalignmentAdvice(), misal, &misal,
                             {{misalignmentName, &misal, &refMisal}});
        });
    } else if (dominant == LOOSENESS) {
        add([&, this] {
            return FaultText(loosenessName, lang::Advisor::LoosenessAdvice(), loos, nullptr,
                             {{loosenessName, &loos, &refLoos}});
        });
    }
    // The other fault is not held against the 1.25 factor; reaching approach-warning is enough,
    // even beside a much larger dominant fault.
    if (o >= bands_.approachWarning) {
        entries.push_back({o, [&, this] {
                               return FaultText(
                                   lang::Advisor::OtherFault(), lang::Advisor::OtherFaultAdvice(), other,
                                   nullptr, {{lang::Advisor::OtherFaultNotDescribed(), &other, &refOther}});
                           }});
    }
    // Worst first; on a tie the dominant faults stay ahead, since they were added first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FaultEntry& a, const FaultEntry& b) { return a.severity > b.severity; });
    std::wstring faults;
    // The texts are built only now, in their final order and while the bands are still the
    // machine's.
    for (const FaultEntry& entry : entries)
        faults += entry.build();
    if (!faults.empty())
        text += lang::Advisor::DetectedFaults() + L":\n" + faults;
    return text;
}

// The fault sentence is rated by the headline record, while the change lines below it compare each
// named pair separately. A joint fault can therefore be followed by several change lines.
std::wstring SorvuAnalyzerInterpreter::FaultText(const std::wstring& name, const std::wstring& advice,
                                                 const SorvuPointRecord& headline,
                                                 const SorvuPointRecord* namePoint,
                                                 const std::vector<ChangePair>& pairs) const
{
    return DescribeFault(name, advice, headline, namePoint) + DescribeChanges(pairs, severityTexts_);
}

// A null namePoint leaves the advice as it stands; otherwise the name of that record's point
// replaces each "{name}" in it. The fault's own advice comes before the general warning or danger
// advice.
std::wstring SorvuAnalyzerInterpreter::DescribeFault(const std::wstring& name, const std::wstring& advice,
                                                     const SorvuPointRecord& headline,
                                                     const SorvuPointRecord* namePoint) const
{
    std::wstring adviceText = advice;
    if (namePoint != nullptr)
        replace_all(adviceText, L"{name}", PointName(namePoint->point_id));
    return kIndent + name + SeverityText(headline) + L" " + adviceText + AdviceText(headline) + L"\n";
}

// Writes one line per pair whose change is large enough, the largest first, and an empty string
// when none is. SetBands must have run for the section, because small values are judged by its
// approach-warning limit.
std::wstring SorvuAnalyzerInterpreter::DescribeChanges(const std::vector<ChangePair>& pairs,
                                                       const ChangeTexts& texts) const
{
    struct Line {
        long long magnitude;
        std::wstring text;
    };
    std::vector<Line> lines;
    for (const ChangePair& pair : pairs) {
        const SorvuPointRecord& current = *pair.current;
        const SorvuPointRecord& reference = *pair.reference;
        if (!is_valid(current) || !is_valid(reference))
            continue;
        const double now = value_of(current);
        const double before = value_of(reference);
        // Only a pair that is low on both sides is dropped, so a fall from a high value back into
        // the good range is still reported.
        if (now < bands_.approachWarning && before < bands_.approachWarning)
            continue;
        // A reference of 0 has no percentage; one out of the integer range is
        // held at its end rather than converted unchecked.
        const double ratio = std::round((now - before) * 100.0 / before);
        if (before == 0.0 || !std::isfinite(ratio))
            continue;
        // The clamp comes before the cast because converting a double outside the integer's range
        // is undefined. A rise from 4 to 7 gives 300 / 4 = 75 percent.
        const long long percent =
            static_cast<long long>(std::clamp(ratio, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<int32_t>::max())));
        const long long magnitude = std::llabs(percent);
        // Falls count like rises, and a change equal to the threshold is reported: at 50, going
        // from 4 to 2 is -50 percent and stays in.
        if (magnitude < *threshold_)
            continue;
        const bool againstReference = IsReferencePoint(reference.point_id);
        // The sign is kept here, so only a rise can be extreme. From 1 to 11 is exactly 1000
        // percent and still shows its number; from 1 to 12 is 1100 and takes the extreme wording,
        // where no percentage is filled in.
        const bool extreme = percent > 1000;
        std::wstring text = *texts[(extreme ? 2 : 0) + (againstReference ? 0 : 1)];
        if (!extreme)
            replace_all(text, L"{percent}", formatted(L"%+lld", percent));
        if (!pair.name.empty())
            replace_all(text, L"{name}", pair.name);
        const sys::FILETIME nowTime = current.live.time;
        const sys::FILETIME beforeTime = reference.live.time;
        // FILETIME counts steps of 100 ns, and the divisor is one day of them. The casts to signed
        // come before the subtraction, so a reference newer than the current record gives a
        // negative number instead of wrapping round. Part days are dropped: 36 hours count as 1.
        const long long days = (static_cast<long long>(sys::filetime_to_u64(nowTime)) -
                                static_cast<long long>(sys::filetime_to_u64(beforeTime))) /
                               864000000000LL;
        replace_all(text, L"{days}", formatted(L"%lld", days));
        lines.push_back({magnitude, kIndent + text + L"\n"});
    }
    // Sorted by size without the sign, so a fall of 80 percent stands above a rise of 60; equal
    // sizes keep the order of the pairs.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.magnitude > b.magnitude; });
    std::wstring text;
    for (const Line& line : lines)
        text += line.text;
    return text;
}

// Rates the bearing against its own limits, which replace the bands of the section before. The
// result is empty for a record without a valid value and for a low bearing without a reported
// change. The name is looked up by the id in the record, not by the map key.
std::wstring SorvuAnalyzerInterpreter::DescribeBearing(const k7700::SorvuPointReport& point)
{
    const SorvuPointRecord& bearing = record_of(point.current, k7700::SORVU_BEARING);
    SetBands(bearing);
    if (!is_valid(bearing))
        return std::wstring();
    const std::wstring name = PointName(bearing.point_id);
    const double v = value_of(bearing);
    // The same limit as in the test below, so a counted bearing is also written.
    if (v >= bands_.approachWarning)
        ++count_;
    const std::wstring change =
        DescribeChanges({{name, &bearing, &record_of(point.reference, k7700::SORVU_BEARING)}}, bearingTexts_);
    // A bearing at 2 with an approach-warning limit of 3.2 is left out, but if its reference was 5
    // the fall of 60 percent passes a threshold of 50 and brings it into the report.
    if (change.empty() && v < bands_.approachWarning)
        return std::wstring();
    return kIndent + name + L" - " + kBearingSentences[Level(v)]() + AdviceText(bearing) + L"\n" + change;
}

} // namespace SignalAnalysis

namespace k7700
{

std::string SorvuReportText(const SorvuValueNode& root, uint32_t nodeId)
{
    // The node ids of the tree are the signed ids of the online script.
    const SorvuValueNode* found = FindSorvuNode(root, static_cast<int32_t>(nodeId));
    if (found == nullptr)
        return std::string();
    // The interpreter keeps a reference to the input and a pointer to the threshold, so both are
    // locals that live until the text has been made.
    const SorvuReportInput input = SorvuReportInput::GatherNode(*found);
    const int threshold = 50;
    SignalAnalysis::SorvuAnalyzerInterpreter interpreter(input, &threshold);
    return to_utf8(interpreter.Interpret());
}

} // namespace k7700
