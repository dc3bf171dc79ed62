/*
 * Runs CalibChecker against a calibration.txt written into a temporary folder while the program's
 * clock stands at a fixed instant, so the verdict on a date doesn't depend on the day the tests
 * run. The file holds a calibration date on its first line and an expiration date on its second.
 * The cases cover a valid, expired, missing, malformed and unreadable file, checking the report
 * together with the state and dates the checker keeps.
 */
#include "app/calibchecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sys/fakeclock.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"
#include "text/datetexts.h"

namespace
{

// 2024-06-15 12:00 UTC: whatever the time zone, the local day lies within
// the month, so the day after it does too.
constexpr uint64_t kNoonUtc = 133'628'400'000'000'000ull;

class CalibCheckerTest : public ::testing::Test
{
  protected:
    CalibCheckerTest() : guard(clock)
    {
        // Must follow the installation of the fake clock by guard, or today would be the machine's
        // real date.
        sys::GetLocalTime(today);
        sys::SetLastError(0);
    }

    void Write(const std::string& content) { kr7test::write_bytes(dir / "calibration.txt", content); }
    std::string DateLine(int dayOffset) const
    {
        // The offset is added to the day with no carry into the month, which holds only because
        // the fixed date is mid-month: offsets -1 to 1 stay between the 14th and 16th at the
        // extremes.
        return std::to_string(today.wYear) + "-" + std::to_string(today.wMonth) + "-" +
               std::to_string(today.wDay + dayOffset);
    }
    std::wstring Dir() const { return dir.path().wstring(); }

    // Declared before guard, so it is constructed first and destroyed last; an installed clock has
    // to outlive its installation.
    sys::FakeClock clock{kNoonUtc};
    sys::ScopedClock guard;
    sys::SYSTEMTIME today;
    kr7test::TempDir dir;
};

TEST_F(CalibCheckerTest, ExpirationDecidesAgainstTheInjectedClock)
{
    struct Case {
        int expirationOffset;
        std::wstring report;
    };
    const Case cases[] = {
        {-1, L"Calibration is out of date"},
        {0, L"Calibration is out of date"}, // today is later than 00:00 of the day
        {1, L""},
    };
    for (const Case& c : cases) {
        // Covers unpadded numbers, text after the first date and CRLF line ends in one valid file.
        Write("2020-1-2 by service\r\n" + DateLine(c.expirationOffset) + "\r\n");
        CalibChecker checker(Dir());
        EXPECT_EQ(checker.Check(), c.report) << c.expirationOffset;
        EXPECT_EQ(checker.GetState(), CalibChecker::STATE_CHECKED);
        EXPECT_EQ(checker.CalibrationDate().wYear, 2020);
        EXPECT_EQ(checker.CalibrationDate().wMonth, 1);
        EXPECT_EQ(checker.CalibrationDate().wDay, 2);
        EXPECT_EQ(checker.ExpirationDate().wDay, today.wDay + c.expirationOffset);
    }
}

TEST_F(CalibCheckerTest, MissingFileIsSilentAndShowsNoDates)
{
    CalibChecker checker(Dir());
    EXPECT_EQ(checker.GetExpirationDateText(), L""); // runs the check itself
    // The empty report is also what a valid calibration gives, so only the state tells the two
    // apart.
    EXPECT_EQ(checker.GetState(), CalibChecker::STATE_NO_FILE);
    EXPECT_EQ(checker.Check(), L"");
    EXPECT_EQ(checker.GetCalibrationDateText(), L"");
}

TEST_F(CalibCheckerTest, BadContentsGiveTheirReports)
{
    struct Case {
        std::string content;
        std::wstring report;
        sys::SYSTEMTIME calibration;
        bool calibrationShown;
    };
    const std::wstring badFormat = L"Error while checkig calibration info:\nbad format";
    // The third number of each SYSTEMTIME is wDayOfWeek, so {2023, 4, 0, 17} means 17 April.
    const Case cases[] = {
        {"2023-04-17\n", badFormat, {2023, 4, 0, 17}, true},
        {"", badFormat, {}, false},
        // The skip to each "-" crosses the line end: the day comes from line 2.
        {"2023-04\n2024-04-17\n", badFormat, {2023, 4, 0, 4}, true},
        {"2023-04-17\n2024-02-30\n",
         L"Error while checkig calibration info:\nUnvalid date",
         {2023, 4, 0, 17},
         true},
        {"2023-04-17\n2024-13-01\n",
         L"Error while checkig calibration info:\nUnvalid date",
         {2023, 4, 0, 17},
         true},
    };
    for (const Case& c : cases) {
        Write(c.content);
        CalibChecker checker(Dir());
        EXPECT_EQ(checker.Check(), c.report) << c.content;
        EXPECT_EQ(checker.GetState(), CalibChecker::STATE_BAD);
        EXPECT_EQ(checker.CalibrationDate().wYear, c.calibration.wYear) << c.content;
        EXPECT_EQ(checker.CalibrationDate().wMonth, c.calibration.wMonth) << c.content;
        EXPECT_EQ(checker.CalibrationDate().wDay, c.calibration.wDay) << c.content;
        const std::wstring shown =
            c.calibrationShown ? DateText(c.calibration.wYear, c.calibration.wMonth, c.calibration.wDay).str()
                               : std::wstring(L"???");
        EXPECT_EQ(checker.GetCalibrationDateText(), shown) << c.content;
    }
    // The invalid expiration date is still shown as read.
    CalibChecker checker(Dir());
    checker.Check();
    // Relies on the file left by the last case of the table, 2024-13-01; reordering the cases
    // changes what is read here.
    EXPECT_EQ(checker.GetExpirationDateText(), DateText(2024, 13, 1).str());
}

TEST_F(CalibCheckerTest, UnreadableFileReportsTheOpenError)
{
    // A folder of that name exists but can't be read as a file, which separates this case from the
    // missing file.
    std::filesystem::create_directory(dir / "calibration.txt");
    CalibChecker checker(Dir());
    const std::wstring report = checker.Check();
    EXPECT_EQ(report.rfind(L"Error while opening calibration info:\n", 0), 0u) << report;
    // The prefix is 38 characters long, so this demands at least two characters of error text
    // after it.
    EXPECT_GT(report.size(), 39u);
    EXPECT_EQ(checker.GetState(), CalibChecker::STATE_BAD);
}

} // namespace
