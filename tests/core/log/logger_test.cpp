/*
 * Exercises the file logger by writing through real Logger objects into temporary folders and
 * reading the bytes back. A shared fixture fixes the clock and the time zone, so stamps can be
 * compared as literal text, and points the global MainLog at a file of its own, where failures of
 * other loggers are looked for. Opened paths get a number before the extension, so a test that
 * opens run.log reads run_(1).log and run_(2).log. Time moves only through the fake clock, which
 * lets the tests step over the one-hour pause after a failure without waiting.
 */
#include "core/log/logger.h"

#include "core/log/syserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// 2024-05-06 14:03:07.123 as FILETIME ticks.
uint64_t known_time()
{
    sys::SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 5;
    st.wDay = 6;
    st.wHour = 14;
    st.wMinute = 3;
    st.wSecond = 7;
    st.wMilliseconds = 123;
    sys::FILETIME ft;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a number.
    EXPECT_TRUE(sys::SystemTimeToFileTime(st, ft));
    return sys::filetime_to_u64(ft);
}

// Every test runs in UTC on a fake clock at a known time, with the main log
// in a temporary folder so that reports of other loggers can be read.
class LoggerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The value is copied into a string, since the pointer from getenv may no longer hold the
        // old text once setenv has run.
        if (const char* tz = std::getenv("TZ"))
            oldTz_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The limit of 100000 lines keeps the main log in its first file, so mainLogFile() holds
        // the reports of a test.
        MainLog.Open(mainLogPath().wstring(), 100000, 2);
        MainLog.SetLevel(0);
        MainLog.SetDefaultLevel(0);
    }
    void TearDown() override
    {
        // MainLog is global and outlives the fixture, so it is closed here, before dir_ is
        // destroyed and its folder goes.
        MainLog.Close();
        // The optional tells a TZ that was not set from one set to an empty string; the first has
        // to be unset again, not set to "".
        if (oldTz_)
            ::setenv("TZ", oldTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    fs::path mainLogPath() const { return dir_ / "main.log"; }
    // The name MainLog really writes: mainLogPath() is what Open gets, and the logger puts the
    // number in before the extension.
    fs::path mainLogFile() const { return dir_ / "main_(1).log"; }
    std::wstring path(const std::string& name) const { return (dir_ / name).wstring(); }

    // The file split at CR LF; a line feed without carriage return fails the test.
    static std::vector<std::string> lines(const fs::path& file)
    {
        // Read as raw bytes, so that the line ends can be checked exactly as they lie in the file.
        const std::string bytes = kr7test::read_bytes(file);
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const auto end = bytes.find("\r\n", start);
            // A tail without its CR LF fails the test and is left out of the result, so a
            // half-written line cannot pass as a whole one.
            if (end == std::string::npos) {
                ADD_FAILURE() << "last line without CR LF in " << file;
                break;
            }
            const std::string line = bytes.substr(start, end - start);
            EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << file;
            out.push_back(line);
            start = end + 2;
        }
        return out;
    }
    // The texts of the lines, without their time stamps.
    static std::vector<std::string> texts(const fs::path& file)
    {
        std::vector<std::string> out;
        for (const auto& line : lines(file)) {
            // Cut at the first semicolon only, so later ones stay in the text. A raw line without
            // a semicolon comes back whole, while the header "Channel;Value" comes back as
            // "Value".
            const auto semi = line.find(';');
            out.push_back(semi == std::string::npos ? line : line.substr(semi + 1));
        }
        return out;
    }

    kr7test::TempDir dir_;
    sys::FakeClock clock_{known_time(), 1000};
    // Declared after clock_, so it is destroyed first and the fake clock outlives the scope that
    // refers to it.
    sys::ScopedClock scoped_{clock_};
    std::optional<std::string> oldTz_;
};

TEST_F(LoggerTest, LevelsAgainstThreshold)
{
    struct Case {
        int32_t threshold;
        int32_t defaultLevel;
        int32_t level;
        bool written;
    };
    // A line is written when its level is not above the threshold, and level -1 stands for the
    // default level. In {0, 999, -1} the -1 becomes 999, which is above 0, so nothing is written;
    // with threshold 999 the same line passes. A threshold of -1 shuts out even level 0.
    const Case cases[] = {
        {0, 0, 0, true},      {0, 0, -1, true}, {0, 0, 1, false},  {0, 999, -1, false},
        {999, 999, -1, true}, {1, 0, 1, true},  {-1, 0, 0, false}, {5, 0, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threshold << " " << c.defaultLevel << " " << c.level);
        // A fresh folder for each case, because every case uses the same file name and Open would
        // continue the file of the case before.
        kr7test::TempDir dir;
        Logger log;
        log.Open((dir / "lv.log").wstring(), 100, 2);
        log.SetLevel(c.threshold);
        log.SetDefaultLevel(c.defaultLevel);
        EXPECT_EQ(log.GetLevel(), c.threshold);
        EXPECT_EQ(log.IsEnabled(c.level), c.written);
        EXPECT_EQ(log.IsEnabledLocked(c.level), c.written);
        log.Log(c.level, L"message");
        log.LogFormat(c.level, L"%d", 7);
        // Two lines when enabled, one from Log and one from LogFormat, so both have to apply the
        // same test.
        EXPECT_EQ(texts(dir / "lv_(1).log").size(), c.written ? 2u : 0u);
        // WriteLine does not look at the level, so this line arrives even in the cases that wrote
        // nothing before.
        log.WriteLine("no level test");
        const auto written = texts(dir / "lv_(1).log");
        // ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back(), "no level test");
    }
}

TEST_F(LoggerTest, LineStampTextAndLineEnd)
{
    Logger log;
    log.Open(path("run.log"), 100, 2);
    log.Log(0, L"Instrument started...");
    // A line feed at the end of the message is taken as the line end: no empty line follows it.
    log.Log(0, L"ends with a line feed\n");
    // The inner line feed becomes CR LF and the second part gets no stamp of its own. The a-umlaut
    // is written as UTF-8, the two bytes C3 A4.
    log.Log(0, L"\u00e4 two\nlines");
    log.LogFormat(0, L"Version: %s", L"1.2");
    // Raw text gets no stamp, but its line end is completed in the same way, with or without a
    // line feed given.
    log.WriteRaw("raw text");
    log.WriteRaw("raw with end\n");
    EXPECT_EQ(kr7test::read_bytes(dir_ / "run_(1).log"), "2024/05/06 14:03:07.123;Instrument started...\r\n"
                                                         "2024/05/06 14:03:07.123;ends with a line feed\r\n"
                                                         "2024/05/06 14:03:07.123;\xC3\xA4 two\r\nlines\r\n"
                                                         "2024/05/06 14:03:07.123;Version: 1.2\r\n"
                                                         "raw text\r\n"
                                                         "raw with end\r\n");
    EXPECT_EQ(log.LastErrorText(), "");
}

// A name with a line break in it (a file the user named so), given to a
// formatted message, stays on the message's line: its breaks are written
// as "\n" and "\r". The format's own line breaks stay line breaks.
TEST_F(LoggerTest, ANameWithALineBreakDoesNotSplitTheFormattedLine)
{
    Logger log;
    log.Open(path("run.log"), 100, 2);
    log.LogFormat(0, L"%s imported", L"/disc/a\nb.json");
    // %hs takes a narrow string. Its CR LF comes out as four visible characters, a backslash with
    // r and a backslash with n.
    log.LogFormat(0, L"To import: %hs", "p\r\nq");
    log.LogFormat(0, L"Error meas: %s\n%s", L"one", L"two");
    EXPECT_EQ(kr7test::read_bytes(dir_ / "run_(1).log"),
              "2024/05/06 14:03:07.123;/disc/a\\nb.json imported\r\n"
              "2024/05/06 14:03:07.123;To import: p\\r\\nq\r\n"
              "2024/05/06 14:03:07.123;Error meas: one\r\ntwo\r\n");
}

TEST_F(LoggerTest, OmitMillisecondsStamp)
{
    Logger log;
    log.OmitMilliseconds();
    log.Open(path("run.log"), 100, 2);
    // Two seconds turn 14:03:07.123 into 14:03:09.123, and the stamp simply ends after the
    // seconds.
    clock_.advance(2000);
    log.Log(0, L"x");
    EXPECT_EQ(lines(dir_ / "run_(1).log"), std::vector<std::string>{"2024/05/06 14:03:09;x"});
}

TEST_F(LoggerTest, RotatesThroughTheNumberedFiles)
{
    Logger log;
    // Three lines per file and two files, so six lines fill both.
    log.Open(path("run.log"), 3, 2);
    for (int i = 1; i <= 6; ++i)
        log.Log(0, std::to_wstring(i));
    EXPECT_EQ(texts(dir_ / "run_(1).log"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(dir_ / "run_(2).log"), (std::vector<std::string>{"4", "5", "6"}));
    // The sixth line filled the second file, but the logger still points at it: the move to
    // another file waits for the next line.
    EXPECT_EQ(log.CurrentPath(), path("run_(2).log"));

    log.Log(0, L"7");
    EXPECT_EQ(texts(dir_ / "run_(1).log"), std::vector<std::string>{"7"});
    EXPECT_EQ(texts(dir_ / "run_(2).log"), (std::vector<std::string>{"4", "5", "6"}));
    EXPECT_FALSE(fs::exists(dir_ / "run_(3).log"));
}

TEST_F(LoggerTest, OpenContinuesTheNewestFile)
{
    // Three files; the second is the most recently written.
    kr7test::write_bytes(dir_ / "run_(1).log", "a\r\nb\r\n");
    kr7test::write_bytes(dir_ / "run_(2).log", "c\r\n");
    kr7test::write_bytes(dir_ / "run_(3).log", "d\r\ne\r\nf\r\n");
    // The times are set by hand, because files written one after another may carry the same time.
    // The second file keeps the newest one, ahead of the third by an hour and of the first by two.
    const auto base = fs::last_write_time(dir_ / "run_(1).log");
    fs::last_write_time(dir_ / "run_(1).log", base - std::chrono::hours(2));
    fs::last_write_time(dir_ / "run_(2).log", base);
    fs::last_write_time(dir_ / "run_(3).log", base - std::chrono::hours(1));

    Logger log;
    log.Open(path("run.log"), 3, 3);
    EXPECT_EQ(log.CurrentPath(), path("run_(2).log"));
    log.Log(0, L"g");
    log.Log(0, L"h"); // the count went on from 1: the file is now full
    log.Log(0, L"i"); // so this line empties the next one
    EXPECT_EQ(texts(dir_ / "run_(2).log"), (std::vector<std::string>{"c", "g", "h"}));
    // The old lines d, e and f are gone: a file reached by rotation is emptied, and only the file
    // found at Open is continued.
    EXPECT_EQ(texts(dir_ / "run_(3).log"), std::vector<std::string>{"i"});

    // A newest file that is full already: the first line moves on.
    fs::last_write_time(dir_ / "run_(3).log", base + std::chrono::hours(1));
    Logger full;
    // With a limit of one line the single "i" already fills the third file. Open still selects it,
    // and the first line wraps from number 3 to number 1.
    full.Open(path("run.log"), 1, 3);
    EXPECT_EQ(full.CurrentPath(), path("run_(3).log"));
    full.Log(0, L"j");
    EXPECT_EQ(texts(dir_ / "run_(1).log"), std::vector<std::string>{"j"});
}

TEST_F(LoggerTest, EqualTimesKeepTheLowerNumber)
{
    kr7test::write_bytes(dir_ / "run_(1).log", "a\r\n");
    kr7test::write_bytes(dir_ / "run_(2).log", "b\r\n");
    const auto t = fs::last_write_time(dir_ / "run_(1).log");
    // Copying the time makes the two exactly equal. A file has to be strictly newer to displace
    // one with a lower number.
    fs::last_write_time(dir_ / "run_(2).log", t);
    Logger log;
    log.Open(path("run.log"), 10, 2);
    EXPECT_EQ(log.CurrentPath(), path("run_(1).log"));
}

TEST_F(LoggerTest, PathSplitAtTheLastDot)
{
    struct Case {
        std::string path;
        std::string numbered;
    };
    const std::string d = dir_.path().string();
    // The number goes in before the last dot of the whole path, so a dotted folder name takes it
    // when the file name has no dot. If nothing but dots comes before that last dot, the path is
    // not split and the number goes to the end.
    const Case cases[] = {
        {d + "/run.log", d + "/run_(1).log"},
        {d + "/my.logs/run", d + "/my_(1).logs/run"}, // the dot of a folder name
        {d + "/plain", d + "/plain_(1)"},
        {"...", "..._(1)"}, // only dots: no split
        {".log", ".log_(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Logger log;
        log.Open(sys::utf8_to_wide(c.path), 10, 2);
        EXPECT_EQ(sys::wide_to_utf8(log.CurrentPath()), c.numbered);
    }
    // The folder of the path is made, with its parents.
    Logger log;
    log.Open(path("a/b/run.log"), 10, 2);
    // Checked before the first line is logged: Open itself makes the folders.
    EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
    log.Log(0, L"x");
    EXPECT_EQ(texts(dir_ / "a" / "b" / "run_(1).log"), std::vector<std::string>{"x"});
}

TEST_F(LoggerTest, HeaderStartsEveryFreshFileAndCounts)
{
    // The file already has a line, so Open continues it and the header is not written into its
    // middle.
    kr7test::write_bytes(dir_ / "old_(1).log", "x\r\n");
    Logger old;
    old.SetHeader("ignored header");
    old.Open(path("old.log"), 10, 2);
    old.Log(0, L"y");
    EXPECT_EQ(texts(dir_ / "old_(1).log"), (std::vector<std::string>{"x", "y"}));

    Logger log;
    log.SetHeader("Channel;Value");
    log.Open(path("run.log"), 3, 2);
    for (int i = 1; i <= 4; ++i)
        log.Log(0, std::to_wstring(i));
    // The header counts towards the limit of three, which leaves room for two messages per file.
    EXPECT_EQ(lines(dir_ / "run_(1).log"),
              (std::vector<std::string>{"Channel;Value", "2024/05/06 14:03:07.123;1",
                                        "2024/05/06 14:03:07.123;2"}));
    EXPECT_EQ(texts(dir_ / "run_(2).log"), (std::vector<std::string>{"Value", "3", "4"}));
    // The header with 3 and 4 has filled the second file, so this line goes back to the first,
    // which is emptied and gets the header again.
    log.Log(0, L"5");
    log.Log(0, L"5b");
    EXPECT_EQ(texts(dir_ / "run_(1).log"), (std::vector<std::string>{"Value", "5", "5b"}));
}

TEST_F(LoggerTest, FormattedMessagesAreCutAt4095Characters)
{
    Logger log;
    log.Open(path("run.log"), 10, 2);
    const std::wstring longText(5000, L'x');
    log.LogFormat(0, L"<%s>", longText.c_str());
    log.Log(0, longText); // unformatted text is not limited
    const auto t = texts(dir_ / "run_(1).log");
    ASSERT_EQ(t.size(), 2u);
    // The limit covers the whole formatted text: "<" and 4094 x make 4095 characters, and the
    // rest, with the closing ">", is lost.
    EXPECT_EQ(t[0], "<" + std::string(4094, 'x'));
    EXPECT_EQ(t[1].size(), 5000u);
}

TEST_F(LoggerTest, ErrorCodesWithTheirTexts)
{
    Logger log;
    log.Open(path("run.log"), 10, 2);
    // LogWinError takes its code from the last error, so nothing that could change it may stand
    // between these two calls.
    sys::SetLastError(sys::ERROR_FILE_NOT_FOUND);
    log.LogWinError(L"Open failed");
    const std::string text2 = sys::wide_to_utf8(GetWinErrorText(2));
    // With an empty system text the comparisons below would hold without showing that a text was
    // added.
    ASSERT_FALSE(text2.empty());
    EXPECT_EQ(texts(dir_ / "run_(1).log"), std::vector<std::string>{"Open failed Err 2, " + text2});

    sys::SetLastError(sys::ERROR_ACCESS_DENIED);
    // The free functions write to MainLog, not to log. An empty text is replaced by "Last error",
    // and LogErrorCode uses the code it is given, so the last error 5 does not show in its line.
    LogLastError(L"");
    LogErrorCode(2, L"Copy");
    EXPECT_EQ(texts(mainLogFile()),
              (std::vector<std::string>{"Last error: 5 (" + sys::wide_to_utf8(GetWinErrorText(5)) + ")",
                                        "Copy: 2 (" + text2 + ")"}));
}

TEST_F(LoggerTest, UnwritableFolderIsReportedAndRetriedAfterAnHour)
{
    // A file where the log folder should be: no file can be made in it,
    // whoever runs the test.
    kr7test::write_bytes(dir_ / "blocked", "not a folder");
    Logger log;
    log.Open(path("blocked/dc.log"), 10, 2);
    log.Log(0, L"first");

    const std::string report = log.LastErrorText();
    const std::string expectedStart = "2024/05/06 14:03:07.123;Error while opening log file " +
                                      (dir_ / "blocked" / "dc_(1).log").string() + ": ";
    // rfind with position 0 tests for a prefix. The rest of the report is the system's wording,
    // which is not compared.
    EXPECT_EQ(report.rfind(expectedStart, 0), 0u) << report;
    EXPECT_EQ(report.back(), '\n');
    auto mainLines = lines(mainLogFile());
    ASSERT_EQ(mainLines.size(), 1u);
    // The line has two stamps, the main log's own and the one inside the report. The report's
    // final line feed is cut off because lines() returns lines without their ends.
    EXPECT_EQ(mainLines[0], "2024/05/06 14:03:07.123;" + report.substr(0, report.size() - 1));

    // The folder is repaired, but no open is tried for an hour.
    fs::remove(dir_ / "blocked");
    fs::create_directory(dir_ / "blocked");
    log.Log(0, L"dropped at once");
    // At exactly 3600000 ms the pause still holds; the one millisecond added further down ends it.
    clock_.advance(3600000);
    log.Log(0, L"dropped at the hour");
    // A dropped line leaves no error text behind, so an empty text does not mean that the line was
    // written.
    EXPECT_EQ(log.LastErrorText(), "");
    EXPECT_FALSE(fs::exists(dir_ / "blocked" / "dc_(1).log"));
    EXPECT_EQ(lines(mainLogFile()).size(), 1u); // dropped lines are not reported

    clock_.advance(1);
    log.Log(0, L"after the hour");
    EXPECT_EQ(texts(dir_ / "blocked" / "dc_(1).log"), std::vector<std::string>{"after the hour"});
}

// Makes every later write through the open file `file` fail: its descriptor
// is replaced by one open for reading only. False when no descriptor of the
// process is open on the file.
bool break_writes_to(const fs::path& file)
{
    // The links in /proc/self/fd show resolved absolute paths, so the name is resolved in the same
    // way before comparing.
    const fs::path target = fs::canonical(file);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A link that cannot be read sets ec instead of throwing, and is passed over.
        if (fs::read_symlink(entry.path(), ec) != target || ec)
            continue;
        const int fd = std::stoi(entry.path().filename().string());
        const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // dup2 closes what fd referred to and puts the read-only file under the same number. The
        // logger keeps using that number, and its next write fails.
        const bool swapped = readOnly >= 0 && ::dup2(readOnly, fd) == fd;
        // fd holds its own reference by now, so the extra descriptor can go.
        if (readOnly >= 0)
            ::close(readOnly);
        return swapped;
    }
    return false;
}

// A failure two hours after the last successful open: it is reported with
// the time of the failure, and the next open is tried an hour after the
// failure, not at once because the last open lies long ago.
TEST_F(LoggerTest, AFailureLongAfterTheOpenPausesFromTheFailure)
{
    constexpr uint64_t kTwoHours = 7200000;
    struct Case {
        const char* failing;
        int32_t maxLines;
        std::string file; // the file that fails and is written after the pause
        std::string report;
        // Breaks the file after its first line; `repair` undoes it.
        std::function<void(Logger&, const fs::path&)> breakFile;
        std::function<void(const fs::path&)> repair;
    };
    // A folder under the file's name cannot be opened for writing, whoever runs the test. In the
    // rotation case the file does not exist yet, which remove accepts.
    const auto makeFolder = [](Logger&, const fs::path& file) {
        fs::remove(file);
        fs::create_directory(file);
    };
    const auto removeFolder = [](const fs::path& file) { fs::remove(file); };
    // In the first case the file itself stays intact, so there is nothing to repair: the open
    // after the pause gets a new descriptor. In the third the limit is one line, so "opened" fills
    // run_(1).log and "lost" needs run_(2).log, where the folder stands.
    const Case cases[] = {
        {"a write on the open file", 10, "run_(1).log", "Error while writing to log file ",
         [](Logger&, const fs::path& file) { ASSERT_TRUE(break_writes_to(file)); }, [](const fs::path&) {}},
        {"the open after a close", 10, "run_(1).log", "Error while opening log file ",
         [&](Logger& log, const fs::path& file) {
             log.Close();
             makeFolder(log, file);
         },
         removeFolder},
        {"the open of the next file in the rotation", 1, "run_(2).log", "Error while opening log file ",
         makeFolder, removeFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        clock_.set_utc(known_time()); // the stamps of every case alike; the tick goes on
        kr7test::TempDir dir;
        const fs::path file = dir / c.file;
        MainLog.Open(mainLogPath().wstring(), 100000, 2);
        // Each case starts without old reports, so the count of one further down means the report
        // of this case alone.
        fs::remove(mainLogFile());
        Logger log;
        log.Open((dir / "run.log").wstring(), c.maxLines, 2);
        log.Log(0, L"opened");
        ASSERT_EQ(log.LastErrorText(), "");

        clock_.advance(kTwoHours);
        c.breakFile(log, file);
        log.Log(0, L"lost");
        const std::string report = log.LastErrorText();
        EXPECT_EQ(report.rfind("2024/05/06 16:03:07.123;" + c.report + file.string() + ": ", 0), 0u)
            << report;
        EXPECT_EQ(lines(mainLogFile()).size(), 1u);

        c.repair(file);
        log.Log(0, L"dropped at once");
        // Counted from the failure at 16:03:07, this is the last moment of the pause. Counted from
        // the open at 14:03:07, the pause would have been over long ago.
        clock_.advance(3600000);
        log.Log(0, L"dropped at the hour");
        EXPECT_EQ(log.LastErrorText(), "");
        EXPECT_EQ(lines(mainLogFile()).size(), 1u) << "dropped lines are not reported";

        clock_.advance(1);
        log.Log(0, L"after the hour");
        EXPECT_EQ(log.LastErrorText(), "");
        const std::vector<std::string> written = texts(file);
        ASSERT_FALSE(written.empty());
        // Only the last line is common to the cases: the first one continues a file that holds
        // "opened", while the other two start a new file after the folder is removed.
        EXPECT_EQ(written.back(), "after the hour");
        for (const std::string& text : written)
            EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
    }
}

TEST_F(LoggerTest, KeepClosedRetriesAtOnceAndReopensPerLine)
{
    Logger log;
    log.SetKeepClosed();
    EXPECT_TRUE(log.IsKeepClosed());
    log.Open(path("kc.log"), 10, 2);
    log.Log(0, L"a");
    // The file is closed after each line: a removed file is made anew.
    fs::remove(dir_ / "kc_(1).log");
    log.Log(0, L"b");
    EXPECT_EQ(texts(dir_ / "kc_(1).log"), std::vector<std::string>{"b"});

    Logger blocked;
    blocked.SetKeepClosed();
    kr7test::write_bytes(dir_ / "nofolder", "");
    blocked.Open(path("nofolder/x.log"), 10, 2);
    blocked.Log(0, L"1");
    blocked.Log(0, L"2");
    // There is no pause in this mode: the clock has not moved, and still the second line tries the
    // open again.
    EXPECT_EQ(lines(mainLogFile()).size(), 2u); // each line tried and reported
}

TEST_F(LoggerTest, WriteFailureIsReportedAndPauses)
{
    // /dev/full can be opened, but each write to it fails as on a full disk, so the failure falls
    // in the write and not in the open.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Logger log;
    log.Open(path("full.log"), 10, 2);
    // Linked only after Open, which reads the file to count its lines.
    fs::create_symlink("/dev/full", dir_ / "full_(1).log");
    log.Log(0, L"lost");
    EXPECT_NE(log.LastErrorText().find("Error while writing to log file " + (dir_ / "full_(1).log").string()),
              std::string::npos)
        << log.LastErrorText();
    log.Log(0, L"dropped");
    // The second line falls into the pause, so there is just the one report.
    EXPECT_EQ(lines(mainLogFile()).size(), 1u);
}

TEST_F(LoggerTest, MainLogFailureGoesToStandardErrorOnce)
{
    kr7test::write_bytes(dir_ / "blocked", "");
    // MainLog cannot report its own failure to itself, so the report goes to standard error.
    MainLog.Open(path("blocked/main.log"), 100, 2);
    ::testing::internal::CaptureStderr();
    MainLog.Log(0, L"one");
    MainLog.Log(0, L"two");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string expected =
        "Error while opening log file " + (dir_ / "blocked" / "main_(1).log").string();
    const auto first = err.find(expected);
    ASSERT_NE(first, std::string::npos) << err;
    // The search starts one past the first match. A second match would mean that the line "two"
    // was reported too, though it falls into the pause.
    EXPECT_EQ(err.find(expected, first + 1), std::string::npos) << err;
    EXPECT_EQ(err.rfind("2024/05/06 14:03:07.123;", 0), 0u);
}

TEST_F(LoggerTest, LinesBeforeOpenAreDroppedWithoutAFailureReport)
{
    // Start-up code may log before the run's log is opened: those lines
    // are dropped, and no failure to open an unnamed file is reported.
    Logger log;
    ::testing::internal::CaptureStderr();
    log.Log(0, L"early");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.LastErrorText(), "");
    EXPECT_FALSE(fs::exists(mainLogFile()));

    log.Open(path("run.log"), 10, 2);
    // The clock has not moved since the early line, so writing at once shows that a line before
    // Open starts no pause.
    log.Log(0, L"after");
    EXPECT_EQ(texts(dir_ / "run_(1).log"), std::vector<std::string>{"after"});
}

TEST_F(LoggerTest, LinesOfThreadsNeverMix)
{
    Logger log;
    // The limit is far above the 4 * 200 = 800 lines, so they all land in one file.
    log.Open(path("mt.log"), 100000, 2);
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop changes it while the threads run; the logger is
        // shared by reference.
        threads.emplace_back([&log, t] {
            // One letter per thread, 300 times: a mixed line would show as a second letter or a
            // wrong length.
            const std::wstring text = std::wstring(300, static_cast<wchar_t>(L'a' + t));
            for (int i = 0; i < kLines; ++i)
                log.LogFormat(0, L"%s", text.c_str());
        });
    }
    // All threads have to end before the file is read, or lines could still be missing.
    for (auto& th : threads)
        th.join();
    const auto t = texts(dir_ / "mt_(1).log");
    ASSERT_EQ(t.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const auto& line : t) {
        ASSERT_EQ(line.size(), 300u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos);
    }
}

TEST_F(LoggerTest, CloseReopensOnTheNextLine)
{
    Logger log;
    log.Open(path("run.log"), 10, 2);
    log.Log(0, L"a");
    log.Close();
    // If Close left the descriptor open, "b" would go to the removed file and no new one would
    // appear.
    fs::remove(dir_ / "run_(1).log");
    log.Log(0, L"b");
    EXPECT_EQ(texts(dir_ / "run_(1).log"), std::vector<std::string>{"b"});
}

} // namespace
