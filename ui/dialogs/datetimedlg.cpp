/*
 * Edits the local time field by field in one SYSTEMTIME whose hour is in 12-hour or 24-hour form,
 * as twelveHourForm_ records. Init loads it in 24-hour form, BuildRows converts it when the date
 * format calls for the other form, and Result converts a copy back for setting the clock. The rows
 * point straight into that time, so a typed number is written in place and then corrected together
 * with the other fields.
 */
#include "ui/dialogs/datetimedlg.h"

#include "core/log/logger.h"
#include "platform/sys/settime.h"
#include "platform/sys/winerror.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/widgets/layoutmetrics.h"

#include <cstdlib>

namespace
{

// A format other than the three reads as day.month.year, as the clock does.
CString date_format_text(int32_t format)
{
    const int32_t shown = format == 1 || format == 2 ? format : 0;
    return DateFormatPatternText(&shown);
}

// Sets pm but does not clear it, so the caller must have it at 0 beforehand. Hour 0 becomes 12
// a.m., 12 becomes 12 p.m. and 15 becomes 3 p.m.
void to_twelve_hour(uint16_t& hour, int32_t& pm)
{
    if (hour > 23)
        hour = 23;
    if (hour >= 12)
        pm = 1;
    hour = static_cast<uint16_t>(hour % 12);
    if (hour == 0)
        hour = 12;
}

// The reverse: 12 a.m. becomes 0, 12 p.m. stays 12 and 3 p.m. becomes 15.
void to_24_hour(uint16_t& hour, int32_t pm)
{
    if (hour > 12)
        hour = 12;
    if (hour == 0)
        hour = 1;
    if (hour == 12 && pm == 0)
        hour = 0;
    else if (hour < 12 && pm == 1)
        hour = static_cast<uint16_t>(hour + 12);
}

} // namespace

int CDateTimeDialog::DaysInMonth(int year, int month)
{
    switch (month) {
    case 2:
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// The month is settled before the day, whose limit depends on month and year. Changing 29 February
// 2024 to the year 2023 therefore gives 28 February.
void CDateTimeDialog::Correct(sys::SYSTEMTIME& t, const sys::SYSTEMTIME& before, bool twelveHour)
{
    if (t.wMonth == 0 || t.wMonth > 12)
        t.wMonth = before.wMonth;
    if (t.wDay == 0)
        t.wDay = 1;
    const int days = DaysInMonth(t.wYear, t.wMonth);
    if (t.wDay > days)
        t.wDay = static_cast<uint16_t>(days);
    if (twelveHour) {
        if (t.wHour == 0)
            t.wHour = 1;
        if (t.wHour > 12)
            t.wHour = 12;
    } else if (t.wHour > 23) {
        t.wHour = 23;
    }
    if (t.wMinute >= 60)
        t.wMinute = 59;
    if (t.wSecond >= 60)
        t.wSecond = 59;
}

void CDateTimeDialog::Init(const InstrumentGlobals& globals)
{
    settings = globals;
    sys::GetLocalTime(time);
    pm = 0;
    twelveHourForm_ = false;
}

sys::SYSTEMTIME CDateTimeDialog::Result() const
{
    sys::SYSTEMTIME t = time;
    if (twelveHourForm_)
        to_24_hour(t.wHour, pm);
    return t;
}

void CDateTimeDialog::ApplyTime() const
{
    const sys::SYSTEMTIME t = Result();
    sys::SetLocalTime(t);
    if (!sys::SetLocalTime(t))
        MainLog.LogFormat(0, L"set time failed with error code %d", static_cast<int>(sys::GetLastError()));
}

// Only the date format goes back to the global settings; the rest of the copy stays in the dialog.
void CDateTimeDialog::Save() const
{
    GlobalSettings().dateFormat = settings.dateFormat;
    ApplyTime();
}

void CDateTimeDialog::BuildRows()
{
    const bool twelve = settings.dateFormat == 2;
    // The flag keeps a rebuild from converting twice: midnight becomes 12 a.m., and a second pass
    // would take that 12 for noon and set pm.
    if (twelve && !twelveHourForm_) {
        to_twelve_hour(time.wHour, pm);
        twelveHourForm_ = true;
    } else if (!twelve && twelveHourForm_) {
        to_24_hour(time.wHour, pm);
        // Cleared for the next change to the 12-hour form, which would otherwise show a morning
        // hour as p.m.
        pm = 0;
        twelveHourForm_ = false;
    }
    if (IsPanelLayout())
        AddRow(CString(lang::GlobalDlg::DateFormat()), date_format_text(settings.dateFormat), kRowDateFormat,
               &settings.dateFormat, &settings.dateFormat, 4);
    struct Field {
        const std::wstring& (*label)();
        uint16_t* value;
        const wchar_t* format;
    };
    const Field fields[] = {
        {&lang::DateTimeDlg::Year, &time.wYear, L"%d"},
        {&lang::DateTimeDlg::Month, &time.wMonth, L"%02d"},
        {&lang::DateTimeDlg::Day, &time.wDay, L"%02d"},
        {&lang::DateTimeDlg::Hour, &time.wHour, L"%02d"},
        {&lang::DateTimeDlg::Minute, &time.wMinute, L"%02d"},
        {&lang::DateTimeDlg::Second, &time.wSecond, L"%02d"},
    };
    for (const Field& f : fields) {
        CString value;
        value.Format(f.format, static_cast<int>(*f.value));
        AddRow(CString(f.label()), value, kRowField, f.value, f.value, 2);
    }
    if (twelve)
        AddRow(CString(), AmPmText(&pm), kRowAmPm, &pm, &pm, 4);
}

void CDateTimeDialog::FillChoices(int id)
{
    if (id == kRowDateFormat) {
        for (int32_t format = 0; format < 3; ++format)
            AddChoice<int32_t>(date_format_text(format), format);
    } else if (id == kRowAmPm) {
        for (const int32_t half : {0, 1})
            AddChoice<int32_t>(AmPmText(&half), half);
    }
}

bool CDateTimeDialog::SetTextValue(const CString& text, int)
{
    // The six fields share one row id, so the remembered row's pointer tells which was typed. The
    // size check keeps out the 4-byte rows, date format and a.m./p.m.
    auto* field = static_cast<uint16_t*>(GetRowValuePtr(static_cast<int>(rememberedRow)));
    if (field == nullptr || GetRowValueSize(static_cast<int>(rememberedRow)) != 2)
        return true;
    // Taken before the field is overwritten, so that Correct can restore the old month when the
    // typed one is out of range.
    const sys::SYSTEMTIME before = time;
    // An unreadable text reads as 0.
    *field = static_cast<uint16_t>(std::wcstol(text.str().c_str(), nullptr, 10));
    Correct(time, before, twelveHourForm_);
    return true;
}
