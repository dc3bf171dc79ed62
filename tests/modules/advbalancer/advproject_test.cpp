// The advanced balancer project: settings normalisation, measurement
// groups, the run table, the checks of a run, and the project file (layout,
// round trip, older and cut-off files, saving through a temporary file).

#include "modules/advbalancer/advproject.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/base/undef.h"
#include "core/io/stream.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

namespace k7700
{
namespace
{

// DBL_MAX in a field means that the value is undefined: later tests pass it as the phase or the
// speed to get a vector with that part missing.
AdvMeasuredVector Vec(double a, double ph, double s)
{
    AdvMeasuredVector v;
    v.amplitude = a;
    v.phase = ph;
    v.speed = s;
    return v;
}

// Serialises through Write into a growing vector. The stream is detached before the return,
// because it refers to the local vector until then.
std::vector<uint8_t> Bytes(const AdvBalancerProject& p)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4096); // a memory stream writes only into a vector with storage
    StreamMem stream;
    stream.AttachVector(&bytes);
    EXPECT_EQ(p.Write(stream), 0);
    stream.Detach();
    return bytes;
}

// Takes the bytes by value, so the stream works on a buffer that lives until Read is done and the
// caller's copy stays as it was.
int ReadBytes(AdvBalancerProject& p, std::vector<uint8_t> bytes)
{
    // data() of an empty vector may be null, so an empty input becomes a single zero byte. That is
    // still shorter than the four-byte version field, so it tests the same cut.
    if (bytes.empty())
        bytes.push_back(0);
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return p.Read(stream);
}

// Two planes, three points, runs 0..3 with results for run 2.
AdvBalancerProject Filled()
{
    AdvBalancerSettings s;
    s.planeCount = 2;
    s.pointCount = 3;
    s.Normalize();
    AdvBalancerProject p(s);
    for (uint32_t run = 0; run < 4; ++run) {
        // Each entry gets its own numbers, so a mixed-up index shows in a comparison: run 2, point
        // 1 holds amplitude 4.0 at phase 19.0. Run 0 also yields negative phases, down to -2.
        for (uint32_t point = 0; point < 3; ++point)
            p.SetMeasuredVector(run, point, Vec(1.0 + run + point, 10.0 * run - point, 25.0));
    }
    p.SetTrialWeight(1, 5.0, 30.0);
    // The magnitude is defined and the angle is not, which is the case RunTableOperations reads
    // back as angle 0.
    p.SetTrialWeight(2, 7.5, DBL_MAX);
    AdvSensitivitySet set;
    set.curves = {{0, 5.0f, {0.1, 0.2, 0.3}}, {0, 20.0f, {0.4, 0.5, 0.6}}};
    // Two solutions for run 2: each has one correction per plane (two), one residual per point
    // (three) and its own sensitivity set.
    p.SetResults(2, {{{3.0, 10.0}, {4.0, 350.0}}, {{3.1, 11.0}, {4.1, 349.0}}},
                 {{{0.1, 1.0}, {0.2, 2.0}, {0.3, 3.0}}, {{0.11, 1.0}, {0.21, 2.0}, {0.31, 3.0}}}, {set, set});
    // A flag that is not zero lets the tests see whether it survives saving and whether truncation
    // clears it.
    p.SetErrors(0x40);
    return p;
}

TEST(AdvPolarValue, ToComplexFollowsThePolarRule)
{
    struct Case {
        double m, a, re, im;
    } cases[] = {{2.0, 90.0, 0.0, 2.0},
                 {1.0, 180.0, -1.0, 0.0},
                 {3.0, -45.0, 3.0 / std::sqrt(2.0), -3.0 / std::sqrt(2.0)}};
    // The angles are in degrees. For 3.0 at -45 the result is about 2.121 and -2.121. The
    // tolerance is needed since the cosine of 90 degrees does not come out as exactly zero in
    // floating point.
    for (const Case& c : cases) {
        const std::complex<double> z = AdvPolarValue(c.m, c.a).ToComplex();
        EXPECT_NEAR(z.real(), c.re, 1e-12) << c.a;
        EXPECT_NEAR(z.imag(), c.im, 1e-12) << c.a;
    }
    // One undefined part, magnitude or angle, is enough to make both the real and the imaginary
    // part undefined, so no half-valid number gets into a calculation.
    for (const AdvPolarValue& v : {AdvPolarValue(DBL_MAX, 10.0), AdvPolarValue(1.0, DBL_MAX)}) {
        const std::complex<double> z = v.ToComplex();
        EXPECT_TRUE(is_undef(z.real()));
        EXPECT_TRUE(is_undef(z.imag()));
    }
}

TEST(AdvBalancerSettings, NormalizeSizesTheLists)
{
    AdvBalancerSettings s;
    // Default settings come out with one point on channel 0, so a normalised project has at least
    // one point to measure.
    s.Normalize();
    EXPECT_EQ(s.pointCount, 1u);
    EXPECT_EQ(s.pointChannels, std::vector<int32_t>{0});
    // There may not be fewer points than planes: with 3 planes, the 2 points are raised to 3.
    // Channels already set keep their place and the added point gets channel 0, giving 4, 5, 0.
    // New planes default to removing the trial weight and not keeping it.
    s.planeCount = 3;
    s.pointCount = 2;
    s.pointChannels = {4, 5};
    s.Normalize();
    EXPECT_EQ(s.pointCount, 3u);
    EXPECT_EQ(s.pointChannels, (std::vector<int32_t>{4, 5, 0}));
    EXPECT_EQ(s.removeTrialWeight, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(s.keepTrialWeight, (std::vector<uint8_t>{0, 0, 0}));
    AdvBalancerSettings other = s;
    // The reserved field takes no part in the comparison, whereas one changed entry in a per-plane
    // list does.
    other.reserved = 9;
    EXPECT_FALSE(other != s);
    other.keepTrialWeight[2] = 1;
    EXPECT_TRUE(other != s);
}

TEST(AdvBalancerProject, RunTableOperations)
{
    AdvBalancerProject p = Filled();
    EXPECT_EQ(p.GetRunCount(), 4u);
    EXPECT_EQ(p.GetSolutionCount(2), 2u);
    EXPECT_EQ(p.GetTrialWeight(2).angle, 0.0); // undefined angle reads as 0
    EXPECT_TRUE(is_undef(p.GetTrialWeight(3).magnitude));
    // With two planes the trial runs are 1 and 2, so runs 0 and 3 lie just outside on either side.
    // Setting a weight there must not spill into the entry of run 1.
    p.SetTrialWeight(0, 1.0, 0.0);
    p.SetTrialWeight(3, 1.0, 0.0);
    EXPECT_EQ(p.GetTrialWeight(1).magnitude, 5.0);
    EXPECT_TRUE(p.IsRunComplete(2));
    EXPECT_FALSE(p.IsRunComplete(3)); // no correction for it
    // The last argument selects a scaling of the stored value on reading. With 1, the stored
    // amplitude 1.0 is multiplied by the root of 2; with 2, the stored residual 0.31 is multiplied
    // by twice that root, about 0.877.
    EXPECT_NEAR(p.GetMeasuredVector(0, 0, 1).amplitude, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(p.GetResidual(2, 1, 2, 2).magnitude, 0.31 * 2 * std::sqrt(2.0), 1e-12);

    p.SetAnglesAgainstRotation(true); // refused: runs exist
    EXPECT_EQ(p.GetSettings().anglesAgainstRotation, 0);

    AdvBalancerProject same = p;
    same.TruncateRuns(5); // nothing beyond: nothing changes, flags kept
    EXPECT_TRUE(same == p);
    // Runs 0 and 1 stay. Whatever belongs to run 2 goes with it, its solutions and its trial
    // weight included, and the error flags are cleared because they may describe a dropped run.
    p.TruncateRuns(2);
    EXPECT_EQ(p.GetRunCount(), 2u);
    EXPECT_EQ(p.GetErrors(), 0u);
    EXPECT_EQ(p.GetSolutionCount(2), 0u);
    EXPECT_EQ(p.GetTrialWeight(1).magnitude, 5.0);
    EXPECT_TRUE(is_undef(p.GetTrialWeight(2).magnitude));
    p.TruncateRuns(0);
    EXPECT_FALSE(p.HasRuns());
    EXPECT_EQ(p.GetTrialWeight(1).magnitude, 5.0); // kept by 0

    AdvBalancerProject fresh;
    fresh.TruncateRuns(1);
    // The sum is 199 bytes, of which the first 4 are the version and the next 159 the settings
    // block.
    EXPECT_EQ(Bytes(fresh).size(), 4 + 159 + 8 + 4 + 4 + 8 + 8 + 4u); // one empty run entry each
}

TEST(AdvBalancerProject, StagesOfTheRunsAndRanges)
{
    AdvBalancerSettings s;
    s.planeCount = 2;
    s.pointCount = 3;
    s.Normalize();
    // No run is stored here: the stage of a run follows from its number and the plane count alone.
    const AdvBalancerProject p(s);
    // Run 0 is the initial run, 1..P the trial runs, P the last of them and
    // the first that counts as a correction stage.
    struct Case {
        uint32_t run;
        bool trial, lastTrial, correction;
    } cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, true, true, true}, {3, false, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(p.IsTrialRun(c.run), c.trial) << c.run;
        EXPECT_EQ(p.IsLastTrialRun(c.run), c.lastTrial) << c.run;
        EXPECT_EQ(p.IsCorrectionStage(c.run), c.correction) << c.run;
    }
    // Half open: the low end belongs to the range, the high end does not.
    EXPECT_TRUE(AdvBalancerProject::IsInRange(2, 2, 5));
    EXPECT_TRUE(AdvBalancerProject::IsInRange(4, 2, 5));
    EXPECT_FALSE(AdvBalancerProject::IsInRange(5, 2, 5));
    EXPECT_FALSE(AdvBalancerProject::IsInRange(1, 2, 5));
    // When both ends are equal the range is empty, so even its own low end is outside.
    EXPECT_FALSE(AdvBalancerProject::IsInRange(3, 3, 3));
}

TEST(AdvBalancerProject, ChecksOfARun)
{
    AdvBalancerSettings s;
    s.planeCount = 2;
    s.pointCount = 2;
    s.Normalize();
    struct Case {
        const char* what;
        std::vector<uint8_t> remove;
        double trialAmplitude; // trial run 2 at both points, run 0 at 10
        double speed;
        uint32_t errors, warnings;
    } cases[] = {
        {"15 %", {1, 1}, 11.5, 10.0, 0, 0x08},
        {"0.5 %", {1, 1}, 10.05, 10.0, 0x08, 0},
        {"large effect", {1, 1}, 20.0, 10.0, 0, 0},
        {"speed 10.6", {1, 1}, 20.0, 10.6, 0x02, 0},
        {"speed 10.4", {1, 1}, 20.0, 10.4, 0, 0},
        // Plane 1's weight stays on: run 1 (at 20) is the reference.
        {"reference run 1", {0, 1}, 20.0, 10.0, 0x08, 0},
    };
    for (const Case& c : cases) {
        AdvBalancerProject p(s);
        // This list picks the reference. With 1, 1 both weights come off again, so run 2 is held
        // against run 0. With 0, 1 the first weight stays on, so run 2 at 20 is held against run 1
        // at 20: no change, hence error 0x08.
        p.GetSettings().removeTrialWeight = c.remove;
        p.GetSettings().keepTrialWeight = {1, 0}; // not considered by the check
        // Without a trial weight the run would also raise 0x04, as the last check of this test
        // shows, and the expected flags would no longer match.
        p.SetTrialWeight(2, 3.0, 0.0);
        for (uint32_t point = 0; point < 2; ++point) {
            p.SetMeasuredVector(0, point, Vec(10.0, 0.0, 10.0));
            p.SetMeasuredVector(1, point, Vec(20.0, 0.0, 10.0));
            p.SetMeasuredVector(2, point, Vec(c.trialAmplitude, 0.0, c.speed));
        }
        p.ValidateRun(2, false);
        EXPECT_EQ(p.GetErrors(), c.errors) << c.what;
        EXPECT_EQ(p.GetWarnings(), c.warnings) << c.what;
    }
    AdvBalancerProject p(s);
    // Negative amplitude, undefined phase and a speed near zero together account for 0x10, 0x40
    // and 0x80. The flags add up, so one bad field does not hide the others.
    p.SetMeasuredVector(0, 0, Vec(-1.0, DBL_MAX, 0.005));
    p.ValidateRun(0, false);
    EXPECT_EQ(p.GetErrors(), 0x10u | 0x40u | 0x80u | 0x01u); // point 1 missing
    // Starts the second check from zero, so that the flags expected below come from run 1 alone.
    p.ClearFlags();
    p.ValidateRun(1, false); // trial run 1 without trial weight and without vectors
    EXPECT_EQ(p.GetErrors(), 0x04u | 0x01u);
}

// Points are grouped in order, and a new group begins when a channel is already taken in the
// current one. For channels 0, 1, 0, 2 the third point repeats channel 0, so the groups are points
// 0 to 1 and points 2 to 3. The value -1 may repeat within a group, whereas 3, 3 needs two.
TEST(AdvBalancerProject, MeasurementGroups)
{
    struct Case {
        std::vector<int32_t> channels;
        std::vector<uint32_t> starts; // where each group begins
    } cases[] = {
        {{0, 1, 0, 2}, {0, 2}},
        {{-1, -1}, {0}},
        {{3, 3}, {0, 1}},
        {{0, 1, 2}, {0}},
    };
    for (const Case& c : cases) {
        AdvBalancerSettings s;
        s.pointCount = static_cast<uint32_t>(c.channels.size());
        s.pointChannels = c.channels;
        const AdvBalancerProject p(s);
        std::vector<uint32_t> starts;
        uint32_t first = 0;
        uint32_t cursor = 0;
        // NextGroup returns true once no group is left, hence the negation. The cursor carries the
        // position from call to call and has to start at 0.
        while (!p.NextGroup(first, cursor))
            starts.push_back(first);
        EXPECT_EQ(starts, c.starts) << c.channels.size();
        EXPECT_EQ(p.NeedsSeveralGroups(), c.starts.size() > 1);
        uint32_t end = 0;
        // The end is one past the last point of the group: for four points with the last group
        // starting at 2, the result is 2 and 4.
        p.GetGroupOfPoint(static_cast<uint32_t>(c.channels.size()) - 1, first, end);
        EXPECT_EQ(first, c.starts.back());
        EXPECT_EQ(end, c.channels.size());
    }
}

TEST(AdvBalancerProject, ApplySettingsConvertsOrKeepsUnits)
{
    AdvBalancerSettings s;
    s.Normalize();
    AdvBalancerProject p(s);
    p.SetMeasuredVector(0, 0, Vec(25.4, 30.0, DBL_MAX)); // no speed
    // This is one ounce in grams, so the change to ounces below must give 1.0.
    p.SetTrialWeight(1, 28.349523125, 0.0);

    // Velocity to displacement needs the speed, which the vector lacks.
    AdvBalancerSettings um = p.GetSettings();
    um.amplitudeUnit = units::um;
    AdvBalancerProject::ApplyResult r = p.ApplySettings(um);
    // The adopted flag alone does not mean that the project now uses the new unit: here it is true
    // although the unit stays mm/s. The converted flag tells that the stored values were left
    // alone.
    EXPECT_TRUE(r.amplitudeUnitAdopted);
    EXPECT_FALSE(r.amplitudeConverted);
    EXPECT_EQ(p.GetSettings().amplitudeUnit, units::mm_s);
    EXPECT_EQ(p.GetMeasuredVectorRaw(0, 0).amplitude, 25.4);

    // Same quantity: no speed needed; masses follow the mass unit.
    AdvBalancerSettings ips = p.GetSettings();
    // 25.4 mm/s is one inch per second. Both units change in a single call, and each is reported
    // by its own flags.
    ips.amplitudeUnit = units::ips;
    ips.massUnit = units::oz;
    r = p.ApplySettings(ips);
    EXPECT_TRUE(r.amplitudeConverted);
    EXPECT_TRUE(r.massUnitAdopted);
    EXPECT_EQ(p.GetSettings().amplitudeUnit, units::ips);
    EXPECT_NEAR(p.GetMeasuredVectorRaw(0, 0).amplitude, 1.0, 1e-9);
    EXPECT_NEAR(p.GetTrialWeight(1).magnitude, 1.0, 1e-9);

    // A unit of another quantity is refused and kept.
    AdvBalancerSettings hz = p.GetSettings();
    hz.massUnit = units::Hz;
    r = p.ApplySettings(hz);
    EXPECT_FALSE(r.massUnitAdopted);
    EXPECT_EQ(p.GetSettings().massUnit, units::oz);

    // A new point count drops the runs.
    AdvBalancerSettings points = p.GetSettings();
    points.pointCount = 2;
    // Asks about the loss beforehand without changing anything; the runs go only when the settings
    // are applied. The channel list then grows with the point count.
    EXPECT_TRUE(p.RunsWouldBeDropped(points));
    p.ApplySettings(points);
    EXPECT_FALSE(p.HasRuns());
    EXPECT_EQ(p.GetPointCount(), 2u);
    EXPECT_EQ(p.GetSettings().pointChannels.size(), 2u);
}

TEST(AdvBalancerProject, ChangedTrialWeightHandlingDropsLaterRuns)
{
    AdvBalancerSettings s;
    s.planeCount = 2;
    s.pointCount = 2;
    s.Normalize();
    AdvBalancerProject p(s);
    for (uint32_t run = 0; run < 4; ++run)
        p.SetMeasuredVector(run, 0, Vec(1.0, 0.0, 10.0));
    // Planes are counted from 1 in the result, and -1 means that no change affects existing runs.
    // A changed keep entry of plane 1 matters because trial run 2 follows it.
    AdvBalancerSettings keep = p.GetSettings();
    keep.keepTrialWeight = {1, 0};
    EXPECT_EQ(p.FirstChangedPlane(keep), 1);
    keep.keepTrialWeight = {0, 1}; // the last plane: has no next trial run
    EXPECT_EQ(p.FirstChangedPlane(keep), -1);
    // Unlike the keep list, the remove list counts for the last plane too. The result 2 keeps runs
    // 0 to 2, so of the four runs only run 3 is dropped.
    AdvBalancerSettings remove = p.GetSettings();
    remove.removeTrialWeight = {1, 0};
    EXPECT_EQ(p.FirstChangedPlane(remove), 2);
    p.ApplySettings(remove);
    EXPECT_EQ(p.GetRunCount(), 3u); // runs after the trial run of plane 2 go
}

TEST(AdvBalancerProjectFile, DefaultLayoutAndRoundTrip)
{
    AdvBalancerProject p;
    const std::vector<uint8_t> bytes = Bytes(p);
    // Pins the file layout: the version sits at offset 0 and the size of the settings block at
    // offset 4, low byte first. A change in these numbers means that existing files are laid out
    // differently.
    ASSERT_EQ(bytes.size(), 207u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 159);
    AdvBalancerProject back;
    ASSERT_EQ(ReadBytes(back, bytes), 0);
    EXPECT_TRUE(back == p);

    kr7test::TempDir dir;
    // Neither folder level exists yet, so SaveAs has to create both.
    const std::wstring folder = (dir / "proj" / "deeper").wstring();
    AdvBalancerProject filled = Filled();
    ASSERT_EQ(filled.SaveAs(folder), 0);
    AdvBalancerProject loaded;
    ASSERT_EQ(loaded.Load(folder), 0);
    EXPECT_TRUE(loaded == filled);
    EXPECT_EQ(loaded.GetPath(), folder);
    // Reaches the innermost list, the last maximum of the second curve, to show that nested data
    // is restored and not merely counted.
    EXPECT_EQ(loaded.GetSensitivity(2, 1, 3).curves[1].maximum[2], 0.6);

    AdvBalancerProject pathless;
    // A project that was never saved or loaded has no folder to write to, and Save reports that
    // with code 18.
    EXPECT_EQ(pathless.Save(), 18);
}

TEST(AdvBalancerProjectFile, OlderBlocksAndOtherVersions)
{
    AdvBalancerProject p;
    std::vector<uint8_t> bytes = Bytes(p);
    // A settings block that ends after the resolution: 4 + 140 bytes.
    std::vector<uint8_t> older(bytes.begin(), bytes.begin() + 4 + 140);
    const uint32_t size = 140;
    std::memcpy(older.data() + 4, &size, 4);
    older.insert(older.end(), bytes.begin() + 4 + 159, bytes.end());
    AdvBalancerProject back;
    ASSERT_EQ(ReadBytes(back, older), 0);
    // Fields beyond the end of the shorter block read as empty or 0. Read does not fill in the
    // per-plane list itself; Normalize does so afterwards.
    EXPECT_TRUE(back.GetSettings().removeTrialWeight.empty());
    EXPECT_EQ(back.GetSettings().sampling, 0u);
    back.GetSettings().Normalize();
    EXPECT_EQ(back.GetSettings().removeTrialWeight, std::vector<uint8_t>{1});

    std::vector<uint8_t> v2 = bytes;
    // An unknown version is refused with code 3, and the project ends up as a default one instead
    // of keeping what it held before.
    v2[0] = 2;
    EXPECT_EQ(ReadBytes(back, v2), 3);
    EXPECT_TRUE(back == AdvBalancerProject());
}

TEST(AdvBalancerProjectFile, ACutOffFileIsReported)
{
    const AdvBalancerProject p = Filled();
    const std::vector<uint8_t> bytes = Bytes(p);
    // Tries each length short of the full file, so the end falls inside every field and list of a
    // filled project. A failed read must leave a default project, not the part read so far.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        AdvBalancerProject back;
        EXPECT_NE(ReadBytes(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)), 0) << cut;
        EXPECT_TRUE(back == AdvBalancerProject()) << cut;
    }
    // A huge stored count is refused before anything is sized by it.
    std::vector<uint8_t> huge = bytes;
    const uint32_t count = 0x7FFFFFFF;
    // The size is taken from the file, because the block grows with the lists of planes and
    // points. The count to damage comes 8 bytes after the block.
    uint32_t settingsSize = 0;
    std::memcpy(&settingsSize, bytes.data() + 4, 4);
    std::memcpy(huge.data() + 4 + settingsSize + 8, &count, 4);
    AdvBalancerProject back;
    EXPECT_EQ(ReadBytes(back, huge), 20);
}

// Plane and point counts beyond the most a project has, and the per-plane
// and per-point lists longer than that, are refused with the block error
// before anything is sized by them: neither loading nor a later edit asks
// for more than a small multiple of the file's size.
TEST(AdvBalancerProjectFile, CountsBeyondTheLimitsAreRefused)
{
    const std::vector<uint8_t> bytes = Bytes(Filled());
    // Offsets from the start of the file: 4 bytes of version and 4 of block size come first, then
    // the plane count, the point count and the length of the channel list.
    const size_t planeAt = 8, pointAt = 12, channelsAt = 16;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int code;
    };
    // The pairs of 8 and 9 fix the limit exactly: 8 is accepted, 9 is refused. The accepted cases
    // leave the stored lists shorter than the new count, which loading tolerates. The value
    // 0xFFFFFFFF is -1 if read as signed, so it would slip past a signed upper limit.
    const Case cases[] = {
        {"plane count 33,554,681", planeAt, 33554681u, 20},
        {"plane count 0x7FFFFFFF", planeAt, 0x7FFFFFFFu, 20},
        {"plane count -1", planeAt, 0xFFFFFFFFu, 20},
        {"plane count 9", planeAt, 9u, 20},
        {"point count 0x7FFFFFFF", pointAt, 0x7FFFFFFFu, 20},
        {"point count 9", pointAt, 9u, 20},
        {"channel list of 9", channelsAt, 9u, 20},
        {"plane count 8", planeAt, 8u, 0},
        {"point count 8", pointAt, 8u, 0},
    };
    kr7test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.offset, &c.value, 4);
        kr7test::write_bytes(dir / "script", std::string(damaged.begin(), damaged.end()));

        AdvBalancerProject back;
        // Reset after the test has built and written its own data, so that the sum covers the load
        // and the edits.
        kr7test::reset_allocations();
        EXPECT_EQ(back.Load(dir.path().wstring()), c.code);
        if (c.code != 0) {
            EXPECT_TRUE(back == AdvBalancerProject());
        }
        // The first edit sizes the lists from the counts.
        back.SetPointChannel(0, 1);
        back.SetRemoveTrialWeight(1, false);
        EXPECT_LT(kr7test::allocated_bytes(), 64 * bytes.size());
        EXPECT_LE(back.GetSettings().planeCount, AdvBalancerSettings::kMaxPlanes);
        // Neither loading nor editing writes to disk, so even a refused file keeps its bytes.
        EXPECT_EQ(kr7test::read_bytes(dir / "script"), std::string(damaged.begin(), damaged.end()));
    }
}

TEST(AdvBalancerProjectFile, AFailedRenameKeepsTheOldScript)
{
    kr7test::TempDir dir;
    AdvBalancerProject p = Filled();
    ASSERT_EQ(p.SaveAs(dir.path().wstring()), 0);
    const std::string before = kr7test::read_bytes(dir / "script");
    // Makes the project in memory differ from the saved one; otherwise an overwritten script would
    // look the same as an untouched one.
    p.ClearRuns();
    {
        fstest::HookScope scope;
        // A result other than 0 makes that step fail. The steps before the rename go through, so
        // the new content is already written when the save breaks off.
        scope.hooks.beforeStep = [](FsStep step, const std::wstring&) -> uint32_t {
            return step == FsStep::Rename ? 5u : 0u;
        };
        EXPECT_EQ(p.Save(), 24);
    }
    EXPECT_EQ(kr7test::read_bytes(dir / "script"), before);
    // The one entry left is the script itself, so the temporary file was removed after the
    // failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

} // namespace
} // namespace k7700
