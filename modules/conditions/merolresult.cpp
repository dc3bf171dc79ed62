/*
 * Holds one Merol measurement buffer and turns a result record into the texts, bar counts and
 * numbers that a page shows. MerolMeasurement makes the buffer from a definition and hands out
 * plain pointers to it; MerolResultView keeps such a pointer and reads values from the record
 * bytes at fixed field offsets. The readers first ask HasResult and return their empty form
 * without a record, then take the buffer's lock again for the read itself. Display scales are
 * worked out in SetUnits alone, so it has to follow SetBuffer whenever the new buffer may have
 * other units.
 */
#include "modules/conditions/merolresult.h"

#include <algorithm>
#include <mutex>

#include "core/base/unitconv.h"
#include "core/io/packed.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/conditions/speedlimits.h"
#include "text/counttexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/settingstexts.h"

namespace
{

// A severity at or above this is a warning, at or above twice it a danger.
constexpr uint8_t kWarningSeverity = 85;
constexpr uint8_t kDangerSeverity = 170;

// Gives the factor that turns a value in the source unit into the target unit. The offset and the
// integration count are required by the call but dropped here. When no conversion exists the
// factor is 1.0, so the number is shown unscaled.
double scale_between(const k7700::Unit* source, const k7700::Unit& target)
{
    double factor = 1.0;
    double offset = 0.0;
    int integrations = 0;
    if (!k7700::unit_conversion_ex(source, &target, factor, offset, integrations))
        return 1.0;
    return factor;
}

} // namespace

void MerolMeasurement::Create(const k7700::MerolParams& definition)
{
    k7700::MeasItem item;
    item.kind = k7700::kItemKindMeasurement;
    item.typeParam = k7700::DataCellTypeParam();
    // The definition is the whole parameter area of a Merol record; the
    // rest of the default record stays.
    item.typeParam.params.merol = definition;
    // The data type is set before the buffer is made from the item, and Buffer() later relies on
    // getting a Merol buffer back.
    item.typeParam.dataType = k7700::DT_MEROL;
    k7700::DataBuffer::ReplaceChildWithItem(buffer_, item);
    if (k7700::DataBufferMerol* merol = Buffer()) {
        merol->PrepareChildren();
        merol->Clear();
    }
}

void MerolMeasurement::SetUnit(const k7700::Unit& unit)
{
    k7700::DataBufferMerol* merol = Buffer();
    if (merol == nullptr)
        return;
    // The guard lives only for one call, so each buffer is changed under its own lock and no two
    // of these locks are held at once.
    const auto store = [&unit](k7700::DataBuffer& buffer) {
        std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
        buffer.item.typeParam.SetUnit(&unit);
    };
    store(*merol);
    for (int velocityCell : {0, 2, 3})
        if (merol->inner[velocityCell])
            store(*merol->inner[velocityCell]);
}

void MerolMeasurement::Clear()
{
    if (buffer_)
        buffer_->Clear();
}

void MerolMeasurement::GetBuffers(std::vector<k7700::DataBuffer*>& list) const
{
    list.clear();
    if (buffer_)
        list.push_back(buffer_.Get());
}

k7700::DataBufferMerol* MerolMeasurement::Buffer() const
{
    return dynamic_cast<k7700::DataBufferMerol*>(buffer_.Get());
}

void MerolResultView::SetUnits(const k7700::Unit& acceleration, const k7700::Unit& velocity)
{
    // Without a buffer there is no source unit to convert from, so the old scales stay and only
    // the unit texts change. SourceUnit relies on this check, as it uses buffer_ without testing
    // it.
    if (buffer_) {
        scaleAcc_ = scale_between(SourceUnit(0), acceleration);
        scaleVel_ = scale_between(SourceUnit(1), velocity);
    }
    unitAcc_ = acceleration.ToString();
    unitVel_ = velocity.ToString();
}

const k7700::Unit* MerolResultView::SourceUnit(uint32_t index) const
{
    if (auto* point = dynamic_cast<k7700::DataBufferSorvu*>(buffer_)) {
        std::lock_guard<sys::CriticalSection> guard(point->GetLock());
        const k7700::SorvuPointParams& p = point->item.typeParam.params.sorvuPoint;
        return index == 0 ? &p.acc_spec.unit : &p.vel_spec.unit;
    }
    return buffer_->GetValueUnit(index);
}

bool MerolResultView::HasResult() const
{
    if (!buffer_)
        return false;
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    return buffer_->hasRecord != 0;
}

std::wstring MerolResultView::ValueText(size_t offset, double scale, const std::wstring& unit) const
{
    double value = 0.0;
    if (HasResult()) {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        value = k7700::packed::load<double>(buffer_->result.data() + offset);
    }
    // Written as a negated comparison so that NaN also ends in the dash form, along with zero,
    // negative values and a missing result.
    if (!(value > 0.0))
        return L"- " + unit;
    return FormatNumberDefault(value * scale).str() + L" " + unit;
}

std::wstring MerolResultView::BearingValueText() const
{
    return ValueText(k7700::MerolField::kBearingValue, scaleAcc_, unitAcc_);
}

std::wstring MerolResultView::MachineValueText() const
{
    return ValueText(k7700::MerolField::kMachineValue, scaleVel_, unitVel_);
}

int MerolResultView::BarCount(uint8_t severity)
{
    if (severity == 0)
        return 0;
    // Any severity above 0 shows at least one bar, and the integer division rounds down: 1 gives
    // 1, 85 gives 1 + 6 = 7, 170 gives 1 + 13 = 14. From 243 on the result is 20, and 255 would
    // reach 21 without the cap.
    return std::min(20, 1 + 20 * severity / 255);
}

std::array<int, 6> MerolResultView::GetBarCounts() const
{
    std::array<int, 6> counts{};
    if (!HasResult())
        return counts;
    // The order here is the order of the returned counts, and the loop runs over the size of
    // counts, so both must keep the same length.
    static constexpr size_t kOrder[] = {
        k7700::MerolField::kMachineSeverity,   k7700::MerolField::kBearingSeverity,
        k7700::MerolField::kUnbalanceSeverity, k7700::MerolField::kMisalignSeverity,
        k7700::MerolField::kLoosenessSeverity, k7700::MerolField::kOtherSeverity,
    };
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = BarCount(buffer_->result[kOrder[i]]);
    return counts;
}

std::array<double, 4> MerolResultView::GetShares() const
{
    std::array<double, 4> shares{};
    if (!HasResult())
        return shares;
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    k7700::component_shares(buffer_->result.data(), shares[0], shares[1], shares[2], shares[3]);
    return shares;
}

std::wstring MerolResultView::ConditionText() const
{
    if (!HasResult())
        return std::wstring();
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    const uint8_t* record = buffer_->result.data();
    const uint8_t machine = record[k7700::MerolField::kMachineSeverity];
    const uint8_t bearing = record[k7700::MerolField::kBearingSeverity];

    std::wstring text;
    // The worse of the two severities decides: machine 40 with bearing 180 gives the danger text.
    if (machine < kWarningSeverity && bearing < kWarningSeverity)
        text = lang::Merol::ConditionOk();
    else if (machine >= kDangerSeverity || bearing >= kDangerSeverity)
        text = lang::Merol::ConditionDanger();
    else
        text = lang::Merol::ConditionWarning();

    if (machine > kWarningSeverity) {
        using FaultText = const std::wstring& (*)();
        struct Component {
            size_t offset;
            FaultText text;
        };
        static constexpr Component kComponents[] = {
            {k7700::MerolField::kUnbalanceValue, lang::Merol::Unbalance},
            {k7700::MerolField::kMisalignValue, lang::Merol::Misalignment},
            {k7700::MerolField::kLoosenessValue, lang::Merol::Looseness},
            {k7700::MerolField::kOtherValue, lang::Merol::Other},
        };
        // The search starts at the machine limit, so a component is named only if its own value
        // exceeds that limit. With a limit of 2.8, unbalance 3.0 and misalignment 4.1,
        // misalignment is named; a later equal value does not replace it. If none exceeds the
        // limit, no fault line is added.
        double best = k7700::packed::load<double>(record + k7700::MerolField::kMachineLimit);
        FaultText fault = nullptr;
        for (const Component& c : kComponents) {
            const double value = k7700::packed::load<double>(record + c.offset);
            if (value > best) {
                best = value;
                fault = c.text;
            }
        }
        if (fault)
            text += L"\n" + fault();
    }
    if (bearing > kWarningSeverity)
        text += L"\n" + lang::Merol::BearingFailure();
    return text;
}

double MerolResultView::GetSpeed() const
{
    if (!HasResult())
        return 0.0;
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    // The header is read only after HasResult has confirmed a record.
    return buffer_->currentHeader->speed;
}

std::wstring MerolResultView::IsoLimitText() const
{
    if (!HasResult())
        return std::wstring();
    float border = 0.0f;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        border = buffer_->IsoBorder();
    }
    // "over 2.8mm/s"; empty in zone A (a border of 0).
    const CString unit(unitVel_);
    // The border is scaled like the machine value, so both appear in the same unit: 2.8 with a
    // scale of 0.03937 becomes about 0.110.
    return OverText(border * scaleVel_, &unit).str();
}

std::wstring MerolResultView::IsoGroupText() const
{
    if (!HasResult())
        return std::wstring();
    // A local copy lets the lock go before the text is built.
    uint8_t machineClass = 0;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        machineClass = buffer_->IsoMachineClass();
    }
    return static_cast<const wchar_t*>(IsoClassText(&machineClass));
}

int MerolResultView::IsoMark() const
{
    if (!HasResult())
        return 0;
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    return buffer_->IsoZone();
}
