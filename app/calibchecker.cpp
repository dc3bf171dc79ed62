/*
 * Reads two dates from a small text file, the calibration date first and the expiration date on
 * the line after it, and compares the second with the local clock. Check does the whole job and
 * leaves its outcome in the state and the two date fields; the date text getters start it
 * themselves while the state is still STATE_NONE. Parsing is left to DateReader, whose failure is
 * lasting, so an unreadable first date leaves the second one empty too.
 */
#include "app/calibchecker.h"

#include <cctype>
#include <cerrno>
#include <string_view>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "text/datetexts.h"
#include "text/langtexts.h"

namespace
{

constexpr const wchar_t* kFileName = L"calibration.txt";

// Reads the dates as a C++ text stream would: once one number cannot be
// read, every later read fails too.
class DateReader
{
  public:
    explicit DateReader(std::string_view text) : text_(text) {}

    // Year, "-", month, "-", day; fields not read stay 0.
    void ReadDate(sys::SYSTEMTIME& date)
    {
        date = sys::SYSTEMTIME{};
        uint16_t year = 0, month = 0, day = 0;
        if (!ReadNumber(year))
            return;
        date.wYear = year;
        SkipPast('-');
        if (!ReadNumber(month))
            return;
        date.wMonth = month;
        SkipPast('-');
        if (!ReadNumber(day))
            return;
        date.wDay = day;
    }

    void SkipPast(char c)
    {
        if (failed_)
            return;
        // The search is not held to the current line. For "2024\n2025-01-02" the first date
        // becomes 2024-1-2, and nothing is left for the second.
        const size_t at = text_.find(c, pos_);
        pos_ = at == std::string_view::npos ? text_.size() : at + 1;
    }

  private:
    bool ReadNumber(uint16_t& value)
    {
        if (failed_)
            return false;
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            failed_ = true;
            return false;
        }
        uint64_t number = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            number = number * 10 + static_cast<uint64_t>(text_[pos_] - '0');
            // The limit, tested at each digit, keeps the 64-bit sum from overflowing on a long run
            // of digits. 67560 passes it and is then stored as 67560 - 65536 = 2024.
            if (number > 0xFFFFFFFFull) {
                failed_ = true;
                return false;
            }
            ++pos_;
        }
        // A 16-bit field keeps the low bits of the number read.
        value = static_cast<uint16_t>(number);
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace

CalibChecker::CalibChecker(std::wstring dataDir) : dataDir_(std::move(dataDir)) {}

std::wstring CalibChecker::FilePath() const
{
    const std::wstring dir = dataDir_.empty() ? k7700::app_paths().data_dir : dataDir_;
    return k7700::join_path(dir, kFileName);
}

std::wstring CalibChecker::Check()
{
    // Set before anything can fail, so an early return that picks no other state reports
    // STATE_BAD. As the state is then no longer STATE_NONE, the date getters do not start a second
    // check.
    state_ = STATE_BAD;
    const std::wstring path = FilePath();
    MainLog.LogFormat(0, L"Calibchecker: path = %s", path.c_str());

    std::string bytes;
    const int error = sys::read_bounded_file(path, bytes);
    if (error != 0) {
        // A missing file or folder is a normal case with an empty report; other errors are told to
        // the user.
        if (error != ENOENT && error != ENOTDIR) {
            const std::wstring text = GetWinErrorText(sys::win32_from_errno(error));
            MainLog.LogFormat(0, L"Calibchecker: error while opening calibration info (%s)", text.c_str());
            return L"Error while opening calibration info:\n" + text;
        }
        state_ = STATE_NO_FILE;
        MainLog.LogFormat(0, L"Calibchecker: file doesn't exist");
        return std::wstring();
    }

    DateReader reader(bytes);
    reader.ReadDate(calibration_);
    MainLog.LogFormat(0, L"Calibchecker: calibration date = %d-%d-%d", calibration_.wYear,
                      calibration_.wMonth, calibration_.wDay);
    // Whatever follows the date on the first line is ignored.
    reader.SkipPast('\n');
    reader.ReadDate(expiration_);
    MainLog.LogFormat(0, L"Calibchecker: expiration date = %d-%d-%d", expiration_.wYear, expiration_.wMonth,
                      expiration_.wDay);

    // The day is the last field ReadDate stores, so 0 means that the date broke off early or names
    // day 0.
    if (expiration_.wDay == 0) {
        const uint32_t code = sys::GetLastError();
        const std::wstring reason = code != 0 ? GetWinErrorText(code) : std::wstring(L"bad format");
        MainLog.LogFormat(0, L"Calibchecker: failed (%s)", reason.c_str());
        return L"Error while checkig calibration info:\n" + reason;
    }
    sys::FILETIME expires;
    if (!sys::SystemTimeToFileTime(expiration_, expires)) {
        MainLog.LogFormat(0, L"Calibchecker: unvalid date");
        return L"Error while checkig calibration info:\nUnvalid date";
    }
    // Also the state of an expired calibration: it says that the dates are usable, not that they
    // are still good.
    state_ = STATE_CHECKED;
    sys::SYSTEMTIME now;
    sys::GetLocalTime(now);
    sys::FILETIME nowTime;
    sys::SystemTimeToFileTime(now, nowTime);
    // The expiration date carries no time of day and so stands for the midnight that begins it.
    if (sys::filetime_to_u64(nowTime) > sys::filetime_to_u64(expires)) {
        MainLog.LogFormat(0, L"Calibchecker: : calibration is out of date");
        return lang::Messages::CalibrationOutOfDate();
    }
    MainLog.LogFormat(0, L"Calibchecker: : calibration is valid");
    return std::wstring();
}

// The date must be one of this object's own fields: it is passed by reference, so a check started
// here fills it before it is looked at below.
std::wstring CalibChecker::DateTextOf(const sys::SYSTEMTIME& date)
{
    if (state_ == STATE_NONE)
        Check();
    if (state_ == STATE_NO_FILE)
        return std::wstring();
    if (date.wDay == 0)
        return L"???";
    return DateText(date.wYear, date.wMonth, date.wDay).str();
}

std::wstring CalibChecker::GetCalibrationDateText()
{
    return DateTextOf(calibration_);
}

std::wstring CalibChecker::GetExpirationDateText()
{
    return DateTextOf(expiration_);
}

CalibChecker& calib_checker()
{
    static CalibChecker checker;
    return checker;
}
