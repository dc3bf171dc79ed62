/*
 * Checks how a cell's settings turn into a processor and how that processor takes, ends and marks
 * its readings. The reading tests follow one path: fill a CellSettings, make the processor, attach
 * inputs, speed source or channel lists, call Init with a recording output, call StartReading,
 * feed samples, then look at the stored headers. Attachments come before Init, and channel flags
 * are applied between StartReading and the block they belong to. Small stub hubs and a
 * table-driven speed source stay in the test's hands, so their values can change while a reading
 * runs. Other tests need no samples: they compare the factory's choice, the errors of Init, the
 * filter request and the dependency between two cells.
 */
#include "dsp/processors/dataprocessor.h"

#include "arrayinputs.h"
#include "core/base/recordstatus.h"
#include "core/log/logger.h"
#include "dsp/processors/apsprocessor.h"
#include "dsp/processors/fullspectrumprocessor.h"
#include "dsp/processors/mcaprocessor.h"
#include "dsp/processors/merolprocessor.h"
#include "dsp/processors/orbitprocessor.h"
#include "dsp/processors/ordersprocessor.h"
#include "dsp/processors/ordfullspecprocessor.h"
#include "dsp/processors/ordspecprocessor.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/smaxprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/processors/staticprocessors.h"
#include "dsp/processors/timeprocessor.h"
#include "dsp/processors/vfdbearingprocessors.h"
#include "dsp/processors/zoomprocessor.h"
#include "recordingoutput.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace SignalAnalysis;

namespace
{

// Gives each processor class a plain value, so that a table row can name the class it wants. None
// stands both for no processor and for an object that kind_of does not recognise.
enum class Kind {
    None,
    Spec,
    Zoom,
    Full,
    Wideband,
    WidebandRevolutions,
    Time,
    TimeRevolutions,
    Speed,
    Dc,
    OrdAnalyzer,
    Aps,
    RealSmax,
    ComplexSmax,
    Orders,
    PhaseShift,
    FOrbit,
    OrdSpec,
    OrdTime,
    OrdFullSpec,
    Orbit,
    OrbitRevolutions,
    Merol,
    VfdBearing,
    VfdBearingSpec,
    Mca
};

// Finds the class by trying casts in a fixed order and returning at the first that succeeds. A
// dynamic_cast to a base class also succeeds for an object derived from it, so a derived class has
// to be tested before its base; moved below it, the derived class would be reported as the base.
Kind kind_of(const DataProcessor* p)
{
    if (!p)
        return Kind::None;
    if (dynamic_cast<const DataProcessorSpecZoom*>(p))
        return Kind::Zoom;
    if (dynamic_cast<const DataProcessorFullSpec*>(p))
        return Kind::Full;
    if (dynamic_cast<const DataProcessorWidebandSpeedControled*>(p))
        return Kind::WidebandRevolutions;
    if (dynamic_cast<const DataProcessorTimeSpeedControled*>(p))
        return Kind::TimeRevolutions;
    if (dynamic_cast<const DataProcessorSpec*>(p))
        return Kind::Spec;
    if (dynamic_cast<const DataProcessorWideband*>(p))
        return Kind::Wideband;
    if (dynamic_cast<const DataProcessorTime*>(p))
        return Kind::Time;
    if (dynamic_cast<const DataProcessorSpeed*>(p))
        return Kind::Speed;
    if (dynamic_cast<const DataProcessorDc*>(p))
        return Kind::Dc;
    if (dynamic_cast<const DataProcessorOrdAnalyzer*>(p))
        return Kind::OrdAnalyzer;
    if (dynamic_cast<const DataProcessorApsNew*>(p))
        return Kind::Aps;
    if (dynamic_cast<const DataProcessorRealSmax*>(p))
        return Kind::RealSmax;
    if (dynamic_cast<const DataProcessorComplexSmax*>(p))
        return Kind::ComplexSmax;
    if (dynamic_cast<const DataProcessorOrdaNew*>(p))
        return Kind::Orders;
    if (dynamic_cast<const DataProcessorPhaseShift*>(p))
        return Kind::PhaseShift;
    if (dynamic_cast<const DataProcessorFOrbit*>(p))
        return Kind::FOrbit;
    if (dynamic_cast<const DataProcessorOrdSpecNew*>(p))
        return Kind::OrdSpec;
    if (dynamic_cast<const DataProcessorOrdTime*>(p))
        return Kind::OrdTime;
    if (dynamic_cast<const DataProcessorOrdFullSpecNew*>(p))
        return Kind::OrdFullSpec;
    if (dynamic_cast<const DataProcessorOrbit*>(p))
        return Kind::Orbit;
    if (dynamic_cast<const DataProcessorOrbitSpeedControled*>(p))
        return Kind::OrbitRevolutions;
    if (dynamic_cast<const DataProcessorMerol*>(p))
        return Kind::Merol;
    if (dynamic_cast<const DataProcessorVfdBearing*>(p))
        return Kind::VfdBearing;
    if (dynamic_cast<const DataProcessorVfdBearingSpec*>(p))
        return Kind::VfdBearingSpec;
    if (dynamic_cast<const DataProcessorMca*>(p))
        return Kind::Mca;
    // A processor class added to the factory needs a cast above and a label in Kind, or its rows
    // compare as None.
    return Kind::None;
}

} // namespace

// Each row gives a data type, an inner type and three flags, and the class that must come out.
// Rows that repeat a type with other flags show which flag counts for it: type 4 changes with zoom
// and full, while type 13 stays Spec with zoom set.
TEST(ProcessorFactory, ChoosesByDataTypeAndFlags)
{
    struct Case {
        int type;
        // Filled only in the rows of type 35, where it picks the processor: 35 with inner 4 gives
        // Spec, with inner 2 gives Time. An inner type of 35 gives no processor.
        int inner;
        bool speedControlled;
        bool full;
        bool zoom;
        Kind want;
    } cases[] = {
        {1, 0, false, false, false, Kind::Wideband},
        {1, 0, true, false, false, Kind::WidebandRevolutions},
        {12, 0, true, false, false, Kind::Wideband}, // the flag counts for Wideband only
        {2, 0, true, false, false, Kind::TimeRevolutions},
        {7, 0, true, false, false, Kind::Time},
        // The full spectrum wins over the zoom flag.
        {4, 0, false, false, true, Kind::Zoom},
        {4, 0, false, true, false, Kind::Full},
        {4, 0, false, true, true, Kind::Full},
        {35, 4, false, false, true, Kind::Zoom},
        {13, 0, false, false, true, Kind::Spec},
        {12, 0, false, false, false, Kind::Wideband},
        {50, 0, false, false, false, Kind::Wideband},
        {51, 0, false, false, false, Kind::Wideband},
        {2, 0, false, false, false, Kind::Time},
        {7, 0, false, false, false, Kind::Time},
        {14, 0, false, false, false, Kind::Time},
        {47, 0, false, false, false, Kind::Time},
        {4, 0, false, false, false, Kind::Spec},
        {13, 0, false, false, false, Kind::Spec},
        {48, 0, false, false, false, Kind::Spec},
        {49, 0, false, false, false, Kind::Spec},
        {6, 0, false, false, false, Kind::Speed},
        {15, 0, false, false, false, Kind::Dc},
        {56, 0, false, false, false, Kind::OrdAnalyzer},
        {10, 0, false, false, false, Kind::Aps},
        {17, 0, false, false, false, Kind::RealSmax},
        {33, 0, false, false, false, Kind::ComplexSmax},
        {17, 0, true, false, false, Kind::RealSmax}, // blocks of N revolutions
        {9, 0, false, false, false, Kind::Orders},
        {24, 0, false, false, false, Kind::PhaseShift},
        {28, 0, false, false, false, Kind::FOrbit},
        {29, 0, false, false, false, Kind::OrdSpec},
        {29, 0, false, true, false, Kind::OrdFullSpec},
        {55, 0, false, false, false, Kind::OrdTime},
        {3, 0, false, false, false, Kind::Orbit},
        {3, 0, true, false, false, Kind::OrbitRevolutions},
        {23, 0, false, false, false, Kind::Merol},
        {32, 0, false, false, false, Kind::Mca},
        {53, 0, false, false, false, Kind::VfdBearing},
        {54, 0, false, false, false, Kind::VfdBearingSpec},
        // MinMax cells take the processor of their inner type.
        {35, 4, false, false, false, Kind::Spec},
        {35, 2, false, false, false, Kind::Time},
        // Types without a processor.
        {0, 0, false, false, false, Kind::None},
        {5, 0, false, false, false, Kind::None},
        {18, 0, false, false, false, Kind::None},
        {40, 0, false, false, false, Kind::None},
        {57, 0, false, false, false, Kind::None},
        {35, 35, false, false, false, Kind::None},
    };
    for (const Case& c : cases) {
        CellSettings cell;
        cell.dataType = c.type;
        cell.innerType = c.inner;
        cell.speedControlled = c.speedControlled;
        cell.fullSpectrum = c.full;
        cell.zoom = c.zoom;
        // The temporary that CreateProcessor returns lives until the end of the full expression,
        // so kind_of still reads a live object. The message shows the two types but not the flags,
        // so rows such as the three for type 4 with a flag set print the same label.
        EXPECT_EQ(kind_of(CreateProcessor(cell).get()), c.want) << c.type << "/" << c.inner;
    }
}

// The cell needs two samples a reading and gets one block of two, so one reading completes
// whatever count is asked for. Only the count decides whether the processor then stops or waits
// for more.
TEST(DataProcessor, ReadingCountsOfZeroAndOneBothStopAfterOneReading)
{
    for (int readings : {0, 1, 2}) {
        CellSettings cell;
        cell.dataType = 2;
        cell.sampleRate = 10.0;
        cell.valueCount = 2;
        cell.readings = readings;
        RecordingOutput out;
        auto p = CreateProcessor(cell);
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        const double x[] = {1, 2};
        p->ProcessBlock(x, nullptr, 2);
        // Counts 0 and 1 must both be done here, while 2 still has a reading to take.
        // ReadingsTaken is 1 in all three cases.
        EXPECT_EQ(p->IsDone(), readings < 2) << readings;
        EXPECT_EQ(p->ReadingsTaken(), 1);
    }
}

TEST(DataProcessor, ACompleteReadingGivesItsScalarValuesToAnOutputThatTakesThem)
{
    // Time records (RMS), overall values (the averaged value) and order
    // values: each complete reading carries its scalar values, a partial
    // one none, and an output that keeps none is given none.
    CellSettings time;
    // Four values a record and two averages need eight samples, which is what the loop below
    // feeds.
    time.dataType = 2;
    time.sampleRate = 10.0;
    time.valueCount = 4;
    time.averages = 2;
    time.scale = 1.0;
    time.triggerType = 2; // averaged time records need a trigger
    time.freeRunning = false;
    CellSettings overall;
    // Two averages of four samples each use up the same eight samples as the time record, so one
    // input serves all rows.
    overall.dataType = 1;
    overall.sampleRate = 4096.0;
    overall.averages = 2;
    overall.scale = 1.0;
    overall.interval = 4; // four samples a value
    struct Case {
        const char* name;
        CellSettings cell;
        // Copied to the output's takesScalars before Init. The last two rows use the same cell and
        // differ only here, so the empty result comes from the output's choice.
        bool takes;
        std::vector<std::complex<double>> last; // of the complete reading
    } cases[] = {
        {"time record", time, true, {{3.0, 0.0}}},
        {"overall value", overall, true, {{3.0, 0.0}}},
        {"an output that keeps none", overall, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput out;
        out.takesScalars = c.takes;
        auto p = CreateProcessor(c.cell);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        const double x[] = {3, -3, 3, -3, 3, -3, 3, -3};
        // The marks at samples 0 and 4 each begin a record of four. Both records then hold 3, -3,
        // 3, -3, so averaging leaves the values unchanged and the RMS is sqrt((9 + 9 + 9 + 9) / 4)
        // = 3. A second mark at an odd sample would pair values of opposite sign.
        const uint8_t marks[] = {1, 0, 0, 0, 1, 0, 0, 0};
        for (int i = 0; i < 8; ++i) {
            p->ProcessSample(x[i], marks[i]);
            p->Poll(); // one value of an overall value a cycle
        }
        // Has to stop the test when nothing was stored, because back() on an empty container is
        // undefined.
        ASSERT_FALSE(out.readings.empty());
        const StoredReading& last = out.readings.back();
        EXPECT_TRUE(last.complete);
        EXPECT_EQ(last.scalars, c.last);
        // The bound is written as i + 1 < size rather than i < size - 1, which would wrap around
        // for an unsigned size of 0. It leaves out the last reading, the one that must be
        // complete.
        for (size_t i = 0; i + 1 < out.readings.size(); ++i)
            EXPECT_TRUE(out.readings[i].scalars.empty()) << i;
    }
}

// Ends a reading in two ways while it has no triggered data: by disabling the processor and by
// interrupting it. Both must store exactly one reading, and only the status bit tells them apart.
TEST(DataProcessor, EndingAReadingStoresItWithTheStatus)
{
    CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = 10.0;
    cell.valueCount = 4;
    // With free running off and null passed for the marks, the two samples never start the record,
    // so the reading is still open when it is ended.
    cell.freeRunning = false;
    struct Case {
        bool disable;
        uint32_t status;
    } cases[] = {{true, kStatusDisabled}, {false, kStatusInterrupted}};
    for (const Case& c : cases) {
        RecordingOutput out;
        auto p = CreateProcessor(cell);
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        const double x[] = {1, 2};
        p->ProcessBlock(x, nullptr, 2); // still waiting for the trigger
        if (c.disable)
            p->Enable(false);
        else
            p->Interrupt();
        ASSERT_EQ(out.readings.size(), 1u);
        // Masked with the wanted bit, so other status bits may be set beside it without failing
        // the check.
        EXPECT_EQ(out.readings[0].header.status & c.status, c.status);
        EXPECT_TRUE(p->IsDone());
        // StartReading is not called again, so the block must leave the number of stored readings
        // at one.
        p->ProcessBlock(x, nullptr, 2); // an ended reading takes nothing
        EXPECT_EQ(out.readings.size(), 1u);
    }
}

// Init must refuse a bad combination with a code and exactly one text, or accept the cell with
// code 0 and no text. Rows come in pairs that differ in little: averaged time records fail with
// triggerType 0 and pass with 2, and also pass untriggered when averages is 1.
TEST(DataProcessor, InitChecksAnglesAndTriggerWithTheirCodesAndTexts)
{
    struct Case {
        int type;
        bool full;
        int averages;
        // The value 3 together with four averages is the spectrum row that needs a trigger; the
        // other rows leave this at 0.
        int specAveraging;
        int triggerType;
        // NAN stands for an angle that is not defined. Angles 0 and 90 are accepted, while 10 and
        // 30.7 lie only 20.7 degrees apart and are refused. The text for that row says 30°, so the
        // fraction is cut off, not rounded to 31.
        double angleA, angleB;
        // Zero means that Init must succeed; the same number is compared with the report's
        // errorCode.
        int code;
        const wchar_t* text;
    } cases[] = {
        // Full spectra need two defined probe angles far enough apart.
        {4, true, 1, 0, 0, NAN, 90.0, 5, L"Positions of sensors are not defined."},
        {4, true, 1, 0, 0, 10.0, 30.7, 5,
         L"Positions of sensors A = 10° and B = 30° do not enable orbit graph."},
        {4, true, 1, 0, 0, 0.0, 90.0, 0, nullptr},
        {4, false, 1, 0, 0, NAN, NAN, 0, nullptr}, // one channel: no angles needed
        // Averaged time records and time-synchronous spectra need a trigger.
        {2, false, 4, 0, 0, NAN, NAN, 6, L"measurement (time) can be averaged only with trigger"},
        {2, false, 4, 0, 2, NAN, NAN, 0, nullptr},
        {2, false, 1, 0, 0, NAN, NAN, 0, nullptr},
        {4, false, 4, 3, 0, NAN, NAN, 6, L"measurement (spectrum) can be averaged only with trigger"},
        // Speed cannot run on an external trigger.
        {6, false, 1, 0, 1, NAN, NAN, 6, L"measurement (speed) is not allowed with external trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.triggerType << " " << c.angleB);
        CellSettings cell;
        cell.dataType = c.type;
        cell.fullSpectrum = c.full;
        cell.averages = c.averages;
        cell.specAveraging = c.specAveraging;
        cell.triggerType = c.triggerType;
        cell.angleA = c.angleA;
        cell.angleB = c.angleB;
        cell.sampleRate = 256.0;
        cell.lines = 100;
        // A full spectrum gets 2 * 100 + 1 = 201 values and a one-sided one 100 + 1 = 101, to
        // match the 100 lines set above. The other types in the table get 101 as well.
        cell.valueCount = c.full ? 201 : 101;
        auto p = CreateProcessor(cell);
        ASSERT_NE(p, nullptr);
        InitReport report;
        // The output is null because no reading is started here; only the settings are checked.
        EXPECT_EQ(p->Init(nullptr, &report), c.code == 0);
        EXPECT_EQ(report.errorCode, c.code);
        if (c.text) {
            // An assertion, since the next line reads element 0.
            ASSERT_EQ(report.errors.size(), 1u);
            // The cast gives the macro a plain wide string pointer, so it compares the characters
            // and not the string object.
            EXPECT_STREQ(static_cast<const wchar_t*>(report.errors[0]), c.text);
        } else {
            EXPECT_TRUE(report.errors.empty());
        }
    }
}

// A sample rate of 0 leaves a spectrum without a size. This has its own code, 2, apart from the 5
// and 6 used for angles and triggers.
TEST(DataProcessor, CellThatCannotBeSizedIsAMeasurementSettingsError)
{
    CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = 0.0;
    auto p = CreateProcessor(cell);
    InitReport report;
    EXPECT_FALSE(p->Init(nullptr, &report));
    EXPECT_EQ(report.errorCode, 2);
}

// Turns a cell into a filter request for an input rate of 65536 and compares the fields one by
// one. Cells without a Zokt rate ask for their own sample rate; those with one ask for the full
// input rate and a reduction factor, and their f2 becomes 65536 in place of the cell's fmax.
TEST(DataProcessor, InputRequestDescribesTheCellsSignal)
{
    struct Case {
        const char* name;
        int type;
        double sampleRate, fmin, fmax, zoktRate, envelopeRange;
        int order;
        // What the request must say.
        int fs;
        float f1, f2;
        // The factor is the whole part of input rate over Zokt rate: 65536 / 2560 = 25.6 gives 25.
        // The domain is 1 in the rows that ask for an envelope and 0 in the others. A conversion
        // order of 1 asks for one integration stage, -1 for none.
        int integration, zoktFactor, zoktDomain, zoktFs;
        float zoktF2;
    };
    // Rows without an envelope expect these two fields untouched. Reading them from a default
    // request keeps the table right if the defaults change.
    const FilterRequest defaults;
    const Case cases[] = {
        {"spectrum band, integrated once", 4, 2560, 10, 1000, 0, 0, 1, 2560, 10, 1000, 1, 0, 0,
         defaults.zoktFs, defaults.zoktF2},
        {"differentiation has no stages", 4, 2560, 0, 1000, 0, 0, -1, 2560, 0, 1000, 0, 0, 0, defaults.zoktFs,
         defaults.zoktF2},
        {"no highest frequency: the whole rate", 2, 8192, 0, 0, 0, 0, 0, 8192, 0, 8192, 0, 0, 0,
         defaults.zoktFs, defaults.zoktF2},
        {"Zokt spectrum: the input rate reduced", 48, 2560, 5, 1000, 2560, 0, 0, 65536, 5, 65536, 0, 25, 0,
         defaults.zoktFs, defaults.zoktF2},
        {"Zokt envelope at its own rate", 49, 2560, 0, 1000, 2560, 0, 0, 65536, 0, 65536, 0, 25, 1, 2560,
         2560},
        // 1000 Hz lies in the 4096 rate's row (up to 1600 Hz): its own limit.
        {"envelope range of a demodulated spectrum", 13, 65536, 500, 25600, 0, 1000, 0, 65536, 500, 25600, 0,
         0, 1, 4096, 1000},
        // Demodulated overall values and time records: the envelope at the
        // cell's own rate, or at the Zokt rate.
        {"demodulated overall value", 12, 65536, 1000, 25600, 0, 0, 0, 65536, 1000, 25600, 0, 0, 1, 65536,
         65536},
        {"demodulated time record", 14, 32768, 500, 12800, 0, 0, 0, 32768, 500, 12800, 0, 0, 1, 32768, 32768},
        {"Zokt demodulated time record", 47, 2560, 500, 1000, 2560, 0, 0, 65536, 500, 65536, 0, 25, 1, 2560,
         2560},
        {"Zokt g-demod overall value", 51, 2560, 500, 1000, 2560, 0, 0, 65536, 500, 65536, 0, 25, 1, 2560,
         2560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellSettings cell;
        cell.dataType = c.type;
        cell.sampleRate = c.sampleRate;
        cell.lowFrequency = c.fmin;
        cell.fmax = c.fmax;
        cell.zoktRate = c.zoktRate;
        cell.envelopeRange = c.envelopeRange;
        cell.conversionOrder = c.order;
        const FilterRequest r = input_request(cell, 65536);
        EXPECT_EQ(r.fs, c.fs);
        // Exact comparison is sound for these floats: the frequencies in the table are whole
        // numbers no larger than 65536, which a float holds without rounding.
        EXPECT_EQ(r.f1, c.f1);
        EXPECT_EQ(r.f2, c.f2);
        EXPECT_EQ(r.integration, c.integration);
        EXPECT_EQ(r.zoktFactor, c.zoktFactor);
        EXPECT_EQ(r.zoktDomain, c.zoktDomain);
        EXPECT_EQ(r.zoktFs, c.zoktFs);
        EXPECT_EQ(r.zoktF2, c.zoktF2);
    }
}

// Asks one processor whether it depends on another, with the links of both set by the row. A
// condition source is decided first and ends the search; the treshold cell and the speed source
// count when no condition source is set.
TEST(DataProcessor, DependsOnItsConditionSourceTresholdCellAndSpeedSourceInput)
{
    CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = 10.0;
    cell.valueCount = 2;
    // Shared by all rows, so each pass of the loop gives it fresh links before the check. It is
    // declared outside the loop and therefore outlives each `mine` that points to it.
    auto other = CreateProcessor(cell);
    struct Case {
        const char* name;
        // As the rows use it: the cell's own number, the number of its condition source, whether
        // the cell is itself a condition source, the number of its treshold cell, and the
        // processor that feeds its speed source. Zero or null means no link.
        DataProcessor::CellLinks mine;
        DataProcessor::CellLinks theirs;
        bool speedOnOther;
        bool depends;
    };
    const Case cases[] = {
        {"no links", {1, 0, false, 0, nullptr}, {2, 0, false, 0, nullptr}, false, false},
        {"its condition source", {1, 2, false, 0, nullptr}, {2, 0, true, 0, nullptr}, false, true},
        // A condition source that is not this cell's answers false at once,
        // even when it is the treshold cell.
        {"another cell's condition source",
         {1, 3, false, 2, nullptr},
         {2, 0, true, 0, nullptr},
         false,
         false},
        {"its treshold cell", {1, 0, false, 2, nullptr}, {2, 0, false, 0, nullptr}, false, true},
        {"another treshold cell", {1, 0, false, 3, nullptr}, {2, 0, false, 0, nullptr}, false, false},
        {"its speed source's processor", {1, 0, false, 0, nullptr}, {2, 0, false, 0, nullptr}, true, true},
        // The treshold cell does not depend on the cell it gates.
        {"the gated cell", {2, 0, false, 0, nullptr}, {1, 0, false, 2, nullptr}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mine = CreateProcessor(cell);
        // A copy, because the table is const and the pointer to the other processor has to be
        // added for the speed source row.
        DataProcessor::CellLinks links = c.mine;
        if (c.speedOnOther)
            links.speedSourceInput = other.get();
        mine->SetLinks(links);
        other->SetLinks(c.theirs);
        EXPECT_EQ(mine->CheckDependency(*other), c.depends);
    }
}

// The gated cell names cell 2 as its treshold cell, so the check must both answer true and write a
// line with that number and the reason.
TEST(DataProcessor, ADependencyIsLoggedInTheOnlineCellsLog)
{
    CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = 10.0;
    cell.valueCount = 2;
    auto gated = CreateProcessor(cell);
    auto treshold = CreateProcessor(cell);
    gated->SetLinks({1, 0, false, 2, nullptr});
    treshold->SetLinks({2, 0, false, 0, nullptr});
    // Declared before the logger, so it is destroyed after it and the directory outlives the log
    // file's user.
    kr7test::TempDir dir;
    const std::filesystem::path path = dir.path() / "online.log";
    Logger online;
    online.Open(path.wstring(), 1000, 1);
    online.SetLevel(0);
    gated->SetOnlineLog(&online);
    EXPECT_TRUE(gated->CheckDependency(*treshold));
    // Asked for while the log is still open, and used in place of `path`, so the test does not
    // rely on the file having exactly the name given to Open.
    const std::filesystem::path written(online.CurrentPath());
    // The log is closed before its file is read, so the read does not depend on what an open log
    // has already written out.
    online.Close();
    EXPECT_NE(kr7test::read_bytes(written).find("Is dependent on 2 (treshold)"), std::string::npos);
}

namespace
{

// A spectrum of 256-sample frames: 100 lines of 1 Hz.
CellSettings small_spectrum(int averages)
{
    // A frame of 256 samples at 256 Hz lasts one second, which gives the line spacing of 1 Hz. A
    // reading is complete after averages * 256 samples, so the tests below choose how far it gets
    // by the number of frames they feed.
    CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = 256.0;
    cell.lines = 100;
    cell.valueCount = 101;
    cell.lineSpacing = 1.0;
    cell.averages = averages;
    return cell;
}

// A module hub that gives the module's speed at the current sample.
struct SpeedHub : ArrayInputs {
    // Returns the address of the field, not a copy of its value, so the hub has to outlive the
    // processor's use of it. A speed of 0 is how the tests express a module without speed.
    const double* GetModulSpeed() override { return &modulSpeed; }
    unsigned GetSamplePosition() override { return position; }
    double modulSpeed = 0.0;
    unsigned position = 0;
};

// A speed source with one speed per sample of the block.
class TableSpeedSource : public SpeedSource
{
  public:
    // Takes the table by value and moves it into the member, so a caller's temporary is not copied
    // again.
    TableSpeedSource(std::vector<double> speeds, bool spectral)
        : speeds_(std::move(speeds)), spectral_(spectral)
    {
    }
    // Index 0 is the first entry of the table on each call; no position is kept between calls. The
    // marks are optional and set to 0. The speeds are written even when hasSpeed is false, so
    // `valid` alone tells whether they count.
    void GetSpeeds(bool, double* speeds, uint8_t* marks, unsigned n, bool* valid) override
    {
        for (unsigned i = 0; i < n; ++i) {
            speeds[i] = GetSpeed(i);
            if (marks)
                marks[i] = 0;
        }
        *valid = hasSpeed;
    }
    // Past the end of the table the speed is 0, so a processor that asks for the wrong sample
    // shows up as a wrong speed instead of reading out of bounds.
    double GetSpeed(unsigned index) override { return index < speeds_.size() ? speeds_[index] : 0.0; }
    bool HasSpeed() override { return hasSpeed; }
    bool IsSpectral() const override { return spectral_; }
    // Public so that a test can switch the speed on or off after handing the source to a
    // processor; both share the same object.
    bool hasSpeed = true;

  private:
    std::vector<double> speeds_;
    bool spectral_;
};

} // namespace

// A found speed is multiplied by the cell's factor: 10 * 1.5 = 15 from the module, and 4 * 3 = 12
// from the source at sample 2. The default of 7 is stored as it is, without the factor. A source
// of its own replaces the module's speed even when it has none: that row gives 7, not 10 * 3 = 30.
TEST(DataProcessor, AReadingTakesItsSpeedTimesTheCellsSpeedFactor)
{
    struct Case {
        const char* name;
        bool hub;
        double modulSpeed;
        bool source; // the processor has a speed source of its own
        bool sourceHasSpeed;
        double factor;
        double want;
    };
    // The source gives 1, 2, 4, 8 at the samples 0 … 3; the hub is at sample 2.
    const Case cases[] = {
        {"the module's speed", true, 10.0, false, false, 1.5, 15.0},
        {"the source's speed at the module's sample", true, 10.0, true, true, 3.0, 12.0},
        {"a source without speed leaves the default", true, 10.0, true, false, 3.0, 7.0},
        {"a module without speed leaves the default", true, 0.0, false, false, 2.0, 7.0},
        {"no hub: the default", false, 0.0, false, false, 2.0, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellSettings cell;
        cell.dataType = 2;
        cell.sampleRate = 10.0;
        cell.valueCount = 2;
        cell.defaultSpeed = 7.0;
        cell.speedFactor = c.factor;
        SpeedHub hub;
        hub.modulSpeed = c.modulSpeed;
        // Picks the third entry of the source's table, 4. Each entry differs, so the result also
        // shows which sample was asked for.
        hub.position = 2;
        RecordingOutput out;
        auto p = CreateProcessor(cell);
        if (c.hub)
            p->SetInputs(&hub);
        if (c.source) {
            auto source = std::make_shared<TableSpeedSource>(std::vector<double>{1, 2, 4, 8}, false);
            source->hasSpeed = c.sourceHasSpeed;
            p->SetSpeedSource(source);
        }
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        const double x[] = {1, 2};
        p->ProcessBlock(x, nullptr, 2);
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_DOUBLE_EQ(out.readings[0].header.speed, c.want);
    }
}

TEST(DataProcessor, ASpectrumTakesTheSpeedItsSpectralSourceFindsInIt)
{
    // The source has no speed when the reading starts and one once the
    // spectrum is made: only a source that reads the spectrum gives it to
    // the reading.
    for (bool spectral : {true, false}) {
        SCOPED_TRACE(spectral ? "spectral" : "not spectral");
        CellSettings cell = small_spectrum(1);
        cell.defaultSpeed = 7.0;
        cell.speedFactor = 2.0;
        auto source = std::make_shared<TableSpeedSource>(std::vector<double>{25.0}, spectral);
        // Without speed at StartReading, the reading begins with the default of 7. The flag is
        // switched on only after that, so a new speed can come only from a later look at the
        // source.
        source->hasSpeed = false;
        RecordingOutput out;
        auto p = CreateProcessor(cell);
        p->SetSpeedSource(source);
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        source->hasSpeed = true;
        // Exactly one frame, which with one average completes the reading within this block.
        const std::vector<double> x(256, 1.0);
        p->ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_EQ(out.readings.size(), 1u);
        // The spectral source gives 25 * 2 = 50. The other one has a speed by then too, but the
        // reading must keep the 7 it started with.
        EXPECT_DOUBLE_EQ(out.readings[0].header.speed, spectral ? 50.0 : 7.0);
    }
}

namespace
{

// A module hub that gives the board's flags of its block.
struct FlagHub : ArrayInputs {
    // Points to the hub's own flags, so a change made by a test is what the next call sees.
    const ChannelFlags* GetChannelFlags() override { return &flags; }
    ChannelFlags flags;
};

// A time record of two samples: each block of two stores a reading.
CellSettings two_sample_time_cell()
{
    CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = 10.0;
    cell.valueCount = 2;
    return cell;
}

uint32_t channel_bits(uint32_t status)
{
    // Keeps only the channel bits, so that other status bits do not disturb the exact comparisons
    // in the tests below.
    return status & k7700::kStatusChannelBits;
}

// The module's local channels of a cell that reads all four in an order of
// its own: index i of the AC list is channel 3 - i, of the DC list (i + 1) % 4.
ChannelLists four_channels()
{
    // The AC list becomes 3, 2, 1, 0 and the DC list 1, 2, 3, 0. In neither list does a channel
    // stand at the index equal to its own number, so code that chose the bit by channel number
    // would give a wrong one at every index.
    ChannelLists lists;
    for (int i = 0; i < 4; ++i) {
        // The first argument selects the list: false for AC, true for DC.
        lists.Add(false, 3 - i);
        lists.Add(true, (i + 1) % 4);
    }
    return lists;
}

} // namespace

// Flags one channel at a time and expects the bit of its place in the list. AC overload at index 0
// is channel 3 and must give 0x1; taken by channel number it would give 0x2000000. AC and DC
// overloads share their bits, while ICP errors have their own. The bits are not evenly spaced, so
// the table spells them out.
TEST(DataProcessor, AReadingCarriesTheBitOfEachFlaggedChannelByItsIndexInTheCellsList)
{
    enum Flag { IcpError, AcOverload, DcOverload };
    struct Case {
        Flag flag;
        int index; // in the cell's list
        uint32_t want;
    } cases[] = {
        {IcpError, 0, 0x4},   {IcpError, 1, 0x8},   {IcpError, 2, 0x20},   {IcpError, 3, 0x4000000},
        {AcOverload, 0, 0x1}, {AcOverload, 1, 0x2}, {AcOverload, 2, 0x10}, {AcOverload, 3, 0x2000000},
        {DcOverload, 0, 0x1}, {DcOverload, 1, 0x2}, {DcOverload, 2, 0x10}, {DcOverload, 3, 0x2000000},
    };
    const ChannelLists lists = four_channels();
    const double x[] = {1, 2};
    for (const Case& c : cases) {
        ChannelFlags flags;
        const int acChannel = lists.ac[c.index];
        const int dcChannel = lists.dc[c.index];
        (c.flag == IcpError ? flags.icpError : flags.acOverload)[acChannel] = c.flag != DcOverload;
        // Each row raises a single flag: for a DC row the statement above only writes false, and
        // for the other rows this one does.
        flags.dcOverload[dcChannel] = c.flag == DcOverload;
        RecordingOutput out;
        auto p = CreateProcessor(two_sample_time_cell());
        p->SetChannels(lists);
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        // Applied after StartReading and before the block, because the block of two samples
        // completes and stores the reading.
        p->ApplyChannelFlags(flags);
        p->ProcessBlock(x, nullptr, 2);
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_EQ(channel_bits(out.readings[0].header.status), c.want) << c.flag << " index " << c.index;
        // The flags last for their reading only: the next one is clean.
        p->StartReading();
        p->ProcessBlock(x, nullptr, 2);
        ASSERT_EQ(out.readings.size(), 2u);
        EXPECT_EQ(channel_bits(out.readings[1].header.status), 0u) << c.flag << " index " << c.index;
    }
}

// Faults on channels outside the cell's lists must leave no mark, and flags that do apply must add
// up. In the combined row, channel 1 stands at index 0, so its ICP fault gives 0x4 and its
// overload 0x1.
TEST(DataProcessor, OnlyTheCellsOwnChannelsMarkItsReadingsAndASoundDcChannelHidesNoAcOverload)
{
    const double x[] = {1, 2};
    struct Case {
        const char* what;
        ChannelLists lists;
        ChannelFlags flags;
        uint32_t want;
    };
    ChannelLists secondChannel; // reads the module's channel 1 only
    secondChannel.Add(false, 1);
    ChannelFlags others; // every channel but 1 faulted and overloaded
    for (int c : {0, 2, 3})
        others.icpError[c] = others.acOverload[c] = others.dcOverload[c] = true;
    // Both kinds of overload use bit 0x1 at index 0. DC channel 0 is not overloaded here, and its
    // sound state must not clear the bit that AC channel 2 has set.
    ChannelLists acAndDc; // AC channel 2 and DC channel 0 share index 0
    acAndDc.Add(false, 2);
    acAndDc.Add(true, 0);
    ChannelFlags acOverloaded;
    acOverloaded.acOverload[2] = true;
    ChannelFlags both;
    both.icpError[1] = both.acOverload[1] = true;
    const Case cases[] = {
        {"other channels", secondChannel, others, 0u},
        {"AC overload beside a sound DC channel", acAndDc, acOverloaded, 0x1},
        {"ICP fault and overload together", secondChannel, both, 0x4 | 0x1},
        {"no channel list", ChannelLists{}, both, 0u},
    };
    for (const Case& c : cases) {
        RecordingOutput out;
        auto p = CreateProcessor(two_sample_time_cell());
        p->SetChannels(c.lists);
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        p->ApplyChannelFlags(c.flags);
        p->ProcessBlock(x, nullptr, 2);
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_EQ(channel_bits(out.readings[0].header.status), c.want) << c.what;
    }
}

// No flags are applied by hand before the first block, so the mark can come only from the hub at
// StartReading.
TEST(DataProcessor, AReadingTakesTheModulesFlagsAtItsStartAndKeepsABlocksFlagAfterTheBlock)
{
    FlagHub hub;
    hub.flags.acOverload[3] = true; // index 0 of four_channels()
    RecordingOutput out;
    CellSettings cell = two_sample_time_cell();
    // Four values make the reading span both blocks of two, so the second block falls inside the
    // same reading.
    cell.valueCount = 4;
    auto p = CreateProcessor(cell);
    p->SetInputs(&hub);
    p->SetChannels(four_channels());
    ASSERT_TRUE(p->Init(&out));
    p->StartReading();
    const double x[] = {1, 2};
    p->ProcessBlock(x, nullptr, 2);
    // The overload has gone by the next block; the reading that held it
    // keeps its mark.
    ChannelFlags sound;
    // Flags gather over a reading: applying a set without any overload must not take back the
    // earlier one.
    p->ApplyChannelFlags(sound);
    p->ProcessBlock(x, nullptr, 2);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(channel_bits(out.readings[0].header.status), 0x1u);
}

// Three readings of two samples are cut from two blocks of three. The first takes samples 1 and 2,
// the second takes sample 3 and the first of the next block, and the third takes the last two.
// StartReading is called once, so the later readings begin inside ProcessBlock and must pick up
// the flags of the block they begin in.
TEST(DataProcessor, EachOfTheWantedReadingsCarriesTheFlagsOfTheBlocksItsSamplesCameFrom)
{
    FlagHub hub;
    CellSettings cell = two_sample_time_cell();
    cell.readings = 3;
    RecordingOutput out;
    auto p = CreateProcessor(cell);
    p->SetInputs(&hub);
    p->SetChannels(four_channels());
    ASSERT_TRUE(p->Init(&out));
    // Blocks of three samples, readings of two: channel 3 (index 0)
    // overloads in the first block, channel 2 (index 1) has an ICP fault in
    // the second.
    const double x[] = {1, 2, 3};
    hub.flags.acOverload[3] = true;
    p->StartReading();
    p->ProcessBlock(x, nullptr, 3);
    // The overload is cleared before the fault is set, so the two blocks have no flag in common
    // and each bit names the block it came from.
    hub.flags = ChannelFlags{};
    hub.flags.icpError[2] = true;
    p->ApplyChannelFlags(hub.flags);
    p->ProcessBlock(x, nullptr, 3);
    ASSERT_EQ(out.readings.size(), 3u);
    EXPECT_EQ(channel_bits(out.readings[0].header.status), 0x1u);
    EXPECT_EQ(channel_bits(out.readings[1].header.status), 0x1u | 0x8u); // one sample of each block
    // This reading began in the first block with 0x1 and keeps it when the second block adds 0x8.
    // The third began after the overload had gone, so it must carry 0x8 alone.
    EXPECT_EQ(channel_bits(out.readings[2].header.status), 0x8u);
    EXPECT_TRUE(p->IsDone());
}

namespace
{

// A processor whose FinishReading a test calls as the engine's paths do.
class FinishingSpectrum : public DataProcessorSpec
{
  public:
    using DataProcessorSpec::DataProcessorSpec;
    using DataProcessorSpec::FinishReading;
};

} // namespace

// Enable(true) during a running reading ends it only if some data has been taken. With no frames
// the reading stays open and nothing is stored; with one or three of the four averages it is
// stored as partial and the processor is done.
TEST(DataProcessor, EnabledAgainWithPartialDataItStoresThePartialReadingWithItsMark)
{
    const std::vector<double> frame(256, 1.0);
    struct Case {
        int frames; // taken before Enable(true)
        bool stored;
    } cases[] = {{0, false}, {1, true}, {3, true}};
    for (const Case& c : cases) {
        RecordingOutput out;
        auto p = CreateProcessor(small_spectrum(4));
        ASSERT_TRUE(p->Init(&out));
        p->StartReading();
        for (int f = 0; f < c.frames; ++f)
            p->ProcessBlock(frame.data(), nullptr, 256);
        // Counted just before the call, so readings that were stored while the frames came in do
        // not affect the result.
        const size_t before = out.readings.size();
        p->Enable(true);
        EXPECT_EQ(p->IsDone(), c.stored) << c.frames;
        ASSERT_EQ(out.readings.size(), before + (c.stored ? 1u : 0u)) << c.frames;
        if (c.stored) {
            const StoredReading& last = out.readings.back();
            EXPECT_EQ(last.header.status & kStatusPartial, kStatusPartial) << c.frames;
            // The partial reading reports the averages really taken, for example 3, and not the 4
            // that the cell asks for.
            EXPECT_EQ(last.header.averagesDone, c.frames);
        }
    }
    // A done processor is not ended again.
    RecordingOutput out;
    auto p = CreateProcessor(small_spectrum(4));
    ASSERT_TRUE(p->Init(&out));
    // StartReading was not called, so this processor counts as done from Init on, and neither call
    // may store a reading.
    p->Enable(true);
    p->Enable(false);
    EXPECT_TRUE(out.readings.empty());
}

// A reading with a speed, a channel mark and one average is ended first, to leave values behind.
// Finishing again without a new StartReading must then store an empty reading that carries only
// the status passed in.
TEST(DataProcessor, EndingAProcessorAlreadyDoneStoresNoSpeedNorStatusOfTheReadingBefore)
{
    CellSettings cell = small_spectrum(4);
    cell.defaultSpeed = 25.0;
    RecordingOutput out;
    // Made directly and not by the factory, because FinishReading is made public only in this
    // derived class.
    FinishingSpectrum p(cell);
    ChannelLists channel; // the module's AC channel 0
    channel.Add(false, 0);
    p.SetChannels(channel);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    ChannelFlags overloaded;
    overloaded.acOverload[0] = true;
    p.ApplyChannelFlags(overloaded);
    const std::vector<double> frame(256, 1.0);
    p.ProcessBlock(frame.data(), nullptr, 256);
    p.Enable(false);
    ASSERT_TRUE(p.IsDone());
    // A block after the reading, while the processor is done.
    p.ApplyChannelFlags(overloaded);
    // Refers to an element of out.readings, so it is checked in full before FinishReading adds
    // another reading to the same container. These checks also prove that there is a speed, a mark
    // and an average which could be carried over.
    const ReadingHeader& ended = out.readings.back().header;
    ASSERT_EQ(ended.status & kStatusDisabled, kStatusDisabled);
    ASSERT_EQ(channel_bits(ended.status), 0x1u);
    ASSERT_EQ(ended.speed, 25.0);
    ASSERT_EQ(ended.averagesDone, 1);
    const size_t before = out.readings.size();
    EXPECT_TRUE(p.FinishReading(kStatusInterrupted));
    ASSERT_EQ(out.readings.size(), before + 1);
    const ReadingHeader& empty = out.readings.back().header;
    // The whole status is compared here, without a mask, so neither the overload bit 0x1 nor
    // kStatusDisabled from the reading before may remain.
    EXPECT_EQ(empty.status, kStatusInterrupted);
    // Zero, and not the cell's default of 25, because no reading was started that could have taken
    // a speed.
    EXPECT_EQ(empty.speed, 0.0);
    EXPECT_EQ(empty.averagesDone, 0);
}
