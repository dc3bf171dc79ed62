// kr7_plans: measures the transform plans of the lengths the program uses
// most, once, on the machine that runs it (the real transforms of the
// spectra by FFTW's patient planner, the fastest of two searches each
// bounded in time; the complex ones measured), and keeps them in the work
// folder's settings ("fftw.wisdom" beside the settings file), where the
// program reads them at every start (a measurement's start then measures
// nothing). Every length it does not hold is planned by estimate when it is
// first used, as before.
//
//   kr7_plans           makes the file when it is missing: the lengths up to
//                       16384 points (about half a minute)
//   kr7_plans --again   measures and writes it again
//   kr7_plans --all     measures and writes it again with every length up
//                       to 131072 points (about two and a half minutes)
//
// It shows each length as it is measured; the file is written whole or not
// at all.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "dsp/fftwplans.h"
#include "platform/sys/codepage.h"

int main(int argc, char** argv)
{
    const bool again = argc == 2 && std::strcmp(argv[1], "--again") == 0;
    const bool all = argc == 2 && std::strcmp(argv[1], "--all") == 0;
    if (argc > 2 || (argc == 2 && !again && !all)) {
        std::fprintf(stderr, "usage: kr7_plans [--again | --all]\n");
        return 2;
    }
    k7700::InitPaths(L"");
    const k7700::AppPaths& paths = k7700::app_paths();
    const std::wstring file = SignalAnalysis::fftw::stored_plans_file();
    if (!again && !all && k7700::exists(file))
        return 0;
    k7700::create_dirs(paths.data_dir);
    // Spectra of 25 to 51200 lines transform frames of 64 to 131072 samples;
    // the complex transforms go up to 65536 points. The common ones (up to
    // 6400 lines) are measured by default; the longest take most of the time.
    const int realLimit = all ? 131072 : 16384;
    const int complexLimit = all ? 65536 : 16384;
    std::vector<int> real;
    std::vector<int> complex;
    for (int n = 64; n <= realLimit; n *= 2)
        real.push_back(n);
    for (int n = 64; n <= complexLimit; n *= 2)
        complex.push_back(n);
    std::fprintf(stderr, "measuring this machine's transform plans into %s (once; %s)\n",
                 sys::wide_to_utf8(file).c_str(),
                 all ? "about two and a half minutes" : "about half a minute");
    // One length after the other, each shown as it is done. The file is
    // written (whole) after each: an interrupted run keeps what it measured,
    // and the lengths it lacks are estimated when first used.
    std::vector<int> doneReal;
    std::vector<int> doneComplex;
    const size_t total = real.size() + complex.size();
    bool measured = true;
    for (size_t i = 0; i < total && measured; ++i) {
        const bool isReal = i < real.size();
        const int n = isReal ? real[i] : complex[i - real.size()];
        (isReal ? doneReal : doneComplex).push_back(n);
        measured = SignalAnalysis::fftw::store_measured_plans(file, doneReal, doneComplex);
        std::fprintf(stderr, "\r  %zu of %zu: %s transform of %d points      ", i + 1, total,
                     isReal ? "real" : "complex", n);
        std::fflush(stderr);
    }
    std::fprintf(stderr, "\n");
    if (!measured) {
        std::fprintf(stderr, "the plans could not be measured or saved\n");
        return 1;
    }
    return 0;
}
