#pragma once
// The date and time dialog: the machine's local date and time, typed field
// by field and corrected to a valid date, and in the panel layouts the date
// format (whose month/day/year form also selects the 12-hour clock), in a
// copy of the global settings.

#include "device/instrument/instrumentglobals.h"
#include "platform/sys/wintime.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class CDateTimeDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowDateFormat = 11;
    static constexpr int kRowField = 12; // the six date and time rows
    static constexpr int kRowAmPm = 13;

    // Copies the settings and reads the local time.
    void Init(const InstrumentGlobals& globals);
    // The edited time in 24-hour form.
    sys::SYSTEMTIME Result() const;
    // Sets the machine's clock to the result (twice, as the first setting
    // may move the daylight-saving state); a refusal is logged.
    void ApplyTime() const;
    // What Save does, wherever the dialog was opened: the dialog's date
    // format into the global settings at once, then the clock set.
    void Save() const;

    InstrumentGlobals settings;
    sys::SYSTEMTIME time;
    int32_t pm = 0; // with the 12-hour clock: 0 a.m., 1 p.m.

    // Month 1..12 (else the one before), day within the month, hour, minute
    // and second within their ranges; `before` is the time before the entry.
    static void Correct(sys::SYSTEMTIME& t, const sys::SYSTEMTIME& before, bool twelveHour);
    static int DaysInMonth(int year, int month);

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    bool IsTextRow(int) override { return true; }

  private:
    // The hour rows stand in the 12-hour form while the date format asks
    // for it; the flag says which form `time` holds.
    bool twelveHourForm_ = false;
};
