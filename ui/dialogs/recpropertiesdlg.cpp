/*
 * Fills a view-only list of rows from one record's header. Init copies the header, the length and
 * the trigger flag into the dialog, and BuildRows reads nothing but those copies and the global
 * format settings, so Init has to come before the rows are built. RecordChannelLabel needs no
 * dialog; it takes the module numbering from the instrument and the format settings.
 */
#include "ui/dialogs/recpropertiesdlg.h"

#include "core/base/freqtables.h"
#include "device/instrument/instrument.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"

#include <string>

namespace
{

CString on_with(const CString& detail)
{
    CString text;
    text.Format(L"%s/%s", lang::Common::on().c_str(), detail.GetString());
    return text;
}

} // namespace

// Channel numbers run on across modules, four to a module, and moduleOffset shifts the start. With
// offset 1, module 1 and channel 0 the letter is 'A' + 2 = C and the number 4 * 2 + 0 + 1 = 9,
// giving "AC C9" for the prefix "AC". On an instrument with fewer than two modules the `module`
// argument is ignored, so the same offset and channel give "AC5".
CString RecordChannelLabel(const CString& prefix, int32_t channel, int32_t module)
{
    const int32_t offset = CurrentFormatSettings().moduleOffset;
    CString label;
    if (GlobalInstrument().GetModulCount() < 2)
        label.Format(L"%s%d", prefix.GetString(), 4 * offset + channel + 1);
    else
        label.Format(L"%s %c%d", prefix.GetString(), static_cast<wchar_t>(L'A' + module + offset),
                     4 * (module + offset) + channel + 1);
    return label;
}

void RecPropertiesDlg::Init(const k7700::RecordHeader* header, uint64_t length, bool trigsLost)
{
    readOnly = 1;
    if (header)
        header_ = *header;
    length_ = length;
    trigsLost_ = trigsLost ? 1 : 0;
}

void RecPropertiesDlg::BuildRows()
{
    // The null pointers tie no row to a stored value, and the rows can share one id because
    // nothing looks them up.
    auto row = [this](const CString& label, const CString& value, const CString& unit = CString()) {
        AddRow(label, value, kRowId, nullptr, nullptr, 0, CString(), unit);
    };
    // Length 0 means there is no record to describe, so the header fields are not read at all.
    if (length_ == 0) {
        row(lang::RecordDlg::NoData(), CString());
        return;
    }
    const std::wstring unitLabel = k7700::frequency_unit_label();
    const CString label = SamplingFreqHeaderText();
    CString range;
    range.Format(L"%s=%s%s", lang::RecordDlg::FrequencyRange().c_str(),
                 k7700::frequency_value_text(k7700::fmax_for_fs(header_.sampleRate)).c_str(),
                 unitLabel.c_str());
    row(label, CString(k7700::frequency_value_text(header_.sampleRate)), range);
    if (header_.startTime.dwLowDateTime != 0) {
        // The stored time is shown as it is, without a time-zone change.
        sys::SYSTEMTIME st{};
        sys::FileTimeToSystemTime(header_.startTime, st);
        row(lang::RecordDlg::Date(), DateText(st.wYear, st.wMonth, st.wDay));
        CString time;
        if (CurrentFormatSettings().dateFormat == 2) {
            // On the 12-hour clock hours 0 and 12 both show as 12: 0 gives 12 a.m., 12 gives 12
            // p.m. and 15 gives 03 p.m.
            const int hour = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
            time.Format(st.wHour < 12 ? L"%02d:%02d:%02da.m." : L"%02d:%02d:%02dp.m.", hour, st.wMinute,
                        st.wSecond);
        } else {
            time.Format(L"%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
        }
        row(lang::RecordDlg::Time(), time);
    }
    const int64_t length = static_cast<int64_t>(length_);
    row(lang::RecordDlg::Length(), DurationHmsText(&length));
    const int32_t module = static_cast<int32_t>(header_.sourceGroup);
    // A channel that is off still gets its row, so the number of channel rows is the same for
    // every record.
    for (int i = 0; i < k7700::RecordHeader::kChannels; ++i)
        row(RecordChannelLabel(lang::MenuSensors::Ac(), i, module),
            header_.IsChannelOn(i) ? on_with(SensorText(header_.sensors[i], nullptr, false))
                                   : CString(lang::Common::off()));
    for (int i = 0; i < k7700::RecordHeader::kChannels; ++i)
        row(RecordChannelLabel(lang::MenuSensors::Dc(), i, module),
            header_.IsDcChannelOn(i) ? on_with(SensitivityText(header_.sensorTypes[i], false))
                                     : CString(lang::Common::off()));
    row(lang::Common::Speed(), header_.tachoOn ? CString(lang::Common::on()) : CString(lang::Common::off()));
    if (trigsLost_)
        row(lang::RecordDlg::TrigsLost(), CString());
}
