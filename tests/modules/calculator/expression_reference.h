#pragma once
// The reference values of tools/calculator_reference.py (Python's math and
// scipy.special): mode, expression, the '%.10g' text and the value.

#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kr7_test_paths.h"
#include <locale.h>

namespace calctest
{

struct ReferenceRow {
    std::string mode; // "plain", "deg", "rad" or "grad"
    std::string expression;
    std::string text;
    double value = 0.0;
};

inline double ReadDouble(const std::string& text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
}

inline std::vector<ReferenceRow> LoadReferenceRows()
{
    std::vector<ReferenceRow> rows;
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/calculator/expression_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() == 4)
            rows.push_back({fields[0], fields[1], fields[2], ReadDouble(fields[3])});
    }
    return rows;
}

// Equal within a few units in the last place (or the same infinity).
inline bool CloseToReference(double actual, double expected)
{
    if (std::isinf(expected) || expected == 0.0)
        return actual == expected;
    return std::fabs(actual - expected) <= 4 * std::fabs(expected) * 2.220446049250313e-16;
}

} // namespace calctest
