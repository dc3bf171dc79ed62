/*
 * Turns a measured function into one dataset 58 and writes it as fixed-column text through a
 * staged file. make_uff_dataset fills title, function type, axes and spacing from a cell's type
 * record; the caller adds time, count and value pointers, and write_uff_dataset emits the records
 * in their fixed order. Each record runs from NewLine through Int, Real and Text, which share
 * line_ and column_, to WriteLine. Open has to come before the first record and Commit after the
 * last, because a line written without an open file is dropped.
 */
#include "files/uffwriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/base/datatype.h"
#include "core/base/units.h"
#include "model/celltype/datacelltype.h"

namespace
{

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The titles read these parameters at fixed places of the 408-byte record.
constexpr size_t kParams = offsetof(k7700::DataCellTypeParam, params);
// Each sum is a field's distance from the start of DataCellTypeParam, so a layout change that
// moves a field stops the build instead of giving wrong titles. One place can differ by data type:
// 28 holds the channel of a spectrum but envValue of a demodulation spectrum.
static_assert(kParams + offsetof(k7700::TimeParams, channel) == 28);
static_assert(kParams + offsetof(k7700::TimeParams, fmin) == 20);
static_assert(kParams + offsetof(k7700::TimeParams, fmax) == 88);
static_assert(kParams + offsetof(k7700::DemodTimeParams, channel) == 28);
static_assert(kParams + offsetof(k7700::DemodTimeParams, fmin) == 20);
static_assert(kParams + offsetof(k7700::DemodTimeParams, fmax) == 24);
static_assert(kParams + offsetof(k7700::SpecParams, channel) == 28);
static_assert(kParams + offsetof(k7700::SpecParams, channel2) == 109);
static_assert(kParams + offsetof(k7700::SpecParams, fmin) == 20);
static_assert(kParams + offsetof(k7700::SpecParams, fmax) == 24);
static_assert(kParams + offsetof(k7700::SpecParams, truezoom) == 100);
static_assert(kParams + offsetof(k7700::SpecParams, full) == 108);
static_assert(kParams + offsetof(k7700::DemodSpecParams, channel) == 36);
static_assert(kParams + offsetof(k7700::DemodSpecParams, envValue) == 28);
static_assert(kParams + offsetof(k7700::DemodSpecParams, envRange) == 32);
static_assert(kParams + offsetof(k7700::FrespParams, channel) == 20);
static_assert(kParams + offsetof(k7700::FrespParams, channel2) == 21);
static_assert(kParams + offsetof(k7700::FrespParams, fmax) == 24);

// A null or none unit gives an empty text, which the axis record shows as blanks, not as the
// "NONE" that UffAxis has by default.
std::string unit_text(const k7700::Unit* unit)
{
    return unit && !unit->IsNone() ? unit->ToStringA() : std::string();
}

// The result is cut at 159 characters, still well beyond one 80-column line. Arguments pass
// through C varargs, so strings have to come as const char*.
template <typename... Args> std::string format(const char* pattern, Args... args)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

} // namespace

bool UffWriter::Open(const std::wstring& path)
{
    return file_.Open(path);
}

int UffWriter::Commit()
{
    return file_.Commit();
}

void UffWriter::Abandon()
{
    file_.Abandon();
}

// Blanks the whole buffer, which lets Text pad a field just by moving column_.
void UffWriter::NewLine()
{
    std::memset(line_, ' ', sizeof line_);
    column_ = 0;
}

// The column advances by the field width even when the text is shorter: "NONE" in a field of 10
// copies 4 characters and leaves 6 blanks. Both steps are limited by the room left, so column_
// never passes kLineWidth.
void UffWriter::Text(const std::string& text, int width)
{
    const int room = kLineWidth - column_;
    const int copied = std::min({static_cast<int>(text.size()), width, room});
    std::memcpy(line_ + column_, text.data(), copied);
    column_ += std::min(width, room);
}

// Right-aligned. The width is only a minimum for "%*d", and Text then keeps the leading
// characters, so the value has to fit its field.
void UffWriter::Int(int value, int width)
{
    Text(format("%*d", width, value), width);
}

// The widest usual form, such as -1.23456E+02, takes 12 characters, so neighbouring values stay
// apart by a blank; a negative value with a three-digit exponent fills all 13.
void UffWriter::Real(double value)
{
    Text(format("%13.5E", value), 13);
}

void UffWriter::WriteLine()
{
    // After a failure the remaining lines are skipped, so callers can write a whole dataset
    // unchecked and look at GetError or Commit once.
    if (file_.GetError() != 0 || !file_.IsOpen())
        return;
    // Two bytes more than a full line, for CR LF. Only the first column_ characters go out,
    // including the padding of the last field.
    char out[kLineWidth + 2];
    std::memcpy(out, line_, column_);
    out[column_] = '\r';
    out[column_ + 1] = '\n';
    file_.Write(out, static_cast<size_t>(column_ + 2));
}

// A -1 right-aligned in six columns delimits a dataset at both ends; the type number follows the
// opening one.
void UffWriter::BeginDataset(int type)
{
    NewLine();
    Int(-1, 6);
    WriteLine();
    NewLine();
    Int(type, 6);
    WriteLine();
}

void UffWriter::EndDataset()
{
    NewLine();
    Int(-1, 6);
    WriteLine();
}

void UffWriter::TextLine(const std::string& text)
{
    NewLine();
    Text(text, kLineWidth);
    WriteLine();
}

void UffWriter::NoneLine()
{
    TextLine("NONE");
}

// The field is as wide as the text, so this line ends after its 18 characters, while TextLine pads
// to all 80 columns.
void UffWriter::DateLine(const sys::FILETIME& time)
{
    const std::string text = uff_date_text(time);
    NewLine();
    Text(text, static_cast<int>(text.size()));
    WriteLine();
}

// The field widths add up to exactly 80 columns, so widening one would cut the last. Only the
// function type varies; the other fields carry zeros and "NONE".
void UffWriter::FunctionIdentification(int functionType)
{
    NewLine();
    Int(functionType, 5);
    Int(0, 10); // function identification number
    Int(0, 5);  // version number
    Int(0, 10); // load case
    Blank();
    Text("NONE", 10); // response entity
    Int(0, 10);       // response node
    Int(0, 4);        // response direction
    Blank();
    Text("NONE", 10); // reference entity
    Int(0, 10);       // reference node
    Int(0, 4);        // reference direction
    WriteLine();
}

void UffWriter::DataCharacteristics(int ordinateType, uint32_t count, int spacing, double minimum,
                                    double increment, double z)
{
    NewLine();
    Int(ordinateType, 10);
    Int(static_cast<int>(count), 10);
    Int(spacing, 10);
    // Start and increment describe the abscissa only with even spacing (1); otherwise both are
    // written as zero.
    Real(spacing == 1 ? minimum : 0.0);
    Real(spacing == 1 ? increment : 0.0);
    Real(z);
    WriteLine();
}

void UffWriter::AxisRecord(int specificType, const std::string& axisLabel, const std::string& unitsLabel)
{
    NewLine();
    Int(specificType, 10);
    Int(0, 5); // length, force and temperature unit exponents
    Int(0, 5);
    Int(0, 5);
    Blank();
    Text(axisLabel, 20);
    Blank();
    Text(unitsLabel, 20);
    WriteLine();
}

void UffWriter::AxisNone()
{
    AxisRecord(0, "NONE", "NONE");
}

// Six values of 13 columns fill 78 of the 80. A count of 8 gives a line of six and a line of two;
// a count of 0 writes no line.
void UffWriter::RealData(const double* values, uint32_t count, double factor)
{
    for (uint32_t i = 0; i < count; i += 6) {
        NewLine();
        for (uint32_t j = i; j < std::min(count, i + 6); ++j)
            Real(values[j] * factor);
        WriteLine();
    }
}

// Each value is a real and imaginary pair, so three pairs fill the same 78 columns. Both arrays
// need `count` elements.
void UffWriter::ComplexData(const double* re, const double* im, uint32_t count)
{
    for (uint32_t i = 0; i < count; i += 3) {
        NewLine();
        for (uint32_t j = i; j < std::min(count, i + 3); ++j) {
            Real(re[j]);
            Real(im[j]);
        }
        WriteLine();
    }
}

std::string uff_date_text(const sys::FILETIME& time)
{
    sys::SYSTEMTIME st;
    sys::FileTimeToSystemTime(time, st);
    // A month outside 1 to 12 falls back to "Jan", which keeps the index inside the table.
    const char* month = st.wMonth >= 1 && st.wMonth <= 12 ? kMonths[st.wMonth - 1] : kMonths[0];
    return format("%02d-%s-%02d %02d:%02d:%02d", st.wYear % 100, month, int{st.wDay}, int{st.wHour},
                  int{st.wMinute}, int{st.wSecond});
}

// Only a force depends on the side: 9 as a response, 13 otherwise. A null unit or a quantity class
// not listed gives the general type 1.
int uff_ordinate_type(const k7700::Unit* unit, bool responseSide)
{
    if (!unit)
        return 1;
    switch (unit->GetQuantityClass()) {
    case k7700::QUANTITY_DISPLACEMENT:
        return 8;
    case k7700::QUANTITY_VELOCITY:
        return 11;
    case k7700::QUANTITY_ACCELERATION:
        return 12;
    case k7700::QUANTITY_TEMPERATURE:
        return 5;
    case k7700::QUANTITY_FREQUENCY:
        return 19;
    case k7700::QUANTITY_MASS:
        return 16;
    case k7700::QUANTITY_TIME:
        return 17;
    case k7700::QUANTITY_PRESSURE:
        return 15;
    case k7700::QUANTITY_FORCE:
        return responseSide ? 9 : 13;
    default:
        return 1;
    }
}

void write_uff_dataset(UffWriter& writer, const UffDataset& d)
{
    writer.BeginDataset(58);
    writer.TextLine(d.title);
    // Five id lines come first and keep their places: title and date are filled, and the unused
    // ones still need a "NONE" line, or every later record would shift.
    writer.NoneLine();
    writer.DateLine(d.time);
    writer.NoneLine();
    writer.NoneLine();
    writer.FunctionIdentification(d.functionType);
    writer.DataCharacteristics(d.ordinateType, d.count, 1, d.start, d.step, 0.0);
    writer.AxisRecord(d.abscissa.specificType, d.abscissa.label, d.abscissa.units);
    writer.AxisRecord(d.numerator.specificType, d.numerator.label, d.numerator.units);
    writer.AxisRecord(d.denominator.specificType, d.denominator.label, d.denominator.units);
    // The z axis is unused, matching the z value of 0.0 above, but its record still has to precede
    // the data.
    writer.AxisNone();
    // The ordinate type selects the layout, so `im` is read only for type 5.
    if (d.ordinateType == 5)
        writer.ComplexData(d.re, d.im, d.count);
    else
        writer.RealData(d.re, d.count, 1.0);
    writer.EndDataset();
}

// make_uff_dataset relies on this list: its last switch treats whatever has no case of its own as
// a frequency response. A type added here needs cases in both switches there.
bool is_uff_data_type(int32_t dataType)
{
    switch (dataType) {
    case k7700::DT_TIME:
    case k7700::DT_SPEC:
    case k7700::DT_FRESP:
    case k7700::DT_DEMOD_SPEC:
    case k7700::DT_DEMOD_TIME:
    case k7700::DT_VFD_BEARING_SPEC:
        return true;
    default:
        return false;
    }
}

// A refused type returns before `out` is touched. The first switch makes the titles except that of
// a frequency response, which depends on `kind`; the second sets function type and axes. Time,
// count and value pointers are left to the caller.
bool make_uff_dataset(const k7700::DataCellTypeParam& type, int kind, const k7700::Unit* reference,
                      const k7700::Unit* response, UffDataset& out)
{
    const int32_t dataType = type.dataType;
    if (!is_uff_data_type(dataType))
        return false;
    const k7700::Unit* measured = type.GetUnit();
    const UffAxis time{17, "Time", "Seconds"};
    const UffAxis frequency{18, "Frequency", "Hz"};
    // Reset for a reused `out`, since only the FRF branch sets a denominator and complex
    // ordinates.
    out.denominator = UffAxis{};
    out.ordinateType = 2;
    out.start = 0.0;
    out.step = type.GetDeltaX();

    const auto& p = type.params;
    switch (dataType) {
    case k7700::DT_TIME:
        // Channels are stored from 0 and shown from 1: channel 0 with a band of 2 to 1000 reads
        // "TIME WAVEFORM ch:1 B:2-1000Hz".
        out.title = format("TIME WAVEFORM ch:%d B:%g-%gHz", p.time.channel + 1, double{p.time.fmin},
                           double{p.time.fmax});
        break;
    case k7700::DT_DEMOD_TIME:
        out.title = format("DEMOD TIME WAVEFORM ch:%d B:%g-%gHz", p.demodTime.channel + 1,
                           double{p.demodTime.fmin}, double{p.demodTime.fmax});
        break;
    case k7700::DT_DEMOD_SPEC:
        out.title = format("DEMOD SPECTRUM ch:%d B:%g-%gHz", p.demodSpec.channel + 1,
                           static_cast<double>(p.demodSpec.envValue), double{p.demodSpec.envRange});
        break;
    case k7700::DT_SPEC:
    case k7700::DT_VFD_BEARING_SPEC: {
        const int channel = p.spec.channel + 1;
        const double range = p.spec.fmax;
        // The full flag counts only for DT_SPEC; a VFD bearing spectrum goes on to the zoom check.
        if (dataType == k7700::DT_SPEC && p.spec.full) {
            out.title = format("FULL SPECTRUM ch:%d, %d B:%g-%gHz", channel, p.spec.channel2 + 1,
                               double{p.spec.fmin}, range);
        } else if (p.spec.truezoom) {
            // With true zoom fmax is the width of the band, not its upper end: a start of 500 and
            // an fmax of 100 read "500-600Hz".
            const double zoomStart = type.GetZoomStart();
            out.title = format("SPECTRUM ch:%d B:%g-%gHz", channel, zoomStart, zoomStart + range);
        } else {
            out.title = format("SPECTRUM ch:%d B:%g-%gHz", channel, double{p.spec.fmin}, range);
        }
        break;
    }
    default:
        break;
    }

    switch (dataType) {
    case k7700::DT_TIME:
    case k7700::DT_DEMOD_TIME:
        out.functionType = 1;
        out.abscissa = time;
        out.numerator = UffAxis{uff_ordinate_type(measured, false), "Y", unit_text(measured)};
        return true;
    case k7700::DT_SPEC:
    case k7700::DT_VFD_BEARING_SPEC:
    case k7700::DT_DEMOD_SPEC: {
        out.functionType = 12;
        out.abscissa = frequency;
        // A missing unit stays empty, so that " RMS" never stands alone.
        const std::string units = unit_text(measured);
        out.numerator =
            UffAxis{uff_ordinate_type(measured, false), "Amplitude", units.empty() ? units : units + " RMS"};
        return true;
    }
    default: { // frequency response
        const int refChannel = p.fresp.channel + 1;
        const int respChannel = p.fresp.channel2 + 1;
        const double range = p.fresp.fmax;
        out.abscissa = frequency;
        // Kind 0 is the complex ratio of response to reference, so both units appear, one on each
        // axis. Any other kind is the coherence, a real ratio without dimension, and ignores both
        // units.
        if (kind == 0) {
            out.title = format("FRF ch:%d,%d B:%gHz", refChannel, respChannel, range);
            out.functionType = 4;
            out.ordinateType = 5;
            out.numerator = UffAxis{uff_ordinate_type(response, true), "Out", unit_text(response)};
            out.denominator = UffAxis{uff_ordinate_type(reference, false), "In", unit_text(reference)};
        } else {
            out.title = format("COHERENCE ch:%d,%d B:%gHz", refChannel, respChannel, range);
            out.functionType = 6;
            out.numerator = UffAxis{1, "Coherence", "/"};
        }
        return true;
    }
    }
}
