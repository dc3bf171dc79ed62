#include "ui/dialogs/runupglobalsdlg.h"

#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"

#include <cstdlib>
#include <string>

namespace
{

const std::wstring& time_unit_text(int32_t unit)
{
    static const std::wstring unknown = L"???";
    switch (unit) {
    case 0:
        return lang::RunupGlobalsTimeUnits::days();
    case 1:
        return lang::RunupGlobalsTimeUnits::hours();
    case 2:
        return lang::RunupGlobalsTimeUnits::minutes();
    default:
        return unknown;
    }
}

CString number_text(int32_t value)
{
    CString s;
    s.Format(L"%d", value);
    return s;
}

// The decimal integer at the start of the text; 0 without one.
long leading_integer(const CString& text)
{
    return std::wcstol(text.str().c_str(), nullptr, 10);
}

} // namespace

void RunupGlobalsDlg::BuildRows()
{
    AddRow(CString(lang::RunupGlobals::MaxMemorySizeMB()), number_text(settings.maxMemorySize), kRowMaxMemory,
           &settings.maxMemorySize, &settings.maxMemorySize, 4);
    AddRow(CString(lang::RunupGlobals::TimeUnit()), CString(time_unit_text(settings.timeUnit)), kRowTimeUnit,
           &settings.timeUnit, &settings.timeUnit, 4);
    CString label;
    label.Format(L"%s[%s]", lang::RunupGlobals::Length().c_str(), time_unit_text(settings.timeUnit).c_str());
    AddRow(label,
           settings.length == 0 ? CString(lang::RunupGlobals::LengthUndef()) : number_text(settings.length),
           kRowLength, &settings.length, &settings.length, 4);
    AddRow(CString(lang::RunupGlobals::TrendTimeAxis()),
           CString(settings.trendAxe == 1 ? lang::RunupGlobals::TrendTimeAxisRealTime()
                                          : lang::RunupGlobals::TrendTimeAxisRelative()),
           kRowTrendAxis, &settings.trendAxe, &settings.trendAxe, 4);
    AddRow(CString(lang::RunupGlobals::TrendLengthMinutes()),
           settings.onlineTrendMinutes == 0 ? CString(lang::RunupGlobals::TrendLengthMinutesAuto())
                                            : number_text(settings.onlineTrendMinutes),
           kRowTrendLength, &settings.onlineTrendMinutes, &settings.onlineTrendMinutes, 4);
}

void RunupGlobalsDlg::FillChoices(int id)
{
    switch (id) {
    case kRowTimeUnit:
        for (int32_t unit = 0; unit < 3; ++unit)
            AddChoice<int32_t>(CString(time_unit_text(unit)), unit);
        break;
    case kRowLength:
        AddChoice<int32_t>(CString(lang::RunupGlobals::LengthUndef()), 0);
        AddUserChoice();
        break;
    case kRowTrendAxis:
        AddChoice<int32_t>(CString(lang::RunupGlobals::TrendTimeAxisRelative()), 0);
        AddChoice<int32_t>(CString(lang::RunupGlobals::TrendTimeAxisRealTime()), 1);
        break;
    case kRowTrendLength:
        AddChoice<int32_t>(CString(lang::RunupGlobals::TrendLengthMinutesAuto()), 0);
        AddUserChoice();
        break;
    default:
        break;
    }
}

bool RunupGlobalsDlg::SetTextValue(const CString& text, int id)
{
    const long number = leading_integer(text);
    switch (id) {
    case kRowMaxMemory: {
        // Compared as unsigned: a negative number is beyond the limit too.
        const auto value = static_cast<uint32_t>(number);
        if (value == 0) {
            settings.maxMemorySize = 1;
        } else if (value > static_cast<uint32_t>(kMaxMemoryMB)) {
            MsgDlgMustBeLessOrEq(lang::RunupGlobals::MaxMemorySizeMB().c_str(), text,
                                 number_text(kMaxMemoryMB));
            settings.maxMemorySize = kMaxMemoryMB;
        } else {
            settings.maxMemorySize = static_cast<int32_t>(value);
        }
        return true;
    }
    case kRowLength:
        settings.length = static_cast<int32_t>(number);
        return true;
    case kRowTrendLength:
        settings.onlineTrendMinutes = static_cast<int32_t>(std::labs(number));
        return true;
    default:
        return true;
    }
}
