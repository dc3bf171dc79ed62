#pragma once
// A text measurer for the axis tests: every character is kCharWidth pixels
// wide and every text kTextHeight high, so label extents can be worked out
// by hand ("88888" is 30 x 10).

#include "graphs/axis/textmeasurer.h"
#include "platform/sys/codepage.h"

#include <ostream>

namespace axistest
{

constexpr int kCharWidth = 6;
constexpr int kTextHeight = 10;

class FixedWidthMeasurer : public TextMeasurer
{
  public:
    TextExtent Measure(const CString& text) override
    {
        ++calls;
        return TextExtent{text.GetLength() * kCharWidth, kTextHeight};
    }
    int calls = 0;
};

} // namespace axistest

inline void PrintTo(const CString& text, std::ostream* os)
{
    *os << '"' << sys::wide_to_utf8(text.str()) << '"';
}
