// Conversion of older balancer files: the fields taken over, the names of
// the temporary and backup files, cancelling, and failed renames.

#include "modules/balancer/balancerconverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/undef.h"
#include "modules/balancer/projectbalancer.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

namespace k7700
{
namespace
{

namespace fs = std::filesystem;

std::string OldFile()
{
    return kr7test::read_bytes(kr7test::fixture("balancer/old_two_plane.bin"));
}

TEST(BalancerConverter, ConvertsTheOldFileAndKeepsABackup)
{
    kr7test::TempDir dir;
    const std::string old = OldFile();
    // The layout is a 4-byte head that begins with the version, the 155-byte project record, four
    // run records of 128 bytes and 72 bytes after them.
    ASSERT_EQ(old.size(), 4 + 155 + 4 * 128 + 72u);
    kr7test::write_bytes(dir / "rotor", old);

    ProjectBalancer refused;
    // Load refuses the old layout with code 4, which shows that the success after the conversion
    // comes from the rewritten file.
    EXPECT_EQ(refused.Load(dir.path().wstring(), L"rotor"), 4);

    fstest::RecordingListener listener;
    BalancerConverter converter(dir.path().wstring(), L"rotor", &listener);
    ASSERT_EQ(converter.Run(), 0);
    EXPECT_EQ(kr7test::read_bytes(dir / "rotor_back01"), old);
    EXPECT_FALSE(fs::exists(dir / "rotor_tmp01.err"));
    EXPECT_EQ(listener.total.load(), old.size());
    // Progress ends at 671 of 743 bytes even on success, since the 72 bytes at the end are not
    // counted; done reaching total is no test for completion.
    EXPECT_EQ(listener.done.load(), 4 + 155 + 4 * 128u);

    ProjectBalancer p;
    ASSERT_EQ(p.Load(dir.path().wstring(), L"rotor"), 0);
    const BalancerRecord& r = p.GetRecord();
    EXPECT_EQ(r.rotor_kind, 2);
    EXPECT_EQ(r.rotation, 1u);
    EXPECT_EQ(r.look, 0u);      // stored 5
    EXPECT_EQ(r.detection, 1u); // old code 2: peak
    EXPECT_EQ(r.amplitude_unit, units::mm_s);
    EXPECT_EQ(r.speed_unit, units::RPM);
    EXPECT_EQ(r.mass_unit, units::oz);
    EXPECT_EQ(r.meas_mode, 1u);
    EXPECT_EQ(r.averages, 4u);
    // The record holds this in Hz although its speed unit is RPM: 49.5 * 60 is the 2970 RPM of the
    // run 0 readings.
    EXPECT_EQ(r.balancing_speed, 49.5);
    EXPECT_EQ(r.components1, 6);
    EXPECT_EQ(r.rotor_mass, 0.0); // not in the old record: the default
    EXPECT_EQ(p.GetPlanePoint(1), 1);

    // Run 0 is complete and stays; run 1 has readings but no dynamic
    // factors yet, so it is recalculated and kept as the last run.
    ASSERT_GE(p.GetRunCount(), 1);
    struct Expect {
        int run, plane;
        uint32_t detection;
        double amplitude, phase, speed, mass;
    } expect[] = {{0, 0, 3, 4.5, 30.0, 2970.0, 12.0}, {0, 1, 2, 2.25, -60.0, 2970.0, 8.0}};
    for (const Expect& e : expect) {
        const BalancerRunEntry* entry = p.GetEntry(e.run, e.plane);
        ASSERT_NE(entry, nullptr);
        // Each entry keeps a detection of its own, 3 and 2 here, apart from the project's 1.
        EXPECT_EQ(entry->reading_detection, e.detection) << e.plane;
        EXPECT_EQ(entry->amplitude, e.amplitude);
        EXPECT_EQ(entry->phase, e.phase);
        EXPECT_EQ(entry->speed, e.speed);
        EXPECT_EQ(entry->correction_mass, e.mass);
        // The entry keeps its own unit although the project is set to oz, so 12.0 and 8.0 stay
        // grams and are not converted.
        EXPECT_EQ(entry->weight_unit, units::gram);
        EXPECT_EQ(entry->reading_speed_unit, units::RPM);
    }
    EXPECT_EQ(sys::filetime_to_u64(p.GetEntry(0, 0)->time), 132500000000000000u);
}

TEST(BalancerConverter, NamesAvoidExistingFiles)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "rotor", OldFile());
    kr7test::write_bytes(dir / "rotor_tmp01", "x");
    kr7test::write_bytes(dir / "rotor_back01", "y");
    // The temporary name is the one a rename failure leaves behind.
    fstest::HookScope scope;
    // A nonzero return makes the step fail. Every rename is hit here, so the old file never leaves
    // its name.
    scope.hooks.beforeStep = [](FsStep step, const std::wstring&) -> uint32_t {
        return step == FsStep::Rename ? 5u : 0u;
    };
    BalancerConverter converter(dir.path().wstring(), L"rotor", nullptr);
    EXPECT_EQ(converter.Run(), 22);
    // The occupied number 01 is skipped, and the new file stays under the .err name after the
    // failed rename.
    EXPECT_TRUE(fs::exists(dir / "rotor_tmp02.err"));
    EXPECT_EQ(kr7test::read_bytes(dir / "rotor"), OldFile());
    EXPECT_EQ(kr7test::read_bytes(dir / "rotor_back01"), "y");
}

TEST(BalancerConverter, ASecondRenameFailurePutsTheOldFileBack)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "rotor", OldFile());
    fstest::HookScope scope;
    // The old file moves to its backup name; the new file cannot follow.
    scope.hooks.beforeStep = [](FsStep step, const std::wstring& path) -> uint32_t {
        // Only a rename whose path holds _tmp fails. Moving the old file to its backup name and
        // back again goes through, which the restoring depends on.
        return step == FsStep::Rename && path.find(L"_tmp") != std::wstring::npos ? 5u : 0u;
    };
    BalancerConverter converter(dir.path().wstring(), L"rotor", nullptr);
    EXPECT_EQ(converter.Run(), 22);
    EXPECT_EQ(kr7test::read_bytes(dir / "rotor"), OldFile());
    EXPECT_FALSE(fs::exists(dir / "rotor_back01"));
}

TEST(BalancerConverter, RefusedAndCancelledConversions)
{
    std::string old = OldFile();
    std::string badKind = old;
    // The rotor kind is the byte at offset 50 of the record, behind the 4-byte head.
    badKind[4 + 50] = 4;
    std::string newer = old;
    newer[0] = 3;
    struct Case {
        const char* what;
        std::string bytes;
        // A record cut after 100 of its 155 bytes is refused, but a file that ends right after the
        // record is valid and simply has no runs.
        int code;
    } cases[] = {
        {"short record", old.substr(0, 4 + 100), 22},
        {"rotor kind 4", badKind, 22},
        {"version 3", newer, 22},
        {"no runs", old.substr(0, 4 + 155), 0},
    };
    for (const Case& c : cases) {
        kr7test::TempDir dir;
        kr7test::write_bytes(dir / "rotor", c.bytes);
        BalancerConverter converter(dir.path().wstring(), L"rotor", nullptr);
        EXPECT_EQ(converter.Run(), c.code) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(kr7test::read_bytes(dir / "rotor"), c.bytes) << c.what;
            continue;
        }
        ProjectBalancer p;
        ASSERT_EQ(p.Load(dir.path().wstring(), L"rotor"), 0) << c.what;
        EXPECT_EQ(p.GetRunCount(), 0);
        // Both planes have their entries even without a run.
        EXPECT_EQ(p.GetPlaneEntries().size(), 2u);
    }
    kr7test::TempDir missing;
    BalancerConverter none(missing.path().wstring(), L"rotor", nullptr);
    EXPECT_EQ(none.Run(), 22);

    // Cancelled after the first run record: no rename, nothing left.
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "rotor", old);
    fstest::RecordingListener listener;
    listener.onProgress = [](fstest::RecordingListener& l) {
        // The head and the record make 159 bytes, so the first progress beyond them comes from a
        // run record, and the flag is set there.
        if (l.done.load() > 4 + 155)
            l.cancel = true;
    };
    BalancerConverter converter(dir.path().wstring(), L"rotor", &listener);
    // A cancelled conversion returns 0 as a completed one does; the unchanged file is what tells
    // them apart.
    EXPECT_EQ(converter.Run(), 0);
    EXPECT_EQ(kr7test::read_bytes(dir / "rotor"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

} // namespace
} // namespace k7700
