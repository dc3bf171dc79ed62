// The CSV report of a balancer project: a whole two-plane job against the
// reference file made by tools/balancer_csv_reference.py, and the lines
// that depend on the settings.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>

#include "modules/balancer/projectbalancer.h"
#include "tests/modules/balancer/twoplanejob.h"
#include "tests/support/fixtures.h"

namespace k7700
{
namespace
{

using C = std::complex<double>;

void Measure(ProjectBalancer& p, int run, int plane, C v)
{
    ASSERT_TRUE(p.SetMeasuredValues(run, plane, {}, false, std::abs(v), std::arg(v) * 180.0 / M_PI, 3000.0));
}

std::string Report(const ProjectBalancer& p)
{
    std::ostringstream out;
    p.WriteCsvReport(out, "2026-12-14 10:00:00", BalancerCsvKeys());
    return out.str();
}

// The job of the reference tool.
TEST(BalancerCsv, TwoPlaneJobMatchesTheReference)
{
    ProjectBalancer p;
    ASSERT_NO_FATAL_FAILURE(make_two_plane_job(p, L"/unused", L"rotor"));

    EXPECT_EQ(Report(p), kr7test::read_bytes(kr7test::fixture("balancer/two_plane_report.csv")));
}

TEST(BalancerCsv, SettingsShapeTheLines)
{
    // One plane, remove mode, grade 0: the correction is material to remove
    // (negative, turned by 180 deg) and no grade verdict is written.
    ProjectBalancer p;
    p.SetLocation(L"/unused", L"fan");
    p.GetRecord().correction_weights = BalancerRecord::kRemove;
    p.GetRecord().correction_radius1 = 100.0;
    p.GetRecord().rotor_mass = 10.0;
    p.ResizePlaneEntries(1);
    ASSERT_TRUE(p.AppendRun());
    Measure(p, 0, 0, 10.0);
    const std::string initialOnly = Report(p);
    p.SetTrialWeight(0, 10.0, 0.0);
    Measure(p, 1, 0, 20.0);
    const std::string report = Report(p);

    struct Case {
        const std::string* report;
        const char* text;
        bool present;
    } cases[] = {
        {&initialOnly, "\ninitial run\npoint A;10;mm/s RMS;0;\xB0wr\n", true},
        {&initialOnly, "trial run", false},
        {&initialOnly, "unbalance and quality", false},
        {&initialOnly, "quality grade;-\n", true},
        {&report, "df11;1000;-;0;\xB0wr\n", true},
        {&report, "plane 1;1\n", true}, // the trial weight is removed
        {&report, "initial unbalance and quality;1;gm;31.42\n", true},
        {&report, "correction weight 1\nplane 1;-10;g;0;\xB0wr\n", true},
        {&report, "operating speed;-;RPM\n", true},
        {&report, "df12", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.report->find(c.text) != std::string::npos, c.present) << c.text << "\n" << *c.report;
}

} // namespace
} // namespace k7700
