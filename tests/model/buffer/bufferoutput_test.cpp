#include "dsp/processors/spectrumprocessor.h"
#include "model/buffer/bufferoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/undef.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/ordersprocessor.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/windowops.h"
#include "tests/dsp/processors/recordingoutput.h"
#include "tests/model/buffer/databuffer_support.h"

namespace
{

using namespace buftest;

constexpr double kRate = 65536.0;

// A sine of `amplitude` at `frequency` through a real processor of `cell`.
// The cell of a 400-line spectrum over frames of 1024 samples, sized for
// the buffer it writes into.
SignalAnalysis::CellSettings spectrum_cell(const k7700::DataBuffer& buffer)
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = kRate;
    cell.lines = 400;
    cell.valueCount = static_cast<int>(buffer.header.valueCount);
    cell.lineSpacing = kRate / 1024;
    return cell;
}

void feed_sine(SignalAnalysis::DataProcessor& processor, double amplitude, double frequency, int samples)
{
    std::vector<double> x(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        x[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * M_PI * frequency * i / kRate);
    processor.ProcessBlock(x.data(), nullptr, samples);
}

TEST(BufferOutput, SpectrumOfAProcessorIsStoredAndReadBack)
{
    kr7test::TempDir dir;
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer, [] { return at(5); });
    const uint32_t values = buffer->header.valueCount;
    ASSERT_GT(values, 0u);

    SignalAnalysis::CellSettings cell = spectrum_cell(*buffer);
    cell.averages = 2;
    cell.window = 1; // rectangular: a bin-centred tone keeps its amplitude in one line
    auto processor = SignalAnalysis::CreateProcessor(cell);
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(processor->Init(&output));
    dynamic_cast<SignalAnalysis::DataProcessorSpec&>(*processor).EnableTotal();
    processor->StartReading();
    feed_sine(*processor, 3.0, 64.0 * 10, 4096);

    // Two averages: a first reading handed over before the complete one.
    ASSERT_GE(output.Readings(), 2u);
    EXPECT_EQ(output.FailedCommits(), 0u);
    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    {
        std::lock_guard guard(spec.GetLock());
        EXPECT_EQ(spec.header.valueCount, values);
        EXPECT_EQ(spec.header.readingsDone, 2u);
        EXPECT_EQ(spec.header.cellId, 7u);
        EXPECT_DOUBLE_EQ(spec.header.resolution, 64.0);
        EXPECT_EQ(sys::filetime_to_u64(spec.header.time), sys::filetime_to_u64(at(5)));
        const auto peak = std::max_element(spec.values.begin(), spec.values.begin() + values);
        EXPECT_EQ(peak - spec.values.begin(), 10);
        EXPECT_NEAR(*peak, 3.0 / std::sqrt(2.0), 0.01); // lines hold RMS values
        // The total asked for is the tone's RMS; the harmonic values stay 0.
        EXPECT_NEAR(spec.harmonics[0], 3.0 / std::sqrt(2.0), 0.01);
        for (size_t i = 1; i < spec.harmonics.size(); ++i)
            EXPECT_EQ(spec.harmonics[i], 0.0) << i;
        // The last frame's samples, for the graph's time view (formed when
        // read, as the view does).
        spec.FormDeferredValues();
        ASSERT_FALSE(spec.timeBlock.empty());
        const auto [low, high] = std::minmax_element(spec.timeBlock.begin(), spec.timeBlock.end());
        EXPECT_NEAR(*high, 3.0, 0.01);
        EXPECT_NEAR(*low, -3.0, 0.01);
        EXPECT_TRUE(spec.hasRecord);
        EXPECT_TRUE(spec.modified);
    }

    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(6), L""));
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_EQ(reader->GetRecordCount(), 1u);
    ASSERT_TRUE(reader->LoadRecord(0));
    auto& back = dynamic_cast<DataBufferSpec&>(*reader);
    EXPECT_NEAR(back.values[10], 3.0 / std::sqrt(2.0), 0.01);
    // The phase of a sine starting at zero is -90 degrees.
    EXPECT_NEAR(back.values2[10], -90.0, 0.5);
}

TEST(BufferOutput, ACompleteReadingGivesTheScalarValueOfItsProcessor)
{
    // A buffer sized for its processor's scalar value (an online cell's):
    // the total of a spectrum, with the complete reading only.
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer, [] { return at(5); });
    SignalAnalysis::CellSettings cell = spectrum_cell(*buffer);
    cell.averages = 2;
    cell.window = 1;
    auto processor = SignalAnalysis::CreateProcessor(cell);
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(processor->Init(&output));
    output.SizeScalarValues(processor->GetScalarCount());
    processor->StartReading();
    feed_sine(*processor, 3.0, 64.0 * 10, 1024);
    ASSERT_EQ(buffer->complexValues.size(), 1u);
    EXPECT_EQ(buffer->complexValues[0], std::complex<double>()); // not yet complete
    feed_sine(*processor, 3.0, 64.0 * 10, 1024);
    EXPECT_NEAR(buffer->complexValues[0].real(), 3.0 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(buffer->complexValues[0].imag(), 0.0);
}

TEST(BufferOutput, PeakHoldStoresTheMinimumEnvelopeWithItsSpectrum)
{
    kr7test::TempDir dir;
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer, [] { return at(5); });
    const uint32_t values = buffer->header.valueCount;
    SignalAnalysis::CellSettings cell = spectrum_cell(*buffer);
    cell.averages = 2;
    cell.specAveraging = 1; // peak hold
    cell.window = 1;
    auto processor = SignalAnalysis::CreateProcessor(cell);
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(processor->Init(&output));
    processor->StartReading();
    feed_sine(*processor, 3.0, 64.0 * 10, 1024);
    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    {
        // The first frame has no envelope yet.
        std::lock_guard guard(spec.GetLock());
        EXPECT_TRUE(spec.extraA.empty());
    }
    feed_sine(*processor, 1.0, 64.0 * 10, 1024);
    {
        std::lock_guard guard(spec.GetLock());
        EXPECT_EQ(spec.header.readingsDone, 2u);
        spec.FormDeferredValues();
        EXPECT_NEAR(spec.values[10], 3.0 / std::sqrt(2.0), 0.01);
        ASSERT_EQ(spec.extraA.size(), values);
        EXPECT_NEAR(spec.extraA[10], 1.0 / std::sqrt(2.0), 0.01);
        EXPECT_TRUE(spec.extraB.empty());
    }
    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(6), L""));
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(reader->LoadRecord(0));
    auto& back = dynamic_cast<DataBufferSpec&>(*reader);
    ASSERT_EQ(back.extraA.size(), values);
    EXPECT_NEAR(back.extraA[10], 1.0 / std::sqrt(2.0), 0.01);

    // The next reading's first frame stores no envelope of the last one.
    processor->StartReading();
    feed_sine(*processor, 2.0, 64.0 * 10, 1024);
    std::lock_guard guard(spec.GetLock());
    EXPECT_TRUE(spec.extraA.empty());
}

// The window of the buffer's record changed while its processor runs (the
// graph's window keys and a changed definition both go through
// SetTypeParam, keeping the buffer's data): the processor's next frame is
// windowed as the record says by then. Before, it kept its first window.
TEST(BufferOutput, AWindowChangedInTheBuffersRecordReachesItsRunningProcessor)
{
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    SpecWindowParams window = *type.GetWindow();
    window.type = SPEC_WIN_EXPONENTIAL;
    window.shift_ms = 1.0f;
    window.length_ms = 8.0f; // of a 15.6 ms frame
    ASSERT_TRUE(type.SetWindow(&window));
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer);
    SignalAnalysis::CellWindow now;
    ASSERT_TRUE(output.CurrentWindow(false, now));
    EXPECT_EQ(now, (SignalAnalysis::CellWindow{SPEC_WIN_EXPONENTIAL, 1.0f, 8.0f}));
    // A spectrum of one channel has no second window to give.
    EXPECT_FALSE(output.CurrentWindow(true, now));

    SignalAnalysis::CellSettings cell = spectrum_cell(*buffer);
    SignalAnalysis::set_window(cell, k7700::cell_window_of(type));
    auto processor = SignalAnalysis::CreateProcessor(cell);
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(processor->Init(&output));
    processor->StartReading();
    feed_sine(*processor, 3.0, 650.0, 1024);

    const struct {
        SpecWindows type;
        float shift, length;
    } changes[] = {{SPEC_WIN_EXPONENTIAL, 1.0f, 2.0f},
                   {SPEC_WIN_TRANSIENT, 3.0f, 6.0f},
                   {SPEC_WIN_FLAT_TOP, 0.0f, 0.0f}};
    for (const auto& change : changes) {
        SCOPED_TRACE(int(change.type));
        DataCellTypeParam changed = buffer->item.typeParam;
        window.type = change.type;
        window.shift_ms = change.shift;
        window.length_ms = change.length;
        ASSERT_TRUE(changed.SetWindow(&window));
        buffer->SetTypeParam(changed, true);
        processor->StartReading();
        feed_sine(*processor, 3.0, 650.0, 1024);

        SignalAnalysis::CellSettings fresh = cell;
        SignalAnalysis::set_window(fresh, k7700::cell_window_of(changed));
        RecordingOutput want;
        auto reference = SignalAnalysis::CreateProcessor(fresh);
        ASSERT_TRUE(reference->Init(&want));
        reference->StartReading();
        feed_sine(*reference, 3.0, 650.0, 1024);
        ASSERT_EQ(want.readings.size(), 1u);
        auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
        std::lock_guard guard(spec.GetLock());
        spec.FormDeferredValues();
        const std::vector<double>& wanted = want.readings[0].spectrum;
        ASSERT_GE(spec.values.size(), wanted.size());
        for (size_t k = 0; k < wanted.size(); ++k)
            EXPECT_NEAR(spec.values[k], wanted[k], 1e-12 + 1e-9 * wanted[k]) << "line " << k;
    }
}

// The phases of a spectrum are formed from the lines of the last spectrum
// handed in, whenever they are read, and never over a record loaded since.
TEST(BufferOutput, SpectrumPhasesAreThoseOfTheLastLinesWhenRead)
{
    kr7test::TempDir dir;
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto buffer = make_buffer(type);
    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    BufferOutput output(*buffer, [] { return at(5); });
    const double amplitude[3] = {1.0, 2.0, 3.0};
    // re, im of three lines: 0, 90 and -135 degrees; then 180, -90 and 45.
    const double first[6] = {1.0, 0.0, 0.0, 2.0, -1.0, -1.0};
    const double second[6] = {-1.0, 0.0, 0.0, -3.0, 2.0, 2.0};
    auto phases = [&] {
        const double* p = buffer->GetValueArray(1);
        return std::vector<double>(p, p + 3);
    };

    output.SetSpectrum(amplitude, first, 3);
    output.SetSpectrum(amplitude, second, 3);
    EXPECT_EQ(phases(), (std::vector<double>{180.0, -90.0, 45.0}));
    output.SetSpectrum(amplitude, first, 3);
    std::vector<const double*> views;
    buffer->GetSignalViews(views);
    ASSERT_GE(views.size(), 2u);
    EXPECT_EQ(std::vector<double>(views[1], views[1] + 3), (std::vector<double>{0.0, 90.0, -135.0}));
    // Without lines every phase is 0.
    output.SetSpectrum(amplitude, nullptr, 3);
    EXPECT_EQ(phases(), (std::vector<double>{0.0, 0.0, 0.0}));

    // Stored with the phases of its lines; a record loaded afterwards keeps
    // its own amplitude and phases although power sums and lines were
    // handed in before.
    output.SetSpectrum(amplitude, second, 3);
    output.StoreReading(SignalAnalysis::ReadingHeader{}, true, true);
    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(6), L""));
    const auto sums = std::make_shared<std::vector<double>>(std::vector<double>{16.0, 25.0, 36.0});
    output.HandOverPowerSums(sums, sums->data(), 1.0, 0.5, first, 3, nullptr);
    EXPECT_EQ(std::vector<double>(buffer->GetValueArray(0), buffer->GetValueArray(0) + 3),
              (std::vector<double>{4.0, 2.5, 3.0}));
    output.HandOverPowerSums(sums, sums->data(), 2.0, 2.0, first, 3, nullptr);
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(buffer->LoadRecord(0));
    EXPECT_EQ(phases(), (std::vector<double>{180.0, -90.0, 45.0}));
    EXPECT_EQ(spec.values2[2], 45.0);
    EXPECT_EQ(std::vector<double>(buffer->GetValueArray(0), buffer->GetValueArray(0) + 3),
              (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(BufferOutput, MarkersFollowThePeakOfTheirBand)
{
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer);
    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    {
        std::lock_guard guard(spec.GetLock());
        MarkerList& set = spec.analysisMapA[0];
        Marker near;
        near.position = near.position2 = 600.0;
        near.value = 100.0; // the half-width of the band searched
        Marker outside;     // its band lies above the spectrum: no peak
        outside.position = outside.position2 = 40000.0;
        outside.value = 10.0;
        set.markers = {near, outside};
    }
    SignalAnalysis::CellSettings cell = spectrum_cell(*buffer);
    cell.window = 0;
    auto processor = SignalAnalysis::CreateProcessor(cell);
    ASSERT_TRUE(processor->Init(&output));
    processor->StartReading();
    feed_sine(*processor, 3.0, 650.0, 1024); // between lines 10 and 11

    std::lock_guard guard(spec.GetLock());
    const MarkerList& set = spec.analysisMapA[0];
    EXPECT_NEAR(set.markers[0].position, 650.0, 2.0);
    EXPECT_EQ(set.markers[1].position, 40000.0);
}

// The processor hands its frames over without copying them: the spectrum
// buffer scales the last frame into its time block only when the block is
// read. Whatever the overlap, and across the restarts of finished readings,
// the frame handed over is still the one read after every later sample but
// the one that completes the next frame, and after the processor is gone.
TEST(BufferOutput, AFrameHandedOverIsTheTimeBlockReadUntilTheNextIsHandedOver)
{
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    constexpr uint32_t kFrame = 1024;
    for (const int overlap : {0, 50, 67, 75, 90}) {
        SCOPED_TRACE(overlap);
        auto buffer = make_buffer(type);
        auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
        BufferOutput output(*buffer, [] { return at(5); });
        SignalAnalysis::CellSettings cell = spectrum_cell(*buffer);
        cell.averages = 3; // every third frame finishes a reading; the next starts afresh
        cell.overlap = overlap;
        cell.scale = -2.5;
        auto processor = SignalAnalysis::CreateProcessor(cell);
        ASSERT_NE(processor, nullptr);
        ASSERT_TRUE(processor->Init(&output));
        processor->StartReading();

        std::vector<double> fed;
        uint32_t handed = 0;
        uint32_t checked = 0;
        auto expect_last_frame = [&](uint32_t reading) {
            std::lock_guard guard(spec.GetLock());
            spec.FormDeferredValues();
            ASSERT_EQ(spec.timeBlock.size(), size_t(kFrame));
            const size_t first = fed.size() - kFrame;
            for (uint32_t j = 0; j < kFrame; ++j)
                ASSERT_EQ(spec.timeBlock[j], fed[first + j] * 2.5)
                    << "reading " << reading << ", sample " << j;
        };
        std::vector<double> atHandOver;
        while (handed < 20 && fed.size() < 100 * kFrame) {
            const double x = double(fed.size() + 1);
            fed.push_back(x);
            processor->ProcessBlock(&x, nullptr, 1);
            if (output.Readings() != handed) {
                handed = output.Readings();
                atHandOver = fed;
                // A finished reading: the next one, as the engine starts it.
                if (handed % 3 == 0)
                    processor->StartReading();
            }
            // The next sample completes a frame: everything else of it is
            // built by now.
            if (handed > checked && processor->GetSamplesCollected() + 1 == kFrame) {
                std::swap(fed, atHandOver);
                expect_last_frame(handed);
                std::swap(fed, atHandOver);
                checked = handed;
            }
        }
        ASSERT_EQ(handed, 20u);
        // The last frame, read once the processor is gone.
        const std::vector<double> last = fed;
        processor.reset();
        fed = last;
        expect_last_frame(handed);
    }
}

// The averaged lines of a spectrum are handed over, not copied: the buffer
// forms its phases from them when they are read. Read while the processor
// already forms the next spectrum (its listeners are told after the next
// sums are formed, before they are handed over), and read once the
// processor is gone, they are still the phases of the last reading handed
// over - also across the start of a new reading.
// The cell of the readings handed over below: three averages of frames
// overlapping by half, each reading started afresh when it has finished.
SignalAnalysis::CellSettings handover_cell(const k7700::DataBuffer& buffer)
{
    SignalAnalysis::CellSettings cell = spectrum_cell(buffer);
    cell.averages = 3;
    cell.overlap = 50;
    return cell;
}

// Twenty half frames of a tone and a chirp through both processors block
// by block; a processor whose reading has finished starts the next, as the
// engine starts it. `after` runs after each block.
void feed_side_by_side(SignalAnalysis::DataProcessorSpec& reference,
                       SignalAnalysis::DataProcessorSpec& processor, const BufferOutput& output,
                       const std::function<void(int)>& after = {})
{
    constexpr int kFrame = 1024;
    std::vector<double> x(kFrame / 2);
    uint32_t started = 0;
    for (int block = 0; block < 20; ++block) {
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = double(block * kFrame / 2 + int(i)) / kRate;
            x[i] = std::sin(2 * M_PI * 700.0 * t + 0.1 * block) + 0.3 * std::cos(2 * M_PI * 3100.0 * t * t);
        }
        reference.ProcessBlock(x.data(), nullptr, int(x.size()));
        processor.ProcessBlock(x.data(), nullptr, int(x.size()));
        if (output.Readings() / 3 > started) {
            started = output.Readings() / 3;
            reference.StartReading();
            processor.StartReading();
        }
        if (after)
            after(block);
    }
}

// Reading `reading` of `copied` is what `spec` shows, formed as a reader
// forms it: `shown` (values, values2) equal to `kept` (amplitude, phases)
// bit for bit over the cell's lines.
void expect_shown(DataBufferSpec& spec, const RecordingOutput& copied, size_t reading, size_t lines,
                  std::vector<double> DataBufferSpec::*shown, std::vector<double> StoredReading::*kept)
{
    std::lock_guard guard(spec.GetLock());
    spec.FormDeferredValues();
    ASSERT_LT(reading, copied.readings.size());
    const std::vector<double>& want = copied.readings[reading].*kept;
    ASSERT_EQ(want.size(), lines);
    for (size_t k = 0; k < lines; ++k)
        ASSERT_EQ((spec.*shown)[k], want[k]) << "reading " << reading << ", line " << k;
}

// The lines and the power sums of a linear average reach a spectrum buffer
// as they are, its phases and amplitude formed when read: read at any time
// until the next reading is handed over (also while the processor forms
// that one, and after the processor is gone), they are those of the
// reading handed over last, bit for bit as an output that forms every
// reading at once gets them.
TEST(BufferOutput, LinesAndPowerSumsHandedOverAreWhatIsReadUntilTheNextAreHandedOver)
{
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto buffer = make_buffer(type);
    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    // Each reading is published with its harmonic values first: the new
    // lines are formed by then, the new reading not yet handed over.
    struct Output : BufferOutput {
        using BufferOutput::BufferOutput;
        void SetHarmonics(const double* values) override
        {
            if (beforeHandOver)
                beforeHandOver();
            BufferOutput::SetHarmonics(values);
        }
        std::function<void()> beforeHandOver;
    } output(*buffer, [] { return at(5); });
    const SignalAnalysis::CellSettings cell = handover_cell(*buffer);
    const auto lines = static_cast<size_t>(cell.valueCount);

    // The same processor into an output that forms every reading's phases
    // and amplitude at once: what each reading must show.
    RecordingOutput copied;
    SignalAnalysis::DataProcessorSpec reference(cell);
    ASSERT_TRUE(reference.Init(&copied));
    reference.StartReading();
    auto processor = std::make_unique<SignalAnalysis::DataProcessorSpec>(cell);
    ASSERT_TRUE(processor->Init(&output));
    processor->StartReading();

    auto expect_reading = [&](size_t reading) {
        expect_shown(spec, copied, reading, lines, &DataBufferSpec::values, &StoredReading::spectrum);
        expect_shown(spec, copied, reading, lines, &DataBufferSpec::values2, &StoredReading::phase);
    };
    size_t checks = 0;
    output.beforeHandOver = [&] {
        if (output.Readings() == 0)
            return;
        expect_reading(output.Readings() - 1);
        ++checks;
    };
    // The processor's own amplitude is the last one handed over too.
    feed_side_by_side(reference, *processor, output, [&](int block) {
        if (copied.readings.empty())
            return;
        const std::vector<double>& last = copied.readings.back().spectrum;
        EXPECT_TRUE(std::equal(last.begin(), last.end(), processor->Amplitude())) << "block " << block;
    });
    ASSERT_EQ(output.Readings(), copied.readings.size());
    ASSERT_GE(output.Readings(), 12u);
    EXPECT_EQ(checks, output.Readings() - 1);
    // The last reading, read once the processor is gone.
    processor.reset();
    expect_reading(copied.readings.size() - 1);
}

// A time record given scaled: a spectrum buffer takes the samples × scale
// into its time block (as much as the block holds, nothing after it); a
// time buffer takes them through the caller's scratch array as a time
// record without marks.
TEST(BufferOutput, ScaledTimeRecordsReachTheSpectrumsTimeBlockAndTimeRecords)
{
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 400;
    auto spectrum = make_buffer(type);
    BufferOutput spectrumOut(*spectrum);
    std::vector<double> frame(2000);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0.25 * double(i) - 100.0;
    std::vector<double> scratch(frame.size(), -7.0);
    spectrumOut.Lock();
    std::vector<double> lines(400, 1.0);
    spectrumOut.SetSpectrum(lines.data(), nullptr, 400);
    auto& spec = dynamic_cast<DataBufferSpec&>(*spectrum);
    ASSERT_EQ(spec.timeBlock.size(), 1024u);
    spectrumOut.SetScaledTimeRecord(frame.data(), -3.0, 1000, scratch.data());
    spectrumOut.Unlock();
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(spec.timeBlock[i], frame[i] * -3.0) << i;
    EXPECT_EQ(spec.timeBlock[1000], 0.0) << "beyond the record";
    spectrumOut.Lock();
    spectrumOut.SetScaledTimeRecord(frame.data(), 2.0, int(frame.size()), scratch.data());
    spectrumOut.Unlock();
    EXPECT_EQ(spec.timeBlock.size(), 1024u);
    EXPECT_EQ(spec.timeBlock[1023], frame[1023] * 2.0);
    EXPECT_EQ(scratch[0], -7.0) << "the spectrum needs no scratch";

    auto time = make_buffer(time_type(4));
    BufferOutput timeOut(*time);
    timeOut.Lock();
    timeOut.SetScaledTimeRecord(frame.data() + 400, 0.5, 4, scratch.data());
    timeOut.Unlock();
    auto& t = dynamic_cast<DataBufferTime&>(*time);
    const std::vector<double> expected = {0.0, 0.125, 0.25, 0.375};
    EXPECT_EQ(t.values, expected);
    EXPECT_EQ(t.statusBytes, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(t.minimum, 0.0);
    EXPECT_EQ(t.maximum, 0.375);
}

TEST(BufferOutput, TimeRecordsAndValuesGoToTheirClasses)
{
    auto time = make_buffer(time_type(4));
    BufferOutput timeOut(*time);
    const double samples[4] = {1.0, -2.0, 3.0, 0.5};
    const uint8_t marks[4] = {0, 1, 0, 0};
    timeOut.Lock();
    timeOut.SetTimeRecord(samples, marks, 4);
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 1;
    header.speed = 12.5;
    header.elapsedSeconds = 7;
    timeOut.SetProgress(3);
    timeOut.StoreReading(header, true, true);
    timeOut.Unlock();
    EXPECT_EQ(time->elapsedSeconds, 3);
    EXPECT_EQ(time->header.secondsDone, 7u);
    auto& t = dynamic_cast<DataBufferTime&>(*time);
    EXPECT_EQ(t.values, std::vector<double>(samples, samples + 4));
    EXPECT_EQ(t.statusBytes, std::vector<uint8_t>(marks, marks + 4));
    EXPECT_EQ(t.minimum, -2.0);
    EXPECT_EQ(t.maximum, 3.0);
    EXPECT_EQ(t.header.speed, 12.5);

    // The value's range runs over the raw values of one record and starts
    // again with the next record; a reading without a value widens nothing.
    auto overall = make_buffer(type_record(DT_WIDEBAND));
    BufferOutput valueOut(*overall);
    auto& s = dynamic_cast<DataBufferStatic&>(*overall);
    const struct {
        double value, raw;
        bool complete;
        double minimum, maximum;
    } steps[] = {{1.0, 4.0, false, 4.0, 4.0},
                 {1.5, undef_value(), false, 4.0, 4.0}, // no value: the range stays
                 {2.0, 1.0, true, 1.0, 4.0},
                 {5.0, 5.0, false, 5.0, 5.0}};
    for (const auto& step : steps) {
        valueOut.SetValue(step.value, step.raw);
        valueOut.StoreReading(header, step.complete, true);
        EXPECT_EQ(s.value, step.value);
        EXPECT_EQ(s.minimum, step.minimum);
        EXPECT_EQ(s.maximum, step.maximum);
    }
    // A spectrum offered to a value buffer is not taken.
    const double amplitude[2] = {9.0, 9.0};
    valueOut.SetSpectrum(amplitude, nullptr, 2);
    EXPECT_EQ(s.value, 5.0);
}

TEST(BufferOutput, OctaveBandsAndTotalsAreStoredAndReadBack)
{
    kr7test::TempDir dir;
    const DataCellTypeParam type = type_record(DT_OCTAVE_SPECTRUM);
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer, [] { return at(5); });
    const uint32_t n = buffer->header.valueCount;
    ASSERT_GT(n, 0u);
    std::vector<double> bands(n);
    for (uint32_t i = 0; i < n; ++i)
        bands[i] = 0.5 + i;
    output.Lock();
    output.SetBands(bands.data(), static_cast<int>(n), 7.0, 6.0, 7.0);
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 1;
    output.StoreReading(header, true, true);
    output.Unlock();
    // Bands offered to a value buffer are not taken.
    auto overall = make_buffer(type_record(DT_WIDEBAND));
    BufferOutput valueOut(*overall);
    valueOut.SetBands(bands.data(), static_cast<int>(n), 1.0, 1.0, 1.0);

    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(6), L""));
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_EQ(reader->GetRecordCount(), 1u);
    ASSERT_TRUE(reader->LoadRecord(0));
    auto& back = dynamic_cast<DataBufferOctave&>(*reader);
    EXPECT_EQ(*back.leading[0], 7.0);
    EXPECT_EQ(*back.leading[1], 6.0);
    EXPECT_EQ(*back.leading[2], 7.0);
    EXPECT_EQ(std::vector<double>(back.bands, back.bands + n), bands);
}

TEST(BufferOutput, CepstrumValuesWithTheirRange)
{
    auto buffer = make_buffer(type_record(DT_CEPSTRUM));
    BufferOutput output(*buffer);
    const double values[4] = {0.25, 0.25, -1.0, 4.0};
    output.Lock();
    output.SetTimeRecord(values, nullptr, 4);
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 1;
    output.StoreReading(header, true, true);
    output.Unlock();
    auto& ceps = dynamic_cast<DataBufferCeps&>(*buffer);
    EXPECT_EQ(std::vector<double>(ceps.values.begin(), ceps.values.begin() + 4),
              std::vector<double>(values, values + 4));
    EXPECT_EQ(ceps.minimum, -1.0);
    EXPECT_EQ(ceps.maximum, 4.0);
}

TEST(BufferOutput, GapsAmpPhaseUltrasoundValuesAndDensityCounts)
{
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 1;
    const double values[4] = {1.5, -2.0, 0.25, 0.75};

    auto gaps = make_buffer(type_record(DT_CENTER_LINE));
    BufferOutput gapsOut(*gaps);
    gapsOut.SetRecordValues(values, 4);
    gapsOut.StoreReading(header, true, true);
    auto& g = dynamic_cast<DataBufferGaps&>(*gaps);
    EXPECT_EQ(g.gap1, 1.5);
    EXPECT_EQ(g.gap2, -2.0);
    EXPECT_EQ(g.centreX, 0.25);
    EXPECT_EQ(g.centreY, 0.75);

    // Before, amp+phase buffers measured through the engine never got
    // their values: a balancer run showed nothing. The buffer keeps the
    // range of the single amplitudes handed with the readings of a record
    // (a reading without a value widens nothing); the next record starts it
    // afresh.
    for (const DataType type : {DT_APS, DT_COMPLEX_SMAX}) {
        auto aps = make_buffer(type_record(type));
        BufferOutput apsOut(*aps);
        auto& a = dynamic_cast<DataBufferAps&>(*aps);
        const struct {
            double single;
            bool complete;
            double minimum, maximum;
        } readings[] = {{0.5, false, 0.5, 0.5},
                        {undef_value(), false, 0.5, 0.5},
                        {0.25, false, 0.25, 0.5},
                        {0.75, true, 0.25, 0.75},
                        {2.0, true, 2.0, 2.0}};
        for (const auto& r : readings) {
            apsOut.SetRecordValues(values, 4);
            apsOut.SetValue(values[0], r.single);
            apsOut.StoreReading(header, r.complete, true);
            EXPECT_EQ(a.amplitude, 1.5) << type;
            EXPECT_EQ(a.phase, -2.0) << type;
            EXPECT_EQ(a.minimum, r.minimum) << type << " single " << r.single;
            EXPECT_EQ(a.maximum, r.maximum) << type << " single " << r.single;
        }
    }

    // A phase shift keeps its gain, phase difference and coherence.
    auto shift = make_buffer(type_record(DT_PHASE_SHIFT));
    BufferOutput shiftOut(*shift);
    shiftOut.SetRecordValues(values, 3);
    shiftOut.StoreReading(header, true, true);
    auto& p = dynamic_cast<DataBufferPhaseShift&>(*shift);
    EXPECT_EQ(p.values[0], 1.5);
    EXPECT_EQ(p.values[1], -2.0);
    EXPECT_EQ(p.values[2], 0.25);

    auto ultrasound = make_buffer(type_record(DT_ULTRASOUND));
    BufferOutput ultrasoundOut(*ultrasound);
    ultrasoundOut.SetRecordValues(values, 2);
    auto& u = dynamic_cast<DataBufferUltrasound&>(*ultrasound);
    EXPECT_EQ(u.value1, 1.5);
    EXPECT_EQ(u.value2, -2.0);

    // Density values are counted; the first of a reading starts afresh.
    auto density = make_buffer(type_record(DT_DENSITY, DT_WIDEBAND));
    BufferOutput densityOut(*density);
    auto& d = dynamic_cast<DataBufferDensity&>(*density);
    for (const double v : {3.0, -3.0, 0.0})
        densityOut.CountDensityValue(v, v == 3.0);
    EXPECT_EQ(d.histogram.Total(), 3u);
    EXPECT_EQ(d.histogram.zeroCount, 1u);
    EXPECT_EQ(d.histogram.positive.at(7), 1u); // base 2, five classes per base
    densityOut.CountDensityValue(1.0, true);
    EXPECT_EQ(d.histogram.Total(), 1u);
    EXPECT_EQ(d.histogram.positive.at(0), 1u);
    // Gaps offered to a density buffer are not taken.
    densityOut.SetRecordValues(values, 4);
    EXPECT_EQ(d.histogram.Total(), 1u);
}

TEST(BufferOutput, DensityLogReplacesItsFileWhole)
{
    kr7test::TempDir dir;
    auto density = make_buffer(type_record(DT_DENSITY, DT_DC));
    density->item.id = 17;
    BufferOutput out(*density);
    out.SetDensityLogFolder(dir.path().wstring());
    const auto logged = [&] { return kr7test::read_bytes(dir / "density17.csv"); };

    for (const double v : {3.0, -3.0, 0.0, 3.5}) // 3.5 lies in class 9
        out.CountDensityValue(v, v == 3.0);
    out.WriteDensityLog();
    const std::string first = logged();
    EXPECT_EQ(first.rfind("interval: 2;\r\nbands per interval: 5;\r\n", 0), 0u) << first;
    EXPECT_NE(first.find("total: 4;\r\n"), std::string::npos);
    // Class 7 of each sign (edges 10^(7 w) and 10^(8 w), w = log10(2) / 5)
    // and the zero count, negative values first.
    EXPECT_NE(first.find("7;-3.03143;-2.63902;1;\r\n0;0;1;\r\n7;2.63902;3.03143;1;\r\n"), std::string::npos)
        << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), std::count(first.begin(), first.end(), '\r'));

    // A later, shorter reading leaves no tail of the first.
    out.CountDensityValue(1.0, true);
    out.WriteDensityLog();
    const std::string second = logged();
    EXPECT_LT(second.size(), first.size());
    EXPECT_NE(second.find("total: 1;\r\n"), std::string::npos);
    EXPECT_EQ(second.find("0;0;"), std::string::npos);
    EXPECT_EQ(second.find(";-"), std::string::npos);

    // Other buffers write no log, and a folder that is missing takes none.
    auto wideband = make_buffer(type_record(DT_WIDEBAND));
    wideband->item.id = 18;
    BufferOutput other(*wideband);
    other.SetDensityLogFolder(dir.path().wstring());
    other.WriteDensityLog();
    EXPECT_FALSE(std::filesystem::exists(dir / "density18.csv"));
    out.SetDensityLogFolder((dir / "missing").wstring());
    out.WriteDensityLog();
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(logged(), second);
}

TEST(BufferOutput, ResultRecordsGoToTheMerolAndMotorCurrentBuffers)
{
    std::array<uint8_t, 100> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i + 1);

    // Each takes its record's size of a longer one.
    auto merol = make_buffer(type_record(DT_MEROL));
    BufferOutput merolOut(*merol);
    merolOut.SetResultRecord(bytes.data(), int(bytes.size()));
    auto& m = dynamic_cast<DataBufferMerol&>(*merol);
    EXPECT_TRUE(std::equal(m.result.begin(), m.result.end(), bytes.begin()));

    auto mca = make_buffer(type_record(DT_MCSA));
    BufferOutput mcaOut(*mca);
    mcaOut.SetResultRecord(bytes.data(), 3);
    auto& c = dynamic_cast<DataBufferMca&>(*mca);
    EXPECT_EQ(c.result[2], 3);
    EXPECT_EQ(c.result[3], 0); // a shorter record leaves the rest
    mcaOut.SetResultRecord(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(std::equal(c.result.begin(), c.result.end(), bytes.begin()));
}

// The module's value of a reading goes into the stored record's field at
// 91: a motor-current record is read back with its supply frequency.
TEST(BufferOutput, RecordsCarryTheModulesValueAndAMotorRecordItsSupply)
{
    kr7test::TempDir dir;
    DataCellTypeParam type = type_record(DT_MCSA);
    type.params.mcsa.mcsaCount1 = 2;
    type.params.mcsa.mcsaCount2 = 28;
    auto buffer = make_buffer(type);
    BufferOutput out(*buffer, [] { return at(5); });
    SignalAnalysis::ReadingHeader reading;
    reading.speed = 24.5;
    reading.averagesDone = 1;
    reading.modulValue = 50.0f;
    out.StoreReading(reading, true, true);
    {
        std::lock_guard guard(buffer->GetLock());
        float stored = 0.0f;
        std::memcpy(&stored, buffer->header.proc91, sizeof stored);
        EXPECT_EQ(stored, 50.0f);
    }
    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(6), L""));
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(reader->LoadRecord(0));
    const DataBufferMca::MotorPlan& plan = dynamic_cast<DataBufferMca&>(*reader).plan;
    EXPECT_EQ(plan.supply, 50.0);
    EXPECT_EQ(plan.speed, 24.5);
    EXPECT_FALSE(plan.supplyInvalid);
    EXPECT_NEAR(plan.polePass, 2.0, 1e-9); // 2 p (fL / p − n)
}

// A stored record carries the module's trigger type and the reading's
// trigger offset, the trigger's index in the record, which the graphs count
// their abscissa from; a delay's negative offset reads back signed.
TEST(BufferOutput, RecordsCarryTheTriggerTypeAndTheTriggerOffset)
{
    const struct {
        const char* name;
        int triggerType;
        int32_t offset;
    } cases[] = {
        {"free run", 0, 0},
        {"amplitude trigger, a tenth before it", 3, 102},
        {"tacho trigger, a tenth's delay", 2, -102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = make_buffer(time_type(4));
        buffer->header.proc20 = 7; // left by an earlier record
        buffer->header.proc25 = 9;
        BufferOutput out(*buffer);
        out.SetTriggerType(c.triggerType);
        const double samples[4] = {1.0, 2.0, 3.0, 4.0};
        const uint8_t marks[4] = {};
        SignalAnalysis::ReadingHeader header;
        header.averagesDone = 1;
        header.triggerOffset = c.offset;
        out.Lock();
        out.SetTimeRecord(samples, marks, 4);
        out.StoreReading(header, true, true);
        out.Unlock();
        EXPECT_EQ(buffer->header.proc20, uint32_t(c.triggerType));
        EXPECT_EQ(static_cast<int32_t>(buffer->header.proc25), c.offset);
    }
}

TEST(BufferOutput, ACompleteReadingTakesTheConditionBitsOfItsTresholdCell)
{
    // The treshold cell's reading stayed below its level (0x20000).
    const struct {
        const char* name;
        uint32_t tresholdStatus;
        bool complete;
        uint32_t want;
    } cases[] = {
        {"below the level", 0x20000, true, 0x20000},
        {"reached the level", 0, true, 0},
        {"a partial reading", 0x20000, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto treshold = make_buffer(time_type(4));
        auto gated = make_buffer(time_type(4));
        DataRecordHeader h = treshold->header;
        h.status = c.tresholdStatus;
        ASSERT_TRUE(treshold->CommitRecord(h, false, true));
        gated->SetStatusSource(treshold.get());
        BufferOutput out(*gated);
        const double samples[4] = {1.0, 2.0, 3.0, 4.0};
        SignalAnalysis::ReadingHeader header;
        header.status = 0;
        header.averagesDone = 1;
        out.Lock();
        out.SetTimeRecord(samples, nullptr, 4);
        out.StoreReading(header, c.complete, true);
        out.Unlock();
        EXPECT_EQ(uint32_t{gated->header.status}, c.want);
    }
}

// Before a measurement the scalar list of a buffer becomes as many zeros as
// its processor writes scalar values, whatever an earlier run left in it;
// a list asked for no values stays as it is.
TEST(BufferOutput, BuffersAreSizedForTheScalarValuesOfTheirProcessors)
{
    const std::complex<double> earlier(2.5, -1.0);
    const struct {
        const char* name;
        DataType type;
        unsigned count;
        std::vector<std::complex<double>> before, after;
    } cases[] = {
        {"merol", DT_MEROL, 6, {}, std::vector<std::complex<double>>(6)},
        {"merol after a run", DT_MEROL, 6, {earlier, earlier}, std::vector<std::complex<double>>(6)},
        {"motor current", DT_MCSA, 7, {}, std::vector<std::complex<double>>(7)},
        {"spectrum", DT_SPEC, 1, {}, std::vector<std::complex<double>>(1)},
        {"overall value after a run", DT_WIDEBAND, 1, {earlier}, std::vector<std::complex<double>>(1)},
        {"merol asked for none", DT_MEROL, 0, {earlier}, {earlier}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = make_buffer(type_record(c.type));
        ASSERT_NE(buffer, nullptr);
        buffer->complexValues = c.before;
        BufferOutput(*buffer).SizeScalarValues(c.count);
        EXPECT_EQ(buffer->complexValues, c.after);
    }
}

// A response of `lines` lines and `samples` time samples whose arrays hold
// distinct ramps, so a value in the wrong node shows.
struct ResponseArrays {
    explicit ResponseArrays(int lines, int samples)
    {
        for (int k = 0; k < 7; ++k) {
            std::vector<double>& v = values[size_t(k)];
            v.resize(size_t(k < 5 ? lines : samples));
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = 100.0 * k + 0.5 * double(i);
        }
        arrays.re = values[0].data();
        arrays.im = values[1].data();
        arrays.coherence = values[2].data();
        arrays.spectrumX = values[3].data();
        arrays.spectrumY = values[4].data();
        arrays.lines = lines;
        arrays.timeX = values[5].data();
        arrays.timeY = values[6].data();
        arrays.samples = samples;
    }
    std::array<std::vector<double>, 7> values;
    SignalAnalysis::FrequencyResponseArrays arrays;
};

TEST(BufferOutput, FrequencyResponseIsStoredAndReadBack)
{
    kr7test::TempDir dir;
    DataCellTypeParam type = type_record(DT_FRESP);
    type.params.fresp.lines = 400;
    type.params.fresp.fmax = 1000.0f;
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer, [] { return at(5); });
    const int lines = 401;
    ResponseArrays r(lines, 1024);
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 4;
    output.Lock();
    output.SetFrequencyResponse(r.arrays);
    output.StoreReading(header, true, true);
    output.Unlock();
    auto& frf = dynamic_cast<DataBufferFrf&>(*buffer);
    EXPECT_EQ(frf.header.valueCount, uint32_t(lines));
    EXPECT_EQ(frf.header.readingsDone, 4u);
    EXPECT_EQ(frf.tin.FindValues(0), r.values[5]);
    EXPECT_EQ(frf.tout.FindValues(0), r.values[6]);
    EXPECT_EQ(frf.ain.FindValues(0), r.values[3]);
    EXPECT_EQ(frf.aout.FindValues(0), r.values[4]);

    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(6), L""));
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_EQ(reader->GetRecordCount(), 1u);
    ASSERT_TRUE(reader->LoadRecord(0));
    auto& back = dynamic_cast<DataBufferFresp&>(*reader);
    EXPECT_EQ(back.re.FindValues(0), r.values[0]);
    EXPECT_EQ(back.im.FindValues(0), r.values[1]);
    EXPECT_EQ(back.coh.FindValues(0), r.values[2]);

    // The phase-assigned spectrum has no response spectrum of its own.
    type.params.fresp.frespResult = FRESP_RESULT_PAS;
    auto pas = make_buffer(type);
    BufferOutput pasOut(*pas);
    pasOut.SetFrequencyResponse(r.arrays);
    auto& p = dynamic_cast<DataBufferPas&>(*pas);
    EXPECT_EQ(p.re.FindValues(0), r.values[0]);
    EXPECT_EQ(p.ain.FindValues(0), r.values[3]);
    EXPECT_EQ(p.GetAoutValues(0), nullptr);
}

} // namespace

TEST(BufferOutput, OrbitRecordsKeepBothProbesTheirComponentsAndMarks)
{
    auto buffer = make_buffer(type_record(DT_ORBIT));
    BufferOutput output(*buffer);
    const double a[3] = {1.0, -2.0, 0.5}, b[3] = {0.0, 1.0, 2.0};
    const double x[3] = {3.0, 4.0, 5.0}, y[3] = {-1.0, -2.0, -3.0};
    const uint8_t marks[3] = {1, 0, 0};
    output.Lock();
    output.SetOrbit(a, b, x, y, marks, 3, -3.0, 5.0);
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 1;
    output.StoreReading(header, true, true);
    output.Unlock();
    auto& orbit = dynamic_cast<DataBufferOrbit&>(*buffer);
    EXPECT_EQ(orbit.header.valueCount, 3u);
    EXPECT_EQ(std::vector<double>(orbit.x.begin(), orbit.x.begin() + 3), std::vector<double>(a, a + 3));
    EXPECT_EQ(std::vector<double>(orbit.y.begin(), orbit.y.begin() + 3), std::vector<double>(b, b + 3));
    EXPECT_EQ(std::vector<double>(orbit.xDerived.begin(), orbit.xDerived.begin() + 3),
              std::vector<double>(x, x + 3));
    EXPECT_EQ(std::vector<double>(orbit.yDerived.begin(), orbit.yDerived.begin() + 3),
              std::vector<double>(y, y + 3));
    EXPECT_EQ(orbit.statusBytes[0], 1);
    EXPECT_EQ(orbit.minimum, -3.0);
    EXPECT_EQ(orbit.maximum, 5.0);
    EXPECT_TRUE(orbit.hasRecord);
}

// Before, the orders and the filtered orbit measured through the engine
// never reached their buffers: every order showed no value.
TEST(BufferOutput, OrdersOfAProcessorReachTheOrdersBuffer)
{
    DataCellTypeParam type = type_record(DT_ORDERS);
    type.params.orda.orders.halfOrder = 0;
    type.params.orda.orders.count = 3;
    auto buffer = make_buffer(type);
    auto masterBuffer = make_buffer(type_record(DT_WIDEBAND));
    BufferOutput output(*buffer), masterOutput(*masterBuffer);

    // Orders 1 and 2 of a shaft at 16 Hz, 8 revolutions a block.
    SignalAnalysis::CellSettings cell;
    cell.sampleRate = 8192.0;
    cell.fmax = 400.0;
    cell.revolutions = 8;
    cell.readings = 1000;
    cell.dataType = 56;
    SignalAnalysis::DataProcessorOrdAnalyzer master(cell);
    cell.dataType = 9;
    cell.averages = 1;
    SignalAnalysis::DataProcessorOrdaNew orders(cell);
    ASSERT_TRUE(master.Init(&masterOutput));
    ASSERT_TRUE(orders.Init(&output));
    ASSERT_TRUE(orders.SetDependencyInput(&master, SignalAnalysis::OrdersSetting{false, 3}));
    master.StartReading();
    orders.StartReading();
    constexpr int kPerRev = 512;
    for (int i = 0; i < 40 * kPerRev; ++i) {
        const double theta = 2 * M_PI * i / kPerRev;
        master.ProcessSample(std::cos(theta - 1.1) + 0.5 * std::cos(2 * theta + 2.0), i % kPerRev == 0);
        master.Poll();
        orders.Poll();
    }
    ASSERT_GE(output.Readings(), 1u);
    auto& orda = dynamic_cast<DataBufferOrda&>(*buffer);
    std::lock_guard guard(orda.GetLock());
    EXPECT_TRUE(orda.hasRecord);
    EXPECT_NEAR(orda.currentHeader->speed, 16.0, 1e-9);
    EXPECT_TRUE(is_undef(orda.amplitudes[0])); // no half order
    EXPECT_NEAR(orda.amplitudes[1], 1.0 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(orda.phases[1], -1.1 * 180.0 / M_PI, 0.5);
    EXPECT_NEAR(orda.amplitudes[2], 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(orda.phases[2], 2.0 * 180.0 / M_PI, 0.5);
    EXPECT_NEAR(orda.amplitudes[3], 0.0, 0.005);
    // Orders beyond the cell's count have none.
    EXPECT_TRUE(is_undef(orda.amplitudes[4]));
    EXPECT_TRUE(is_undef(orda.phases[10]));
    EXPECT_TRUE(orda.extraA.empty());
    EXPECT_EQ(orda.scale, orda.amplitudes[1]); // the graph's range: the largest order
}

TEST(BufferOutput, OrderRangesAndFilteredOrbitsAreStored)
{
    SignalAnalysis::ReadingHeader header;
    header.averagesDone = 2;
    // Orders ½ … 2: amplitudes, phases, smallest and largest amplitudes.
    DataCellTypeParam type = type_record(DT_ORDERS);
    type.params.orda.orders.halfOrder = 1;
    type.params.orda.orders.count = 2;
    auto buffer = make_buffer(type);
    BufferOutput output(*buffer);
    const double values[12] = {0.1, 1.0, 0.5, 10.0, 20.0, 30.0, 0.05, 0.9, 0.4, 0.2, 1.1, 0.6};
    output.SetRecordValues(values, 12);
    output.StoreReading(header, false, true);
    auto& orda = dynamic_cast<DataBufferOrda&>(*buffer);
    EXPECT_EQ(std::vector<double>(orda.amplitudes, orda.amplitudes + 3),
              std::vector<double>(values, values + 3));
    EXPECT_EQ(std::vector<double>(orda.phases, orda.phases + 3), std::vector<double>(values + 3, values + 6));
    ASSERT_EQ(orda.extraA.size(), DataBufferOrda::kOrders);
    ASSERT_EQ(orda.extraB.size(), DataBufferOrda::kOrders);
    EXPECT_EQ(std::vector<double>(orda.extraA.begin(), orda.extraA.begin() + 3),
              std::vector<double>(values + 6, values + 9));
    EXPECT_EQ(std::vector<double>(orda.extraB.begin(), orda.extraB.begin() + 3),
              std::vector<double>(values + 9, values + 12));
    EXPECT_TRUE(is_undef(orda.extraB[3]));
    EXPECT_EQ(orda.channelValues.size(), 4u);
    EXPECT_EQ(orda.scale, 1.1); // the largest of the maxima
    // A count that fits no layout of the cell's orders changes nothing.
    output.SetRecordValues(values, 5);
    EXPECT_EQ(orda.amplitudes[1], 1.0);

    auto forbit = make_buffer(type_record(DT_FILTERED_ORBIT));
    BufferOutput forbitOut(*forbit);
    std::vector<double> blocks(4 * 11 + 3);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = double(i);
    forbitOut.SetRecordValues(blocks.data(), int(blocks.size()));
    forbitOut.StoreReading(header, true, true);
    auto& f = dynamic_cast<DataBufferFOrbit&>(*forbit);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(std::vector<double>(f.blocks[b], f.blocks[b] + 11),
                  std::vector<double>(blocks.begin() + 11 * b, blocks.begin() + 11 * (b + 1)))
            << b;
}
