/*
 * Checks how coefficient files are located, scanned, vetted before a start and read block by
 * block. The file tests write small texts into a temporary folder and hand over their paths as
 * wide strings. The coefficient directory and KR7_ASSETS are shared by the whole process, so the
 * path test resets them at its end. The last test reads one path again and again while the file
 * under it changes, so its cases depend on their order.
 */
#include "dsp/coeffiles.h"

#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

TEST(CoefFiles, PathsFollowTheIsoFlagAndTheAssetsFolder)
{
    const char* old = std::getenv("KR7_ASSETS");
    // Copied before setenv, because a change to the environment can invalidate the pointer getenv
    // returned; afterwards old only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("KR7_ASSETS", "/opt/kr7/assets", 1);
    SetCoefDirectory(L"");
    EXPECT_EQ(GetCoefDirectory(), L"/opt/kr7/assets/KR7coef");
    EXPECT_EQ(GetHpCoefPath(false), L"/opt/kr7/assets/KR7coef/hp.txt");
    EXPECT_EQ(GetHpCoefPath(true), L"/opt/kr7/assets/KR7coef/hpiso.txt");
    EXPECT_EQ(GetIhpCoefPath(false), L"/opt/kr7/assets/KR7coef/ihp.txt");
    EXPECT_EQ(GetIhpCoefPath(true), L"/opt/kr7/assets/KR7coef/ihpiso.txt");
    EXPECT_EQ(GetIihpCoefPath(), L"/opt/kr7/assets/KR7coef/iihp.txt");
    EXPECT_EQ(GetLpCoefPath(true), L"/opt/kr7/assets/KR7coef/lpiso.txt");
    // A directory set explicitly wins over KR7_ASSETS, which is still set here, and is used as
    // given, with no KR7coef added.
    SetCoefDirectory(L"/data/coef");
    EXPECT_EQ(GetLpCoefPath(false), L"/data/coef/lp.txt");
    if (old)
        setenv("KR7_ASSETS", saved.c_str(), 1);
    else
        unsetenv("KR7_ASSETS");
    SetCoefDirectory(L"");
}

TEST(CoefFiles, ScanReadsNumbersAsNumbers)
{
    struct Case {
        const char* line;
        std::vector<double> numbers;
    };
    const Case cases[] = {
        {"1 -2 +3", {1, -2, 3}},
        {".5 -.25", {0.5, -0.25}},
        {"1e-3 -2.5E+2", {0.001, -250}},
        {"a=0.5; b=7", {0.5, 7}},
        {"1.5.25", {1.5, 0.25}},
        {"- + . e", {}},
        {"0.00000000005820721395958077", {5.820721395958077e-11}},
    };
    for (const Case& c : cases) {
        double out[8] = {};
        const int n = SignalAnalysis::scan_numbers(c.line, out, 8);
        EXPECT_EQ(std::vector<double>(out, out + n), c.numbers) << c.line;
    }
    // The result is the count stored, not the count on the line: four numbers with room for two
    // give 2.
    double two[2] = {};
    EXPECT_EQ(SignalAnalysis::scan_numbers("1 2 3 4", two, 2), 2);
}

// What a measurement's start finds in a coefficient file before any filter
// reads it: the words of the filter's own set-up for a file it cannot use.
TEST(CoefFiles, TheCheckBeforeAStartNamesAFileThatCannotServe)
{
    const std::string section = "1 -2 1 1 -1.99 0.99\n";
    const std::string block = "0.03125\n" + section + section + section + section + section + "0\n1\n0.99\n";
    struct Case {
        const char* what;
        const char* text; // null: no file
        const char* words;
    };
    // Half of the 117 characters is 58: the first line, two whole sections of 20 and ten
    // characters of the third, so the text ends inside a section. The strings cut and flat must
    // outlive cases, which keeps only pointers into them.
    const std::string cut = block.substr(0, block.size() / 2);
    const std::string flat =
        "0.03125\n" + section + section + "1 0 0 0 0 0\n" + section + section + "0\n1\n1\n";
    const Case cases[] = {
        {"missing", nullptr, "cannot read the filter coefficients "},
        {"empty", "", "damaged filter coefficients "},
        {"a block cut short", cut.c_str(), "damaged filter coefficients "},
        {"a section whose a0 is 0", flat.c_str(), "damaged filter coefficients "},
        {"one whole block", block.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kr7test::TempDir folder;
        const std::filesystem::path path = folder.path() / "hp.txt";
        if (c.text != nullptr)
            std::ofstream(path, std::ios::binary) << c.text;
        const std::string expected = *c.words ? c.words + path.string() : std::string();
        EXPECT_EQ(SignalAnalysis::check_coef_file(path.wstring()), expected);
        // Over several files: the first that fails.
        const std::wstring other = (folder.path() / "lp.txt").wstring();
        // lp.txt is never written, so the second file would fail in each case; its message comes
        // back only once hp.txt has passed.
        EXPECT_EQ(SignalAnalysis::check_coef_files({path.wstring(), other}),
                  *c.words ? expected : "cannot read the filter coefficients " + sys::wide_to_utf8(other));
    }
    EXPECT_EQ(SignalAnalysis::check_coef_files({}), "");
}

// Every filter stage of a measurement reads its block, from the same few
// files: a block read again comes from the file as it is then, whether it
// was replaced by another file or written anew in place.
TEST(CoefFiles, ABlockReadAgainComesFromTheFileAsItIsNow)
{
    // std::to_string writes six decimals, so 0.5 and 0.75 take equally many characters and the
    // length of the file depends on gainOut alone. Both values are exact in binary and must read
    // back equal.
    const auto file_of = [](double firstTap, const char* gainOut) {
        const std::string section = "1 -2 1 1 -1.99 0.99\n";
        return "100\n" + std::to_string(firstTap) + " -2 1 1 -1.99 0.99\n" + section + section + section +
               section + "0\n1\n" + gainOut + "\n";
    };
    struct Case {
        const char* what;
        bool replaced; // a new file renamed over it, else written in place
        double firstTap;
        const char* gainOut;
    };
    const Case cases[] = {
        {"the same file", false, 0.5, "0.25"},
        {"replaced by a file of the same length", true, 0.75, "0.25"},
        {"written anew, longer", false, 0.75, "0.125"},
    };
    kr7test::TempDir folder;
    const std::filesystem::path path = folder.path() / "hp.txt";
    std::ofstream(path, std::ios::binary) << file_of(0.5, "0.25");
    SignalAnalysis::CoefBlock block;
    ASSERT_EQ(SignalAnalysis::read_coef_block(path.wstring(), 100.0, false,
                                              SignalAnalysis::CoefBlankLines::LineFeedSpaceTab, block)
                  .status,
              SignalAnalysis::CoefReadStatus::Ok);
    // Each case starts from the file the one before it left; the first matches neither branch and
    // reads the file untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.replaced) {
            const std::filesystem::path other = folder.path() / "new.txt";
            std::ofstream(other, std::ios::binary) << file_of(c.firstTap, c.gainOut);
            // The rename puts a different file under the same path with the same length, so path
            // and size alone do not reveal the change.
            std::filesystem::rename(other, path);
        } else if (c.firstTap != 0.5) {
            // The tap stays at the 0.75 of the case before, so only the gain, one character
            // longer, tells the new text from the old.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << file_of(c.firstTap, c.gainOut);
        }
        SignalAnalysis::CoefBlock again;
        ASSERT_EQ(SignalAnalysis::read_coef_block(path.wstring(), 100.0, false,
                                                  SignalAnalysis::CoefBlankLines::LineFeedSpaceTab, again)
                      .status,
                  SignalAnalysis::CoefReadStatus::Ok);
        EXPECT_EQ(again.taps[0], c.firstTap);
        EXPECT_EQ(again.gainOut, std::stod(c.gainOut));
    }
}

} // namespace
