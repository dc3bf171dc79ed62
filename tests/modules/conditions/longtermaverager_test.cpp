// The long-term averages: window edges and values without weight, the
// hand-over of completed hours to the next window, the backup file (round
// trip, damaged and shorter files, no path), hostile point names kept inside
// the "Averaging" folder, and the clean-up that deletes only expired
// backups the averagers made.

#include "modules/conditions/longtermaverager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

using namespace k7700;

namespace
{

constexpr uint64_t kSecond = 10000000ULL;
constexpr uint64_t kMinute = 60 * kSecond;
constexpr uint64_t kHour = 60 * kMinute;
constexpr uint64_t kDay = 24 * kHour;
// Midnight of a day far from the origin; windows align to multiples of
// their span counted from the origin.
constexpr uint64_t kMidnight = 150000 * kDay;
constexpr double kInf = std::numeric_limits<double>::infinity();

uint64_t at(int hour, int minute)
{
    return kMidnight + hour * kHour + minute * kMinute;
}

LongTermSample sample(uint64_t t, double value)
{
    LongTermSample s;
    s.begin = sys::u64_to_filetime(t);
    s.end = s.begin;
    s.value = value;
    s.status = 0x11;
    s.valid = 1;
    return s;
}

// By value: the records are packed, so their times lie at any byte place.
uint64_t ticks(sys::FILETIME t)
{
    return sys::filetime_to_u64(t);
}

struct Averager {
    explicit Averager(const std::wstring& path = std::wstring())
        : averager(record, path, false, 0, kHour, 23 * kHour, 6 * kDay, 21 * kDay)
    {
    }
    SorvuPointRecord record;
    LongTermAverager averager;
};

} // namespace

TEST(LongTermAverager, WindowEdges)
{
    Averager a;
    EXPECT_EQ(a.record.used, 1);
    a.averager.AddSample(sample(at(10, 17), 2.0));
    EXPECT_EQ(a.record.avg1.completed, 0);
    EXPECT_EQ(double(a.record.live.live), 2.0);
    EXPECT_EQ(ticks(a.record.live.time), at(10, 17));
    EXPECT_EQ(uint32_t(a.record.live.status), 0x11u);

    // 11:00 exactly completes 10:00-11:00 and opens 11:00-12:00.
    a.averager.AddSample(sample(at(10, 40), 4.0));
    a.averager.AddSample(sample(at(11, 0), 9.0));
    EXPECT_EQ(a.record.avg1.completed, 1);
    EXPECT_EQ(ticks(a.record.avg1.begin), at(10, 0));
    EXPECT_EQ(ticks(a.record.avg1.end), at(11, 0));
    EXPECT_EQ(uint32_t(a.record.avg1.cnt), 2u);
    EXPECT_EQ(double(a.record.avg1.avg), 3.0);
    EXPECT_EQ(double(a.record.avg1.minimum), 2.0);
    EXPECT_EQ(double(a.record.avg1.maximum), 4.0);

    // 13:05 completes 11:00-12:00 and opens 13:00-14:00, not 12:00-13:00.
    a.averager.AddSample(sample(at(13, 5), 1.0));
    EXPECT_EQ(ticks(a.record.avg1.begin), at(11, 0));
    EXPECT_EQ(double(a.record.avg1.avg), 9.0);
    a.averager.AddSample(sample(at(14, 0), 1.0));
    EXPECT_EQ(ticks(a.record.avg1.begin), at(13, 0));

    // The completed hour goes into avg2 only at the following completion.
    EXPECT_EQ(uint32_t(a.record.avg2.cnt), 3u); // the hours 10 and 11
    EXPECT_DOUBLE_EQ(double(a.record.avg2.avg), (2.0 + 4.0 + 9.0) / 3.0);
    EXPECT_EQ(double(a.record.avg2.maximum), 9.0);
    EXPECT_EQ(uint32_t(a.record.avg2.num_samples), 3u);
}

TEST(LongTermAverager, ValuesWithoutWeight)
{
    struct Case {
        std::vector<double> values;
        double avg;
    };
    const Case cases[] = {
        {{0.0, -1.0}, 0.0},            // counted as samples only
        {{DBL_MAX, DBL_MAX}, DBL_MAX}, // no value at all
        {{static_cast<double>(FLT_MAX)}, DBL_MAX},
    };
    for (const Case& c : cases) {
        Averager a;
        uint64_t t = at(10, 1);
        for (double v : c.values) {
            a.averager.AddSample(sample(t, v));
            t += kMinute;
        }
        a.averager.AddSample(sample(at(11, 0), 1.0));
        EXPECT_EQ(uint32_t(a.record.avg1.cnt), 0u);
        EXPECT_EQ(double(a.record.avg1.avg), c.avg);
        EXPECT_EQ(double(a.record.avg1.minimum), kInf);
        EXPECT_EQ(double(a.record.avg1.maximum), -kInf);
        EXPECT_EQ(uint32_t(a.record.avg1.num_samples), c.values.size());
    }
    // A sample without value keeps the live value and marks it not valid.
    Averager a;
    a.averager.AddSample(sample(at(10, 1), 5.0));
    LongTermSample empty = sample(at(10, 2), DBL_MAX);
    empty.status = 0x2000;
    a.averager.AddSample(empty);
    EXPECT_EQ(double(a.record.live.live), 5.0);
    EXPECT_EQ(a.record.live.valid, 0);
    EXPECT_EQ(uint32_t(a.record.live.status), 0x2000u);
}

TEST(LongTermAverager, BackupRoundTripDamageAndNoPath)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "p_id1_ch1_machine.bck").wstring();
    SorvuPointRecord written;
    {
        Averager a(path);
        for (int h = 10; h < 14; ++h)
            a.averager.AddSample(sample(at(h, 30), h));
        written = a.record;
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        Averager b(path);
        EXPECT_EQ(std::memcmp(&b.record, &written, sizeof(written)), 0);
        // The restored windows go on where they stopped.
        b.averager.AddSample(sample(at(14, 30), 1.0));
        EXPECT_EQ(ticks(b.record.avg1.begin), at(13, 0));
        EXPECT_EQ(uint32_t(b.record.avg2.cnt), 3u);
    }

    // A damaged file resets the record to its defaults.
    std::string bytes = kr7test::read_bytes(path);
    ASSERT_GT(bytes.size(), 420u);
    kr7test::write_bytes(path, bytes.substr(0, 300));
    {
        Averager c(path);
        SorvuPointRecord fresh;
        fresh.used = 1;
        EXPECT_EQ(std::memcmp(&c.record, &fresh, sizeof(fresh)), 0);
    }

    // A file of an older writer: the point record and the accumulator only.
    {
        Averager a(path);
        a.averager.AddSample(sample(at(10, 30), 2.0));
        a.averager.AddSample(sample(at(11, 30), 3.0)); // avg1 is the hour 10
        a.averager.AddSample(sample(at(12, 30), 4.0)); // hour 10 goes to level 1
    }
    bytes = kr7test::read_bytes(path);
    std::string older = bytes.substr(0, 412);
    const uint32_t size = 412;
    std::memcpy(older.data(), &size, 4);
    kr7test::write_bytes(path, older);
    {
        Averager d(path);
        EXPECT_EQ(ticks(d.record.avg1.begin), at(11, 0));
        EXPECT_EQ(uint32_t(d.record.avg2.cnt), 1u); // as stored in the point record
        // The levels start empty: the hours they held are gone at the next
        // completion, and the hour 11 finds no window placed yet.
        d.averager.AddSample(sample(at(13, 30), 1.0));
        EXPECT_EQ(ticks(d.record.avg1.begin), at(12, 0));
        EXPECT_EQ(uint32_t(d.record.avg2.cnt), 0u);
        EXPECT_EQ(double(d.record.avg2.avg), DBL_MAX);
    }

    // No path: no file and no log, even with a log level set.
    kr7test::TempDir empty;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(empty.path());
    GlobalLongTermSettings().report = 2;
    {
        Averager none;
        none.averager.AddSample(sample(at(10, 30), 2.0));
        none.averager.AddSample(sample(at(11, 30), 2.0));
        EXPECT_EQ(double(none.record.avg1.avg), 2.0);
    }
    GlobalLongTermSettings().report = 0;
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(LongTermAverager, AFullDiscKeepsTheHistoryAlreadySaved)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "p_id1_ch1_machine.bck").wstring();
    {
        Averager a(path);
        for (int h = 10; h < 13; ++h)
            a.averager.AddSample(sample(at(h, 30), h));
    }
    const std::string saved = kr7test::read_bytes(path);
    {
        kr7test::FullDisc full(7);
        Averager b(path);
        b.averager.AddSample(sample(at(14, 30), 1.0));
    }
    EXPECT_EQ(kr7test::read_bytes(path), saved);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"p_id1_ch1_machine.bck"});
}

TEST(LongTermAverager, HostilePointNamesStayInsideTheFolder)
{
    kr7test::TempDir dir;
    InitPaths((dir / "work").wstring());
    const std::wstring folder = GetAveragingDir();
    struct Case {
        std::wstring point;
        std::wstring name;
    };
    const Case cases[] = {
        {L"Pump 3", L"Pump 3_id7_ch2_bearing.bck"}, {L"../x", L".._x_id7_ch2_bearing.bck"},
        {L"a/b", L"a_b_id7_ch2_bearing.bck"},       {L"..\\..\\y", L".._.._y_id7_ch2_bearing.bck"},
        {L"..", L".._id7_ch2_bearing.bck"},
    };
    for (const Case& c : cases) {
        const std::wstring path = MakeLongTermBackupPath(c.point, 7, 2, L"bearing");
        EXPECT_EQ(path, join_path(folder, c.name));
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder));
    }
    EXPECT_TRUE(is_dir(folder));
    {
        SorvuPointRecord record;
        LongTermAverager averager(record, MakeLongTermBackupPath(L"../x", 1, 1, L"machine"), false, 0, kHour,
                                  23 * kHour, 6 * kDay, 21 * kDay);
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / ".._x_id1_ch1_machine.bck"));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(folder).parent_path() / "x_id1_ch1_machine.bck"));
}

TEST(LongTermAverager, CleanupDeletesOnlyExpiredBackupsItMade)
{
    kr7test::TempDir dir;
    const std::filesystem::path folder = dir / "Averaging";
    std::filesystem::create_directories(folder / "sub.bck");
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40);
    auto make = [&](const std::string& name) {
        kr7test::write_bytes(folder / name, "x");
        std::filesystem::last_write_time(folder / name, written);
    };
    for (const char* name :
         {"old_id1_ch1_machine.bck", "old_id1_ch1_machine.bck.log", "old_id1_ch1_machine.bck_(2).log",
          "old_id1_ch1_machine.bck.tmp", "RouteA_id2_ch1_other.bck", "notes.txt", "other.log"})
        make(name);

    // The local time of the files' common write time.
    sys::FILETIME local;
    {
        DirIterator entries(folder.wstring());
        while (entries.Next() && !entries.NameIs(L"notes.txt")) {
        }
        ASSERT_TRUE(sys::FileTimeToLocalFileTime(entries.GetFindData().ftLastWriteTime, local));
    }
    const uint64_t t = ticks(local);
    auto cleanAt = [&](uint64_t now) {
        CleanLongTermBackupsIn(folder.wstring(), L"RouteA", sys::u64_to_filetime(now));
    };

    cleanAt(t + 28 * kDay); // exactly 28 days: everything stays
    EXPECT_TRUE(std::filesystem::exists(folder / "old_id1_ch1_machine.bck"));
    cleanAt(t - kSecond); // dated in the future: deleted
    EXPECT_FALSE(std::filesystem::exists(folder / "old_id1_ch1_machine.bck"));
    EXPECT_FALSE(std::filesystem::exists(folder / "old_id1_ch1_machine.bck.log"));
    EXPECT_FALSE(std::filesystem::exists(folder / "old_id1_ch1_machine.bck_(2).log"));
    EXPECT_FALSE(std::filesystem::exists(folder / "old_id1_ch1_machine.bck.tmp"));
    // The keep text, files of others and folders stay.
    cleanAt(t + 28 * kDay + kSecond);
    EXPECT_TRUE(std::filesystem::exists(folder / "RouteA_id2_ch1_other.bck"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "other.log"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "sub.bck"));

    // An emptied folder goes.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    make("a_id1_ch1_loos.bck");
    cleanAt(t + 29 * kDay);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(LongTermAverager, SyntheticHistoryAndCompletionLog)
{
    kr7test::TempDir dir;
    LongTermSettings& settings = GlobalLongTermSettings();
    settings.createTrend = true;
    settings.report = 1;
    const std::wstring path = (dir / "p_id3_ch1_bearing.bck").wstring();
    {
        Averager a(path); // no backup yet: the history is made at the first sample
        a.averager.AddSample(sample(at(10, 17), 10.0));
        // 28 days of samples every 360 s rising to the first value: the last
        // completed hour holds ten of them, just below it.
        EXPECT_EQ(ticks(a.record.avg1.begin), at(9, 0));
        EXPECT_EQ(uint32_t(a.record.avg1.cnt), 10u);
        EXPECT_GT(double(a.record.avg1.avg), 9.9);
        EXPECT_LT(double(a.record.avg1.avg), 10.0);
        for (const SorvuAverage* average : {&a.record.avg1, &a.record.avg2, &a.record.avg3, &a.record.avg4})
            EXPECT_GT(uint32_t(average->num_samples), 0u);
        EXPECT_LT(double(a.record.avg4.minimum), 7.5);
        EXPECT_EQ(double(a.record.live.live), 10.0);

        // An hour with a single value (the hour 11) is marked in the log.
        a.averager.AddSample(sample(at(11, 0), 4.0));
        a.averager.AddSample(sample(at(12, 0), 4.0));
        EXPECT_EQ(uint32_t(a.record.avg1.cnt), 1u);
    }
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".log")
            log += kr7test::read_bytes(entry.path());
    }
    // Two completion blocks; only the second (the hour 11) is marked.
    const size_t mark = log.find("!!!");
    ASSERT_NE(mark, std::string::npos) << log;
    EXPECT_EQ(log.find("!!!", mark + 1), std::string::npos) << log;
    EXPECT_LT(log.find("used: 1"), mark) << log;
    EXPECT_NE(log.find("used: 1", mark), std::string::npos) << log;

    // A restore from an existing backup ends the synthetic histories.
    {
        Averager again(path);
        EXPECT_FALSE(settings.createTrend);
    }
    settings.report = 0;
}
