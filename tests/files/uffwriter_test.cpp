// Dataset 58 of the Universal File Format: the fixed-column layout of every
// line, a reread of the values from their columns, the titles and axes of
// each exported data type, and files that are whole or absent.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/datatype.h"
#include "core/base/units.h"
#include "files/uffwriter.h"
#include "model/celltype/datacelltype.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;
using namespace k7700;

namespace
{

// 2024-03-05 14:07:09.250 as stored (no zone change).
sys::FILETIME Stamp()
{
    // The milliseconds are set so that a test would notice them in the date text, which must read
    // 14:07:09 with no fraction.
    sys::SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 5;
    st.wHour = 14;
    st.wMinute = 7;
    st.wSecond = 9;
    st.wMilliseconds = 250;
    sys::FILETIME ft;
    sys::SystemTimeToFileTime(st, ft);
    return ft;
}

// Cuts the bytes at each CR LF and drops the terminators. A tail without CR LF fails the test and
// is left out of the result.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        // EXPECT_NE goes on after a failure, and npos + 2 wraps round to 1. Without this break the
        // search would start again near the front and never end.
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// One fixed-width field: 'I' integer, 'E' real, 'A' text, 'X' blank.
struct Field {
    char kind;
    int width;
};
using Layout = std::vector<Field>;

// The widths add up to 80. Split checks the 'X' blanks but does not return them, so the two text
// fields come back as entries 4 and 7 of ten.
const Layout kFunctionId = {{'I', 5},  {'I', 10}, {'I', 5}, {'I', 10}, {'X', 1},  {'A', 10},
                            {'I', 10}, {'I', 4},  {'X', 1}, {'A', 10}, {'I', 10}, {'I', 4}};
const Layout kDataChar = {{'I', 10}, {'I', 10}, {'I', 10}, {'E', 13}, {'E', 13}, {'E', 13}};
// The widths add up to 67. The first text field starts at offset 26 (10 + 5 + 5 + 5 + 1), the
// number LongTextsAreCutAtTheirWidth uses.
const Layout kAxis = {{'I', 10}, {'I', 5}, {'I', 5}, {'I', 5}, {'X', 1}, {'A', 20}, {'X', 1}, {'A', 20}};

// The fields of a line read by the layout; fails the test on a field that
// does not parse as its kind (an E13.5 must read as d.ddddde+xx).
std::vector<std::string> Split(const std::string& line, const Layout& layout)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (const Field& f : layout) {
        // On a line that ends inside this field the text comes out short and the next check fails.
        // If more fields follow, substr then throws out_of_range, which also fails the test.
        const std::string text = line.substr(at, f.width);
        EXPECT_EQ(static_cast<int>(text.size()), f.width) << "short line: " << line;
        if (f.kind == 'X') {
            EXPECT_EQ(text, " ");
        } else if (f.kind == 'I') {
            int value, used = 0;
            EXPECT_EQ(std::sscanf(text.c_str(), "%d%n", &value, &used), 1) << text;
            // The first non-blank must stand exactly as many places from the right edge as the
            // number has characters: 58 in a field of 5 starts at index 3. Leading zeros and
            // trailing characters fail here too, because they move that start.
            EXPECT_EQ(text.find_first_not_of(' '),
                      static_cast<size_t>(f.width) - std::to_string(value).size())
                << "not right-aligned: '" << text << "'";
        } else if (f.kind == 'E') {
            EXPECT_EQ(text.size(), 13u);
            // In a 13-wide field the point is at index 3 and the E at index 9, as in "
            // 1.50000E+00". An exponent of three digits would move the E and fail.
            EXPECT_EQ(text[text.size() - 4], 'E') << text;
            EXPECT_EQ(text[text.size() - 10], '.') << text;
        }
        if (f.kind != 'X')
            fields.push_back(text);
        at += f.width;
    }
    // Here `at` is the sum of all widths, so characters after the last field are caught as well.
    EXPECT_EQ(at, line.size()) << "line longer than its layout: " << line;
    return fields;
}

// For a text of blanks only, the first erase empties the string; npos + 1 is then 0 and the second
// erase has nothing to remove.
std::string Trim(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// What a reader gets back from one dataset 58.
struct Reread {
    // The title is trimmed, but the date is kept as read so that a test can see trailing blanks.
    std::string title, date;
    int functionType = 0, ordinateType = 0, count = 0, spacing = 0;
    double start = 0, step = 0;
    std::vector<std::vector<std::string>> axes;
    std::vector<double> values; // real parts, or re/im pairs
};

// Checks the frame and the fixed header lines, then lets the header's own type and count decide
// how many values to read. Apart from the early return, its failures do not stop it, so the caller
// still gets what could be read.
Reread Read(const std::string& bytes)
{
    const std::vector<std::string> lines = Lines(bytes);
    Reread r;
    // Thirteen header lines and the closing delimiter are the least a dataset can have; the fixed
    // indexes below rely on them.
    if (lines.size() < 14) {
        ADD_FAILURE() << "too few lines";
        return r;
    }
    EXPECT_EQ(lines[0], "    -1");
    EXPECT_EQ(lines[1], "    58");
    for (int i : {2, 3, 5, 6})
        EXPECT_EQ(lines[i].size(), 80u) << "id line " << i;
    EXPECT_EQ(lines[3], "NONE" + std::string(76, ' '));
    EXPECT_EQ(lines[5], lines[3]);
    EXPECT_EQ(lines[6], lines[3]);
    r.title = Trim(lines[2]);
    r.date = lines[4];
    const auto id = Split(lines[7], kFunctionId);
    r.functionType = std::stoi(id[0]);
    EXPECT_EQ(Trim(id[4]), "NONE");
    EXPECT_EQ(Trim(id[7]), "NONE");
    const auto dc = Split(lines[8], kDataChar);
    r.ordinateType = std::stoi(dc[0]);
    r.count = std::stoi(dc[1]);
    r.spacing = std::stoi(dc[2]);
    r.start = std::stod(dc[3]);
    r.step = std::stod(dc[4]);
    for (int i = 9; i <= 12; ++i) {
        auto axis = Split(lines[i], kAxis);
        for (auto& a : axis)
            a = Trim(a);
        r.axes.push_back(axis);
    }
    // Ordinate type 5 means complex data, written as a real and an imaginary field for each point.
    // The count in the header is in points: a count of 4 gives 8 fields.
    const int perValue = r.ordinateType == 5 ? 2 : 1;
    const size_t fields = static_cast<size_t>(r.count) * perValue;
    size_t line = 13;
    // The second condition ends the loop when data lines are missing; the size check below then
    // reports it.
    while (r.values.size() < fields && line < lines.size()) {
        const size_t here = std::min<size_t>(6, fields - r.values.size());
        // The layout has only as many fields as the line should hold, so 7 values need a line of
        // six and a line of exactly one.
        const auto data = Split(lines[line++], Layout(here, Field{'E', 13}));
        for (const auto& v : data)
            r.values.push_back(std::stod(v));
    }
    EXPECT_EQ(r.values.size(), fields);
    // `line` must now index the closing delimiter. Seven values end at 15 in a file of 16 lines.
    EXPECT_EQ(line + 1, lines.size()) << "lines after the data";
    EXPECT_EQ(lines.back(), "    -1");
    return r;
}

// E13.5 keeps six significant digits.
void ExpectSameValues(const std::vector<double>& got, const std::vector<double>& want)
{
    // Stops this helper before the loop can index past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    // Rounding to five decimals moves the mantissa by at most 0.000005, and the mantissa is at
    // least 1, so the relative limit is 5e-6. For example, 123456.7 reads back as 123457, off by
    // 0.3 where 0.62 is allowed. A wanted zero must come back as exactly zero.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], std::fabs(want[i]) * 5e-6) << "value " << i;
}

DataCellTypeParam TypeRecord(DataType type)
{
    DataCellTypeParam record;
    record.SetType(type, 0, true);
    return record;
}

DataCellTypeParam TimeRecord()
{
    DataCellTypeParam record = TypeRecord(DT_TIME);
    // Channels count from 0 in the record and from 1 in the titles, so this one reads "ch:3".
    record.params.time.channel = 2;
    record.params.time.fmin = 2.5f;
    record.params.time.fmax = 1000.0f;
    record.params.time.unit = units::gAcc;
    return record;
}

DataCellTypeParam SpecRecord()
{
    DataCellTypeParam record = TypeRecord(DT_SPEC);
    record.params.spec.channel = 0;
    record.params.spec.fmin = 10.0f;
    record.params.spec.fmax = 800.0f;
    record.params.spec.unit = units::mm_s;
    return record;
}

// Its two channels appear as "ch:1,4", and its title gives only the upper frequency, "B:400Hz".
DataCellTypeParam FrespRecord()
{
    DataCellTypeParam record = TypeRecord(DT_FRESP);
    record.params.fresp.channel = 0;
    record.params.fresp.channel2 = 3;
    record.params.fresp.fmax = 400.0f;
    return record;
}

// The file is read back only after Commit has returned 0, its code for success. The dataset holds
// pointers to the caller's values, so those must outlive this call.
std::string WriteOne(const fs::path& path, const UffDataset& dataset)
{
    UffWriter writer;
    EXPECT_TRUE(writer.Open(path.wstring()));
    write_uff_dataset(writer, dataset);
    EXPECT_EQ(writer.Commit(), 0);
    return kr7test::read_bytes(path);
}

class UffFiles : public ::testing::Test
{
  protected:
    kr7test::TempDir dir;
};

} // namespace

TEST_F(UffFiles, TimeWaveformRereadsWithItsLayout)
{
    // Covers zero, both signs, a value with more than six digits and a very small one. Seven
    // values force a second, shorter data line.
    const std::vector<double> values = {0.0, 1.5, -2.25e-3, 123456.7, -9.87654e-12, 3.0, 4.0};
    UffDataset d;
    ASSERT_TRUE(make_uff_dataset(TimeRecord(), 0, nullptr, nullptr, d));
    d.time = Stamp();
    d.count = static_cast<uint32_t>(values.size());
    d.re = values.data();
    const std::string bytes = WriteOne(dir / "time.uff", d);

    const Reread r = Read(bytes);
    EXPECT_EQ(r.title, "TIME WAVEFORM ch:3 B:2.5-1000Hz");
    EXPECT_EQ(r.date, "24-Mar-05 14:07:09"); // no trailing blanks
    EXPECT_EQ(r.functionType, 1);
    EXPECT_EQ(r.ordinateType, 2);
    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(r.spacing, 1);
    EXPECT_EQ(r.start, 0.0);
    EXPECT_NEAR(r.step, TimeRecord().GetDeltaX(), TimeRecord().GetDeltaX() * 5e-6);
    EXPECT_EQ(r.axes[0], (std::vector<std::string>{"17", "0", "0", "0", "Time", "Seconds"}));
    EXPECT_EQ(r.axes[1], (std::vector<std::string>{"12", "0", "0", "0", "Y", "g"}));
    EXPECT_EQ(r.axes[2], (std::vector<std::string>{"0", "0", "0", "0", "NONE", "NONE"}));
    EXPECT_EQ(r.axes[3], r.axes[2]);
    ExpectSameValues(r.values, values);
    EXPECT_EQ(Lines(bytes)[13].size(), 78u); // six values, then one
    EXPECT_EQ(Lines(bytes)[14].size(), 13u);
    // Comparing with the stored file also covers fields that Read skips, such as entries 1 to 3 of
    // the function line. This needs a fixed time, hence Stamp.
    EXPECT_EQ(bytes, kr7test::read_bytes(kr7test::fixture("uff/time.uff")));
}

TEST_F(UffFiles, SpectrumWithAFullLastLine)
{
    // Twelve values fill two lines exactly, so an extra empty data line after them would be
    // noticed.
    std::vector<double> values(12);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.001 * static_cast<double>(i * i) + 1e-7;
    UffDataset d;
    ASSERT_TRUE(make_uff_dataset(SpecRecord(), 0, nullptr, nullptr, d));
    d.time = Stamp();
    d.start = 10.0;
    d.count = 12;
    d.re = values.data();
    const std::string bytes = WriteOne(dir / "spec.uff", d);

    const Reread r = Read(bytes);
    EXPECT_EQ(r.title, "SPECTRUM ch:1 B:10-800Hz");
    EXPECT_EQ(r.functionType, 12);
    EXPECT_EQ(r.start, 10.0);
    EXPECT_EQ(r.axes[0], (std::vector<std::string>{"18", "0", "0", "0", "Frequency", "Hz"}));
    EXPECT_EQ(r.axes[1], (std::vector<std::string>{"11", "0", "0", "0", "Amplitude", "mm/s RMS"}));
    ExpectSameValues(r.values, values);
    EXPECT_EQ(Lines(bytes).size(), 13u + 2 + 1);
    EXPECT_EQ(bytes, kr7test::read_bytes(kr7test::fixture("uff/spectrum.uff")));
}

TEST_F(UffFiles, FrequencyResponseAndItsCoherence)
{
    const std::vector<double> re = {1.0, 0.5, -0.25, 2e-5};
    const std::vector<double> im = {0.0, -0.5, 0.75, -3e5};
    const std::vector<double> coh = {1.0, 0.98, 0.5, 0.0};
    const DataCellTypeParam type = FrespRecord();

    UffDataset frf;
    // The first unit ends up on the "In" axis and the second on the "Out" axis, as the axis checks
    // below show.
    ASSERT_TRUE(make_uff_dataset(type, 0, &units::N, &units::m_s2, frf));
    frf.time = Stamp();
    frf.count = 4;
    frf.re = re.data();
    frf.im = im.data();
    const std::string bytes = WriteOne(dir / "frf.uff", frf);
    const Reread r = Read(bytes);
    EXPECT_EQ(r.title, "FRF ch:1,4 B:400Hz");
    EXPECT_EQ(r.functionType, 4);
    EXPECT_EQ(r.ordinateType, 5);
    EXPECT_EQ(r.axes[1], (std::vector<std::string>{"12", "0", "0", "0", "Out", "m/s^2"}));
    EXPECT_EQ(r.axes[2], (std::vector<std::string>{"13", "0", "0", "0", "In", "N"}));
    // Real and imaginary parts alternate, point by point.
    ExpectSameValues(r.values, {1.0, 0.0, 0.5, -0.5, -0.25, 0.75, 2e-5, -3e5});
    EXPECT_EQ(Lines(bytes)[14].size(), 26u); // three pairs, then one
    EXPECT_EQ(bytes, kr7test::read_bytes(kr7test::fixture("uff/frf.uff")));

    UffDataset c;
    // The same record with kind 1 gives the coherence: real values only, a plain ordinate of type
    // 1, and no third axis.
    ASSERT_TRUE(make_uff_dataset(type, 1, &units::N, &units::m_s2, c));
    c.time = Stamp();
    c.count = 4;
    c.re = coh.data();
    const std::string cohBytes = WriteOne(dir / "frf_coh.uff", c);
    const Reread rc = Read(cohBytes);
    EXPECT_EQ(rc.title, "COHERENCE ch:1,4 B:400Hz");
    EXPECT_EQ(rc.functionType, 6);
    EXPECT_EQ(rc.ordinateType, 2);
    EXPECT_EQ(rc.axes[1], (std::vector<std::string>{"1", "0", "0", "0", "Coherence", "/"}));
    EXPECT_EQ(rc.axes[2], (std::vector<std::string>{"0", "0", "0", "0", "NONE", "NONE"}));
    ExpectSameValues(rc.values, coh);
}

TEST(UffDataset, TitlesOfEachDataType)
{
    // Zoom titles run from GetZoomStart() to 100 Hz above it: fmax is then the width of the band,
    // not its upper limit.
    DataCellTypeParam zoom = SpecRecord();
    zoom.params.spec.truezoom = true;
    zoom.params.spec.fcenter = 500.0f;
    zoom.params.spec.fmax = 100.0f;
    DataCellTypeParam full = SpecRecord();
    full.params.spec.full = true;
    // A full spectrum names both channels with a blank after the comma, "ch:1, 2", unlike the
    // "ch:1,4" of a frequency response.
    full.params.spec.channel2 = 1;
    DataCellTypeParam demodSpec = TypeRecord(DT_DEMOD_SPEC);
    demodSpec.params.demodSpec.channel = 1;
    demodSpec.params.demodSpec.envValue = 500;
    demodSpec.params.demodSpec.envRange = 10000.0f;
    DataCellTypeParam demodTime = TypeRecord(DT_DEMOD_TIME);
    demodTime.params.demodTime.channel = 3;
    demodTime.params.demodTime.fmin = 1000.0f;
    demodTime.params.demodTime.fmax = 20000.0f;

    struct Case {
        DataCellTypeParam type;
        int kind;
        std::string title;
    };
    const Case cases[] = {
        {zoom, 0,
         "SPECTRUM ch:1 B:" + std::to_string(static_cast<int>(zoom.GetZoomStart())) + "-" +
             std::to_string(static_cast<int>(zoom.GetZoomStart() + 100.0)) + "Hz"},
        {full, 0, "FULL SPECTRUM ch:1, 2 B:10-800Hz"},
        {demodSpec, 0, "DEMOD SPECTRUM ch:2 B:500-10000Hz"},
        {demodTime, 0, "DEMOD TIME WAVEFORM ch:4 B:1000-20000Hz"},
    };
    for (const Case& c : cases) {
        UffDataset d;
        ASSERT_TRUE(make_uff_dataset(c.type, c.kind, nullptr, nullptr, d));
        EXPECT_EQ(d.title, c.title);
    }
    UffDataset d;
    EXPECT_FALSE(make_uff_dataset(TypeRecord(DT_ORBIT), 0, nullptr, nullptr, d));
    EXPECT_FALSE(is_uff_data_type(DT_WIDEBAND));
    EXPECT_TRUE(is_uff_data_type(DT_VFD_BEARING_SPEC));
}

TEST(UffDataset, OrdinateTypeFollowsTheQuantity)
{
    // The response flag is tested both ways for N, giving 9 or 13. Volts, no unit and a null unit
    // all give type 1.
    struct Case {
        Unit unit;
        bool response;
        int type;
    } cases[] = {{units::um, false, 8},    {units::mil, false, 8},  {units::ips, false, 11},
                 {units::gAcc, false, 12}, {units::degF, false, 5}, {units::RPM, false, 19},
                 {units::kg, false, 16},   {units::ms, false, 17},  {units::Pa, false, 15},
                 {units::N, true, 9},      {units::N, false, 13},   {units::V, false, 1},
                 {units::None, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(uff_ordinate_type(&c.unit, c.response), c.type) << c.unit.ToStringA();
    EXPECT_EQ(uff_ordinate_type(nullptr, true), 1);
}

TEST(UffDataset, DateUsesTwoDigitYearAndMonthAbbreviation)
{
    sys::SYSTEMTIME st;
    st.wYear = 2009;
    st.wMonth = 12;
    st.wDay = 31;
    st.wHour = 23;
    st.wMinute = 59;
    st.wSecond = 58;
    sys::FILETIME ft;
    ASSERT_TRUE(sys::SystemTimeToFileTime(st, ft));
    // The year keeps its leading zero. So late on the last day of a year, a shift forward by an
    // hour would change the date as well as the time.
    EXPECT_EQ(uff_date_text(ft), "09-Dec-31 23:59:58");
}

TEST_F(UffFiles, LongTextsAreCutAtTheirWidth)
{
    UffDataset d;
    ASSERT_TRUE(make_uff_dataset(TimeRecord(), 0, nullptr, nullptr, d));
    // The title is cut from 100 to 80 characters and the label to its first 20. The axis line
    // keeps its 67 columns, so the unit after the label stays in place.
    d.title = std::string(100, 'T');
    d.abscissa.label = "An axis label longer than twenty";
    const double value = 1.0;
    d.count = 1;
    d.re = &value;
    const std::vector<std::string> lines = Lines(WriteOne(dir / "cut.uff", d));
    EXPECT_EQ(lines[2], std::string(80, 'T'));
    EXPECT_EQ(lines[9].substr(26, 20), "An axis label longer");
    EXPECT_EQ(lines[9].size(), 67u);
}

TEST_F(UffFiles, FailedOrAbandonedFileLeavesThePreviousOneWhole)
{
    const fs::path path = dir / "x.uff";
    kr7test::write_bytes(path, "previous");
    {
        // The inner scope runs the destructor before the folder is checked.
        UffWriter writer;
        ASSERT_TRUE(writer.Open(path.wstring()));
        writer.BeginDataset(58);
        // destroyed without Commit: a cancelled export
    }
    EXPECT_EQ(kr7test::read_bytes(path), "previous");
    // A single entry means that no temporary file is left beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    UffWriter writer;
    EXPECT_FALSE(writer.Open((dir / "missing" / "y.uff").wstring()));
    EXPECT_EQ(writer.GetError(), 26);
    writer.BeginDataset(58); // nothing is written once failed
    // Commit returns the error kept from Open, and the missing folder has not been created.
    EXPECT_EQ(writer.Commit(), 26);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}
