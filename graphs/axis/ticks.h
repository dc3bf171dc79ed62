#pragma once
// Nice numbers: the rounding of label steps and axis ranges, the time steps
// of date axes, and the shared helpers of octave bands and fixed texts that
// other subsystems (value texts, widgets, balancing, the analyser page) use.

#include <cstdint>

#include "platform/sys/cstring.h"
#include "text/fixedformat.h"

// The mantissas of nice range ends: 1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10.
extern const double kNiceRangeMantissas[10];
// Label steps of time axes below an hour, in seconds.
extern const double kSecondSteps[13];
// Label steps of degree axes.
extern const int kDegreeSteps[9];

// 1, 2, 5 or 10 times the power of ten of x (the smallest not below x);
// 0 for x <= 0.
double Nice125(double x);
// 10, 45, 90 or 180 degrees.
double PhaseStep(double x);
// The smallest multiple of 10 strictly above x cut to an integer.
double TenStep(double x);

// x rounded up (away from zero for positive x) to a table mantissa times its
// power of ten; a negative x is mirrored; 0 stays 0.
double RoundUpToNiceValue(double x, const double* table = kNiceRangeMantissas, int count = 10);
double RoundDownToNiceValue(double x, const double* table = kNiceRangeMantissas, int count = 10);
// The range widened by a tenth of each end and rounded outward to nice
// values; (0, 0) becomes (0, 1).
void NiceRange(double& lo, double& hi);
// The level cut to an integer, raised to the next multiple of span / 2
// (limited to 1 ... 20) strictly above it.
double RoundLevelUp(double level, int span);
// x rounded up to a whole mantissa (or 1.5) times its power of ten; 0 for
// x <= 0.
double RoundMaxUp(double x);
// The value range of a trend made presentable: a reversed range becomes
// (0, 1), a top of 0 becomes 1, a range narrower than a tenth of its top is
// widened by that tenth. The result always contains the data: a lower end
// below zero is kept, not raised to zero.
void PadRange(double& lo, double& hi);

// RoundToPreferredNumber (text/fixedformat.h) rounds a band frequency to
// its preferred number.
// Every how many bands an octave bar axis is labelled.
int BandLabelInterval(double ratio, int bandsPerOctave);
// "%.4f" without trailing zeros and point; the no-value text for no value.
CString FixedText4(double x);
// The label text of an octave band: the nominal preferred frequency for an
// odd bandsPerOctave, else 3 significant digits (2 when the first is above 4).
CString OctaveBandText(double frequency, int bandsPerOctave);

// The label of an order number: "1/2" for 0 (the half order), else the
// number.
CString OrderLabelText(int order);

// Text kinds of date-axis labels (the levels of TimeAxisLabelText).
enum TimeTextKind : int {
    kTimeSecondsMs = 0,
    kTimeMinutesSeconds = 1,
    kTimeHoursMinutes = 2,
    kTimeDayHour = 3,
    kTimeDayMonth = 4,
    kTimeMonthYear = 5,
    kTimeYear = 6,
};

struct TimeStep {
    double seconds = 0.0;      // the step
    int kind = kTimeSecondsMs; // the text kind of the labels
    int64_t roundingTicks = 0; // the first tick is rounded down to this (100 ns)
};

// The step of a date axis for a raw step in seconds, with its label kind and
// the unit to which the first tick is rounded down. Candidates are tried
// from the smallest up.
TimeStep ChooseTimeStep(double rawSeconds);
// The step in 100-ns units.
int64_t TimeStepTicks(const TimeStep& step);
