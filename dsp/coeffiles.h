#pragma once
// The IIR coefficient files of the high-pass, integrating and low-pass
// filters: where they lie and how a block is chosen from one.
//
// A file holds blocks of nine counted lines, keyed by the corner frequency in
// Hz at the design rate 65536 Hz, in ascending key order:
//   1      the key
//   2 .. 6 one biquad section each: b0 b1 b2 a0 a1 a2 (further numbers ignored)
//   7      not used
//   8      the input gain
//   9      the output gain
// Numbers are read as numbers in the C locale (".5", "-1e-3" included); what
// stands between them is skipped.

#include <string>

#include "core/fs/apppaths.h"
#include <vector>

// The coefficient directory "KR7coef": set once at start-up, before any
// thread runs. Until then it is $KR7_ASSETS/KR7coef when that variable is
// set, else the "KR7coef" folder next to the program, else the one in the
// "assets" folder beside or above the program's folder (a build tree).
std::wstring GetCoefDirectory();
void SetCoefDirectory(const std::wstring& folder);

// "hp.txt" / "hpiso.txt", "ihp.txt" / "ihpiso.txt", "iihp.txt" (one variant),
// "lp.txt" / "lpiso.txt" in the coefficient directory.
using k7700::GetHpCoefPath;
using k7700::GetIhpCoefPath;
using k7700::GetIihpCoefPath;
using k7700::GetLpCoefPath;

namespace SignalAnalysis
{

constexpr int kCoefSections = 5;
constexpr int kCoefTaps = 6 * kCoefSections;

struct CoefBlock {
    double taps[kCoefTaps] = {}; // b0, b1, b2, a0, a1, a2 per section
    double gainIn = 1.0;
    double gainOut = 1.0;
};

// Which lines are blank (skipped everywhere, not counted).
enum class CoefBlankLines {
    LineFeedSpaceTab, // first character '\n', ' ', '\t' or the end of text
    AnyWhiteSpace,    // first character any white space, '\r' included
};

enum class CoefReadStatus {
    Ok,
    OpenFailed, // errorNumber holds errno
    Format,     // the file ended inside a block, or a line lacks its numbers
    NoBlock,    // the key lies above every block and the last may not be used
};

struct CoefReadResult {
    CoefReadStatus status = CoefReadStatus::NoBlock;
    int errorNumber = 0;
    double found = 0.0; // the key of the last key line read
};

// Reads the block for `key`: an exact key, else the nearer of the two blocks
// around it (a tie takes the upper), the first block for a key below it, and
// above every block the last one when useLast is set. Lines are read 511
// characters at a time; the rest of a longer line counts as a further line.
CoefReadResult read_coef_block(const std::wstring& path, double key, bool useLast, CoefBlankLines blank,
                               CoefBlock& out);

// The numbers of a line in order, at most `max` of them; returns the count.
int scan_numbers(const char* line, double* out, int max);

// Why a filter cannot be made from the coefficient file at `path`, after
// reading it gave `result`: "cannot read the filter coefficients PATH" (it
// could not be opened) or "damaged filter coefficients PATH" (a block cut
// short or without its numbers, or a section whose a0 is 0), each logged
// once as "ERROR READ FILTER COEFS ..."; empty for a block read whole or a
// key above every block.
std::string coef_read_failure(const std::wstring& path, const CoefReadResult& result, const CoefBlock& block);

// The check a measurement makes before it starts: the first block of the
// coefficient file at `path` read as a filter's set-up reads it; empty when
// it serves, else the words of coef_read_failure.
std::string check_coef_file(const std::wstring& path);
// check_coef_file over `files` in order: the words of the first that fails.
std::string check_coef_files(const std::vector<std::wstring>& files);

} // namespace SignalAnalysis
