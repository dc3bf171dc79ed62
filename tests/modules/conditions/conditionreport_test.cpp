// The machine condition report: the level sentences at and around every
// band, the faults found for each combination of fault values, the change
// lines against reference values, and the bearing section.

#include "modules/conditions/conditionreport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cwchar>
#include <limits>

using namespace k7700;
using SignalAnalysis::SorvuAnalyzerInterpreter;

namespace
{

constexpr uint32_t kPointA = 11;
constexpr uint32_t kPointB = 12;
// One day in FILETIME units of 100 ns: 86,400 seconds times 10,000,000.
constexpr uint64_t kDay = 864000000000ULL;

// Fills one fault class of a value set as a valid reading, with its limits and the point it was
// measured at. Status 0 raises no flag; a test that needs one, such as 0x80, sets it afterwards.
// The time defaults to 0, so two records left at the default lie 0 days apart, which the
// misalignment or looseness test relies on.
void set_record(SorvuValueSet& set, SorvuFaultClass faultClass, double value, double warning, double danger,
                uint32_t pointId, uint64_t time = 0)
{
    SorvuPointRecord& r = set.points[faultClass];
    r.live.valid = 1;
    r.live.live = value;
    r.live.status = 0;
    // The 64-bit time is split into the two 32-bit halves of a FILETIME. Both are needed, since a
    // single day of 864,000,000,000 ticks already exceeds 32 bits.
    r.live.time.dwLowDateTime = static_cast<uint32_t>(time);
    r.live.time.dwHighDateTime = static_cast<uint32_t>(time >> 32);
    r.severity.warning = warning;
    r.severity.danger = danger;
    r.point_id = pointId;
}

// A machine in good condition whose fault values are set by the test.
SorvuReportInput machine_input(double machine, double unbal, double misal, double loos, double other)
{
    // Only the current set is filled below. The reference set keeps its defaults, so no change
    // line appears unless a test adds a reference record. The machine name stays empty too, which
    // leaves out the "Machine Name" line and lets the expected texts start with kHeading.
    SorvuReportInput input;
    // Bands of W 3.75, D 7.5: approach-warning 3, above-warning 5, approach-
    // danger 6.25, above-danger 9.75, extreme 15.
    set_record(input.current, SORVU_MACHINE, machine, 3.75, 7.5, kPointA);
    // Unbalance and other faults are placed at point A, misalignment and looseness at point B. The
    // point named in the advice therefore shows which record it came from: Motor/DE for balancing,
    // Motor/NDE for aligning.
    set_record(input.current, SORVU_UNBAL, unbal, 3.75, 7.5, kPointA);
    set_record(input.current, SORVU_MISAL, misal, 3.75, 7.5, kPointB);
    set_record(input.current, SORVU_LOOS, loos, 3.75, 7.5, kPointB);
    set_record(input.current, SORVU_OTHER, other, 3.75, 7.5, kPointA);
    // Directions 0 and 1 count as defined, 2 as undefined. With 2 at point B the report cannot
    // tell misalignment from looseness and words its lines differently.
    input.pointInfo[kPointA] = {L"Motor/DE", 0, false};
    input.pointInfo[kPointB] = {L"Motor/NDE", 1, false};
    return input;
}

// The threshold is a change in percent; smaller changes against the reference get no change line.
// It is handed over by address and stays alive until Interpret has returned.
std::wstring report(const SorvuReportInput& input, int threshold = 50)
{
    SorvuAnalyzerInterpreter interpreter(input, &threshold);
    return interpreter.Interpret();
}

const std::wstring kHeading = L"Mechanical condition of the machine:\n";
// The level sentence for a machine value below 3, such as the 1.0 used by the fault and bearing
// tests. There kHeading + kGood is the fixed start of the exact comparisons.
const std::wstring kGood =
    L"   Regarding mechanical faults, the machine is in good condition. No defects have been "
    L"detected. It can be operated without time restrictions.\n";

} // namespace

TEST(ConditionReport, MissingMachineValue)
{
    // A default input has no valid machine record. Without a machine level the report ends after
    // this one sentence, with no fault or bearing section.
    SorvuReportInput input;
    input.machineName = L"Pump 3";
    EXPECT_EQ(report(input),
              L"Machine Name: Pump 3\n" + kHeading +
                  L"   Some information is missing. The machine condition cannot be determined.\n");
    // A value that is not a number, or the float no-value mark, is not set.
    for (double missing : {std::numeric_limits<double>::quiet_NaN(), static_cast<double>(FLT_MAX)}) {
        // set_record marks these records as valid, so the report has to look at the value itself
        // and not just at the valid flag.
        SorvuReportInput unset = machine_input(missing, 1, 1, 1, 1);
        EXPECT_NE(report(unset).find(L"machine condition cannot be determined"), std::wstring::npos);
    }
}

// The value at which a band starts already belongs to it: 2.99 is good but 3.0 approaches the
// warning limit, 7.4999 approaches the danger limit but 7.5 exceeds it. In terms of the limits,
// 3.0 is 0.8 times W, 5.0 and 6.25 divide the span from W to D into thirds, 9.75 is 1.3 times D
// and 15.0 is twice D.
TEST(ConditionReport, MachineLevelsAtAndAroundEachBand)
{
    struct Case {
        double value;
        const wchar_t* sentence;
        const wchar_t* advice;
    };
    const wchar_t* warningAdvice =
        L" The machine should be operated only for a limited time. Vibration measurements "
        L"should be carried out more frequently. We recommend to schedule a repair for the "
        L"next shutdown.";
    const wchar_t* dangerAdvice = L" The machine should not be operated any further.";
    // The advice changes at the two limits and not with each band: none below 3.75, limited
    // operation from 3.75 up to 7.5, no further operation from 7.5 on.
    const Case cases[] = {
        {2.99, L"It can be operated without time restrictions.", L""},
        {3.0, L"is approaching the warning limit.", L""},
        {3.7499, L"is approaching the warning limit.", L""},
        {3.75, L"has slightly exceeded the warning limit.", warningAdvice},
        {5.0, L"is above the warning limit.", warningAdvice},
        {6.25, L"is approaching the danger limit.", warningAdvice},
        {7.4999, L"is approaching the danger limit.", warningAdvice},
        {7.5, L"has slightly exceeded the danger limit.", dangerAdvice},
        {9.75, L"is above the danger limit.", dangerAdvice},
        {14.99, L"is above the danger limit.", dangerAdvice},
        {15.0, L"has exceeded the danger limit more than twice. Extremely dangerous state!", dangerAdvice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Faults below approach-warning: no fault section.
        const std::wstring text = report(machine_input(c.value, 1, 1, 1, 1));
        // With position 0, rfind can match just at the start of the text, so this is a prefix
        // test. The prefix ends before the wording that differs between the levels.
        ASSERT_EQ(text.rfind(kHeading + L"   Regarding mechanical faults, the machine", 0), 0u) << text;
        const size_t sentence = text.find(c.sentence);
        ASSERT_NE(sentence, std::wstring::npos) << text;
        // What follows the sentence must be exactly the advice and one newline, so an unwanted
        // fault, change or bearing section would fail here as well.
        EXPECT_EQ(text.substr(sentence + std::wcslen(c.sentence)), std::wstring(c.advice) + L"\n");
    }
}

TEST(ConditionReport, FaultsFoundForEachCombination)
{
    struct Case {
        const char* what;
        double u, m, l, o;
        int misalDirection;
        std::wstring faults; // the section after the heading
    };
    const std::wstring approach = L" - The severity is approaching the warning limit. ";
    const std::wstring slightly = L" - The severity has slightly exceeded the warning limit. ";
    const std::wstring warningAdvice =
        L" The machine should be operated only for a limited time. Vibration "
        L"measurements should be carried out more frequently. We recommend to schedule "
        L"a repair for the next shutdown.";
    // Faults share a line when they lie close enough to the highest value. For 6, 5 and 4.9, 6 /
    // 4.9 is about 1.22 and all three are named. For 4.7, 6 / 4.7 is about 1.28 and looseness
    // drops out, although it is near the 5 of misalignment and itself over the warning limit. The
    // shared severity is that of the highest value: 6 lies between 5 and 6.25. In the last row the
    // other fault gets its own line, ahead of unbalance, each with its own severity and advice.
    const Case cases[] = {
        {"unbalance", 3.5, 1, 1, 0, 0,
         L"   Unbalance" + approach + L"We recommend trying to balance the rotor at point Motor/DE.\n"},
        {"misalignment", 1, 3.5, 1, 0, 1,
         L"   Misalignment" + approach +
             L"We recommend trying to align the machine axis at point Motor/NDE and then performing a new "
             L"measurement.\n"},
        {"looseness", 1, 1, 4, 0, 1,
         L"   Looseness" + slightly +
             L"We recommend measuring vibrations at velocity on the mounting bolts. If any value is "
             L"significantly "
             L"higher, the bolt may be loose - we recommend tightening it." +
             warningAdvice + L"\n"},
        {"all three within 1.25", 6, 5, 4.9, 0, 1,
         L"   Unbalance, misalignment and looseness - The severity is above the warning limit. First, we "
         L"recommend "
         L"measuring the vibrations at velocity on the mounting bolts. If any value is significantly higher, "
         L"the bolt "
         L"may loose - we recommend tightening it. If all values are similar, we recommend trying to align "
         L"the "
         L"machine axis at point Motor/NDE and then performing a new measurement." +
             warningAdvice + L"\n"},
        {"looseness beyond 1.25", 6, 5, 4.7, 0, 1,
         L"   Unbalance and misalignment - The severity is above the warning limit. We recommend trying to "
         L"align the "
         L"machine axis at point Motor/NDE and then performing a new measurement." +
             warningAdvice + L"\n"},
        {"all three, direction undefined", 6, 5, 4.9, 0, 2,
         L"   Unbalance and misalignment or looseness (measurement direction not defined) - The severity is "
         L"above "
         L"the warning limit. Missing direction definition(radial, axial)) on measurement points. We advise "
         L"defining "
         L"it." +
             warningAdvice + L"\n"},
        {"misalignment and looseness", 1, 3.2, 3.5, 0, 1,
         L"   Misalignment and looseness" + approach +
             L"First, measure the vibrations at velocity on the mounting bolts. If any value is "
             L"significantly higher, "
             L"the bolt is loose - tighten it. If all values are similar, We recommend trying to align the "
             L"machine "
             L"axis at point Motor/NDE and then performing a new measurement.\n"},
        {"misalignment or looseness", 1, 3.2, 3.5, 0, 2,
         L"   Misalignment or looseness (measurement direction not defined)" + approach +
             L"Missing direction definition(radial, axial)) on measurement points. We advise defining it.\n"},
        {"unbalance and looseness, equal", 3.5, 1, 3.5, 0, 1,
         L"   Unbalance and looseness" + approach +
             L"First, we recommend measuring the vibrations at velocity on the mounting bolts. If any value "
             L"is "
             L"significantly higher, the bolt may be loose - we recommend tightening it. If all values are "
             L"similar, "
             L"we recommend trying to balance the rotor at point Motor/DE.\n"},
        {"other above the combination", 3.2, 1, 1, 4, 1,
         L"   Other fault (e.g., gear teeth, cavitation, etc.)" + slightly +
             L"We recommend performing further spectrum analysis or a consultation with a specialist." +
             warningAdvice + L"\n   Unbalance" + approach +
             L"We recommend trying to balance the rotor at point Motor/DE.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The machine value stays at 1.0, so the fault lines depend on the fault records alone and
        // appear even below a good machine level.
        SorvuReportInput input = machine_input(1.0, c.u, c.m, c.l, c.o);
        input.pointInfo[kPointB].direction = c.misalDirection;
        const std::wstring text = report(input);
        EXPECT_EQ(text, kHeading + kGood + L"Detected faults and recommended repairs:\n" + c.faults);
    }

    // Values of 2 are measured but below 3, so there is neither a fault section nor a sentence
    // about missing information.
    SorvuReportInput quiet = machine_input(1.0, 2, 2, 2, 2);
    EXPECT_EQ(report(quiet), kHeading + kGood);
    // Zero counts as not measured, even though the records are marked valid. The sentence needs
    // more than one missing class: rows above with a zero for other faults still report normally.
    SorvuReportInput zero = machine_input(1.0, 0, 0, 0, 0);
    EXPECT_EQ(report(zero),
              kHeading + kGood +
                  L"   Some information is missing. The reason for the fault cannot be determined.\n");
    // Bit 0x80 in the status of the unbalance record marks an undefined speed. It replaces the
    // general sentence with the more specific reason.
    zero.current.points[SORVU_UNBAL].live.status = 0x80;
    EXPECT_EQ(report(zero),
              kHeading + kGood +
                  L"   The machine speed is not defined. Therefore, the cause of the fault cannot be "
                  L"determined.\n");
}

TEST(ConditionReport, ChangesAgainstReferenceValues)
{
    struct Case {
        double reference;
        bool referencePoint;
        int threshold;
        const wchar_t* line; // null: no change line
    };
    // The change is (current - reference) / reference. With a current value of 4.0, a reference of
    // 1.0 gives +300% and 10.0 gives -60%. The threshold is applied without the sign: 60 passes 50
    // but not 61. A reference of 0.25 would give +1500%, which is worded as an extreme change
    // without a figure.
    const Case cases[] = {
        {1.0, false, 50,
         L"   The machine's condition has changed by +300% compared to the measurement 3 days ago.\n"},
        {10.0, true, 50,
         L"   The machine's condition has changed by -60% compared to the reference measurement 3 days "
         L"ago.\n"},
        {10.0, true, 61, nullptr},
        {0.25, true, 50,
         L"   The machine's condition has extremely changed compared to the reference measurement 3 days "
         L"ago.\n"},
        {0.0, true, 0, nullptr}, // no percentage of a zero reference
        {1e-300, true, 0,        // far beyond the integer range: held at its end
         L"   The machine's condition has extremely changed compared to the reference measurement 3 days "
         L"ago.\n"},
        {2.0, false, 50, nullptr}, // neither value reaches approach-warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // The row with reference 2.0 gets 2.5 as its current value, so that both stay below 3.
        // Elsewhere 4.0 is above 3, which is enough for a change line even if the reference is far
        // lower. The exact comparison works because the value comes unchanged from the table.
        SorvuReportInput input = machine_input(c.reference == 2.0 ? 2.5 : 4.0, 1, 1, 1, 1);
        // The reference record belongs to point B and the current one to point A. The reference
        // flag of point B, set below, therefore decides between "the measurement" and "the
        // reference measurement".
        set_record(input.reference, SORVU_MACHINE, c.reference, 3.75, 7.5, kPointB, 0);
        input.current.points[SORVU_MACHINE].live.time.dwHighDateTime = 0;
        // The reference was taken at time 0, so the distance is 3.5 days. The expected texts say
        // 3: a part of a day is dropped, not rounded up.
        const uint64_t now = 3 * kDay + kDay / 2;
        input.current.points[SORVU_MACHINE].live.time.dwLowDateTime = static_cast<uint32_t>(now);
        input.current.points[SORVU_MACHINE].live.time.dwHighDateTime = static_cast<uint32_t>(now >> 32);
        input.pointInfo[kPointB].reference = c.referencePoint;
        const std::wstring text = report(input, c.threshold);
        // Cuts off the heading and then the level sentence up to its newline. The fault values of
        // 1 add no section, so the rest must be exactly the change line or nothing.
        const std::wstring body = text.substr(kHeading.size());
        const std::wstring rest = body.substr(body.find(L'\n') + 1);
        EXPECT_EQ(rest, c.line ? c.line : L"");
    }
}

TEST(ConditionReport, MisalignmentOrLoosenessComparesTheHigherOfEach)
{
    // Without a direction the two cannot be told apart: the higher current
    // value (looseness, 3.5) is compared with the higher reference value
    // (misalignment, 1.0), not with the lower one.
    SorvuReportInput input = machine_input(1.0, 1, 3.2, 3.5, 0);
    input.pointInfo[kPointB].direction = 2;
    // Against the higher reference the change is (3.5 - 1.0) / 1.0 = +250%; against the lower one
    // it would be +600%. Current and reference times are both 0, hence "0 days ago".
    set_record(input.reference, SORVU_MISAL, 1.0, 3.75, 7.5, kPointB);
    set_record(input.reference, SORVU_LOOS, 0.5, 3.75, 7.5, kPointB);
    const std::wstring text = report(input);
    EXPECT_NE(
        text.find(L"   The fault severity Misalignment or looseness has changed by +250% compared to the "
                  L"measurement 0 days ago.\n"),
        std::wstring::npos)
        << text;
}

TEST(ConditionReport, BearingSection)
{
    // Gives each value its own point, with ids from 100 and limits of 1.0 and 2.0, so a bearing
    // approaches the warning limit from 0.8. The section is built from these point entries; the
    // bearing record of input.current stays unset.
    auto with_bearings = [](std::initializer_list<double> values) {
        SorvuReportInput input = machine_input(1.0, 1, 1, 1, 1);
        uint32_t id = 100;
        for (double v : values) {
            SorvuPointReport& point = input.points[id];
            set_record(point.current, SORVU_BEARING, v, 1.0, 2.0, id);
            input.pointInfo[id].name = L"P" + std::to_wstring(id);
            ++id;
        }
        return input;
    };
    const std::wstring heading = L"Conditions of the bearings:\n";
    const std::wstring many = L"   A worsened condition is found on many bearings.";

    EXPECT_EQ(report(with_bearings({0.5, 0.7})),
              kHeading + kGood + heading + L"   All bearings are in good condition.\n");

    // Once a bearing is worsened, the good ones are left out: P100 at 0.5 has no line. The other
    // two are listed in the order of their ids.
    const std::wstring two = report(with_bearings({0.5, 0.8, 2.0}));
    EXPECT_EQ(two.substr(two.find(heading) + heading.size()),
              L"   P101 - The bearing's condition is approaching the warning limit.\n"
              L"   P102 - The bearing's condition has slightly exceeded the danger limit. The machine should "
              L"not be "
              L"operated any further.\n");

    // Three worsened bearings are summed up in one sentence, whereas the two above were still
    // listed one by one.
    const std::wstring three = report(with_bearings({0.9, 0.8, 1.0}));
    const size_t at = three.find(many);
    ASSERT_NE(at, std::wstring::npos);
    // Finding the same position from both ends proves that the sentence occurs once. The next
    // check proves that its line is the last.
    EXPECT_EQ(at, three.rfind(many));
    EXPECT_EQ(three.find(L'\n', at), three.size() - 1);

    // An invalid bearing record is left out; no points, no section.
    SorvuReportInput invalid = with_bearings({5.0});
    // A value of 5.0 would be far beyond the danger limit of 2.0, so the good result shows that
    // the record was skipped. The point entry remains, and with it the section.
    invalid.points[100].current.points[SORVU_BEARING].live.valid = 0;
    EXPECT_EQ(report(invalid), kHeading + kGood + heading + L"   All bearings are in good condition.\n");
    EXPECT_EQ(report(with_bearings({})).find(heading), std::wstring::npos);
}

TEST(ConditionReport, PointLookupsAndHighestRecord)
{
    SorvuReportInput input = machine_input(1.0, 5, 6, 6, 1);
    int threshold = 50;
    SorvuAnalyzerInterpreter interpreter(input, &threshold);
    EXPECT_EQ(interpreter.PointDirection(kPointB), 1);
    // A point without an entry gets direction 2, so it is treated like a point whose direction is
    // undefined.
    EXPECT_EQ(interpreter.PointDirection(999), 2);
    EXPECT_FALSE(interpreter.IsReferencePoint(999));
    EXPECT_EQ(interpreter.PointName(kPointA), L"Motor/DE");
    EXPECT_EQ(interpreter.PointName(999), L"");
    const SorvuPointRecord* u = &input.current.points[SORVU_UNBAL];
    const SorvuPointRecord* m = &input.current.points[SORVU_MISAL];
    const SorvuPointRecord* l = &input.current.points[SORVU_LOOS];
    // Misalignment and looseness are both 6, and on a tie the record listed first wins. The
    // comparison is by address, because the equal values could not show which one was returned.
    EXPECT_EQ(SorvuAnalyzerInterpreter::HighestRecord({u, m, l}), m);
    EXPECT_EQ(SorvuAnalyzerInterpreter::HighestRecord({}), nullptr);
}
