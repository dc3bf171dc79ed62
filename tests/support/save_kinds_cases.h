#pragma once
// The tests every kind of file the user keeps goes through: a kill at any
// moment of its save, a full disc, and a damaged file, through the one save
// protocol. A test program includes this once and instantiates the suites
// for its share of the kinds (the kill runs take a while per kind).

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/safesave.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_saves.h"
#include "tests/support/save_faults.h"
#include "tests/support/save_kinds.h"

namespace
{

namespace fs = std::filesystem;

class SaveKinds : public ::testing::TestWithParam<savekinds::SaveKind>
{
  protected:
    std::wstring dir() const { return dir_.path().wstring(); }
    kr7test::TempDir dir_;
};

// $KR7_KILLS sets the number of kills (scripts/killtest runs 1,000 per kind).
TEST_P(SaveKinds, KilledAtRandomMomentsLosesNothingReportedSaved)
{
    const savekinds::SaveKind& kind = GetParam();
    const std::string scratch = killsaves::make_scratch_dir();
    ASSERT_FALSE(scratch.empty());
    const std::wstring folder = fs::path(scratch).wstring();
    killsaves::Kind kill;
    kill.save = [&](int g) { return kind.save(folder, g); };
    kill.check = [&](int lo, int hi, std::string& why) {
        return savekinds::loads_whole(kind, folder, lo, hi, why);
    };
    const int kills = savekinds::kills_per_kind(200);
    const killsaves::Outcome outcome = killsaves::run(kill, kills, 66u);
    fs::remove_all(scratch);
    EXPECT_EQ(outcome.failure, "") << kind.name;
    EXPECT_EQ(outcome.kills, kills) << kind.name;
    // Kills landed while saves were running, and saves ran to their end.
    EXPECT_GT(outcome.inFlight, kills / 2) << kind.name;
    EXPECT_GT(outcome.saved, 0) << kind.name;
}

TEST_P(SaveKinds, AFullDiscFailsTheSaveAndKeepsThePreviousFileWhole)
{
    const savekinds::SaveKind& kind = GetParam();
    ASSERT_TRUE(kind.save(dir(), 1)) << kind.name;
    const std::vector<int> before = kind.load(dir());
    ASSERT_EQ(before, std::vector<int>(before.size(), 1)) << kind.name;
    for (unsigned long room : {0ul, 7ul}) {
        {
            kr7test::FullDisc full(room);
            EXPECT_FALSE(kind.save(dir(), 2)) << kind.name << ", room " << room;
        }
        EXPECT_EQ(kind.load(dir()), before) << kind.name << ", room " << room;
        EXPECT_EQ(savekinds::fresh_files(dir_.path()), std::vector<std::string>{}) << kind.name;
    }
}

// The kinds whose load can tell a damaged file.
class DamagedSaveKinds : public SaveKinds
{
};

TEST_P(DamagedSaveKinds, ADamagedFileGivesWayToItsPreviousVersionAndSaysSo)
{
    const savekinds::SaveKind& kind = GetParam();
    std::vector<std::wstring> told;
    const sys::FallbackNotice notice = [&](const std::wstring& path, const std::wstring&) {
        told.push_back(path);
    };
    sys::set_fallback_notice(&notice);
    ASSERT_TRUE(kind.save(dir(), 1));
    ASSERT_TRUE(kind.save(dir(), 2));
    const size_t parts = kind.load(dir()).size();
    for (size_t part = 0; part < parts; ++part) {
        const fs::path file = dir_ / kind.files[part];
        for (const std::string& damage : {std::string(), std::string("\x01\x02\x03", 3)}) {
            ASSERT_TRUE(kind.save(dir(), 1));
            ASSERT_TRUE(kind.save(dir(), 2));
            told.clear();
            // Cut to nothing or to a few bytes, as an in-place write killed
            // early leaves it.
            kr7test::write_bytes(file, damage);
            std::vector<int> expected(parts, 2);
            expected[part] = 1;
            EXPECT_EQ(kind.load(dir()), expected) << kind.name << ", " << file;
            EXPECT_EQ(told, std::vector<std::wstring>{file.wstring()}) << kind.name;
        }
    }
    sys::set_fallback_notice(nullptr);
}

std::string kind_test_name(const ::testing::TestParamInfo<savekinds::SaveKind>& info)
{
    std::string name;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

std::vector<savekinds::SaveKind> kinds_that_fall_back(const std::vector<savekinds::SaveKind>& among)
{
    std::vector<savekinds::SaveKind> kinds;
    for (const savekinds::SaveKind& kind : among)
        if (kind.fallsBack)
            kinds.push_back(kind);
    return kinds;
}

} // namespace
