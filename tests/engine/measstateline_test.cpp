/*
 * Checks the status text that MeasStateLine joins with semicolons from a mode word, RT or nonRT,
 * an optional loop count and the optional free disc space. Every test passes a lambda as the disc
 * query, so the test decides both the byte count and whether the query succeeds. Update asks the
 * query anew, so the flags are read after it. The language test changes a store shared by the
 * whole process and restores the default words before it ends.
 */
#include "engine/measstateline.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/langstore.h"

namespace
{

constexpr uint64_t kGb = 1024ull * 1024 * 1024;

TEST(MeasStateLine, ShowsModeReadingsAndFreeSpace)
{
    struct Case {
        const char* name;
        bool showDisc;
        bool showLoops;
        bool realTime;
        std::optional<uint64_t> freeBytes; // none: the query fails
        const wchar_t* line;
        bool discFull;
        bool unknown;
    };
    // The limit for a full disc lies above 0.9 GB and not above 1 GB: exactly kGb still prints
    // 1.0GB, while 9 * kGb / 10 sets discFull and leaves the last field empty. The 0 bytes of the
    // first row raise no flag because showDisc is off.
    const Case cases[] = {
        {"no disc", false, false, true, 0, L"Measuring;RT", false, false},
        {"free space", true, false, true, 5 * kGb / 2, L"Measuring;RT;2.5GB", false, false},
        {"continual saving", true, true, false, 5 * kGb / 2, L"Continual Saving;nonRT;7;2.5GB", false, false},
        {"just enough", true, false, true, kGb, L"Measuring;RT;1.0GB", false, false},
        {"disc full", true, false, true, 9 * kGb / 10, L"Measuring;RT;", true, false},
        {"query failed", true, false, true, std::nullopt, L"Measuring;RT;-", false, true},
        {"query failed while saving", true, true, true, std::nullopt, L"Continual Saving;RT;7;-", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasStateLine state(c.showDisc, c.showLoops, [&c](uint64_t& bytes) {
            // A failed query leaves 123 bytes behind, so few that using the count despite the
            // false result would show up as a full disc.
            bytes = c.freeBytes.value_or(123);
            return c.freeBytes.has_value();
        });
        EXPECT_STREQ(state.Update(c.realTime, 7).GetString(), c.line);
        EXPECT_EQ(state.DiscFull(), c.discFull);
        EXPECT_EQ(state.StopRequested(), c.discFull);
        EXPECT_EQ(state.SpaceUnknown(), c.unknown);
    }
}

TEST(MeasStateLine, AFailedQueryIsLoggedOnceAndKeepsMeasuring)
{
    MainLogCapture log;
    bool fail = true;
    MeasStateLine state(true, false, [&fail](uint64_t& bytes) {
        bytes = 0; // a failed query may leave anything here
        return !fail;
    });
    state.Update(true, 0);
    state.Update(true, 0);
    EXPECT_FALSE(state.StopRequested());
    EXPECT_EQ(log.Count("free space of the data volume cannot be read"), 1);
    // Once the query answers, its 0 bytes are a full disc.
    fail = false;
    EXPECT_STREQ(state.Update(true, 0).GetString(), L"Measuring;RT;");
    EXPECT_TRUE(state.StopRequested());
}

// The line's words are the language's: a loaded language file rewords the
// status bar of every measuring page, and the defaults bring the English back.
TEST(MeasStateLine, WordsFollowTheLoadedLanguage)
{
    kr7test::TempDir dir;
    const std::string file = (dir / "lang.txt").string();
    // FF FE is the UTF-16 little-endian byte order mark, matching the encoding of the text after
    // it.
    kr7test::write_bytes(file, "\xFF\xFE" +
                                   sys::wide_to_utf16le(L"[DeviceMsg]\r\nMeasuring=M\u011B\u0159en\u00ED\r\n"
                                                        L"ContinualSaving=Pr\u016Fb\u011B\u017En\u011B\r\n"));
    lang::language_store().Load(sys::utf8_to_wide(file), std::wstring());
    const auto full = [](uint64_t& bytes) {
        bytes = 2 * kGb;
        return true;
    };
    const CString bare = MeasStateLine(false, false, full).Update(true, 3);
    const CString saving = MeasStateLine(true, true, full).Update(false, 3);
    lang::language_store().Load(std::wstring(), std::wstring());
    EXPECT_STREQ(bare.GetString(), L"M\u011B\u0159en\u00ED;RT");
    EXPECT_STREQ(saving.GetString(), L"Pr\u016Fb\u011B\u017En\u011B;nonRT;3;2.0GB");
    EXPECT_STREQ(MeasStateLine(false, false, full).Update(true, 3).GetString(), L"Measuring;RT");
}

} // namespace
