#pragma once
// Universal File Format, dataset 58 (function at nodal degree of freedom),
// in its fixed-column ASCII form: every line is built in an 80-column
// buffer, integers as "%*d" with their width, reals as Fortran E13.5, texts
// cut to or padded to their width. Lines end in CR LF.
//
// The file is written under a temporary name beside its final name and
// takes that name only when Commit succeeds; a failed or abandoned file is
// removed, so the final name always holds a whole file or the one it held
// before.

#include <cstdint>
#include <string>

#include "core/fs/stagedfile.h"
#include "platform/sys/wintime.h"

namespace k7700
{
struct DataCellTypeParam;
class Unit;
} // namespace k7700

class UffWriter
{
  public:
    static constexpr int kLineWidth = 80;

    UffWriter() = default;
    // An uncommitted file is removed.
    ~UffWriter() = default;
    UffWriter(const UffWriter&) = delete;
    UffWriter& operator=(const UffWriter&) = delete;

    // Abandons the previous file, then creates the temporary file of
    // `path`. False with error 26 when it cannot be made.
    bool Open(const std::wstring& path);
    // Closes the file and gives it its final name: 0, or the error code of
    // the first failure (the file is then removed).
    int Commit();
    // Closes and removes an uncommitted file.
    void Abandon();
    // 0 while every line went through; then 24 (write) or 26 (open).
    int GetError() const { return file_.GetError(); }

    // The lines of a dataset.
    void BeginDataset(int type);
    void EndDataset();
    void TextLine(const std::string& text);
    void NoneLine();
    void DateLine(const sys::FILETIME& time);
    void FunctionIdentification(int functionType);
    void DataCharacteristics(int ordinateType, uint32_t count, int spacing, double minimum, double increment,
                             double z);
    void AxisRecord(int specificType, const std::string& axisLabel, const std::string& unitsLabel);
    void AxisNone();
    void RealData(const double* values, uint32_t count, double factor);
    void ComplexData(const double* re, const double* im, uint32_t count);

  private:
    void NewLine();
    void Int(int value, int width);
    void Real(double value);
    void Text(const std::string& text, int width);
    void Blank() { Text(std::string(), 1); }
    void WriteLine();

    k7700::StagedFile file_;
    char line_[kLineWidth];
    int column_ = 0;
};

// "%02d-%s-%02d %02d:%02d:%02d": two-digit year, month abbreviation, day,
// time, from the time stamp as it is stored (no time-zone change).
std::string uff_date_text(const sys::FILETIME& time);

// The specific data type of an ordinate in the unit's quantity class; the
// response side tells a reaction force from an excitation force.
int uff_ordinate_type(const k7700::Unit* unit, bool responseSide);

// The function of one dataset 58: its id lines, its axes and its values.
struct UffAxis {
    int specificType = 0;
    std::string label = "NONE";
    std::string units = "NONE";
};

struct UffDataset {
    std::string title;
    sys::FILETIME time;
    int functionType = 0; // 1 time response, 4 FRF, 6 coherence, 12 spectrum
    int ordinateType = 2; // 2 real, 5 complex
    uint32_t count = 0;
    double start = 0.0; // abscissa of the first value
    double step = 0.0;  // abscissa increment (even spacing)
    UffAxis abscissa;
    UffAxis numerator;
    UffAxis denominator; // a "NONE" axis unless an FRF
    const double* re = nullptr;
    const double* im = nullptr; // complex data only
};

// Records 1 to 11 and the data of one dataset 58.
void write_uff_dataset(UffWriter& writer, const UffDataset& dataset);

// The dataset of a measured function: the title, function and axes of its
// data type. `kind` 1 is the coherence of a frequency response. The units:
// `measured` the type's unit, `reference` and `response` the sensor units of
// a frequency response's first and second channel (each may be null).
// False for a data type that is not exported.
bool make_uff_dataset(const k7700::DataCellTypeParam& type, int kind, const k7700::Unit* reference,
                      const k7700::Unit* response, UffDataset& out);

// The data types that have a dataset: time, spectrum, frequency response,
// demodulation spectrum and time, VFD bearing spectrum.
bool is_uff_data_type(int32_t dataType);
