/*
 * Builds a table of settings rows over a private copy of the balancer settings and writes edits
 * straight into that copy. BuildRows binds each row's id to the address of one settings field,
 * FillChoices offers the values for a row by the same id, and SetTextValue takes typed numbers. A
 * chosen value goes through ApplyChoice, which stores it and then lets SyncCounts bring the plane
 * and point counts back into line. Ids of the per-point and per-plane rows carry the index as an
 * offset from a base.
 */
#include "modules/advbalancer/gui/advbalancerdlg.h"

#include "core/base/instrumentlimits.h"
#include "core/base/numeric.h"
#include "device/instrument/instrument.h"
#include "text/channelnames.h"
#include "text/enumtexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/triggertexts.h"

#include <algorithm>

namespace
{

// At least 1, so the channel list offers channel 0 even when the instrument reports no AC channel.
int channel_count()
{
    return std::max(1, static_cast<int>(GlobalInstrument().GetAcChannelCount()));
}

} // namespace

AdvBalancerDlg::AdvBalancerDlg(const k7700::AdvBalancerSettings& settings) : settings_(settings) {}

void AdvBalancerDlg::BuildRows()
{
    // Comes first because the loops below index the per-point and per-plane arrays by the two
    // counts.
    settings_.Normalize();
    CString value;
    value.Format(L"%u", settings_.planeCount);
    AddRow(CString(lang::BalancerBasicDlg::Planes()), value, kRowPlanes, &settings_.planeCount,
           &settings_.planeCount, 4);
    value.Format(L"%u", settings_.pointCount);
    AddRow(CString(lang::BalancerBasicDlg::Points()), value, kRowPoints, &settings_.pointCount,
           &settings_.pointCount, 4);
    value = settings_.measMode == 1   ? CString(lang::BalancerBasicDlg::MeasmodeSingle())
            : settings_.measMode == 0 ? CString(lang::BalancerBasicDlg::MeasmodeOnlineMeter())
                                      : UnknownValueText();
    AddRow(CString(lang::BalancerBasicDlg::Measmode()), value, kRowMeasMode, &settings_.measMode,
           &settings_.measMode, 4);
    // Both 0 and 1 read as off here, while picking off in FillChoices stores 1.
    if (settings_.averages > 1)
        value.Format(L"%u", settings_.averages);
    else
        value = lang::Common::off();
    AddRow(CString(lang::MeasDlg::Avg()), value, kRowAverages, &settings_.averages, &settings_.averages, 4);
    value = QuantityFractionText(&settings_.resolution, false);
    CString unit;
    unit.Format(L"t = %u %s", settings_.resolution, lang::Common::revs().c_str());
    AddRow(CString(lang::MeasDlg::Resolution()), value, kRowResolution, &settings_.resolution,
           &settings_.resolution, 4, CString(), unit);
    for (uint32_t i = 0; i < settings_.pointCount; ++i) {
        CString label;
        label.Format(L"%s %c - %s", lang::Balancer::Point().c_str(), static_cast<wchar_t>(L'A' + i),
                     lang::MeasDlg::Channel().c_str());
        // A negative channel means the point is switched off. Its row id is the base plus the
        // index, so the third point (C) has id 1002.
        const int32_t channel = settings_.pointChannels[i];
        AddRow(label, channel < 0 ? CString(lang::Common::off()) : ChannelName(channel),
               kRowChannel + static_cast<int>(i), &settings_.pointChannels[i], &settings_.pointChannels[i],
               4);
    }
    for (uint32_t i = 0; i < settings_.planeCount; ++i) {
        CString label;
        label.Format(L"%s %u - %s", lang::Balancer::Plane().c_str(), i + 1,
                     lang::BalancerBasicDlg::RemoveTrial().c_str());
        // The last argument is 1 instead of 4 because this field is a single byte; FillChoices
        // offers uint8_t values for it accordingly.
        AddRow(label, CString(settings_.removeTrialWeight[i] ? lang::Common::yes() : lang::Common::no()),
               kRowRemove + static_cast<int>(i), &settings_.removeTrialWeight[i],
               &settings_.removeTrialWeight[i], 1);
    }
    const int32_t sampling = static_cast<int32_t>(settings_.sampling);
    AddRow(CString(lang::MeasDlg::Sampling()), SamplingText(&sampling), kRowSampling, &settings_.sampling,
           &settings_.sampling, 4);
}

void AdvBalancerDlg::FillChoices(int id)
{
    CString text;
    if (id == kRowPlanes) {
        for (uint32_t n = 1; n <= k7700::AdvBalancerSettings::kMaxPlanes; ++n) {
            text.Format(L"%u", n);
            AddChoice<uint32_t>(text, n);
        }
    } else if (id == kRowPoints) {
        // Starts at the plane count, so the list itself offers no point count below it: with 3
        // planes the first choice is 3.
        for (uint32_t n = settings_.planeCount; n <= k7700::AdvBalancerSettings::kMaxPoints; ++n) {
            text.Format(L"%u", n);
            AddChoice<uint32_t>(text, n);
        }
    } else if (id == kRowMeasMode) {
        AddChoice<uint32_t>(CString(lang::BalancerBasicDlg::MeasmodeSingle()), 1);
        AddChoice<uint32_t>(CString(lang::BalancerBasicDlg::MeasmodeOnlineMeter()), 0);
    } else if (id == kRowAverages) {
        AddChoice<uint32_t>(CString(lang::Common::off()), 1);
        for (uint32_t n : {2u, 4u, 8u, 16u, 32u}) {
            text.Format(L"%u", n);
            AddChoice<uint32_t>(text, n);
        }
        AddUserChoice();
    } else if (id == kRowResolution) {
        // Over the instrument's whole range of resolutions.
        const k7700::InstrumentLimits& limits = k7700::instrument_limits();
        for (const int n : k7700::resolution_choices(1.0, limits.minResolution, limits.maxResolution)) {
            const uint32_t divisor = static_cast<uint32_t>(n);
            AddChoice<uint32_t>(QuantityFractionText(&divisor, false), divisor);
        }
        AddUserChoice(QuantityFractionTextOf(CString(lang::MeasDlg::user()), false));
    } else if (id >= kRowChannel &&
               id < kRowChannel + static_cast<int>(k7700::AdvBalancerSettings::kMaxPoints)) {
        for (int32_t c = 0; c < channel_count(); ++c)
            AddChoice<int32_t>(ChannelName(c), c);
        AddChoice<int32_t>(CString(lang::Common::off()), -1);
    } else if (id >= kRowRemove &&
               id < kRowRemove + static_cast<int>(k7700::AdvBalancerSettings::kMaxPlanes)) {
        AddChoice<uint8_t>(CString(lang::Common::yes()), 1);
        AddChoice<uint8_t>(CString(lang::Common::no()), 0);
    } else if (id == kRowSampling) {
        for (int32_t sampling : {0, 1})
            AddChoice<uint32_t>(SamplingText(&sampling), static_cast<uint32_t>(sampling));
    }
}

// Rejects bad input by leaving the field unchanged; the result is true in either case. Rows
// without an unsigned number field, such as channels or sampling, end at the null field test.
bool AdvBalancerDlg::SetTextValue(const CString& text, int id)
{
    uint32_t* field = id == kRowResolution ? &settings_.resolution
                      : id == kRowPlanes   ? &settings_.planeCount
                      : id == kRowPoints   ? &settings_.pointCount
                      : id == kRowAverages ? &settings_.averages
                                           : nullptr;
    uint32_t value = 0;
    if (field == nullptr || !ParseUnsigned(text, value))
        return true;
    // The grid has eight value columns: more planes or points cannot be
    // shown or stored.
    if ((id == kRowPlanes || id == kRowPoints) &&
        (value < 1 || value > k7700::AdvBalancerSettings::kMaxPoints))
        return true;
    *field = value;
    return true;
}

// The value must be stored first, since SyncCounts compares the new counts.
void AdvBalancerDlg::ApplyChoice()
{
    StoreChoiceValue();
    SyncCounts(GetCurId());
}

// The row just changed wins and the other count follows. With 3 planes and 3 points, choosing 5
// planes raises the points to 5; with 4 planes, setting 2 points lowers the planes to 2. Other
// rows change neither count.
void AdvBalancerDlg::SyncCounts(int id)
{
    if (settings_.pointCount >= settings_.planeCount)
        return;
    if (id == kRowPlanes)
        settings_.pointCount = settings_.planeCount;
    else if (id == kRowPoints)
        settings_.planeCount = settings_.pointCount;
}
