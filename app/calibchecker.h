#pragma once
// The calibration-due check: reads the calibration date and the date it
// expires from "calibration.txt" in the data folder and tells whether the
// calibration is out of date. It only reports; nothing of the instrument is
// blocked by it. The program keeps one checker for its whole run
// (calib_checker()); tests make their own with a folder of their choice.

#include <cstdint>
#include <string>

#include "platform/sys/wintime.h"

class CalibChecker
{
  public:
    enum State : int32_t {
        STATE_NONE = 0,    // no check has run yet
        STATE_NO_FILE = 1, // the file does not exist
        STATE_BAD = 2,     // unreadable, no valid expiration date, or a check running
        STATE_CHECKED = 3, // both dates read and the expiration date is valid
    };

    // An empty folder means the data folder of the work directory.
    explicit CalibChecker(std::wstring dataDir = std::wstring());

    // Runs the check; the report for the user, empty when there is nothing
    // to tell. Sets the state and both dates.
    std::wstring Check();
    // Run the check first while none ran (its report is dropped); empty
    // without the file, else the date text, or "???" for a date not read.
    std::wstring GetCalibrationDateText();
    std::wstring GetExpirationDateText();

    State GetState() const { return state_; }
    const sys::SYSTEMTIME& CalibrationDate() const { return calibration_; }
    const sys::SYSTEMTIME& ExpirationDate() const { return expiration_; }

  private:
    std::wstring FilePath() const;
    std::wstring DateTextOf(const sys::SYSTEMTIME& date);

    std::wstring dataDir_;
    State state_ = STATE_NONE;
    sys::SYSTEMTIME calibration_;
    sys::SYSTEMTIME expiration_;
};

// The checker of this run of the program.
CalibChecker& calib_checker();
