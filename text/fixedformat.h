#pragma once
// Number texts with a fixed count of decimals, decimals chosen by a length
// unit, a gain factor with a trailing "x", the band part of a measurement
// description, and lists of texts as one text.
//
// Returning and into forms as in text/numberformat.h; a value pointer that
// is null gives MissingValueText.

#include <cstdint>
#include <vector>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

CString Fixed3Text(double value);    // "%.3f"
CString Fixed6Text(double value);    // "%.6f"
CString IntValueText(int32_t value); // "%d"
// the no-value text for the no-value marker (the largest double or float, signed
// comparison), else "%.2f".
CString TwoDecimalsOrDashText(double value);
void TwoDecimalsOrDashText(CString& out, double value);
// the no-value text from the largest float on (signed), else "%.4f" / "%.3f" with
// trailing zeros and then trailing points removed.
CString FormatFixed4(double value);
void FormatFixed4(CString& out, double value);
CString FormatFixed3(double value);
void FormatFixed3(CString& out, double value);
// FormatNumber with 4 digits, trimmed, engineering and extra small digits.
CString Double4Text(const double* value);
void Double4Text(CString& out, const double* value);
// FormatNumber with "precision status" digits, not trimmed, exponents for
// small values when "small num visible" is set.
CString StatusNumberText(double value);
void StatusNumberText(CString& out, double value);

// "%.*f"; with trim at least one decimal is written and then trailing zeros
// and trailing points are removed: (120.0, 0, true) gives 120.
CString DecimalsText(double value, int decimals, bool trim);
// "%.3f" of the magnitude, trailing zeros and points removed, then "x".
CString FactorText(double value);
void FactorText(CString& out, double value);
// Decimals by length unit: mm none, cm one, dm two, m three, mil none,
// inch one, foot two, yard three; any other unit as UnitDecimalsText.
CString LengthValueText(double value, const k7700::Unit& unit);

// A frequency limit (Hz) in the user's frequency unit: "%.1f" of the
// converted value, trailing zeros, then a point and then a comma removed;
// a value of 0 gives MeasDlg.FminNone ("none") unless `always` is set.
CString FminValueText(double value, bool always);
void FminValueText(CString& out, double value, bool always);
CString FminValueText(const float* value, bool always);
void FminValueText(CString& out, const float* value, bool always);

// The band part of a measurement description from the band limits of its
// type parameters (Hz; null when the type has no such limit) and its
// sampling rate: " B:10-1000Hz FS:2560Hz", " Bmin:5Hz FS:2560Hz",
// " B:none FS:2560Hz"; in range form (" R:0-1000Hz") the upper limit
// defaults to the range of the sampling rate and the sampling rate is not
// written.
CString BandText(const float* low, const float* high, int32_t sampleRate, bool rangeForm);
// The lower limit of a demodulation band: "Bmin:5Hz " or "Bmin:none ";
// taken from the Zokt limit when given, else the demodulation limit; an
// empty text when the type has neither.
CString BminText(const float* zoktBmin, const float* demodBmin);
// A spectrum band given around a centre: the zoom factor is set and the
// full-spectrum (two-sided, two-channel) flag is not.
bool IsCentredZoom(uint8_t zoomFactor, uint8_t fullSpectrum);

// The texts joined by line feeds (none after the last).
CString TextListText(const std::vector<CString>* list);
void TextListText(CString& out, const std::vector<CString>* list);
// Every text as tab, text, line feed.
void TabbedListText(CString& out, const std::vector<CString>* list);

// A positive band frequency rounded to the nearest preferred number of the
// R80 series taken every 24 / bandsPerOctave entries (every 8th for 1 or 2
// bands per octave); the upper neighbour wins a tie.
double RoundToPreferredNumber(double x, int bandsPerOctave);
// The label of an octave band: for an odd bandsPerOctave the preferred
// number, "%.4f" trimmed; else ShortNumberText.
void OctaveBandNumberText(CString& out, double x, int bandsPerOctave);
CString OctaveBandNumberText(double x, int bandsPerOctave);
