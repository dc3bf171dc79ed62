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

// Initial run, then each trial run with its trial weight (grams), removed
// afterwards unless the keep bit of its plane is set.
void BalanceTwoPlanes(ProjectBalancer& p, const Rotor& r, C trial0Gram, C trial1Gram)
{
    Start(p, 2);
    const bool keep0 = p.GetRecord().keep_trial_weight & 1;
    const C t0 = trial0Gram / 1000.0;
    const C t1 = trial1Gram / 1000.0;
    for (int j = 0; j < 2; ++j)
        Measure(p, 0, j, r.Vibration(j, 0.0, 0.0));
    SetTrialWeights(p, trial0Gram, trial1Gram);
    for (int j = 0; j < 2; ++j)
        Measure(p, 1, j, r.Vibration(j, t0, 0.0));
    for (int j = 0; j < 2; ++j)
        Measure(p, 2, j, r.Vibration(j, keep0 ? t0 : C(0.0), t1));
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
        const bool stays0 = k.keepBits & 1 || k.keepTemporarily;
        Start(p, 2);
        const C t0 = Polar(20.0, 0.0);
        const C t1 = Polar(15.0, 90.0);
        for (int j = 0; j < 2; ++j)
            Measure(p, 0, j, r.Vibration(j, 0.0, 0.0));
        SetTrialWeights(p, t0, t1);
        for (int j = 0; j < 2; ++j)
            Measure(p, 1, j, r.Vibration(j, t0 / 1000.0, 0.0));
        for (int j = 0; j < 2; ++j)
            Measure(p, 2, j, r.Vibration(j, stays0 ? t0 / 1000.0 : C(0.0), t1 / 1000.0));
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

} // namespace
} // namespace k7700
