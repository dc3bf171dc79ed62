// kr7_plans: measures the transform plans of the lengths the program uses
// once, on the machine that runs it, and keeps them in the work folder's
// settings ("fftw.wisdom" beside the settings file), where the program reads
// them at every start (a measurement's start then measures nothing). Every
// length it does not hold is planned by estimate as before.
//
//   kr7_plans           makes the file when it is missing
//   kr7_plans --again   measures and writes it again
//
// Measuring takes seconds to a minute; the file is written whole or not at
// all.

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
    if (argc > 2 || (argc == 2 && !again)) {
        std::fprintf(stderr, "usage: kr7_plans [--again]\n");
        return 2;
    }
    k7700::InitPaths(L"");
    const k7700::AppPaths& paths = k7700::app_paths();
    const std::wstring file = SignalAnalysis::fftw::stored_plans_file();
    if (!again && k7700::exists(file))
        return 0;
    k7700::create_dirs(paths.data_dir);
    // Spectra of 25 to 51200 lines transform frames of 64 to 131072 samples;
    // the complex transforms go up to 65536 points.
    std::vector<int> real;
    std::vector<int> complex;
    for (int n = 64; n <= 131072; n *= 2)
        real.push_back(n);
    for (int n = 64; n <= 65536; n *= 2)
        complex.push_back(n);
    std::fprintf(stderr, "measuring the transform plans into %s...\n", sys::wide_to_utf8(file).c_str());
    if (!SignalAnalysis::fftw::store_measured_plans(file, real, complex)) {
        std::fprintf(stderr, "the plans could not be measured or saved\n");
        return 1;
    }
    return 0;
}
