#pragma once
// A two-plane balancing job generated from a known rotor model (and a
// one-plane job of its first plane), shared by the report tests: influence
// coefficients h, unbalance u; the initial run, both trial runs and the
// first correction run are measured from the model, and after the first
// correction only a small rest is left.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "modules/balancer/projectbalancer.h"

namespace k7700
{

inline std::complex<double> job_polar(double m, double deg)
{
    return std::polar(m, deg * M_PI / 180.0);
}

// Fills `p` (folder and name as given); use with ASSERT_NO_FATAL_FAILURE.
inline void make_two_plane_job(ProjectBalancer& p, const std::wstring& folder, const std::wstring& name)
{
    using C = std::complex<double>;
    const C h[2][2] = {{job_polar(900.0, -20.0), job_polar(300.0, 75.0)},
                       {job_polar(250.0, 160.0), job_polar(1100.0, -60.0)}};
    const C u[2] = {job_polar(0.018, 30.0), job_polar(0.011, -140.0)};
    const C rest[2] = {job_polar(0.0004, 10.0), job_polar(0.0003, -20.0)};
    auto vibration = [&](int j, C w0, C w1) { return h[j][0] * (u[0] + w0) + h[j][1] * (u[1] + w1); };
    auto measure = [&](int run, int j, C v) {
        ASSERT_TRUE(p.SetMeasuredValues(run, j, {}, false, std::abs(v), std::arg(v) * 180.0 / M_PI, 3000.0));
    };

    p.SetLocation(folder, name);
    BalancerRecord& r = p.GetRecord();
    r.rotor_kind = 2;
    r.rotor_mass = 120.0;
    r.quality_grade = 6.3;
    r.correction_radius1 = 150.0;
    p.ResizePlaneEntries(2);
    ASSERT_TRUE(p.AppendRun());
    for (int j = 0; j < 2; ++j)
        measure(0, j, vibration(j, 0.0, 0.0));
    p.SetTrialWeight(0, 20.0, 0.0);
    p.SetTrialWeight(1, 15.0, 90.0);
    for (int j = 0; j < 2; ++j)
        measure(1, j, vibration(j, job_polar(0.020, 0.0), 0.0));
    for (int j = 0; j < 2; ++j)
        measure(2, j, vibration(j, 0.0, job_polar(0.015, 90.0)));
    // The first correction is mounted; what is left is the small rest.
    for (int j = 0; j < 2; ++j)
        measure(3, j, vibration(j, -u[0] + rest[0], -u[1] + rest[1]));
}

// The one-plane job of the same model's plane 1 alone: the initial run, the
// trial run (20 g at 0 deg) and the first correction run, after which the
// small rest is left.
inline void make_one_plane_job(ProjectBalancer& p, const std::wstring& folder, const std::wstring& name)
{
    using C = std::complex<double>;
    const C h = job_polar(900.0, -20.0);
    const C u = job_polar(0.018, 30.0);
    const C rest = job_polar(0.0004, 10.0);
    auto measure = [&](int run, C w) {
        const C v = h * (u + w);
        ASSERT_TRUE(p.SetMeasuredValues(run, 0, {}, false, std::abs(v), std::arg(v) * 180.0 / M_PI, 3000.0));
    };
    p.SetLocation(folder, name);
    BalancerRecord& r = p.GetRecord();
    r.rotor_kind = 0; // one plane
    r.rotor_mass = 60.0;
    r.quality_grade = 6.3;
    r.correction_radius1 = 150.0;
    p.ResizePlaneEntries(1);
    ASSERT_TRUE(p.AppendRun());
    measure(0, 0.0);
    p.SetTrialWeight(0, 20.0, 0.0);
    measure(1, job_polar(0.020, 0.0));
    measure(2, -u + rest);
}

} // namespace k7700
