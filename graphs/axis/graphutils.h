#pragma once
// Small free functions used across the program (angles, date and time
// fields, centring geometry, disc space, splitting texts) and the label of
// a measurement's duration in a graph title.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

// ------------------------------------------------------------------ angles

// The angle in degrees folded into (-180, 180]; the no-value mark stays.
double NormalizeAngle180(double degrees);

// ----------------------------------------------------- date and time fields

// Puts the fields of a date and time typed by the user into range: a month
// outside 1..12 is taken from `fallback`, the day into the month's length,
// the hour into 0..23 (hours24) or 1..12, minutes and seconds up to 59.
// Answers the hour.
uint16_t ValidateDateTime(sys::SYSTEMTIME& record, const sys::SYSTEMTIME& fallback, bool hours24);
// The 24-hour clock hour of the record on the 12-hour clock, and whether it
// is after noon.
void Hour24To12(sys::SYSTEMTIME& record, bool& pm);
// The 12-hour clock hour of the record on the 24-hour clock; answers it.
uint16_t Hour12To24(sys::SYSTEMTIME& record, bool pm);
// Days of the month (29 for February of a leap year; 30 for a month outside
// 1..12).
int DaysInMonth(int year, int month);

// ---------------------------------------------------------------- geometry

// Where an extent of `size` starts when centred in [a, b] (integer halves).
int CenteredStart(int a, int b, int size);
// The centre of a rectangle (anything with left, top, right, bottom).
template <typename Rect> int RectCenterX(const Rect& r)
{
    return r.left + (r.right - r.left) / 2;
}
template <typename Rect> int RectCenterY(const Rect& r)
{
    return r.top + (r.bottom - r.top) / 2;
}
// The line through (x1, y1) and (x2, y2): y = slope * x + offset. Two
// points at the same x give the horizontal line through the first.
void LinearCoefficients(double x1, double x2, double y1, double y2, double& slope, double& offset);

// --------------------------------------------------------------- disc space

// The used share of the volume that holds the path, in whole per cent;
// 0 when the volume cannot be read.
int UsedSpacePercent(const std::wstring& path);
// Total, free and used space in GiB and the free and used shares in per
// cent; all 0 (false) when the volume cannot be read.
bool DiskSpaceGiB(const std::wstring& path, double& total, double& free, double& used, double& freePercent,
                  double& usedPercent);

// -------------------------------------------------------------------- text

// Cuts text at every separator and appends the pieces (empty ones only with
// keepEmpty); the rest after the last separator loses its leading blanks.
void SplitText(const CString& text, const CString& separator, std::vector<CString>& list, bool keepEmpty);

// ---------------------------------------------------- the duration label

// The duration of a measurement in a graph title: " T:<duration>s", and
// while measuring " T:<elapsed>s/<duration>s" with the elapsed seconds right
// aligned in as many places as the duration has whole-second digits.
class FormattedLabel
{
  public:
    FormattedLabel();
    // seconds <= 0 empties the texts.
    void SetDuration(double seconds);
    // The elapsed seconds; false (nothing changed) when n equals the last.
    bool SetValue(int n);
    void ResetText();
    const CString& Text() const { return text_; }

    const CString& valueText() const { return valueText_; }
    const CString& plainText() const { return plainText_; }
    const CString& runningFormat() const { return runningFormat_; }

  private:
    CString valueText_;
    CString plainText_;
    CString runningFormat_;
    CString text_;
    int lastValue_ = -1;
};
