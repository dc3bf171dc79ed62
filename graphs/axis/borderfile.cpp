#include "graphs/axis/borderfile.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/fs/filesystem.h"
#include "model/buffer/databuffer.h"

namespace
{

// One number of a border line: blanks around it allowed, nothing else.
bool parse_number(const std::string& text, double& value)
{
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    if (*first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && !std::isnan(value);
}

// x, lower and upper of a line, each followed by ';' (one is added to the
// line before it is split, so the last may lack its own).
bool parse_border_line(std::string line, double& x, double& lower, double& upper)
{
    line.push_back(';');
    double* fields[3] = {&x, &lower, &upper};
    size_t at = 0;
    for (double* field : fields) {
        const size_t semicolon = line.find(';', at);
        if (semicolon == std::string::npos || !parse_number(line.substr(at, semicolon - at), *field))
            return false;
        at = semicolon + 1;
    }
    return std::isfinite(x);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::wstring BorderCurrentFileName(const k7700::BorderSet& set)
{
    if (set.current >= set.paths.size())
        return std::wstring();
    return set.paths[set.current];
}

int LoadBorderFile(k7700::BorderSet& set)
{
    set.loaded = false;
    std::unique_ptr<std::FILE, FileCloser> file(k7700::open_read(BorderCurrentFileName(set)));
    if (!file)
        return kBorderOpenFailed;

    set.lower.clear();
    set.upper.clear();
    const size_t lineCount = set.valueCount > 0 ? static_cast<size_t>(set.valueCount) : 0;
    double holdLower = -DBL_MAX;
    double holdUpper = DBL_MAX;
    double lastIndex = -1.0;

    std::string line;
    if (!k7700::read_text_line(file.get(), line))
        return kBorderNoHeading;
    int32_t lineNumber = 1;
    while (k7700::read_text_line(file.get(), line)) {
        ++lineNumber;
        double x = 0.0, lower = 0.0, upper = 0.0;
        if (!parse_border_line(line, x, lower, upper)) {
            set.errorLine = lineNumber;
            return kBorderBadLine;
        }
        // Kept as a double until it is known to be a line of the record: a
        // step of 0 or a far x gives an index no int holds.
        if (!(set.step > 0.0 && std::isfinite(set.step)))
            continue; // no abscissa: no point lies on a line of the record
        const double index = std::round(std::fabs(x) / set.step);
        if (!(index > lastIndex)) {
            set.errorLine = lineNumber;
            return kBorderBadLine;
        }
        lastIndex = index;
        if (index >= static_cast<double>(lineCount)) {
            // The held borders reach the record's last line; the point
            // itself lies beyond it.
            set.lower.resize(std::max(lineCount, set.lower.size()), holdLower);
            set.upper.resize(std::max(lineCount, set.upper.size()), holdUpper);
            continue;
        }
        const size_t n = static_cast<size_t>(index);
        set.lower.resize(n, holdLower);
        set.upper.resize(n, holdUpper);
        set.lower.push_back(lower);
        set.upper.push_back(upper);
        holdLower = lower;
        holdUpper = upper;
    }
    const bool complete = std::feof(file.get()) != 0 && std::ferror(file.get()) == 0;
    set.lower.resize(std::max(lineCount, set.lower.size()), -DBL_MAX);
    set.upper.resize(std::max(lineCount, set.upper.size()), DBL_MAX);
    set.loaded = complete;
    return complete ? kBorderReadOk : kBorderReadStopped;
}

void NextBorderFile(k7700::BorderSet& set)
{
    ++set.current;
    if (set.current >= set.paths.size())
        set.current = 0;
}

bool CheckBorders(const k7700::BorderSet& set, const double* values, size_t count, std::vector<bool>& bits)
{
    if (!set.loaded)
        return true;
    const size_t n = set.lower.size();
    bits.resize(n, false);
    bool inside = true;
    for (size_t i = 0; i < n; ++i) {
        if (!values || i >= count || values[i] >= DBL_MAX || i >= set.upper.size()) {
            bits[i] = true;
            continue;
        }
        const double v = values[i];
        const bool crossed = set.lower[i] > v || v > set.upper[i];
        bits[i] = !crossed;
        if (crossed)
            inside = false;
    }
    return inside;
}
