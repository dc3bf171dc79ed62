/*
 * Checks the calibration arithmetic from single formulas up to whole measurement runs.
 * KpUnitRelation turns a sensor's sensitivity, or a table row, into a coefficient and a number of
 * integrations, and KpMeasurement::Setup takes both. ProcessBlock then consumes samples, first for
 * settling and then for measuring, and the tests read amplitudes, frequencies and the stamp from
 * Results. The measurement fixture points the coefficient directory at the assets before each test
 * and keeps one running sample counter, so successive Feed calls form one signal.
 */
#include "modules/calibration/kpmeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/coeffiles.h"
#include "kr7_test_paths.h"
#include "tests/support/fixtures.h"

namespace
{

// A sine on a slow ramp, shifted by -0.5, so that median, RMS and deviation all differ. For n = 2
// the values are -0.5 and about 0.594846, whose mean is the reference median 0.047423. The
// reference figures hold for exactly this formula.
std::vector<double> Generated(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(3 * std::sin(0.37 * i) + 0.01 * i - 0.5);
    return v;
}

TEST(KpStatisticsTest, FiguresMatchTheReference)
{
    // tools/kp_stats_reference.py: n, median, RMS, largest deviation from
    // the median, that deviation in percent of the median.
    struct Row {
        int n;
        double median, rms, deviation, percent;
    };
    const Row rows[] = {
        {1, -0.5, 0.5, 0, 0},
        {2, 0.047423147947442956, 0.54947343691022321, 0.54742314794744296, 1154.3374314883706},
        {7, 1.9496964167082607, 1.8521641988311197, 2.4496964167082607, 125.64501815334754},
        {100, 0.096558383374336421, 2.118291148084356, 3.4522778606818241, 3575.3269058969986},
        {1001, 4.4919296838249689, 5.7411444500409532, 7.8916285707700933, 175.68459718296864},
    };
    for (const Row& r : rows) {
        const std::vector<double> v = Generated(r.n);
        const double median = KpMedian(v);
        EXPECT_NEAR(median, r.median, 1e-12) << r.n;
        EXPECT_NEAR(KpRms(v), r.rms, 1e-12) << r.n;
        const double deviation = KpMaxDeviation(median, v);
        EXPECT_NEAR(deviation, r.deviation, 1e-12) << r.n;
        // The tolerance is relative because the percentages reach into the thousands. For n = 1 it
        // becomes 0, so that result must be exactly 0.
        EXPECT_NEAR(KpPercentOf(median, deviation), r.percent, 1e-9 * r.percent) << r.n;
    }
    // The input is unsorted and even in number: sorted it is 1, 2, 3, 10, and the median is the
    // mean of 2 and 3.
    EXPECT_DOUBLE_EQ(KpMedian({3, 1, 2, 10}), 2.5);
    // Empty input and a median of 0 must give 0, not a NaN or an infinity from dividing by zero.
    EXPECT_EQ(KpMedian({}), 0.0);
    EXPECT_EQ(KpRms({}), 0.0);
    EXPECT_EQ(KpMaxDeviation(1.0, {}), 0.0);
    EXPECT_EQ(KpPercentOf(0, 1), 0.0);
    // A positive count divides by the angular frequency once per integration, a negative one
    // multiplies. At 10 Hz that frequency is 20 pi, so 1 gives about 0.0159 and -2 gives about
    // 3948.
    EXPECT_NEAR(KpIntegrationFactor(1, 10), 1 / (20 * M_PI), 1e-15);
    EXPECT_NEAR(KpIntegrationFactor(-2, 10), 400 * M_PI * M_PI, 1e-9);
}

TEST(KpUnitsTest, RelationsFollowTheUnitTable)
{
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        bool ok;
        double factor;
        int32_t integration;
    };
    // The factor converts scale only; the integration count carries the step between acceleration,
    // velocity and displacement. One g is 9.81 m/s2 or 9810 mm/s2, hence 9810 and one integration
    // to mm/s. The way back has the reciprocal factor and -1. Unit names are case-sensitive.
    const Case cases[] = {
        {L"g", L"mm/s", true, 9810, 1},      {L"mm/s", L"g", true, 0.001 / 9.81, -1},
        {L"g", L"\u00b5m", true, 9.81e6, 2}, {L"mV", L"V", true, 0.001, 0},
        {L"mV", L"mm/s", false, 0, 0},       {L"pC", L"pC", true, 1, 0}, // equal, though unknown
        {L"G", L"g", false, 0, 0},           {L"in/s", L"mil", true, 1000, 1},
    };
    for (const Case& c : cases) {
        double factor = 0;
        int32_t integration = 0;
        ASSERT_EQ(KpRelateUnits(c.from, c.to, factor, integration), c.ok) << c.from << " " << c.to;
        if (c.ok) {
            EXPECT_NEAR(factor, c.factor, 1e-9 * c.factor) << c.from << " " << c.to;
            EXPECT_EQ(integration, c.integration) << c.from << " " << c.to;
        }
    }
}

// Tables go into the Calibration subfolder, the only place Compute may load from. The temporary
// directory around it lets a test put a file just outside.
class KpUnitRelationTest : public ::testing::Test
{
  protected:
    KpUnitRelationTest() { relation.folder = (dir / "Calibration").wstring(); }
    void SetUp() override { std::filesystem::create_directory(dir / "Calibration"); }
    void Table(const std::string& name, const std::string& content)
    {
        kr7test::write_bytes(dir / "Calibration" / name, content);
    }

    kr7test::TempDir dir;
    KpUnitRelation relation;
};

TEST_F(KpUnitRelationTest, FixedSensitivityGivesTheCoefficient)
{
    relation.Compute({L"", 100, L"g"}, L"mm/s", 0, 0);
    EXPECT_EQ(relation.error, L"");
    // The unit factor divided by the sensitivity: 9810 / 100.
    EXPECT_DOUBLE_EQ(relation.coefficient, 98.1);
    EXPECT_EQ(relation.integration, 1);
    EXPECT_FALSE(relation.fromTable);

    relation.Compute({L"", 100, L"mV"}, L"mm/s", 0, 0);
    EXPECT_EQ(relation.error, L"Error unit relation");
    // The same object is used again, so a failure must also replace the earlier 98.1 with the
    // neutral 1.
    EXPECT_EQ(relation.coefficient, 1.0);
    // A sensitivity of 0 would give infinite results.
    relation.Compute({L"", 0, L"g"}, L"g", 0, 0);
    EXPECT_EQ(relation.error, L"Error unit relation");
}

TEST_F(KpUnitRelationTest, TableLookupTakesTheNearestKeys)
{
    // Columns are frequency, amplitude and sensitivity. The rows are unsorted, mix both line
    // endings and may carry units after the numbers.
    Table("ref.csv", "80 Hz;10 g;100.5 mV/g\r\n160;10;101\n160;20;102\n80;20;99\n320;5;103\n80;10;100.25\n");
    struct Case {
        double amplitude, frequency;
        double sensitivity;
    };
    // g to g: no integration, so the amplitude key is the amplitude itself.
    const Case cases[] = {
        {0, 0, 100.25}, // nearest to 0.1 Hz and to 0: the lowest of each; the later duplicate wins
        {20, 150, 102}, {14, 120, 100.25}, // 120 lies midway: the smaller frequency
        {16, 159, 102}, {1000, 1000, 103},
    };
    for (const Case& c : cases) {
        relation.Compute({L"ref.csv", 1, L"g"}, L"g", c.amplitude, c.frequency);
        EXPECT_EQ(relation.error, L"") << c.frequency;
        EXPECT_TRUE(relation.fromTable);
        EXPECT_DOUBLE_EQ(relation.sensitivity, c.sensitivity) << c.amplitude << " " << c.frequency;
        EXPECT_DOUBLE_EQ(relation.coefficient, 1 / c.sensitivity);
    }
    EXPECT_EQ(relation.loadedFile, L"ref.csv");
}

TEST_F(KpUnitRelationTest, BadTablesAndPathsFail)
{
    // An empty line counts as a malformed row, while the line break after the last row is
    // harmless, as ok.csv shows below.
    Table("blank.csv", "80;10;100\n\n");
    Table("short.csv", "80;10;100\n90;10\n");
    Table("empty.csv", "");
    // Opened, but beyond what a table may hold: it is not read.
    Table("huge.csv", "80;10;100\n");
    std::filesystem::resize_file(dir / "Calibration" / "huge.csv", uint64_t{65} << 20);
    // The content is valid, so only the location can make this file fail.
    kr7test::write_bytes(dir / "outside.csv", "80;10;100\n");
    struct Case {
        std::wstring file;
        std::wstring errorStart;
    };
    const Case cases[] = {
        {L"blank.csv", L"Error format sensitivities (line 2)"},
        {L"short.csv", L"Error format sensitivities (line 2)"},
        {L"empty.csv", L"Error no sensitivities"},
        {L"huge.csv", L"Error read sensitivities\n"},
        {L"missing.csv", L"Error open sensitivities\n"},
        {L"../outside.csv", L"Error open sensitivities\n"},
        {(dir / "outside.csv").wstring(), L"Error open sensitivities\n"},
    };
    for (const Case& c : cases) {
        KpUnitRelation r;
        r.folder = relation.folder;
        r.Compute({c.file, 1, L"g"}, L"mm/s", 0, 0);
        // With a start position of 0, rfind matches only at the very beginning, which makes this a
        // prefix test. The text after the line break is left unchecked.
        EXPECT_EQ(r.error.rfind(c.errorStart, 0), 0u) << r.error;
        EXPECT_DOUBLE_EQ(r.coefficient, 9810); // the factor alone
        EXPECT_EQ(r.loadedFile, L"");
    }
    // A path into the folder is fine, also when given in full.
    Table("ok.csv", "80;10;50\n");
    relation.Compute({(dir / "Calibration" / "ok.csv").wstring(), 1, L"g"}, L"g", 0, 0);
    EXPECT_EQ(relation.error, L"");
    EXPECT_DOUBLE_EQ(relation.sensitivity, 50);
}

class KpMeasurementTest : public ::testing::Test
{
  protected:
    static constexpr double kRate = 8192;

    void SetUp() override
    {
        // The directory is not part of the fixture object and would outlast the test, hence the
        // reset in TearDown.
        SetCoefDirectory(
            (std::filesystem::path(KR7_FIXTURES_DIR) / "../../assets/KR7coef").lexically_normal().wstring());
    }
    void TearDown() override { SetCoefDirectory(L""); }

    // Feeds blocks of a sine until `blocks` were given.
    void Feed(KpMeasurement& m, double amplitude, double hz, int blocks, int blockLength = 1024)
    {
        std::vector<double> block(static_cast<size_t>(blockLength));
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < blockLength; ++i)
                block[static_cast<size_t>(i)] = amplitude * std::sin(2 * M_PI * hz * double(n_++) / kRate);
            m.ProcessBlock(block.data(), blockLength);
        }
    }

    // Samples fed so far. It runs on across Feed calls, so the sine has no phase jump between
    // calls of equal frequency. It restarts with each test but not with each KpMeasurement inside
    // a test.
    uint64_t n_ = 0;
};

TEST_F(KpMeasurementTest, SeriesOfAmplitudesAndFrequencies)
{
    KpProc proc;
    proc.settlingLen = 2048;
    proc.measLen = 8192;
    proc.measCnt = 5;
    KpMeasurement m;
    ASSERT_TRUE(m.Setup(proc, KpFilters(), kRate, 0.5, 0, 1.0, 1.0));
    Feed(m, 2.0, 123.4, 2); // settling: the block that ends it still settles
    EXPECT_TRUE(m.Results().a.empty());
    EXPECT_EQ(m.Results().c.size(), 2048u);
    // Each value needs 8192 samples, that is 8 blocks of 1024, and the series has five values.
    Feed(m, 2.0, 123.4, 5 * 8);
    ASSERT_EQ(m.Results().a.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(m.Results().a[i], 0.5 * 2.0 / std::sqrt(2.0), 2e-3) << i;
        EXPECT_NEAR(m.Results().b[i], 123.4, 0.05) << i;
    }
    EXPECT_EQ(m.Results().c.size(), 8192u);
    const int32_t stamp = m.Results().stamp;
    // Sixteen blocks would be enough for two more values. An unchanged stamp tells readers that
    // nothing new has arrived.
    Feed(m, 5.0, 50, 16); // the series is complete: ignored
    EXPECT_EQ(m.Results().a.size(), 5u);
    EXPECT_EQ(m.Results().stamp, stamp);
}

TEST_F(KpMeasurementTest, ContinuousReplacesItsSingleValueAndFallingEdgesWork)
{
    KpProc proc;
    proc.settlingLen = 1024;
    proc.measLen = 4096;
    proc.measCnt = 1;
    KpMeasurement m;
    // A negative signal maximum in settling makes the detector use falling edges.
    ASSERT_TRUE(m.Setup(proc, KpFilters(), kRate, 1.0, 0, 1.0, 1.0));
    // Fed directly and not through Feed, so the sine afterwards still starts at sample 0. One
    // block fills the whole settling length.
    std::vector<double> negative(1024, -1.0);
    m.ProcessBlock(negative.data(), 1024);
    Feed(m, 1.0, 200, 4);
    ASSERT_EQ(m.Results().a.size(), 1u);
    EXPECT_NEAR(m.Results().b[0], 200, 0.2);
    Feed(m, 3.0, 200, 4);
    // With a count of 1 the next value overwrites the first: the size stays 1 and the amplitude
    // follows the new input.
    ASSERT_EQ(m.Results().a.size(), 1u);
    EXPECT_NEAR(m.Results().a[0], 3.0 / std::sqrt(2.0), 0.02);
}

TEST_F(KpMeasurementTest, OverlongLengthsAreRefused)
{
    KpMeasurement m;
    KpProc proc;
    proc.measLen = kKpMaxSamples + 1;
    EXPECT_FALSE(m.Setup(proc, KpFilters(), kRate, 1, 0, 1, 1));
    proc.measLen = 1024;
    // The measuring length is valid again here, so the refusal can only come from the settling
    // length. A refused Setup leaves the object usable for the next one.
    proc.settlingLen = static_cast<int32_t>(kKpMaxSamples) + 1;
    EXPECT_FALSE(m.Setup(proc, KpFilters(), kRate, 1, 0, 1, 1));
    proc.settlingLen = 0;
    EXPECT_TRUE(m.Setup(proc, KpFilters(), kRate, 1, 0, 1, 1));
}

TEST_F(KpMeasurementTest, IntegrationTurnsAccelerationIntoVelocity)
{
    KpUnitRelation relation;
    relation.Compute({L"", 1.0, L"g"}, L"mm/s", 0, 0);
    ASSERT_EQ(relation.error, L"");
    KpProc proc;
    // Four seconds at 8192 Hz. Integrating a sine that starts at zero adds a constant offset as
    // large as its peak, and the 1 Hz high-pass needs time to remove it.
    proc.settlingLen = 4 * 8192;
    proc.measLen = 8192;
    proc.measCnt = 2;
    KpMeasurement m;
    ASSERT_TRUE(m.Setup(proc, KpFilters(), kRate, relation.coefficient, relation.integration, 1.0, 1.0));
    EXPECT_TRUE(m.Chain().HasHighPass()); // 1 Hz, though "hp" is 0
    // 10 m/s2 at 1000 rad/s: 10 mm/s peak.
    Feed(m, 10 / 9.81, 1000 / (2 * M_PI), 6 * 8);
    ASSERT_EQ(m.Results().a.size(), 2u);
    EXPECT_NEAR(m.Results().a[1], 10 / std::sqrt(2.0), 0.1);
}

TEST_F(KpMeasurementTest, FirKeepsThePassBandAndStopsAboveAQuarter)
{
    KpFilters filters;
    filters.useFir = true;
    struct Case {
        double hz;
        double gain;
        double tolerance;
    };
    // The stop-band tolerance of 2e-5 demands about 94 dB of attenuation.
    const Case cases[] = {{0.1 * kRate, 1.0, 0.003}, {0.19 * kRate, 1.0, 0.003}, {0.3 * kRate, 0.0, 2e-5}};
    for (const Case& c : cases) {
        KpProc proc;
        proc.settlingLen = 1024;
        proc.measLen = 8192;
        proc.measCnt = 1;
        KpMeasurement m;
        ASSERT_TRUE(m.Setup(proc, filters, kRate, 1, 0, 1, 1));
        EXPECT_TRUE(m.Chain().HasFir());
        // One block settles, which flushes the filter's start-up, and eight are measured.
        Feed(m, 1.0, c.hz, 9);
        ASSERT_EQ(m.Results().a.size(), 1u);
        // Multiplying the RMS by the root of 2 restores the peak, which equals the gain because
        // the input amplitude is 1.
        EXPECT_NEAR(m.Results().a[0] * std::sqrt(2.0), c.gain, c.tolerance) << c.hz;
    }
    double sum = 0;
    for (double t : KpFirTaps)
        sum += t;
    // The sum of the taps is the filter's gain at 0 Hz, slightly below 1.
    EXPECT_NEAR(sum, 0.99931, 1e-9);
    EXPECT_EQ(KpFirTaps[43], 0.4368083350639);
}

} // namespace
