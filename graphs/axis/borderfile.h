#pragma once
// Border files of a measuring point: text files with a lower and an upper
// border curve over the abscissa of a record, read into the buffer's border
// set, and the check of a measured curve against them.
//
// File format: a heading line, then one line per point with three numbers,
// each followed by ';': x (in the abscissa's unit), lower, upper. The line
// of a point is N = round(|x| / step); the N of the points must increase.
// Between two points the borders of the earlier one hold; before the first
// and after the last point there is no border.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace k7700
{
struct BorderSet;
}

// Result codes of reading a border file.
enum BorderReadResult : int {
    kBorderReadOk = 0,       // read to the end of the file
    kBorderReadStopped = 25, // reading stopped before the end of the file
    kBorderOpenFailed = 26,  // the file cannot be opened
    kBorderBadLine = 27,     // a line is malformed or its line index does not increase
    kBorderNoHeading = 29,   // not even the heading line can be read
};

// paths[current], or empty when `current` lies past the end.
std::wstring BorderCurrentFileName(const k7700::BorderSet& set);

// Reads the current file into `lower` and `upper` (lineCount entries each
// on success); `loaded` tells whether the result is kBorderReadOk and
// `errorLine` holds the file line (1 = the heading) of a kBorderBadLine.
// Points beyond the record's last line are not kept (their line index is
// bounded by the record's lines): the borders held before them reach the
// last line, so a file drawn for a wider band borders the lines the record
// has. Without a positive step no point lies on a line.
int LoadBorderFile(k7700::BorderSet& set);

// The next file, back to the first after the last.
void NextBorderFile(k7700::BorderSet& set);

// Compares the measured values with the borders line by line: bits[i] is
// true when line i lies inside (a value equal to a border is inside). Lines
// without a measured value (past `count`, or the no-value marker) are
// inside. True when no line crosses; true at once when nothing is loaded.
bool CheckBorders(const k7700::BorderSet& set, const double* values, size_t count, std::vector<bool>& bits);
