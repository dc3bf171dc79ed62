// The balancer project: the stored file (round trip, versions, cut-off files,
// saving through a temporary file), the run table, and the balancing of one
// and two planes on runs generated from a known rotor model.

#include "modules/balancer/projectbalancer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "core/base/undef.h"
#include "core/io/stream.h"
#include "modules/balancer/balancerprojects.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

namespace k7700
{
namespace
{

using C = std::complex<double>;

C Polar(double m, double deg)
{
    return std::polar(m, deg * M_PI / 180.0);
}

double Deg(C z)
{
    return std::arg(z) * 180.0 / M_PI;
}

sys::FILETIME Stamp()
{
    sys::FILETIME t{};
    t.dwLowDateTime = 1234;
    return t;
}

// A rotor whose vibration at the points is H * (U + weights): H in mm/s RMS
// per kg, U the unbalance in kg. Runs are taken at 3000 RPM (50 Hz).
struct Rotor {
    C h[2][2];
    C u[2];
    C Vibration(int point, C w0, C w1) const { return h[point][0] * (u[0] + w0) + h[point][1] * (u[1] + w1); }
};

Rotor ModelRotor()
{
    Rotor r;
    r.h[0][0] = Polar(900.0, -20.0);
    r.h[0][1] = Polar(300.0, 75.0);
    r.h[1][0] = Polar(250.0, 160.0);
    r.h[1][1] = Polar(1100.0, -60.0);
    r.u[0] = Polar(0.018, 30.0);
    r.u[1] = Polar(0.011, -140.0);
    return r;
}

void Measure(ProjectBalancer& p, int run, int plane, C v, double rpm = 3000.0)
{
    ASSERT_TRUE(p.SetMeasuredValues(run, plane, Stamp(), false, std::abs(v), Deg(v), rpm));
}

// A project of `planes` planes with run 0 ready.
void Start(ProjectBalancer& p, int planes)
{
    p.GetRecord().rotor_kind = planes == 1 ? 4 : 2;
    p.ResizePlaneEntries(planes);
    ASSERT_TRUE(p.AppendRun());
}

// The trial weights (grams) are entered after the initial run, as the
// page asks for them.
void SetTrialWeights(ProjectBalancer& p, C trial0Gram, C trial1Gram)
{
    p.SetTrialWeight(0, std::abs(trial0Gram), Deg(trial0Gram));
    p.SetTrialWeight(1, std::abs(trial1Gram), Deg(trial1Gram));
}

// Initial run, then each trial run with its trial weight (grams). The first
// trial weight is still on during the second trial run when the record
// keeps it (for good or temporarily), or as `firstStaysOn` says.
void BalanceTwoPlanes(ProjectBalancer& p, const Rotor& r, C trial0Gram, C trial1Gram, int firstStaysOn = -1)
{
    Start(p, 2);
    const bool stays0 = firstStaysOn >= 0
                            ? firstStaysOn != 0
                            : (p.GetRecord().keep_trial_weight & 1) || p.GetRecord().keep_trial_temporarily;
    const C t0 = trial0Gram / 1000.0;
    const C t1 = trial1Gram / 1000.0;
    for (int j = 0; j < 2; ++j)
        Measure(p, 0, j, r.Vibration(j, 0.0, 0.0));
    SetTrialWeights(p, trial0Gram, trial1Gram);
    for (int j = 0; j < 2; ++j)
        Measure(p, 1, j, r.Vibration(j, t0, 0.0));
    for (int j = 0; j < 2; ++j)
        Measure(p, 2, j, r.Vibration(j, stays0 ? t0 : C(0.0), t1));
}

TEST(ProjectBalancerCalc, OnePlaneWorkedCase)
{
    // 10 mm/s at 0 deg, then 20 mm/s at 0 deg with 10 g at 0 deg: D = 1000
    // mm/s per kg. Removed trial weight: 10 g at 180; kept: 20 g at 180.
    for (bool keep : {false, true}) {
        ProjectBalancer p;
        Start(p, 1);
        p.GetRecord().keep_trial_weight = keep ? 1 : 0;
        Measure(p, 0, 0, 10.0);
        p.SetTrialWeight(0, 10.0, 0.0);
        Measure(p, 1, 0, 20.0);
        double mass = 0.0;
        double angle = 0.0;
        ASSERT_TRUE(p.GetCorrectionWeight(1, 0, mass, angle)) << keep;
        EXPECT_NEAR(mass, keep ? 20.0 : 10.0, 1e-9);
        EXPECT_NEAR(angle, 180.0, 1e-9);
        double df = 0.0;
        double dfPhase = 0.0;
        ASSERT_TRUE(p.GetDynamicFactor(0, 0, df, dfPhase));
        EXPECT_NEAR(df, 1000.0, 1e-9);
        EXPECT_NEAR(dfPhase, 0.0, 1e-9);
        EXPECT_TRUE(p.IsRunComplete(1));
        EXPECT_EQ(p.GetRunCount(), 3); // the first correction run is waiting
    }
}

TEST(ProjectBalancerCalc, OnePlaneCorrectionCancelsTheModelUnbalance)
{
    const C h = Polar(730.0, -35.0);
    const C u = Polar(0.0123, 112.0);
    ProjectBalancer p;
    Start(p, 1);
    Measure(p, 0, 0, h * u);
    p.SetTrialWeight(0, 25.0, 40.0);
    Measure(p, 1, 0, h * (u + Polar(0.025, 40.0)));
    double mass = 0.0;
    double angle = 0.0;
    ASSERT_TRUE(p.GetCorrectionWeight(1, 0, mass, angle));
    const C c = Polar(mass / 1000.0, angle);
    EXPECT_LT(std::abs(h * (u + c)), 1e-9);

    // The first correction run measured with the weight mounted leaves the
    // small rest, which the next correction takes away.
    const C rest = h * (u + c + Polar(0.0005, 10.0));
    Measure(p, 2, 0, rest);
    ASSERT_TRUE(p.GetCorrectionWeight(2, 0, mass, angle));
    EXPECT_NEAR(mass, 0.5, 1e-9);
    EXPECT_NEAR(angle, -170.0, 1e-9);
}

TEST(ProjectBalancerCalc, TwoPlaneCorrectionCancelsTheModelUnbalance)
{
    const Rotor r = ModelRotor();
    struct Case {
        uint8_t keepBits;
        uint8_t keepTemporarily;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {3, 0}};
    for (const Case& k : cases) {
        ProjectBalancer p;
        p.GetRecord().keep_trial_weight = k.keepBits;
        p.GetRecord().keep_trial_temporarily = k.keepTemporarily;
        // The second trial run sees the first trial weight when it stays on
        // the rotor, permanently or temporarily.
        const C t0 = Polar(20.0, 0.0);
        const C t1 = Polar(15.0, 90.0);
        BalanceTwoPlanes(p, r, t0, t1);
        ASSERT_TRUE(p.IsRunComplete(2)) << int(k.keepBits);
        // Whatever stays on the rotor is part of what the correction adds to.
        const C on0 = (k.keepBits & 1) ? t0 / 1000.0 : C(0.0);
        const C on1 = (k.keepBits & 2) ? t1 / 1000.0 : C(0.0);
        C c[2];
        for (int i = 0; i < 2; ++i) {
            double mass = 0.0;
            double angle = 0.0;
            ASSERT_TRUE(p.GetCorrectionWeight(2, i, mass, angle));
            c[i] = Polar(mass / 1000.0, angle);
        }
        for (int j = 0; j < 2; ++j)
            EXPECT_LT(std::abs(r.Vibration(j, on0 + c[0], on1 + c[1])), 1e-9) << int(k.keepBits) << " " << j;
        // The stored factors are the model's influence coefficients.
        double a = 0.0;
        double ph = 0.0;
        ASSERT_TRUE(p.GetDynamicFactor(1, 0, a, ph));
        EXPECT_NEAR(a, 300.0, 1e-6);
        EXPECT_NEAR(ph, 75.0, 1e-6);
    }
}

TEST(ProjectBalancerCalc, ReadingChecksMarkTheEntry)
{
    struct Case {
        double amplitude, phase, rpm;
        uint8_t errors;
        uint8_t warnings;
    } cases[] = {
        {20.0, 0.0, 3000.0 * 1.06, 0x02, 0}, // speed 6 % above the balancing speed
        {20.0, 0.0, 0.3, 0x10, 0},           // 0.005 Hz
        {10.0, 0.0, 3000.0, 0x08, 0},        // no effect of the trial weight
        {11.0, 0.0, 3000.0, 0, 0x08},        // 10 %: a warning only
        {-1.0, 0.0, 3000.0, 0x80, 0},        {20.0, DBL_MAX, 3000.0, 0x40, 0},
    };
    for (const Case& c : cases) {
        ProjectBalancer p;
        Start(p, 1);
        Measure(p, 0, 0, 10.0);
        p.SetTrialWeight(0, 10.0, 0.0);
        ASSERT_TRUE(p.SetMeasuredValues(1, 0, Stamp(), false, c.amplitude, c.phase, c.rpm));
        const BalancerRunEntry* e = p.GetEntry(1, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->errors, c.errors) << c.amplitude << " " << c.rpm;
        EXPECT_EQ(e->warnings, c.warnings) << c.amplitude;
        if (c.errors != 0) {
            EXPECT_FALSE(is_defined(e->df_amplitude));
            EXPECT_EQ(p.GetRunCount(), 2); // no correction run is offered
        }
    }
}

TEST(ProjectBalancerCalc, TwoPlanesWithIdenticalEffectsAreSingular)
{
    // Values exact in binary, so that the two columns are equal to the bit.
    Rotor r;
    r.h[0][0] = r.h[0][1] = 512.0;
    r.h[1][0] = r.h[1][1] = 768.0;
    r.u[0] = 0.0078125;
    r.u[1] = 0.015625;
    ProjectBalancer p;
    BalanceTwoPlanes(p, r, 15.625, 15.625);
    for (int plane = 0; plane < 2; ++plane) {
        const BalancerRunEntry* e = p.GetEntry(2, plane);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->errors & 0x20, 0x20);
        EXPECT_FALSE(is_defined(e->correction_mass));
    }
}

// ------------------------------------------------------------------ storage

// A two-plane project with a correction run measured.
void MakeProject(ProjectBalancer& p)
{
    const Rotor r = ModelRotor();
    p.GetRecord().rotor_mass = 120.0;
    p.GetRecord().quality_grade = 6.3;
    p.GetRecord().correction_radius1 = 150.0;
    BalanceTwoPlanes(p, r, Polar(20.0, 0.0), Polar(15.0, 90.0));
    for (int j = 0; j < 2; ++j)
        Measure(p, 3, j, Polar(0.4 + j, 10.0 * j));
}

std::vector<uint8_t> Bytes(ProjectBalancer& p)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4096); // a memory stream writes only into a vector with storage
    StreamMem stream;
    stream.AttachVector(&bytes);
    EXPECT_EQ(p.SaveToStream(stream), 0);
    stream.Detach();
    return bytes;
}

int ReadBytes(ProjectBalancer& p, std::vector<uint8_t> bytes)
{
    StreamMem stream;
    if (bytes.empty())
        bytes.push_back(0);
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return p.Read(stream);
}

TEST(ProjectBalancerFile, SaveAndLoadRoundTrip)
{
    kr7test::TempDir dir;
    ProjectBalancer p;
    MakeProject(p);
    ASSERT_EQ(p.GetRunCount(), 5);
    p.SetLocation(dir.path().wstring(), L"rotor");
    ASSERT_EQ(p.Save(), 0);

    ProjectBalancer back;
    ASSERT_EQ(back.Load(dir.path().wstring(), L"rotor"), 0);
    EXPECT_TRUE(back.IsLoaded());
    EXPECT_EQ(back.GetFileName(), L"rotor");
    EXPECT_TRUE(back == p);
    EXPECT_EQ(back.GetRunCount(), 5);
    EXPECT_EQ(back.GetPlaneEntries().size(), 2u);

    // The version word follows the correction mode.
    const std::string file = kr7test::read_bytes(dir / "rotor");
    EXPECT_EQ(file[0], 4);
    EXPECT_EQ(file.size(), 4 + 316 + 2 * 5 + 10 * 275u);
    p.GetRecord().correction_weights = BalancerRecord::kSlidingBlocks;
    EXPECT_EQ(Bytes(p)[0], 5);
    p.GetRecord().correction_weights = BalancerRecord::kAdd;
    EXPECT_EQ(Bytes(p)[0], 4);
}

TEST(ProjectBalancerFile, VersionsAndMissingFiles)
{
    ProjectBalancer p;
    MakeProject(p);
    std::vector<uint8_t> bytes = Bytes(p);
    struct Case {
        uint32_t version;
        int code;
    } cases[] = {{2, 4}, {0, 4}, {3, 0}, {5, 0}, {6, 3}};
    for (const Case& c : cases) {
        std::memcpy(bytes.data(), &c.version, 4);
        ProjectBalancer back;
        EXPECT_EQ(ReadBytes(back, bytes), c.code) << c.version;
    }
    kr7test::TempDir dir;
    ProjectBalancer missing;
    EXPECT_EQ(missing.Load(dir.path().wstring(), L"none"), 26);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetRunCount(), 0);
    EXPECT_TRUE(missing.GetFileName().empty());
}

TEST(ProjectBalancerFile, ACutOffFileIsRefusedNotShortened)
{
    ProjectBalancer p;
    MakeProject(p);
    const std::vector<uint8_t> bytes = Bytes(p);
    const size_t runsStart = 4 + 316 + 10;
    // Every cut inside a block fails; a cut on a run block boundary is a
    // whole (shorter) run table, which the format cannot tell apart.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        const bool boundary = cut >= runsStart && (cut - runsStart) % 275 == 0;
        ProjectBalancer back;
        const int code = ReadBytes(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        if (boundary) {
            EXPECT_EQ(code, 0) << cut;
            continue;
        }
        EXPECT_NE(code, 0) << cut;
        if (cut >= runsStart) {
            EXPECT_EQ(code, 20) << cut;
            EXPECT_EQ(back.GetRunCount(), 0) << cut;
            EXPECT_FALSE(back.IsLoaded());
        }
    }
}

TEST(ProjectBalancerFile, OlderAndNewerRecordBlocks)
{
    ProjectBalancer p;
    p.GetRecord().rotor_kind = 2;
    p.GetRecord().rotor_mass = 12.0;
    p.GetRecord().averages = 9;
    p.ResizePlaneEntries(2);
    std::vector<uint8_t> bytes = Bytes(p);
    // A writer that ended after the mass unit: 143 bytes.
    std::vector<uint8_t> older(bytes.begin(), bytes.begin() + 4 + 143);
    const uint32_t size143 = 143;
    std::memcpy(older.data() + 4, &size143, 4);
    older.insert(older.end(), bytes.begin() + 4 + 316, bytes.end());
    ProjectBalancer back;
    ASSERT_EQ(ReadBytes(back, older), 0);
    EXPECT_EQ(back.GetRecord().rotor_kind, 2);
    EXPECT_EQ(back.GetRecord().rotor_mass, 0.0);
    EXPECT_EQ(back.GetRecord().averages, 9u); // from the legacy byte

    // A newer writer's longer record: the extra bytes are skipped.
    std::vector<uint8_t> newer(bytes.begin(), bytes.begin() + 4 + 316);
    newer.insert(newer.end(), 8, 0xEE);
    const uint32_t size324 = 324;
    std::memcpy(newer.data() + 4, &size324, 4);
    newer.insert(newer.end(), bytes.begin() + 4 + 316, bytes.end());
    ASSERT_EQ(ReadBytes(back, newer), 0);
    EXPECT_EQ(back.GetRecord().rotor_mass, 12.0);

    // A block that ends inside a field.
    std::vector<uint8_t> broken = bytes;
    const uint32_t size100 = 100;
    std::memcpy(broken.data() + 4, &size100, 4);
    EXPECT_EQ(ReadBytes(back, broken), 20);
}

TEST(ProjectBalancerFile, AFailedRenameKeepsTheOldFile)
{
    kr7test::TempDir dir;
    ProjectBalancer p;
    MakeProject(p);
    p.SetLocation(dir.path().wstring(), L"rotor");
    ASSERT_EQ(p.Save(), 0);
    const std::string before = kr7test::read_bytes(dir / "rotor");

    p.ClearRuns();
    {
        fstest::HookScope scope;
        scope.hooks.beforeStep = [](FsStep step, const std::wstring&) -> uint32_t {
            return step == FsStep::Rename ? 5u : 0u; // access denied
        };
        EXPECT_EQ(p.Save(), 24);
    }
    EXPECT_EQ(kr7test::read_bytes(dir / "rotor"), before);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    ProjectBalancer back;
    ASSERT_EQ(back.Load(dir.path().wstring(), L"rotor"), 0);
    EXPECT_EQ(back.GetRunCount(), 5);

    ProjectBalancer nameless;
    EXPECT_EQ(nameless.Save(), 18);
}

TEST(ProjectBalancerFile, ProjectListOperations)
{
    kr7test::TempDir dir;
    const std::wstring folder = dir.path().wstring();
    BalancerRecord record;
    record.rotor_kind = 3;
    record.rotor_mass = 55.0;
    ASSERT_EQ(ProjectBalancer::CreateProject(folder, L"a", record), 0);
    EXPECT_EQ(ProjectBalancer::CreateProject(folder, L"a", record), 9);
    EXPECT_FALSE(ProjectBalancer::HasMeasurements(folder, L"a"));

    ProjectBalancer p;
    MakeProject(p);
    p.SetLocation(folder, L"measured");
    ASSERT_EQ(p.Save(), 0);
    EXPECT_TRUE(ProjectBalancer::HasMeasurements(folder, L"measured"));

    ASSERT_EQ(ProjectBalancer::CreateFromTemplate(folder, L"copy", L"measured"), 0);
    ProjectBalancer copy;
    ASSERT_EQ(copy.Load(folder, L"copy"), 0);
    EXPECT_EQ(copy.GetRunCount(), 0);
    EXPECT_EQ(copy.GetRecord().rotor_mass, 120.0);
    EXPECT_EQ(ProjectBalancer::CreateFromTemplate(folder, L"copy", L"measured"), 9);
    EXPECT_EQ(ProjectBalancer::CreateFromTemplate(folder, L"x", L"missing"), 26);

    ASSERT_EQ(ProjectBalancer::ClearRunsOf(folder, L"measured"), 0);
    EXPECT_FALSE(ProjectBalancer::HasMeasurements(folder, L"measured"));
    ASSERT_EQ(ProjectBalancer::DeleteProject(folder, L"measured"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "measured"));
}

// The names a project list shows.
struct BalancerListNames : IProjectList {
    void AddRow(const std::wstring& label, const std::wstring&, const std::wstring&,
                const std::wstring&) override
    {
        names.push_back(label);
    }
    std::vector<std::wstring> names;
};

// The balancer's export of several projects stops at the first copy that
// fails or is cancelled.
TEST(ProjectBalancerFile, AnExportStopsAtTheFirstCopyThatFails)
{
    struct Exchange : IFlashDiscExchange {
        void ImportProjects(const std::wstring&, const std::wstring&) override {}
        bool CopyDir(const std::wstring& source, const std::wstring&) override
        {
            copied.push_back(source.substr(source.size() - 1));
            return !source.ends_with(L"b");
        }
        void PrepareDir(const std::wstring&, const std::wstring&) override {}
        std::vector<std::wstring> copied;
    };
    Exchange exchange;
    BalancerProjectManager manager;
    manager.root = L"/projects";
    manager.flashDisc = &exchange;
    manager.Export({L"a", L"b", L"c"});
    EXPECT_EQ(exchange.copied, (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(ProjectBalancerFile, ThePreviousVersionIsKeptOutOfTheListAndFollowsTheProject)
{
    kr7test::TempDir dir;
    const std::wstring folder = dir.path().wstring();
    BalancerProjectManager manager;
    manager.root = folder;
    ProjectBalancer p;
    MakeProject(p);
    p.SetLocation(folder, L"rotor");
    ASSERT_EQ(p.Save(), 0);
    p.ClearRuns();
    ASSERT_EQ(p.Save(), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "rotor.backup"));
    const auto listed = [&] {
        BalancerListNames list;
        manager.ListProjects(list);
        return list.names;
    };
    EXPECT_EQ(listed(), std::vector<std::wstring>{L"rotor"});
    // Names the save protocol uses cannot be given to a project.
    EXPECT_EQ(manager.CreateProject(L"other.backup"), kProjectInvalidName);

    // A project cut short gives way to its previous version (five runs).
    kr7test::write_bytes(dir / "rotor", std::string("\x04\0\0", 3));
    ProjectBalancer back;
    ASSERT_EQ(back.Load(folder, L"rotor"), 0);
    EXPECT_EQ(back.GetRunCount(), 5);
    EXPECT_EQ(listed(), std::vector<std::wstring>{L"rotor"}); // the damaged copy is not listed

    ASSERT_EQ(manager.RenameProject(L"rotor", L"shaft"), 0);
    EXPECT_EQ(listed(), std::vector<std::wstring>{L"shaft"});
    EXPECT_TRUE(std::filesystem::exists(dir / "shaft.backup"));
    EXPECT_FALSE(std::filesystem::exists(dir / "rotor.backup"));
    ASSERT_EQ(manager.DeleteProject(L"shaft"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "shaft"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shaft.backup"));
}

TEST(ProjectBalancerRuns, RunKindsAndTruncation)
{
    struct Case {
        int run;
        uint32_t kind, later;
    } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 3, 0}, {4, 1, 1}, {6, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ProjectBalancer::GetRunKind(c.run, 2), std::make_pair(c.kind, c.later)) << c.run;

    ProjectBalancer p;
    MakeProject(p);
    EXPECT_EQ(p.GetEntry(4, 1)->run_kind, 1u);
    EXPECT_EQ(p.GetEntry(4, 1)->later_correction, 1u);
    EXPECT_EQ(p.GetLastCompleteRun(), 3);
    EXPECT_EQ(p.GetEntry(5, 0), nullptr);
    EXPECT_EQ(p.GetEntry(0, 2), nullptr);
    // A changed trial weight drops the runs that rested on it.
    p.SetTrialWeight(1, 30.0, 0.0);
    EXPECT_EQ(p.GetRunCount(), 3);
    EXPECT_FALSE(p.IsRunComplete(2));
}

// -------------------------------------------------- state and settings

// Correction of run `run`, plane `plane` in kg as a complex value.
C CorrectionKg(const ProjectBalancer& p, int run, int plane)
{
    double mass = 0.0;
    double angle = 0.0;
    EXPECT_TRUE(p.GetCorrectionWeight(run, plane, mass, angle)) << run << " " << plane;
    return Polar(mass / 1000.0, angle);
}

TEST(ProjectBalancerState, QueriesFollowTheRunTable)
{
    ProjectBalancer p;
    MakeProject(p); // runs 0..3 measured, run 4 waiting
    EXPECT_EQ(p.GetRunCount(), 5);
    struct Case {
        int run;
        bool trial;
        int trialPlane;
        bool correctionStage;
        bool hasCorrection;
    } cases[] = {{0, false, -1, false, false},
                 {1, true, 0, false, false},
                 {2, true, 1, true, true},
                 {3, false, -1, true, true},
                 {4, false, -1, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(p.IsTrialRun(c.run), c.trial) << c.run;
        EXPECT_EQ(p.TrialPlaneOfRun(c.run), c.trialPlane) << c.run;
        EXPECT_EQ(p.IsCorrectionStage(c.run), c.correctionStage) << c.run;
        EXPECT_EQ(p.HasCorrection(c.run), c.hasCorrection) << c.run;
    }
    EXPECT_EQ(ProjectBalancer::TrialRunOfPlane(1), 2);
    EXPECT_TRUE(p.AllTrialRunsComplete());
    EXPECT_TRUE(p.TrialRunHasTrialWeight(2));
    EXPECT_FALSE(p.TrialRunLacksTrialWeight(2));
    EXPECT_TRUE(p.AnyValidDf(1));
    EXPECT_FALSE(p.AnyValidDf(3)); // not a trial run
    EXPECT_FALSE(p.DfEnteredForRun(1));
    EXPECT_FALSE(p.RunHasErrors(3));

    uint8_t flags = 0;
    EXPECT_TRUE(p.GetEntryFlags(3, 1, flags));
    EXPECT_EQ(flags, 0);
    EXPECT_FALSE(p.GetEntryFlags(9, 0, flags));
    EXPECT_EQ(flags, 255);
    EXPECT_FALSE(p.GetEntryWarnings(0, 2, flags));
    EXPECT_EQ(flags, 255);
    const BalancerFlagGroups missing = p.GetEntryFlagGroups(9, 0);
    EXPECT_TRUE(missing.amplitude && missing.phase && missing.speed && missing.dynamicFactor);

    // Split choices: equal angles or components are no choice.
    EXPECT_FALSE(p.HasSplitAngles(3, 0));
    p.SetSplitAngles(3, 0, 30.0, 30.0);
    EXPECT_FALSE(p.HasSplitAngles(3, 0));
    p.SetSplitAngles(3, 0, 30.0, 90.0);
    EXPECT_TRUE(p.HasSplitAngles(3, 0));
    p.SetSplitComponents(3, 1, 2, 2);
    EXPECT_FALSE(p.HasSplitComponents(3, 1));
    p.SetSplitComponents(3, 1, 2, 3);
    EXPECT_TRUE(p.HasSplitComponents(3, 1));

    EXPECT_DOUBLE_EQ(p.GetQualityGradeOrNone(), 6.3);
    p.GetRecord().quality_grade = 0.0;
    EXPECT_FALSE(is_defined(p.GetQualityGradeOrNone()));
}

TEST(ProjectBalancerState, EnteredDynamicFactorsAndBlockAngles)
{
    // One plane; the factor of the trial run is typed in instead of being
    // measured: the trial weight is dropped and the run counts as entered.
    ProjectBalancer p;
    Start(p, 1);
    Measure(p, 0, 0, 10.0);
    p.SetTrialWeight(0, 10.0, 0.0);
    ASSERT_TRUE(p.SetDynamicFactor(0, 0, Stamp(), 1000.0, 0.0));
    EXPECT_TRUE(p.TrialRunLacksTrialWeight(1));
    EXPECT_TRUE(p.DfEnteredAt(1, 0));
    EXPECT_TRUE(p.DfEnteredForRun(1));
    EXPECT_NEAR(std::abs(CorrectionKg(p, 1, 0) - Polar(0.010, 180.0)), 0.0, 1e-12);

    // Sliding blocks: complete only with exactly N defined angles.
    EXPECT_TRUE(p.BlockAnglesComplete(1)); // not in sliding-block mode
    p.GetRecord().correction_weights = BalancerRecord::kSlidingBlocks;
    p.GetRecord().sliding_blocks_number = 3;
    struct Case {
        std::vector<double> angles;
        bool complete;
    } cases[] = {{{0.0, 120.0, 240.0}, true}, {{0.0, 120.0}, false}, {{0.0, 120.0, DBL_MAX}, false}};
    for (const Case& c : cases) {
        p.SetSlidingBlockAngles(2, 0, c.angles);
        EXPECT_EQ(p.BlockAnglesComplete(2), c.complete) << c.angles.size();
        EXPECT_EQ(p.BlockAnglesComplete(2, 0), c.complete) << c.angles.size();
    }
}

TEST(ProjectBalancerSettings, KeepingTheTrialWeightRecalculatesTheTrialRun)
{
    // The worked one-plane case: 10 g removed -> 10 g at 180; the record
    // now says the trial weight stays on -> 20 g at 180.
    ProjectBalancer p;
    Start(p, 1);
    Measure(p, 0, 0, 10.0);
    p.SetTrialWeight(0, 10.0, 0.0);
    Measure(p, 1, 0, 20.0);
    Measure(p, 2, 0, 3.0); // a correction run that rested on the old choice
    ASSERT_EQ(p.GetRunCount(), 4);

    BalancerRecord kept = p.GetRecord();
    kept.keep_trial_weight = 1;
    EXPECT_FALSE(p.NeedsRunReset(kept));
    EXPECT_EQ(p.FirstChangedTrialPlane(kept), 1);
    ASSERT_TRUE(p.ApplyRecord(&kept));
    EXPECT_NEAR(std::abs(CorrectionKg(p, 1, 0) - Polar(0.020, 180.0)), 0.0, 1e-12);
    EXPECT_EQ(p.GetRunCount(), 2); // the correction run is dropped
    EXPECT_FALSE(p.ApplyRecord(nullptr));
}

TEST(ProjectBalancerSettings, RecordChangesThatDropRunsOrChoices)
{
    ProjectBalancer p;
    MakeProject(p);
    p.SetSplitAngles(3, 0, 0.0, 90.0);
    p.SetSplitComponents(3, 1, 1, 2);

    // Unchanged trial handling, only the components: split choices go.
    BalancerRecord components = p.GetRecord();
    components.components1 = 6;
    EXPECT_FALSE(p.NeedsRunReset(components));
    EXPECT_EQ(p.FirstChangedTrialPlane(components), -1);
    ASSERT_TRUE(p.ApplyRecord(&components));
    EXPECT_EQ(p.GetRunCount(), 5);
    EXPECT_FALSE(p.HasSplitAngles(3, 0));
    EXPECT_FALSE(p.HasSplitComponents(3, 1));
    EXPECT_EQ(p.GetRecord().components1, 6);

    struct Case {
        const char* what;
        void (*change)(BalancerRecord&);
    } cases[] = {
        {"speed", [](BalancerRecord& r) { r.balancing_speed += 1.0; }},
        {"planes", [](BalancerRecord& r) { r.rotor_kind = 4; }},
        {"sliding", [](BalancerRecord& r) { r.correction_weights = BalancerRecord::kSlidingBlocks; }},
    };
    for (const Case& c : cases) {
        ProjectBalancer q;
        MakeProject(q);
        BalancerRecord r = q.GetRecord();
        c.change(r);
        EXPECT_TRUE(q.NeedsRunReset(r)) << c.what;
        ASSERT_TRUE(q.ApplyRecord(&r)) << c.what;
        EXPECT_EQ(q.GetRunCount(), 0) << c.what;
        EXPECT_EQ(q.GetPlaneCount(), r.GetPlaneCount()) << c.what;
    }
    // Without runs nothing needs a reset.
    ProjectBalancer empty;
    BalancerRecord r = empty.GetRecord();
    r.balancing_speed = 25.0;
    EXPECT_FALSE(empty.NeedsRunReset(r));
}

// How the record handles the trial weights: keep bits, the temporary keep
// of plane 1 and the correction-weight mode.
void SetTrialHandling(BalancerRecord& r, uint8_t keepBits, uint8_t keepTemporarily, uint8_t weights)
{
    r.keep_trial_weight = keepBits;
    r.keep_trial_temporarily = keepTemporarily;
    r.correction_weights = weights;
}

TEST(ProjectBalancerSettings, FirstChangedTrialPlane)
{
    struct Case {
        uint8_t keepBits, keepTemporarily, weights; // of the current record
        uint8_t newKeepBits, newKeepTemporarily, newWeights;
        int expected;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, -1}, {0, 0, 0, 2, 0, 0, 2},
        {1, 0, 0, 3, 0, 0, 2},  {0, 0, 0, 0, 1, 0, 1}, // plane 1 now stays temporarily
        {0, 1, 0, 0, 0, 0, 1},                         // and no longer
        {1, 0, 0, 1, 1, 0, -1},                        // kept anyway
        {0, 0, 0, 0, 0, 2, 1},                         // sliding blocks keep every trial weight
        {0, 0, 2, 0, 1, 2, -1}, {0, 0, 1, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        ProjectBalancer p;
        Start(p, 2);
        SetTrialHandling(p.GetRecord(), c.keepBits, c.keepTemporarily, c.weights);
        BalancerRecord r = p.GetRecord();
        SetTrialHandling(r, c.newKeepBits, c.newKeepTemporarily, c.newWeights);
        EXPECT_EQ(p.FirstChangedTrialPlane(r), c.expected)
            << int(c.keepBits) << int(c.keepTemporarily) << int(c.weights) << " -> " << int(c.newKeepBits)
            << int(c.newKeepTemporarily) << int(c.newWeights);
    }
}

TEST(ProjectBalancerSettings, TemporaryTrialWeightChangesTheSecondTrialRun)
{
    // Trial weight 1 stayed on during the second trial run, but the project
    // did not know: the correction misses. Told afterwards, the last trial
    // run is recalculated and cancels the model's unbalance.
    const Rotor r = ModelRotor();
    const C t0 = Polar(20.0, 0.0);
    const C t1 = Polar(15.0, 90.0);
    ProjectBalancer p;
    BalanceTwoPlanes(p, r, t0, t1, 1);
    for (int j = 0; j < 2; ++j)
        Measure(p, 3, j, Polar(1.0, 0.0));
    auto residual = [&](int j) {
        return std::abs(r.Vibration(j, CorrectionKg(p, 2, 0), CorrectionKg(p, 2, 1)));
    };
    EXPECT_GT(residual(0), 1e-3);

    p.SetKeepTrialTemporarily(true);
    EXPECT_EQ(p.GetRecord().keep_trial_temporarily, 1);
    for (int j = 0; j < 2; ++j)
        EXPECT_LT(residual(j), 1e-9) << j;
    EXPECT_EQ(p.GetRunCount(), 3); // the correction run rested on the old factors
}

TEST(ProjectBalancerSettings, AngleCountingChangesOnlyWithoutValues)
{
    ProjectBalancer p;
    Start(p, 1);
    EXPECT_TRUE(p.SetAnglesAgainstRotation(true));
    EXPECT_EQ(p.GetRecord().angles_against_rotation, 1);
    Measure(p, 0, 0, 10.0);
    EXPECT_FALSE(p.SetAnglesAgainstRotation(false));
    EXPECT_EQ(p.GetRecord().angles_against_rotation, 1);
}

TEST(ProjectBalancerSettings, TrialInstructions)
{
    using I = std::vector<int>;
    struct Case {
        uint8_t keepBits, keepTemporarily, weights;
        int run;
        I expected;
    } cases[] = {
        {0, 0, 0, 1, I{3, 0}}, // remove or keep temporarily?
        {1, 0, 0, 1, I{1, 0}}, {0, 0, 0, 2, I{0, 2}}, {0, 1, 0, 2, I{2, 2}}, {1, 0, 0, 2, I{1, 2}},
        {3, 0, 0, 2, I{1, 1}}, {0, 0, 2, 2, I{0, 0}}, // sliding blocks: no instructions
        {0, 0, 0, 3, I{0, 0}},                        // not a trial run
    };
    const Rotor r = ModelRotor();
    for (const Case& c : cases) {
        ProjectBalancer p;
        SetTrialHandling(p.GetRecord(), c.keepBits, c.keepTemporarily, c.weights);
        BalanceTwoPlanes(p, r, Polar(20.0, 0.0), Polar(15.0, 90.0));
        ASSERT_TRUE(p.IsRunComplete(2));
        EXPECT_EQ(p.GetTrialInstructions(c.run), c.expected)
            << int(c.keepBits) << " " << int(c.keepTemporarily) << " " << c.run;
    }
    // An incomplete trial run gives no instructions.
    ProjectBalancer p;
    Start(p, 2);
    EXPECT_EQ(p.GetTrialInstructions(1), (I{0, 0}));
}

// ------------------------------------------------------------ totals

TEST(ProjectBalancerTotals, TotalCorrectionSumsTheRunsAndAKeptTrialWeight)
{
    // One plane, D = 1000 mm/s per kg at 0 deg: a reading v asks for -v/D.
    // Correction runs with 4 mm/s at 90 and 1 mm/s at 0 add -4 g at 90 and
    // -1 g at 0 to the 10 g at 180 of the trial run.
    struct Case {
        uint8_t keep, weights, components;
        C expectedGram;
    } cases[] = {
        {0, BalancerRecord::kAdd, 0, Polar(10.0, 180.0) + Polar(4.0, -90.0) + Polar(1.0, 180.0)},
        {0, BalancerRecord::kRemove, 0, Polar(10.0, 180.0) + Polar(4.0, -90.0) + Polar(1.0, 180.0)},
        // Kept: 20 g at 180 from the trial run plus the 10 g left on.
        {1, BalancerRecord::kAdd, 0,
         Polar(20.0, 180.0) + Polar(10.0, 0.0) + Polar(4.0, -90.0) + Polar(1.0, 180.0)},
        {0, BalancerRecord::kAdd, 6, Polar(10.0, 180.0) + Polar(4.0, -90.0) + Polar(1.0, 180.0)},
    };
    for (const Case& c : cases) {
        ProjectBalancer p;
        Start(p, 1);
        p.GetRecord().keep_trial_weight = c.keep;
        p.GetRecord().correction_weights = c.weights;
        p.GetRecord().components1 = c.components;
        Measure(p, 0, 0, 10.0);
        p.SetTrialWeight(0, 10.0, 0.0);
        Measure(p, 1, 0, 20.0);
        Measure(p, 2, 0, Polar(4.0, 90.0));
        Measure(p, 3, 0, Polar(1.0, 0.0));
        BalancerCorrection total;
        p.GetTotalCorrection(0, total);
        EXPECT_NEAR(total.mass, std::abs(c.expectedGram), 1e-9) << int(c.keep) << int(c.weights);
        EXPECT_NEAR(total.angle, Deg(c.expectedGram), 1e-9) << int(c.keep) << int(c.weights);
        if (c.components > 2) {
            EXPECT_EQ(total.kind, BalancerCorrection::SplitComponents);
            // Both parts at their positions add up to the total.
            const C sum = Polar(total.mass1, (total.position1 - 1) * 60.0) +
                          Polar(total.mass2, (total.position2 - 1) * 60.0);
            EXPECT_LT(std::abs(sum - c.expectedGram), 1e-9);
        } else {
            EXPECT_EQ(total.kind, BalancerCorrection::Single);
        }
    }
}

TEST(ProjectBalancerTotals, AmplitudesVectorsAndViewRotation)
{
    ProjectBalancer p;
    Start(p, 2);
    Measure(p, 0, 0, Polar(3.0, 90.0));
    Measure(p, 0, 1, Polar(5.0, 0.0));
    p.SetTrialWeight(0, 10.0, 0.0);
    Measure(p, 1, 0, Polar(7.0, 180.0));
    EXPECT_DOUBLE_EQ(p.GetMaxAmplitude(), 7.0);
    double maximum = 0.0;
    ASSERT_TRUE(p.GetMaxRunAmplitude(0, maximum));
    EXPECT_DOUBLE_EQ(maximum, 5.0);
    EXPECT_FALSE(p.GetMaxRunAmplitude(9, maximum));

    BalancerVectorSet vectors;
    vectors.AddPoint(0, 1.0, 1.0); // ignored: no lists yet
    p.FillPolarVectors(vectors);
    ASSERT_EQ(vectors.GetListCount(), 2);
    EXPECT_EQ(vectors.GetUnit(), p.GetRecord().amplitude_unit);
    // Plane 0: runs 0 and 1; plane 1 stops at the unmeasured run 1.
    ASSERT_EQ(vectors.GetList(0).size(), 2u);
    EXPECT_NEAR(vectors.GetList(0)[0].y, 3.0, 1e-12);
    EXPECT_NEAR(vectors.GetList(0)[1].x, -7.0, 1e-12);
    ASSERT_EQ(vectors.GetList(1).size(), 1u);
    EXPECT_NEAR(vectors.GetList(1)[0].x, 5.0, 1e-12);

    struct Case {
        uint32_t rotation;
        int plane, expected;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 0}, {1, 0, 1}, {2, 1, 2}};
    for (const Case& c : cases) {
        p.GetRecord().rotation = c.rotation;
        EXPECT_EQ(p.GetViewRotation(c.plane), c.expected) << c.rotation << " " << c.plane;
    }
}

} // namespace
} // namespace k7700
