/*
 * Presents a copy of the calibration settings as editable rows and puts accepted entries into that
 * copy. BuildRows lists the rows, and from there a row takes one of two paths. Rows that IsTextRow
 * accepts are typed in and parsed by SetTextValue, while the others offer the list from
 * FillChoices and are stored through ApplyChoice. A row id therefore has to be handled
 * consistently in these methods. Switching the CSV export on leads on to ChooseCsvPath.
 */
#include "modules/calibration/gui/calibdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "device/instrument/instrument.h"
#include "platform/gui/filedialog.h"
#include "platform/sys/codepage.h"
#include "text/channelnames.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "ui/dialogs/msgdlg.h"

namespace
{

// A number from the start of the text, "," read as "."; 0 without one.
double LeadingNumber(const CString& text)
{
    // Only the comma is replaced, so "1.234,5" reads as 1.234: parsing stops at the second point.
    std::wstring s(text.GetString());
    for (wchar_t& c : s)
        if (c == L',')
            c = L'.';
    return std::wcstod(s.c_str(), nullptr);
}

uint32_t LeadingCount(const CString& text)
{
    const long long n = std::wcstoll(text.GetString(), nullptr, 10);
    // The sign is dropped, not refused: "-5" gives 5. Subtracting in unsigned arithmetic also
    // covers the smallest long long, whose negation would overflow. Anything above 32 bits is held
    // at 0xFFFFFFFF, and text without a leading number gives 0.
    const unsigned long long magnitude =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    return magnitude > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
}

CString YesNo(bool on)
{
    return on ? CString(lang::Common::yes()) : CString(lang::Common::no());
}

CString OnOff(bool on)
{
    return on ? CString(lang::Common::on()) : CString(lang::Common::off());
}

CString CountText(int64_t value)
{
    CString text;
    text.Format(L"%lld", static_cast<long long>(value));
    return text;
}

CString UnitText(const std::wstring& text)
{
    std::wstring s = text;
    for (wchar_t& c : s)
        if (c == L',')
            c = L'.';
    return CString(s.c_str());
}

} // namespace

void CalibDialog::BuildRows()
{
    KpDevice& m = settings.meas;
    const int32_t view = settings.view.view;
    // Null addresses with size 0 go with the typed rows, the same ids for which IsTextRow returns
    // true. For the choice rows the last argument is the width of the field in bytes: 4 for an
    // int32_t, 1 for a bool or the channel byte. A field whose type changes needs its size here
    // and its AddChoice type in FillChoices changed with it.
    AddRow(L"View",
           view == 0   ? CString(L"amplitude")
           : view == 1 ? CString(L"frequency")
                       : CString(L"???"),
           kView, &settings.view.view, &settings.view.view, 4);
    AddRow(L"Sensor Sensitivity", FormatNumber(m.sensor.sensitivity, 4, true, true, false, false),
           kSensitivity, nullptr, nullptr, 0);
    AddRow(L"Sensor Unit", CString(m.sensor.unit.c_str()), kSensorUnit, nullptr, nullptr, 0);
    AddRow(L"Meas Unit", CString(settings.output.unit.c_str()), kMeasUnit, nullptr, nullptr, 0);
    AddRow(CString(lang::CalibDlg::Channel()), ChannelNumberText(&m.board.channel, 1), kChannel,
           &m.board.channel, &m.board.channel, 1);
    AddRow(SamplingFreqHeaderText(), CString(k7700::frequency_value_text(m.board.fsc)), kFsc, &m.board.fsc,
           &m.board.fsc, 4);
    AddRow(L"ICP", OnOff(m.board.icp), kIcp, &m.board.icp, &m.board.icp, 1);
    AddRow(L"Turn off hp", YesNo(m.board.turnOffHipass), kTurnOffHp, &m.board.turnOffHipass,
           &m.board.turnOffHipass, 1);
    AddRow(CString(lang::CalibDlg::NumberOfMeasurements()), CountText(m.proc.measCnt), kMeasCnt, nullptr,
           nullptr, 0);
    AddRow(CString(lang::CalibDlg::MeasNS()), CountText(m.proc.measLen), kMeasLen, nullptr, nullptr, 0);
    AddRow(CString(lang::CalibDlg::SettlingNS()), CountText(m.proc.settlingLen), kSettlingLen, nullptr,
           nullptr, 0);
    AddRow(L"Use Settling Hann", CountText(m.proc.useSettlingHann), kSettlingHann, &m.proc.useSettlingHann,
           &m.proc.useSettlingHann, 4);
    AddRow(CString(lang::CalibDlg::UseDcCanceler()), YesNo(m.filters.useDcCanceler), kDcCanceler,
           &m.filters.useDcCanceler, &m.filters.useDcCanceler, 1);
    AddRow(CString(lang::CalibDlg::UseFIR()), YesNo(m.filters.useFir), kFir, &m.filters.useFir,
           &m.filters.useFir, 1);
    AddRow(CString(lang::CalibDlg::Highpass()), CountText(static_cast<int64_t>(m.filters.hp)), kHighpass,
           nullptr, nullptr, 0);
    AddRow(CString(lang::CalibDlg::Lowpass()), CountText(static_cast<int64_t>(m.filters.lp)), kLowpass,
           nullptr, nullptr, 0);
    AddRow(CString(lang::CalibDlg::Envelope()), YesNo(m.filters.useEnvelope), kEnvelope,
           &m.filters.useEnvelope, &m.filters.useEnvelope, 1);
    AddRow(CString(lang::CalibDlg::ExportToCsv()), OnOff(settings.view.exportCsv), kExportCsv,
           &settings.view.exportCsv, &settings.view.exportCsv, 1);
}

void CalibDialog::FillChoices(int id)
{
    switch (id) {
    case kView:
        AddChoice<int32_t>(L"amplitude", 0);
        AddChoice<int32_t>(L"frequency", 1);
        break;
    case kChannel: {
        // The channel is stored in one byte, so the list ends at 255 even if the instrument
        // reports more. Counting in 32 bits lets the loop reach 256 and stop.
        const uint32_t count = GlobalInstrument().GetAcChannelCount();
        for (uint32_t c = 0; c < count && c < 256; ++c) {
            const auto channel = static_cast<uint8_t>(c);
            AddChoice<uint8_t>(ChannelNumberText(&channel, 1), channel);
        }
        break;
    }
    case kFsc:
        for (int32_t fs : {196608, 65536, 32768})
            AddChoice<int32_t>(CString(k7700::frequency_value_text(fs)), fs);
        break;
    case kIcp:
    case kExportCsv:
        AddChoice<bool>(CString(lang::Common::on()), true);
        AddChoice<bool>(CString(lang::Common::off()), false);
        break;
    case kSettlingHann:
        for (int32_t h : {0, 1, 2})
            AddChoice<int32_t>(CountText(h), h);
        break;
    case kTurnOffHp:
    case kDcCanceler:
    case kFir:
    case kEnvelope:
        AddChoice<bool>(CString(lang::Common::yes()), true);
        AddChoice<bool>(CString(lang::Common::no()), false);
        break;
    default:
        break;
    }
}

void CalibDialog::ApplyChoice()
{
    // Stored first, because the test below reads the new value from settings. It looks at the
    // value and not at a change, so applying "on" again asks for the file again.
    StoreChoiceValue();
    if (GetCurId() == kExportCsv && settings.view.exportCsv)
        ChooseCsvPath();
}

void CalibDialog::ChooseCsvPath()
{
    FileDialogRequest request;
    request.save = true;
    request.filter = L"csv files (*.csv)|*.csv|All Files (*.*)|*.*||";
    request.defaultExtension = L".csv";
    request.initialPath = settings.view.csvPath;
    std::wstring chosen;
    // Cancelling keeps the earlier path and leaves the export switch as it was just stored.
    if (!RunFileDialog(request, chosen))
        return;
    settings.view.csvPath = chosen;
    std::error_code error;
    const std::filesystem::path path(sys::wide_to_utf8(chosen));
    // This overload reports errors instead of throwing, so a file that does not exist yet simply
    // ends the method, as an empty one does. The question comes only when there is data to lose.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return;
    if (MsgDlgYesNo(CString(lang::CalibDlg::DeleteOldDataQuestion())) != msgbtn::Yes)
        return;
    // Cuts the file to zero length without removing it. The path is already stored, so a failure
    // here only brings up the message.
    std::filesystem::resize_file(path, 0, error);
    if (error)
        MsgDlgOk(CString(lang::CalibDlg::DataCouldNotBeDeleted()),
                 CString(sys::utf8_to_wide(error.message())));
}

bool CalibDialog::IsTextRow(int id)
{
    // These ids must match the cases of SetTextValue, which returns false for an id it does not
    // know.
    switch (id) {
    case kSensitivity:
    case kSensorUnit:
    case kMeasUnit:
    case kMeasCnt:
    case kMeasLen:
    case kSettlingLen:
    case kHighpass:
    case kLowpass:
        return true;
    default:
        return false;
    }
}

bool CalibDialog::SetTextValue(const CString& text, int id)
{
    KpDevice& m = settings.meas;
    switch (id) {
    case kSensitivity:
        m.sensor.sensitivity = LeadingNumber(text);
        break;
    case kSensorUnit:
        m.sensor.unit = std::wstring(UnitText(text.GetString()).GetString());
        break;
    case kMeasUnit:
        settings.output.unit = std::wstring(UnitText(text.GetString()).GetString());
        break;
    case kMeasCnt:
        m.proc.measCnt = LeadingCount(text);
        break;
    case kMeasLen:
        m.proc.measLen = LeadingCount(text);
        break;
    case kSettlingLen:
        // settlingLen is signed, so the count is capped before the cast; a larger one would turn
        // negative.
        m.proc.settlingLen = static_cast<int32_t>(std::min<uint32_t>(LeadingCount(text), 0x7FFFFFFF));
        break;
    case kHighpass:
        // A typed minus sign is ignored: "-10" sets 10.
        m.filters.hp = std::fabs(LeadingNumber(text));
        break;
    case kLowpass:
        m.filters.lp = std::fabs(LeadingNumber(text));
        break;
    default:
        return false;
    }
    return true;
}
