/*
 * Edits the public `settings` record in place. BuildRows hands each row the address of its field,
 * a picked choice goes through ApplyChoice to the base class, and typed text goes through
 * SetTextValue, which corrects it before storing. The opener fills `settings` before the rows are
 * built and reads it afterwards.
 */
#include "ui/dialogs/runupglobalsdlg.h"

#include "text/enumtexts.h"
#include "text/langtexts.h"
#include "text/valuetexts.h"
#include "ui/dialogs/msgdlg.h"

#include <cstdlib>
#include <string>

namespace
{

// The stored 0 of the length ("undef") and of the trend length ("auto").
constexpr uint32_t kNone = 0;
constexpr int32_t kAuto = 0;

CString number_text(int32_t value)
{
    CString s;
    s.Format(L"%d", value);
    return s;
}

// The decimal integer at the start of the text; 0 without one.
long leading_integer(const CString& text)
{
    // wcstol stops at the first character that is no digit: "12 min" gives 12 and "abc" gives 0. A
    // number too large for long comes back as the limit of long.
    return std::wcstol(text.str().c_str(), nullptr, 10);
}

} // namespace

void RunupGlobalsDlg::BuildRows()
{
    AddRow(CString(lang::RunupGlobals::MaxMemorySizeMB()), number_text(settings.maxMemorySize), kRowMaxMemory,
           &settings.maxMemorySize, &settings.maxMemorySize, 4);
    AddRow(CString(lang::RunupGlobals::TimeUnit()), TimeUnitText(&settings.timeUnit), kRowTimeUnit,
           &settings.timeUnit, &settings.timeUnit, 4);
    CString label;
    // The label names the current time unit, so it has to be made again when the unit changes.
    label.Format(L"%s[%s]", lang::RunupGlobals::Length().c_str(),
                 TimeUnitText(&settings.timeUnit).GetString());
    // LengthText takes an unsigned value, so it gets a converted copy, while the row itself keeps
    // pointing at the signed field.
    const uint32_t length = static_cast<uint32_t>(settings.length);
    AddRow(label, LengthText(&length), kRowLength, &settings.length, &settings.length, 4);
    AddRow(CString(lang::RunupGlobals::TrendTimeAxis()), TrendTimeAxisText(&settings.trendAxe), kRowTrendAxis,
           &settings.trendAxe, &settings.trendAxe, 4);
    AddRow(CString(lang::RunupGlobals::TrendLengthMinutes()), TrendLengthText(&settings.onlineTrendMinutes),
           kRowTrendLength, &settings.onlineTrendMinutes, &settings.onlineTrendMinutes, 4);
}

void RunupGlobalsDlg::FillChoices(int id)
{
    switch (id) {
    case kRowTimeUnit:
        // The loop number is both the stored value and the key to its text, so the two can't drift
        // apart.
        for (int32_t unit = 0; unit < 3; ++unit)
            AddChoice<int32_t>(TimeUnitText(&unit), unit);
        break;
    case kRowLength:
        // The stored 0 is offered as a fixed choice; other lengths are typed through the user
        // entry.
        AddChoice<int32_t>(LengthText(&kNone), 0);
        AddUserChoice();
        break;
    case kRowTrendAxis:
        for (int32_t axis : {0, 1})
            AddChoice<int32_t>(TrendTimeAxisText(&axis), axis);
        break;
    case kRowTrendLength:
        AddChoice<int32_t>(TrendLengthText(&kAuto), 0);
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
        // The stored limit stays between 1 and kMaxMemoryMB: "0" or text without a number gives 1,
        // 512 stays 512, and 20000 shows the message and stores 10000. The result is true even
        // after the message, because a usable value has been stored.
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
        // The sign is dropped, so -30 is stored as 30 minutes; a typed 0 equals the "auto" choice.
        settings.onlineTrendMinutes = static_cast<int32_t>(std::labs(number));
        return true;
    default:
        return true;
    }
}
