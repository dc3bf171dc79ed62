#include "engine/hwmodul.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <tuple>

#include "core/base/freqtables.h"
#include "device/instrument/instrumentglobals.h"
#include "dsp/coeffiles.h"
#include "dsp/octavebank.h"
#include "engine/dataprocessorrecord.h"
#include "engine/meascountdown.h"
#include "engine/speeddetectiongroup.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/meastimerecord.h"
#include "model/buffer/recordplayer.h"
#include "model/project/projectnames.h"
#include "platform/sys/fakeclock.h"
#include "tests/dsp/chains.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/preview_record.h"
#include "tests/support/wait_testutil.h"

namespace
{

using namespace enginetest;

std::unique_ptr<SignalAnalysis::DataProcessor> spectrum(RecordingOutput& output, int averages = 1,
                                                        double rate = kRate)
{
    SignalAnalysis::CellSettings cell = spectrum_cell(averages);
    cell.sampleRate = rate;
    auto p = SignalAnalysis::CreateProcessor(cell);
    EXPECT_TRUE(p->Init(&output));
    return p;
}

// Polls until `done` holds or the module's loop has ended; `done` runs on
// the test's thread, beside the module's, so it reads only what the module
// shares under a lock or atomically.
template <class Done> bool wait_for(HwModul& modul, Done done)
{
    return kr7test::wait_until([&] { return done() || !modul.IsAlive(); }, "the module's readings") && done();
}

class HwModulTest : public ::testing::Test
{
  protected:
    // Binds a 64-Hz sine and adds one spectrum of one average.
    void Prepare(RecordingOutput& output)
    {
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.AddMeas(spectrum(output), 0, code, errors));
        ASSERT_TRUE(modul_.EndInitialisation(errors));
    }
    // A run-up module (start mode 1) with the speed band 10 to 50 Hz.
    void PrepareRunUp(RecordingOutput& output)
    {
        modul.startMode = 1;
        modul.trigger.runupMinSpeed = 10;
        modul.trigger.runupMaxSpeed = 50;
        Prepare(output);
        modul_.runUp = true;
    }
    // Adds the processor on the first channel and starts the module.
    void StartMeas(std::unique_ptr<SignalAnalysis::DataProcessor> processor)
    {
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.AddMeas(std::move(processor), 0, code, errors));
        ASSERT_TRUE(modul_.EndInitialisation(errors));
        ASSERT_TRUE(modul_.Start());
    }
    // Adds the processor on the first channel and measures until the
    // module ends by itself.
    void MeasureToEnd(std::unique_ptr<SignalAnalysis::DataProcessor> processor)
    {
        ASSERT_NO_FATAL_FAILURE(StartMeas(std::move(processor)));
        modul_.WaitLoopEnd();
        modul_.PollItems();
    }
    void Finish()
    {
        modul_.StopModul(false, false);
        modul_.WaitLoopEnd();
        modul_.PollItems();
    }
    bool Bind(const std::string& json)
    {
        folder.Use(modul, json);
        int32_t code = -1;
        std::vector<CString> errors;
        return modul_.Init(&modul, false, 0, code, errors);
    }
    MainLogCapture log;
    GeneratorFolder folder;
    ModulSettings modul;
    HwModul modul_;
};

TEST(HwModulSource, MadeByTheSourceKind)
{
    struct Case {
        int32_t kind;
        const wchar_t* text;
    };
    const Case cases[] = {
        {SOURCE_BOARD, L"LIVE"},
        {SOURCE_RECORD, L"Rec"},
        {SOURCE_GENERATOR, L"GENERATOR"},
        {SOURCE_WAV, L"Wav"},
        {SOURCE_UNUSED, L"LIVE"},
        {SOURCE_DEMO, L"DEMO"},
        {SOURCE_MATH, L"MATH"},
        {SOURCE_SOUND_CARD, L"SOUND CARD"},
        {9, L"LIVE"},
        {99, L"LIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ModulSettings modul;
        modul.sourceKind = c.kind;
        std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
        ASSERT_NE(source, nullptr);
        CString text;
        source->GetKindText(text);
        EXPECT_STREQ(static_cast<const wchar_t*>(text), c.text);
    }
}

TEST_F(HwModulTest, SampleRateIsNegotiatedPerProcessor)
{
    struct Case {
        const char* name;
        std::vector<double> rates;
        std::vector<int32_t> codes;
        int32_t moduleRate;
    };
    const Case cases[] = {
        {"default rate", {32768}, {0}, 32768},
        {"raised to a supported rate", {65536}, {0}, 65536},
        {"unsupported rate refused", {50000}, {7}, 32768},
        // The earlier processor is then fed every second sample.
        {"a second rate raises the module", {32768, 65536}, {0, 0}, 65536},
        {"lower than the raised rate", {65536, 32768}, {0, 0}, 65536},
        {"decimated by 8", {32768, 4096}, {0, 0}, 32768},
        {"decimated by 3", {196608, 65536}, {0, 0}, 196608},
        {"no whole ratio of 2s and 3s", {32768, 6400}, {0, 7}, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 100}})"));
        std::vector<RecordingOutput> outputs(c.rates.size());
        for (size_t i = 0; i < c.rates.size(); ++i) {
            int32_t code = -1;
            std::vector<CString> errors;
            EXPECT_EQ(modul_.AddMeas(spectrum(outputs[i], 1, c.rates[i]), 0, code, errors), c.codes[i] == 0);
            EXPECT_EQ(code, c.codes[i]);
            EXPECT_EQ(errors.size(), c.codes[i] == 0 ? 0u : 1u);
        }
        EXPECT_EQ(modul_.SampleRate(), c.moduleRate);
    }
}

TEST_F(HwModulTest, AProcessorIsSharedOnlyWhenItsCellIsEqualAndWaitsForNoCondition)
{
    struct Case {
        const char* name;
        bool conditional;
        double treshold; // of the asked cell
        bool shared;
    };
    const Case cases[] = {
        {"equal cell", false, DBL_MAX, true},
        {"a condition of its own", true, DBL_MAX, false},
        {"another threshold", false, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        RecordingOutput output;
        int32_t code = -1;
        std::vector<CString> errors;
        StartRole role;
        role.conditional = c.conditional;
        ASSERT_TRUE(modul_.AddMeas(spectrum(output), 0, code, errors, role));
        SignalAnalysis::CellSettings asked = spectrum_cell(1);
        asked.sampleRate = kRate;
        asked.tresholdLevel = c.treshold;
        EXPECT_EQ(modul_.FindProcessor(asked, 0) != nullptr, c.shared);
    }
}

TEST_F(HwModulTest, GeneratorIsMeasuredUntilTheSpectrumIsComplete)
{
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64},
                         "AC3": {"type": "sine", "ampl": 1, "freq": 2048}})"));
    RecordingOutput first, third;
    int32_t code = -1;
    std::vector<CString> errors;
    ASSERT_TRUE(modul_.AddMeas(spectrum(first, 4), 0, code, errors));
    ASSERT_TRUE(modul_.AddMeas(spectrum(third, 2), 2, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(modul_.Start());
    // Free run: the module ends by itself once both spectra are complete.
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_TRUE(modul_.IsDone());
    ASSERT_FALSE(first.readings.empty());
    ASSERT_FALSE(third.readings.empty());
    EXPECT_TRUE(first.readings.back().complete);
    EXPECT_EQ(first.readings.back().header.averagesDone, 4);
    EXPECT_EQ(third.readings.back().header.averagesDone, 2);
    EXPECT_EQ(peak_line(first), 2);          // 64 Hz / 32 Hz
    EXPECT_EQ(peak_line(third), 64);         // 2048 Hz / 32 Hz
    EXPECT_EQ(modul_.ReadingsStarted(), 0u); // starting at once counts no reading
}

TEST_F(HwModulTest, AProcessorOfALowerRateIsFedDecimatedSamples)
{
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 384}})"));
    RecordingOutput full, decimated;
    int32_t code = -1;
    std::vector<CString> errors;
    ASSERT_TRUE(modul_.AddMeas(spectrum(full), 0, code, errors));
    ASSERT_TRUE(modul_.AddMeas(spectrum(decimated, 1, 4096.0), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    EXPECT_EQ(modul_.SampleRate(), 32768);
    ASSERT_TRUE(modul_.Start());
    modul_.WaitLoopEnd();
    modul_.PollItems();
    ASSERT_FALSE(full.readings.empty());
    ASSERT_FALSE(decimated.readings.empty());
    EXPECT_TRUE(decimated.readings.back().complete);
    // 1024 samples a frame: 32 Hz a line at the module's rate, 4 Hz at
    // 4096 samples/s.
    EXPECT_EQ(peak_line(full), 12);
    EXPECT_EQ(peak_line(decimated), 96);
    const std::vector<double>& lines = decimated.readings.back().spectrum;
    EXPECT_NEAR(lines[96], full.readings.back().spectrum[12], 0.05 * lines[96]);
}

// Once a short reading has its result, the hub stops the filter stages only
// it read through; a longer reading that shares the first of them must get
// the very samples it gets without the short one. Here the 4096 S/s
// spectrum ends after a frame and the 8192 S/s one goes on through the two
// steps down they share.
TEST_F(HwModulTest, AFinishedShortReadingLeavesTheLongerOnesAsTheyAreAlone)
{
    const char* signal = R"({"AC1": {"type": "sum", "generators": [
        {"type": "sine", "ampl": 1, "freq": 384}, {"type": "sine", "ampl": 0.25, "freq": 1000}]}})";
    struct Run {
        RecordingOutput full, longer, shorter;
    };
    const auto measure = [&](Run& run, bool withShort) {
        HwModul module;
        ModulSettings settings;
        folder.Use(settings, signal);
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(module.Init(&settings, false, 0, code, errors));
        // The full-rate reading fixes the module's rate in both runs.
        ASSERT_TRUE(module.AddMeas(spectrum(run.full), 0, code, errors));
        ASSERT_TRUE(module.AddMeas(spectrum(run.longer, 8, 8192.0), 0, code, errors));
        if (withShort) {
            ASSERT_TRUE(module.AddMeas(spectrum(run.shorter, 1, 4096.0), 0, code, errors));
        }
        ASSERT_TRUE(module.EndInitialisation(errors));
        ASSERT_EQ(module.SampleRate(), 32768);
        ASSERT_TRUE(module.Start());
        module.WaitLoopEnd();
        module.PollItems();
    };
    Run alone, together;
    measure(alone, false);
    measure(together, true);
    ASSERT_FALSE(together.shorter.readings.empty());
    EXPECT_TRUE(together.shorter.readings.back().complete);
    EXPECT_EQ(peak_line(together.shorter), 96); // 384 Hz / 4 Hz
    for (const auto& [name, a, b] : {std::tuple{"8192 S/s", &alone.longer, &together.longer},
                                     std::tuple{"full rate", &alone.full, &together.full}}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(a->readings.empty());
        ASSERT_FALSE(b->readings.empty());
        EXPECT_TRUE(b->readings.back().complete);
        EXPECT_EQ(b->readings.back().header.averagesDone, a->readings.back().header.averagesDone);
        EXPECT_EQ(b->readings.back().spectrum, a->readings.back().spectrum) << "bit for bit";
    }
    EXPECT_EQ(together.longer.readings.back().header.averagesDone, 8);
}

TEST_F(HwModulTest, StopAskingTheProcessorsWaitsForTheReading)
{
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    RecordingOutput output;
    int32_t code = -1;
    std::vector<CString> errors;
    // Many averages: the reading is still going when the stop comes.
    ASSERT_TRUE(modul_.AddMeas(spectrum(output, 100000), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    ASSERT_TRUE(modul_.Start());
    while (output.ReadingCount() == 0 && modul_.IsAlive())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    modul_.StopModul(false, true);
    EXPECT_TRUE(modul_.IsStopPending());
    EXPECT_TRUE(modul_.IsRunning());
    // Asked again without the processors: the stop is immediate.
    modul_.StopModul(false, false);
    EXPECT_FALSE(modul_.IsStopPending());
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_FALSE(modul_.IsAlive());
}

TEST_F(HwModulTest, APendingStopEndsTheModuleWhenTheReadingIsComplete)
{
    RecordingOutput output;
    modul.startMode = 1; // reads on until stopped
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    int32_t code = -1;
    std::vector<CString> errors;
    // A reading of many blocks: the stop comes while the first one runs.
    ASSERT_TRUE(modul_.AddMeas(spectrum(output, 1000), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(wait_for(modul_, [&] { return modul_.ReadingsStarted() > 0; }));
    modul_.StopModul(false, true);
    ASSERT_TRUE(modul_.IsStopPending());
    // Nobody stops it again: the reading completes and the module ends,
    // with no stop left pending.
    modul_.WaitLoopEnd();
    EXPECT_FALSE(modul_.IsStopPending());
    modul_.PollItems();
    ASSERT_FALSE(output.readings.empty());
    EXPECT_TRUE(output.readings.back().complete);
    EXPECT_EQ(output.readings.back().header.averagesDone, 1000);
}

// The status texts read the module's working trigger, its start mode and
// the trigger channel's sensor: the binding hands them to the status.
TEST_F(HwModulTest, TheBindingShowsTheStatusTheTriggerAndTheStartMode)
{
    modul.trigger.channel = 2;
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 100}})"));
    InstrumentStatus& status = modul_.Status();
    EXPECT_EQ(status.GetTrigger(), &modul.trigger);
    EXPECT_EQ(status.GetStartMode(), &modul.startMode);
    EXPECT_EQ(status.GetTriggerSensor(), &modul.OwnSensor(2));
}

TEST_F(HwModulTest, TriggerRecordBecomesTheTriggerInputAndSwitchesItsChannelOn)
{
    struct Case {
        const char* name;
        int32_t source;
        uint8_t levelTacho;
        uint8_t channel;
        bool ok;
        TriggerInput input; // external, tacho, manual, amplitude, channel, level, levelTacho, hysteresis
        bool channelOn;
    };
    const Case cases[] = {
        {"external", k7700::TRIGGER_EXTERNAL, 0, 2, true, {1, 0, 0, 0, 2, 0.5, 0, 0.25}, false},
        {"manual sequential",
         k7700::TRIGGER_MANUAL_SEQUENTIAL,
         0,
         2,
         true,
         {0, 0, 1, 0, 2, 0.5, 0, 0.25},
         false},
        {"amplitude", k7700::TRIGGER_AMPLITUDE, 0, 2, true, {0, 0, 0, 1, 2, 0.5, 0, 0.25}, true},
        {"tacho from a level", k7700::TRIGGER_TACHO, 1, 3, true, {0, 1, 0, 0, 3, 0.5, 1, 0.25}, true},
        {"amplitude beyond the module", k7700::TRIGGER_AMPLITUDE, 0, 6, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        RecordingOutput output;
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.AddMeas(spectrum(output), 0, code, errors));
        modul.trigger.source = c.source;
        modul.trigger.levelTacho = c.levelTacho;
        modul.trigger.channel = c.channel;
        modul.trigger.level = 0.5f;
        modul.trigger.hysteresis = 0.25f;
        ASSERT_EQ(modul_.EndInitialisation(errors), c.ok);
        if (!c.ok) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_STREQ(errors[0].GetString(), L"Record does not contain ac channel 7");
            continue;
        }
        const TriggerInput& t = modul_.Trigger();
        EXPECT_EQ(std::tie(t.external, t.tacho, t.manual, t.amplitude, t.channel, t.levelTacho),
                  std::tie(c.input.external, c.input.tacho, c.input.manual, c.input.amplitude,
                           c.input.channel, c.input.levelTacho));
        EXPECT_EQ(t.level, 0.5);
        EXPECT_EQ(t.hysteresis, 0.25);
        EXPECT_EQ(modul_.SourceRequest().acOn[c.channel], c.channelOn);
        EXPECT_TRUE(modul_.SourceRequest().acOn[0]) << "the processor's channel";
    }
}

TEST_F(HwModulTest, RefusesStartModesItCannotFollow)
{
    for (int32_t mode : {-1, 8}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        RecordingOutput output;
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.AddMeas(spectrum(output), 0, code, errors));
        modul.startMode = mode;
        EXPECT_FALSE(modul_.EndInitialisation(errors));
        ASSERT_EQ(errors.size(), 1u);
    }
}

// A speed cell stores a speed of 0 only when something measures the speed:
// from a speed source that has one, 0 is a standing machine; the block's
// own 0 (no tacho here) is no speed, and nothing is stored.
TEST_F(HwModulTest, ASpeedOfZeroIsStoredOnlyWhenTheModuleMeasuresIt)
{
    for (const bool measured : {false, true}) {
        SCOPED_TRACE(measured ? "speed source at 0 Hz" : "no speed source");
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        RecordingOutput spectrumOut, speedOut;
        SignalAnalysis::CellSettings cell;
        cell.dataType = 6;
        cell.averages = 1;
        cell.scale = 1.0;
        cell.sampleRate = kRate;
        auto speedCell = SignalAnalysis::CreateProcessor(cell);
        // As the engine does: the speed comes from the module's hub.
        speedCell->SetInputs(&modul_.Inputs());
        ASSERT_TRUE(speedCell->Init(&speedOut));
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.AddMeas(spectrum(spectrumOut), 0, code, errors));
        ASSERT_TRUE(modul_.AddMeas(std::move(speedCell), 0, code, errors));
        ASSERT_TRUE(modul_.EndInitialisation(errors));
        if (measured)
            modul_.SetSpeedSource(std::make_shared<SignalAnalysis::ValueSpeedSource>(0.0));
        ASSERT_TRUE(modul_.Start());
        // A guard against a speed that never comes, not a time limit.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        ASSERT_TRUE(wait_for(modul_, [&] {
            return (spectrumOut.ReadingCount() > 0 && (!measured || speedOut.ReadingCount() > 0)) ||
                   std::chrono::steady_clock::now() > giveUp;
        }));
        Finish();
        if (measured) {
            ASSERT_FALSE(speedOut.readings.empty());
            EXPECT_EQ(speedOut.readings.front().value, 0.0);
        } else {
            EXPECT_TRUE(speedOut.readings.empty());
        }
        modul_.SetSpeedSource(nullptr);
    }
}

TEST_F(HwModulTest, RunUpStartsOnlyInsideItsSpeedBand)
{
    RecordingOutput output;
    PrepareRunUp(output);
    auto speed = std::make_shared<SignalAnalysis::ValueSpeedSource>(5.0);
    modul_.SetSpeedSource(speed);
    ASSERT_TRUE(modul_.Start());
    // 5 Hz: after 2.5 s of blocks the status says why nothing starts.
    ASSERT_TRUE(wait_for(modul_, [&] { return modul_.Status().IsStartSpeedOutside(); }));
    EXPECT_EQ(modul_.ReadingsStarted(), 0u);
    EXPECT_TRUE(output.readings.empty());
    int64_t remaining = -1;
    EXPECT_FALSE(modul_.Status().GetStartDelay(remaining));
    speed->SetValue(20.0);
    EXPECT_TRUE(wait_for(modul_, [&] { return modul_.ReadingsStarted() > 0; }));
    EXPECT_TRUE(wait_for(modul_, [&] { return !modul_.Status().IsStartSpeedOutside(); }));
    Finish();
}

TEST_F(HwModulTest, ARunUpEndsOnceMoreReadingsThanItsLimitHaveStarted)
{
    RecordingOutput output;
    PrepareRunUp(output);
    modul_.runUpReadingLimit = 3;
    modul_.SetSpeedSource(std::make_shared<SignalAnalysis::ValueSpeedSource>(20.0));
    ASSERT_TRUE(modul_.Start());
    // Start mode 1 would read on for ever: the limit ends the module. An
    // output that keeps no record cannot say that the reading that passed
    // the limit may go, so the module ends after that reading is complete.
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_EQ(modul_.ReadingsStarted(), 4u);
    ASSERT_EQ(output.readings.size(), 4u);
    EXPECT_TRUE(output.readings.back().complete);
    EXPECT_EQ(modul_.Status().GetReadingCount(), 4);
}

// A spectrum cell measured into a spectrum buffer whose record asks for the
// same averages; counts the records the buffer stores as complete.
struct BufferedSpectrum {
    BufferedSpectrum(int lines, int averages)
    {
        cell = spectrum_cell(averages);
        cell.lines = lines;
        cell.valueCount = lines + 1;
        cell.lineSpacing = kRate / k7700::fft_size_for_lines(lines);
        cell.recordDuration = 1.0 / cell.lineSpacing;
        k7700::MeasItem item;
        item.id = 1;
        item.typeParam.SetType(k7700::DT_SPEC, 0, true);
        const uint32_t count = uint32_t(averages);
        item.typeParam.SetAvgnum(&count);
        buffer.reset(k7700::DataBuffer::Create(&item, nullptr));
        output = std::make_unique<k7700::BufferOutput>(*buffer);
        buffer->AddRecordListener([this](const k7700::DataBuffer* b) {
            ++committed;
            if (b->storeRecord != 0)
                ++stored;
        });
    }
    std::unique_ptr<SignalAnalysis::DataProcessor> Processor()
    {
        auto p = SignalAnalysis::CreateProcessor(cell);
        EXPECT_TRUE(p->Init(output.get()));
        return p;
    }
    SignalAnalysis::CellSettings cell;
    std::unique_ptr<k7700::DataBuffer> buffer;
    std::unique_ptr<k7700::BufferOutput> output;
    std::atomic<int> committed{0}; // every hand-over, partial ones too
    std::atomic<int> stored{0};    // complete readings
};

// A run-up past its reading limit ends without the reading it has just
// begun when its buffer holds a complete record: it stores the limit's
// readings.
TEST_F(HwModulTest, ARunUpWithACompleteRecordStoresAsManyReadingsAsItsLimit)
{
    BufferedSpectrum spectrum(400, 1);
    modul.startMode = 1;
    modul.trigger.runupMinSpeed = 10;
    modul.trigger.runupMaxSpeed = 50;
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    int32_t code = -1;
    std::vector<CString> errors;
    ASSERT_TRUE(modul_.AddMeas(spectrum.Processor(), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    modul_.runUp = true;
    modul_.runUpReadingLimit = 3;
    modul_.SetSpeedSource(std::make_shared<SignalAnalysis::ValueSpeedSource>(20.0));
    ASSERT_TRUE(modul_.Start());
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_EQ(modul_.ReadingsStarted(), 4u);
    EXPECT_EQ(spectrum.stored, 3);
    EXPECT_TRUE(spectrum.buffer->IsReadingComplete());
}

// A stop that asks the processors ends a reading at once when it has
// handed nothing over and the buffer holds a complete one; a reading that
// has handed over part of its averages is waited for.
TEST_F(HwModulTest, AStopAskingTheProcessorsWaitsOnlyForAReadingThatHandedOverPartOfItself)
{
    const struct {
        const char* name;
        int lines;    // 25600: one reading spans eight blocks
        int averages; // each average of 400 lines hands the reading over
        bool waits;
    } cases[] = {
        {"a second reading that has handed nothing over", 25600, 1, false},
        {"a reading with part of its averages handed over", 400, 100000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BufferedSpectrum spectrum(c.lines, c.averages);
        modul.startMode = 1; // reads on until stopped
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        ASSERT_NO_FATAL_FAILURE(StartMeas(spectrum.Processor()));
        // The first reading is stored (or, averaging, handed over in part)
        // and the next has begun.
        ASSERT_TRUE(wait_for(modul_, [&] {
            return c.waits ? spectrum.committed > 0 : spectrum.stored > 0 && modul_.ReadingsStarted() > 1;
        }));
        modul_.StopModul(false, true);
        EXPECT_EQ(modul_.IsStopPending(), c.waits);
        Finish();
        EXPECT_EQ(spectrum.buffer->IsReadingComplete(), !c.waits);
    }
}

TEST_F(HwModulTest, TimeAndSpeedChangeModesWaitForTheirChange)
{
    struct Case {
        const char* name;
        int32_t mode;
        float timeChange;  // s
        float speedChange; // Hz
    };
    const Case cases[] = {
        {"time change", 3, 3600.0f, 0.0f},
        {"speed change", 4, 0.0f, 5.0f},
        {"time or speed change", 7, 3600.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput output;
        modul.startMode = c.mode;
        modul.trigger.timeChange = c.timeChange;
        modul.trigger.speedChange = c.speedChange;
        Prepare(output);
        auto speed = std::make_shared<SignalAnalysis::ValueSpeedSource>(20.0);
        modul_.SetSpeedSource(speed);
        ASSERT_TRUE(modul_.Start());
        // The first reading starts at once; the next is late once its
        // reading is done and 2.5 s of blocks have passed.
        int64_t remaining = 0;
        ASSERT_TRUE(wait_for(modul_, [&] { return modul_.Status().GetStartDelay(remaining); }));
        EXPECT_EQ(modul_.ReadingsStarted(), 1u);
        EXPECT_EQ(output.readings.size(), 1u);
        if (c.timeChange > 0) {
            EXPECT_GT(remaining, 0);
            EXPECT_LE(remaining, int64_t(3597.5 * 1e7));
        }
        if (c.speedChange > 0) {
            // A change of the threshold starts the next reading.
            speed->SetValue(25.0);
            EXPECT_TRUE(wait_for(modul_, [&] { return modul_.ReadingsStarted() == 2; }));
        }
        Finish();
    }
}

TEST_F(HwModulTest, AMultiplexedModuleWithoutTriggerEndsAfterItsIdleTime)
{
    RecordingOutput output;
    modul.startMode = 1;
    modul.trigger.source = k7700::TRIGGER_EXTERNAL; // never arrives
    modul.pointSettings.mpx_wait_trig_timeout = 3;
    Prepare(output);
    modul_.multiplexed = true;
    ASSERT_TRUE(modul_.Start());
    // Nobody stops it: it ends itself after 3 s of idle blocks, having
    // reported the late start at 2.5 s.
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_TRUE(output.readings.empty());
    EXPECT_TRUE(modul_.Status().IsStartConditionLate());
    EXPECT_GT(modul_.IdleBlocks(), uint32_t(modul_.BlocksIn(3.0)));
    // Its processor was named as not done, none as waiting for the key.
    EXPECT_GE(log.Count("not done: " + std::to_string(modul_.Processor(0)->Links().id) + ", "), 1);
    EXPECT_EQ(log.Count("wait ctrl: "), 0);
}

// A recording runs beside the module's readings: a start mode that needs
// every processor waiting looks at the processors that are not recorders,
// so the spectrum goes on taking readings while one record is written
// (before, each of its readings waited for a whole record and began a new
// one).
TEST_F(HwModulTest, ARecordingDoesNotHoldBackTheStartOfTheOtherReadings)
{
    kr7test::TempDir project;
    RecordPaths::Set({project.path().wstring(), L""});
    k7700::DataBufferRecord buffer;
    buffer.item.id = 7;
    k7700::RecorderParams& params = buffer.item.typeParam.params.recorder;
    params.signalSource = k7700::SignalSourceSettings{};
    params.signalSource.acOn[0] = true;
    params.signalSource.sampleRate = static_cast<int32_t>(kRate);
    params.recordSettings = k7700::RecordSettings{};
    params.recordSettings.length = 2.0f / 60.0f; // 2 s: eight blocks
    params.recordSettings.lengthTimeUnit = 1;
    SignalAnalysis::CellSettings cell;
    cell.dataType = 25;
    cell.sampleRate = kRate;
    auto recording = std::make_unique<DataProcessorRecord>(cell, &buffer, &modul_);
    ASSERT_TRUE(recording->Init(nullptr));

    RecordingOutput output;
    modul.startMode = 2; // every processor must wait for a start
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    int32_t code = -1;
    std::vector<CString> errors;
    ASSERT_TRUE(modul_.AddMeas(spectrum(output), 0, code, errors));
    ASSERT_TRUE(modul_.AddMeas(std::move(recording), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    ASSERT_TRUE(modul_.Start());
    // Until three spectra are in (the output under its lock: the module's
    // thread stores them meanwhile).
    ASSERT_TRUE(wait_for(modul_, [&] { return output.ReadingCount() >= 3; }));
    Finish();
    RecordPaths::Set({});
    ASSERT_GE(output.readings.size(), 3u);
    // Three spectra within the first record.
    size_t records = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(k7700::project_records_subdir(project.path().wstring(), 7)))
        ++records;
    EXPECT_EQ(records, 1u);
}

TEST_F(HwModulTest, OnlyStartMode6WaitsForTheControlKey)
{
    EXPECT_FALSE(modul_.IsCtrlStart()); // not bound
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    for (int32_t mode = 0; mode <= 7; ++mode) {
        modul.startMode = mode;
        EXPECT_EQ(modul_.IsCtrlStart(), mode == 6) << mode;
    }
}

// While a multiplexer position waits, the log (level 1) names the
// processors that keep it: those not done and those waiting for the
// control key.
TEST_F(HwModulTest, AMultiplexedModuleLogsWhatKeepsItsPosition)
{
    RecordingOutput output;
    modul.startMode = 6; // readings start on the control key
    // A minimum time per position: the position does not start at once.
    modul.pointSettings.mpx_interval = 100000; // s
    Prepare(output);
    modul_.multiplexed = true;
    const std::string id = std::to_string(modul_.Processor(0)->Links().id) + ", ";
    ASSERT_TRUE(modul_.Start());
    // The fresh loop takes one start as by the key; the reading's end leaves
    // the processor waiting for the key, which is not pressed again.
    ASSERT_TRUE(wait_for(modul_, [&] { return output.ReadingCount() > 0; }));
    for (int polls = 0; polls < 2000 && log.Count("wait ctrl: " + id) == 0; ++polls)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Finish();
    EXPECT_GE(log.Count("not done: wait ctrl: " + id), 1);
    EXPECT_EQ(output.readings.size(), 1u);
}

TEST_F(HwModulTest, AMultiplexedModuleKeepsItsPositionForTheMinimumTime)
{
    sys::FakeClock clock;
    sys::set_clock(&clock);
    RecordingOutput output;
    modul.pointSettings.mpx_interval = 100000; // s
    Prepare(output);
    modul_.multiplexed = true;
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(wait_for(modul_, [&] { return modul_.IsDone(); }));
    // Every reading is done, but the position's time has not passed.
    EXPECT_TRUE(modul_.IsRunning());
    clock.advance(100000ull * 1000u);
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_FALSE(output.readings.empty());
    sys::set_clock(nullptr);
}

// A threshold group that counts the blocks it was told of.
struct CountingTresholdGroup : SignalAnalysis::ITresholdGroup {
    int32_t GetId() const override { return 1; }
    void AddMember(k7700::DataBuffer*) override {}
    void Invalidate() override { ++invalidated; }
    uint32_t GetStatus() override { return 0; }
    std::atomic<int> invalidated{0};
};

TEST_F(HwModulTest, TheMachineGroupsEndEveryBlockWithTheModule)
{
    // A point's spectrum: 2 Hz a line, its peak at 26 Hz around the nominal
    // 25 Hz.
    k7700::MeasItem item;
    item.id = 1;
    item.typeParam.SetType(k7700::DT_SPEC, 0, true);
    k7700::SpecWindowParams window = *item.typeParam.GetWindow();
    window.type = k7700::SPEC_WIN_RECTANGULAR;
    item.typeParam.SetWindow(&window);
    std::unique_ptr<k7700::DataBufferSpec> point(
        dynamic_cast<k7700::DataBufferSpec*>(k7700::DataBuffer::Create(&item, nullptr)));
    point->values.assign(64, 0.0);
    point->values[13] = 1.0;
    point->header.valueCount = 64;
    point->header.resolution = 2.0;
    point->header.speed = 25.0;
    point->hasRecord = 1;
    auto speedGroup = std::make_shared<SignalAnalysis::SpeedDetectionGroup>(7, false);
    speedGroup->SetTolerance(2.0);
    ASSERT_TRUE(speedGroup->Add(point.get()));
    auto tresholdGroup = std::make_shared<CountingTresholdGroup>();

    RecordingOutput output;
    modul.startMode = 1; // reads on until stopped
    Prepare(output);
    modul_.AddSpeedDetectionGroup(speedGroup);
    modul_.AddSpeedDetectionGroup(speedGroup); // kept once
    modul_.AddTresholdGroup(tresholdGroup);
    EXPECT_DOUBLE_EQ(speedGroup->GetSpeed(), 26.0);
    // A new reading of the point: the group keeps its speed until a block
    // of the module ends.
    {
        std::lock_guard<sys::CriticalSection> guard(point->GetLock());
        point->values[13] = 0.0;
        point->values[12] = 1.0;
    }
    EXPECT_DOUBLE_EQ(speedGroup->GetSpeed(), 26.0);
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(wait_for(modul_, [&] { return tresholdGroup->invalidated >= 3; }));
    EXPECT_DOUBLE_EQ(speedGroup->GetSpeed(), 24.0);
    Finish();
}

// Complete readings stored so far, read between blocks.
size_t complete(HwModul& modul, const RecordingOutput& output)
{
    std::lock_guard guard(modul.ModulLock());
    return size_t(std::count_if(output.readings.begin(), output.readings.end(),
                                [](const StoredReading& reading) { return reading.complete; }));
}

TEST_F(HwModulTest, GroupedProcessorsStartOnlyTogether)
{
    struct Case {
        const char* name;
        StartRole role;
        bool together;
        bool joined = false; // joined by the module after they were taken
    };
    StartRole startGroup;
    startGroup.startGroup = 3;
    StartRole retrigGroup;
    retrigGroup.retrigGroup = 5;
    const Case cases[] = {
        {"no group", {}, false},
        {"start group", startGroup, true},
        {"retrigger group", retrigGroup, true},
        {"started together", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int blockedBefore = log.Count("; Blocked by retrig group");
        const int namedBefore = log.Count("; Blocked by retrig group 5 meas 2");
        modul.startMode = 1; // any waiting processor starts
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        RecordingOutput fast, slow;
        int32_t code = -1;
        std::vector<CString> errors;
        auto fastProcessor = spectrum(fast, 1);
        auto slowProcessor = spectrum(slow, 24);
        // The held-back starts go to the processors' online log.
        for (auto* p : {fastProcessor.get(), slowProcessor.get()}) {
            SignalAnalysis::DataProcessor::CellLinks links;
            links.id = p == fastProcessor.get() ? 1 : 2;
            p->SetLinks(links);
            p->SetOnlineLog(&MainLog);
        }
        const SignalAnalysis::DataProcessor& a = *fastProcessor;
        const SignalAnalysis::DataProcessor& b = *slowProcessor;
        ASSERT_TRUE(modul_.AddMeas(std::move(fastProcessor), 0, code, errors, c.role));
        ASSERT_TRUE(modul_.AddMeas(std::move(slowProcessor), 0, code, errors, c.role));
        if (c.joined)
            modul_.StartTogether(b, a);
        ASSERT_TRUE(modul_.EndInitialisation(errors));
        ASSERT_TRUE(modul_.Start());
        ASSERT_TRUE(wait_for(modul_, [&] { return complete(modul_, slow) >= 3; }));
        Finish();
        // A slow reading spans three blocks: alone, the fast spectrum reads
        // again at every block; grouped, it waits for the slow one.
        const size_t fastReadings = complete(modul_, fast);
        const size_t slowReadings = complete(modul_, slow);
        if (c.together)
            EXPECT_LE(fastReadings, slowReadings + 1);
        else
            EXPECT_GE(fastReadings, 2 * slowReadings);
        // Only a retrigger group holds a start back by the member still
        // reading, and names it.
        const int blocked = log.Count("; Blocked by retrig group") - blockedBefore;
        EXPECT_EQ(blocked > 0, c.role.retrigGroup == 5);
        EXPECT_EQ(log.Count("; Blocked by retrig group 5 meas 2") - namedBefore, blocked);
    }
}

TEST_F(HwModulTest, ProcessorsStartedTogetherShareOneStartGroup)
{
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    RecordingOutput out[5];
    StartRole three, seven;
    three.startGroup = 3;
    seven.startGroup = 7;
    const StartRole roles[5] = {three, {}, seven, {}, {}};
    std::vector<const SignalAnalysis::DataProcessor*> p;
    int32_t code = -1;
    std::vector<CString> errors;
    for (int i = 0; i < 5; ++i) {
        auto processor = spectrum(out[i], 1);
        p.push_back(processor.get());
        ASSERT_TRUE(modul_.AddMeas(std::move(processor), 0, code, errors, roles[i]));
    }
    auto group = [&](int i) { return modul_.RoleOf(*p[size_t(i)]).startGroup; };
    // A processor without a group joins the other's.
    modul_.StartTogether(*p[1], *p[2]);
    EXPECT_EQ(group(1), 7);
    // Two groups become one: every member of the second moves.
    modul_.StartTogether(*p[0], *p[2]);
    EXPECT_EQ(group(0), 3);
    EXPECT_EQ(group(1), 3);
    EXPECT_EQ(group(2), 3);
    // Two without a group get a new one that no cell uses.
    modul_.StartTogether(*p[3], *p[4]);
    EXPECT_LT(group(3), 0);
    EXPECT_EQ(group(4), group(3));
    // A processor of another module changes nothing.
    RecordingOutput other;
    auto stranger = spectrum(other, 1);
    modul_.StartTogether(*stranger, *p[3]);
    EXPECT_EQ(group(3), group(4));
    EXPECT_EQ(modul_.RoleOf(*stranger).startGroup, 0);
    Finish();
}

TEST_F(HwModulTest, ConditionalProcessorsReadFirstAndAreNotCountedDown)
{
    MeasCountDown::Global().Reset();
    modul.startMode = 1;
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    RecordingOutput plain, conditional, additional;
    StartRole conditionalRole;
    conditionalRole.conditional = true;
    StartRole additionalRole;
    additionalRole.additional = true;
    int32_t code = -1;
    std::vector<CString> errors;
    auto plainProcessor = spectrum(plain, 1);
    const SignalAnalysis::DataProcessor* followed = plainProcessor.get();
    // Which processor ended a reading, in order.
    std::vector<char> ends;
    plainProcessor->AddStoredListener([&](const SignalAnalysis::ReadingHeader&) { ends.push_back('p'); });
    auto conditionalProcessor = spectrum(conditional, 16);
    conditionalProcessor->AddStoredListener(
        [&](const SignalAnalysis::ReadingHeader&) { ends.push_back('c'); });
    ASSERT_TRUE(modul_.AddMeas(std::move(plainProcessor), 0, code, errors));
    ASSERT_TRUE(modul_.AddMeas(std::move(conditionalProcessor), 0, code, errors, conditionalRole));
    ASSERT_TRUE(modul_.AddMeas(spectrum(additional, 32), 0, code, errors, additionalRole));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    // The longer measurements are gated or made for others: the count-down
    // follows the plain spectrum.
    EXPECT_EQ(MeasCountDown::Global().Source(), followed);
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(wait_for(modul_, [&] { return complete(modul_, plain) >= 2; }));
    Finish();
    // The conditional spectrum's first reading came before any other start.
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.front(), 'c');
    MeasCountDown::Global().Reset();
}

TEST_F(HwModulTest, TheStatusShowsWhileASpectrumTakesItsBackground)
{
    struct Case {
        const char* name;
        const char* json;
        bool collecting;
    };
    const Case cases[] = {
        // A trigger at every cycle restarts the history before it is full:
        // the background is never complete.
        {"triggers keep restarting the background", R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})",
         true},
        // A trigger every 8 s: the first comes too early and restarts the
        // history after a 5-s skip; it is full a second later, and the
        // next trigger takes it as the background and its reading completes.
        {"a complete background", R"({"AC1": {"type": "sine", "ampl": 1, "freq": 0.125}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modul.startMode = 0;
        modul.trigger.source = k7700::TRIGGER_AMPLITUDE;
        modul.trigger.channel = 0;
        // Half the sine's peak as the module's samples carry it.
        modul.trigger.level = 0.005f;
        ASSERT_TRUE(Bind(c.json));
        SignalAnalysis::CellSettings cell = spectrum_cell(1);
        cell.freeRunning = false;
        cell.triggerType = 3;
        cell.background = true;
        RecordingOutput output;
        auto processor = SignalAnalysis::CreateProcessor(cell);
        ASSERT_TRUE(processor->Init(&output));
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.AddMeas(std::move(processor), 0, code, errors));
        ASSERT_TRUE(modul_.EndInitialisation(errors));
        ASSERT_TRUE(modul_.Start());
        if (c.collecting) {
            EXPECT_TRUE(wait_for(modul_, [&] { return modul_.Status().IsNegativeAveraging(); }));
        } else {
            ASSERT_TRUE(wait_for(modul_, [&] { return complete(modul_, output) >= 1; }));
            EXPECT_FALSE(modul_.Status().IsNegativeAveraging());
        }
        Finish();
    }
}

// An output that holds the module's thread for a while at every reading it
// takes: the module then runs slower than the signal's real time.
class SlowOutput : public RecordingOutput
{
  public:
    explicit SlowOutput(std::chrono::milliseconds delay) : delay_(delay) {}
    void StoreReading(const SignalAnalysis::ReadingHeader& header, bool complete, bool forced) override
    {
        std::this_thread::sleep_for(delay_);
        RecordingOutput::StoreReading(header, complete, forced);
    }

  private:
    std::chrono::milliseconds delay_;
};

TEST_F(HwModulTest, ATimeLimitedReadingOfAGeneratorLastsItsTimeInSignal)
{
    // The generator is not paced in real time: unhindered it runs far
    // faster, and an output that takes twice a frame's time per reading
    // makes it run at half speed. Either way a one-second reading averages
    // one second of the signal (32 frames of 31.25 ms, and the frame that
    // finds the time up), not what the wall clock allowed.
    const std::chrono::milliseconds frame(1000 * kFrame / static_cast<int>(kRate));
    for (const std::chrono::milliseconds delay : {std::chrono::milliseconds(0), 2 * frame}) {
        SCOPED_TRACE(delay.count());
        ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        SlowOutput output(delay);
        SignalAnalysis::CellSettings cell = spectrum_cell();
        cell.timeLimit = 10'000'000;
        auto p = SignalAnalysis::CreateProcessor(cell);
        ASSERT_TRUE(p->Init(&output));
        ASSERT_NO_FATAL_FAILURE(MeasureToEnd(std::move(p)));
        ASSERT_FALSE(output.readings.empty());
        const StoredReading& last = output.readings.back();
        EXPECT_TRUE(last.complete);
        EXPECT_EQ(last.header.elapsedSeconds, 1);
        EXPECT_GE(last.header.averagesDone, 32);
        EXPECT_LE(last.header.averagesDone, 34);
        modul_.StopAll();
    }
}

TEST_F(HwModulTest, TheMeasurementTimeRecordSpansTheModulesDataUntilItStops)
{
    MeasTimeRecord& record = MeasTimeRecord::Global();
    record.SetActive(true);
    RecordingOutput output;
    modul.startMode = 1;
    Prepare(output);
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(wait_for(modul_, [&] { return complete(modul_, output) >= 3; }));
    Finish();
    // From the data's first block to a later reading's start, within the
    // data the module took.
    const MeasTimeRecord::Range range = record.Get();
    EXPECT_TRUE(range.valid);
    EXPECT_LT(range.start, range.end);
    EXPECT_LE(range.end, modul_.BlockTime());
    modul_.StopAll();
    EXPECT_FALSE(record.Get().valid);
    record.SetActive(false);
}

} // namespace

TEST_F(HwModulTest, ATresholdCellStoresItsReadingOfTheBlockBeforeTheCellItGates)
{
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
    RecordingOutput gatedOutput, tresholdOutput;
    auto gated = spectrum(gatedOutput);
    auto treshold = spectrum(tresholdOutput);
    treshold->SetLinks({1, 0, false, 0, nullptr});
    gated->SetLinks({2, 0, false, 1, nullptr});
    // Which processor ended a reading, in order: the gated cell takes the
    // status of the treshold cell's reading of the same block.
    std::vector<char> ends;
    gated->AddStoredListener([&](const SignalAnalysis::ReadingHeader&) { ends.push_back('g'); });
    treshold->AddStoredListener([&](const SignalAnalysis::ReadingHeader&) { ends.push_back('t'); });
    int32_t code = -1;
    std::vector<CString> errors;
    ASSERT_TRUE(modul_.AddMeas(std::move(gated), 0, code, errors));
    ASSERT_TRUE(modul_.AddMeas(std::move(treshold), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    EXPECT_EQ(modul_.Processor(0)->Links().id, 1);
    ASSERT_TRUE(modul_.Start());
    modul_.WaitLoopEnd();
    modul_.PollItems();
    EXPECT_EQ(ends, (std::vector<char>{'t', 'g'}));
    // The log shows the dependency and the order.
    EXPECT_EQ(log.Count("sorting processors"), 1);
    EXPECT_GE(log.Count("Is dependent on 1 (treshold)"), 1);
    const std::string text = log.Text();
    const size_t sorted = text.find("sorted processors:");
    ASSERT_NE(sorted, std::string::npos);
    const size_t first = text.find("id 1", sorted), second = text.find("id 2", sorted);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST_F(HwModulTest, TheFirstReadingStartsOnSettledFilters)
{
    // An integrated overall value with a 10-Hz lowest frequency and a time
    // record of the raw sine: before, the first reading took the filters'
    // start-up (the overall value some 6 % high, the record beyond the
    // sine's amplitude).
    ASSERT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1.5, "freq": 80}})"));
    SignalAnalysis::CellSettings velocity = overall_cell();
    velocity.lowFrequency = 10.0;
    velocity.conversionOrder = 1;
    velocity.readings = 2;
    SignalAnalysis::CellSettings time = time_cell();
    time.lowFrequency = 10.0;
    RecordingOutput velocityOutput, timeOutput;
    auto overall = SignalAnalysis::CreateProcessor(velocity);
    auto record = SignalAnalysis::CreateProcessor(time);
    ASSERT_TRUE(overall->Init(&velocityOutput));
    ASSERT_TRUE(record->Init(&timeOutput));
    int32_t code = -1;
    std::vector<CString> errors;
    ASSERT_TRUE(modul_.AddMeas(std::move(overall), 0, code, errors));
    ASSERT_TRUE(modul_.AddMeas(std::move(record), 0, code, errors));
    ASSERT_TRUE(modul_.EndInitialisation(errors));
    ASSERT_TRUE(modul_.Start());
    modul_.WaitLoopEnd();
    modul_.PollItems();
    std::vector<double> values;
    for (const StoredReading& r : velocityOutput.readings)
        if (r.complete)
            values.push_back(r.value);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], values[1], 0.005 * values[1]);
    ASSERT_FALSE(timeOutput.readings.empty());
    const std::vector<double>& samples = timeOutput.readings.front().record;
    ASSERT_FALSE(samples.empty());
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GT(*low, -1.5 * 1.01);
    EXPECT_LT(*high, 1.5 * 1.01);
}

// The bands of an octave spectrum with every reading as it is published.
struct BandReadings : RecordingOutput {
    void SetBands(const double* b, int n, double, double, double) override
    {
        readings.emplace_back(b, b + n);
    }
    std::vector<std::vector<double>> readings;
};

// Tones at octave band centres, as the octave page measures them: bands of
// a bank at 65536 Hz over eleven octaves from its lowest band up, each tone
// at its own RMS level.
struct OctaveTones {
    static constexpr int kRate = 65536;
    explicit OctaveTones(int bandsPerOctave) : perOctave(bandsPerOctave), centres(11 * size_t(bandsPerOctave))
    {
        SignalAnalysis::OctaveBandCenters(kRate, perOctave, centres.data(), int(centres.size()));
    }
    // The generator's signal of AC1: the tones of `bands` at `levels` (RMS),
    // in millivolts read through the default sensor of 100 mV a unit.
    std::string Signal(const std::vector<int>& bands, const std::vector<double>& levels) const
    {
        std::string signal = R"({"AC1": {"type": "sum", "generators": [)";
        for (size_t i = 0; i < bands.size(); ++i)
            signal += std::string(i ? "," : "") + R"({"type": "sine", "ampl": )" +
                      std::to_string(100.0 * std::numbers::sqrt2 * levels[i]) + R"(, "freq": )" +
                      std::to_string(centres[static_cast<size_t>(bands[i])]) + "}";
        return signal + "]}}";
    }
    SignalAnalysis::CellSettings Cell(int averages) const
    {
        SignalAnalysis::CellSettings cell;
        cell.dataType = k7700::DT_OCTAVE_SPECTRUM;
        cell.sampleRate = kRate;
        cell.valueCount = static_cast<int>(centres.size());
        cell.octaveBands = perOctave;
        cell.octaves = 11;
        cell.octaveRate = kRate;
        cell.averagingLength = 8;
        cell.averages = averages;
        return cell;
    }
    // Every published reading (the average of the readings so far) holds
    // each tone in its band within 2 % besides the ripple of the reading's
    // few samples (8 at 64 Hz in the lowest octave, twice as many each
    // octave up); the largest deviation.
    double Check(const std::vector<std::vector<double>>& readings, const std::vector<int>& bands,
                 const std::vector<double>& levels) const
    {
        double worst = 0.0;
        for (size_t r = 0; r < readings.size(); ++r) {
            const std::vector<double>& published = readings[r];
            EXPECT_EQ(published.size(), centres.size());
            if (published.size() != centres.size())
                return 1.0;
            for (size_t i = 0; i < bands.size(); ++i) {
                const auto band = static_cast<size_t>(bands[i]);
                const int octave = bands[i] / perOctave;
                const double ripple = dsptest::sampled_rms_ripple(centres[band], 64.0 * (1 << octave),
                                                                  (8 << octave) * int(r + 1));
                EXPECT_NEAR(published[band], levels[i], (0.02 + ripple) * levels[i])
                    << "reading " << r << ", " << centres[band] << " Hz";
                worst = std::max(worst, std::fabs(published[band] / levels[i] - 1));
            }
        }
        return worst;
    }
    int perOctave;
    std::vector<double> centres;
};

TEST_F(HwModulTest, OctaveBandsReadTheirTonesFromTheFirstReadingOn)
{
    // Third-octave bands, as the octave page measures: tones at the centres
    // from 12.4 Hz to 62.5 Hz (every other band in one run, so that
    // neighbours do not beat in a reading) and at 1260 Hz, each at its own
    // level, one reading and four. The start fades the signal in; before,
    // the first readings took the fade through the low octaves' delay
    // (12.4 Hz 48 % low, 24.8 Hz 6 % low after 4 averages).
    SetCoefDirectory(dsptest::shipped_coef_dir());
    const OctaveTones tones(3);
    const std::vector<int> groups[] = {{0, 2, 4, 6, 20}, {1, 3, 5, 7, 20}};
    std::vector<double> levels;
    for (const double peak : {1.0, 1.5, 0.8, 1.2, 0.5})
        levels.push_back(peak / std::numbers::sqrt2);
    std::vector<double> input(8192);
    SignalAnalysis::OctaveFilterBank bank;
    ASSERT_TRUE(bank.Init(input.data(), 8192, {10, 3, OctaveTones::kRate}));
    const double delay = bank.GetLowOctaveDelaySeconds();
    double worst = 0.0;
    for (const std::vector<int>& bands : groups) {
        for (const int averages : {1, 4}) {
            SCOPED_TRACE(averages);
            SCOPED_TRACE(bands.front());
            ASSERT_TRUE(Bind(tones.Signal(bands, levels)));
            BandReadings output;
            auto processor = SignalAnalysis::CreateProcessor(tones.Cell(averages));
            processor->SetInputs(&modul_.Inputs()); // the bank comes from the module's hub
            ASSERT_TRUE(processor->Init(&output));
            ASSERT_NO_FATAL_FAILURE(MeasureToEnd(std::move(processor)));
            // The fade spans the bank's second of settling and leaves it its
            // low octaves' delay (3.1 s) at full level.
            EXPECT_EQ(modul_.initFullLevelBlocks, modul_.BlocksIn(delay, true));
            EXPECT_EQ(modul_.initBlockCount, modul_.BlocksIn(1.0) + modul_.initFullLevelBlocks);
            ASSERT_EQ(output.readings.size(), static_cast<size_t>(averages));
            worst = std::max(worst, tones.Check(output.readings, bands, levels));
        }
    }
    RecordProperty("largest_deviation_from_the_tone_percent", std::to_string(100 * worst));
    SetCoefDirectory(L"");
}

TEST_F(HwModulTest, NarrowOctaveBandsWaitTheirWholeDelayBeforeTheFirstReading)
{
    // 1/12 and 1/24 octaves ring longer than the start may settle (8.9 s and
    // 16.6 s from 11 Hz: both past the 5 s of "retrig", start mode 1, and
    // 1/24 past the 10 s of "single"): the start leaves the bank its whole
    // delay at full level, so that the first reading holds every tone; before, the wait
    // was held to the limit and the first readings read the start (1/24 at
    // 11.2 Hz 7.4 % low in "single", 15 % high in "retrig"). Tones in the
    // lowest three third octaves' first bands (11.2, 14.1 and 17.8 Hz in
    // 1/24) and two octaves up; four averages, each published reading (the
    // first one a single reading) checked; "retrig" stopped once its first
    // reading has begun, the stop waiting for it to complete.
    SetCoefDirectory(dsptest::shipped_coef_dir());
    const std::vector<double> levels = {1.0, 1.5, 0.8, 1.2};
    double worst = 0.0;
    for (const int perOctave : {12, 24}) {
        const OctaveTones tones(perOctave);
        const std::vector<int> bands = {0, perOctave / 3, 2 * perOctave / 3, 2 * perOctave};
        std::vector<double> input(8192);
        SignalAnalysis::OctaveFilterBank bank;
        ASSERT_TRUE(bank.Init(input.data(), 8192, {10, perOctave, OctaveTones::kRate}));
        const double delay = bank.GetLowOctaveDelaySeconds();
        EXPECT_GT(delay, perOctave == 24 ? 10.0 : 5.0);
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            SCOPED_TRACE(perOctave);
            modul.startMode = mode;
            ASSERT_TRUE(Bind(tones.Signal(bands, levels)));
            BandReadings output;
            auto processor = SignalAnalysis::CreateProcessor(tones.Cell(4));
            processor->SetInputs(&modul_.Inputs());
            ASSERT_TRUE(processor->Init(&output));
            ASSERT_NO_FATAL_FAILURE(StartMeas(std::move(processor)));
            if (mode == 1) {
                ASSERT_TRUE(wait_for(modul_, [&] { return modul_.ReadingsStarted() > 0; }));
                modul_.StopModul(false, true);
            }
            modul_.WaitLoopEnd();
            modul_.PollItems();
            EXPECT_EQ(modul_.initFullLevelBlocks, modul_.BlocksIn(delay, true));
            EXPECT_EQ(modul_.initBlockCount, modul_.BlocksIn(1.0) + modul_.initFullLevelBlocks);
            // The first reading's four publications ("retrig" may have begun
            // the next).
            ASSERT_GE(output.readings.size(), 4u);
            output.readings.resize(4);
            worst = std::max(worst, tones.Check(output.readings, bands, levels));
        }
    }
    RecordProperty("largest_deviation_from_the_tone_percent", std::to_string(100 * worst));
    SetCoefDirectory(L"");
}

namespace
{

// A player that counts what the module hands it, or refuses to open.
struct CountingPlayer : AudioPlayer {
    CountingPlayer(bool opens, int& feeds, std::vector<double>& scales)
        : opens_(opens), feeds_(feeds), scales_(scales)
    {
    }
    bool Start(uint32_t /*rate*/, double /*gain*/, uint32_t /*count*/, const double* /*samples*/,
               double scale, const double* /*samples2*/, double /*scale2*/, bool /*finite*/,
               AudioStatus& status) override
    {
        scales_.push_back(scale);
        status.code = opens_ ? 0 : 7;
        return opens_;
    }
    void WaitForRoom(AudioStatus& status) override { status.code = 0; }
    bool Feed(AudioStatus& status) override
    {
        ++feeds_;
        status.code = 0;
        return true;
    }
    bool opens_;
    int& feeds_;
    std::vector<double>& scales_;
};

} // namespace

// A finite source runs as fast as it is read unless the settings play
// records in real time: then every measured block waits for its own
// duration (on the test's clock, which sleeping moves on) until a player
// plays the first channel and its queue paces the loop.
TEST_F(HwModulTest, AFiniteSourceRunsInRealTimeWhenTheSettingsAskForIt)
{
    struct Run {
        uint64_t slept = 0;
        int feeds = 0;
        std::vector<double> scales;
    };
    const auto measure = [&](int32_t speed, bool playerOpens) {
        Run run;
        SetAudioPlayerFactory(
            [&] { return std::make_unique<CountingPlayer>(playerOpens, run.feeds, run.scales); });
        sys::FakeClock clock;
        sys::ScopedClock scoped(clock);
        GlobalSettings().recPlaySpeed = speed;
        RecordingOutput output;
        EXPECT_TRUE(Bind(R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})"));
        MeasureToEnd(spectrum(output, 64));
        SetAudioPlayerFactory(nullptr);
        EXPECT_FALSE(output.readings.empty());
        if (!output.readings.empty())
            EXPECT_EQ(output.readings.back().header.averagesDone, 64);
        run.slept = clock.tick_ms();
        return run;
    };
    const Run fast = measure(0, true);
    EXPECT_EQ(fast.slept, 0u);
    EXPECT_TRUE(fast.scales.empty());

    // Without a player every block waits its time: N blocks of B ms.
    const Run silent = measure(1, false);
    EXPECT_EQ(silent.scales.size(), 1u); // a refused player is not tried again
    EXPECT_EQ(silent.feeds, 0);
    // With one, only the first block waits (no player yet); every block is
    // fed to it, the first channel at its sensitivity in V.
    const Run heard = measure(1, true);
    ASSERT_EQ(heard.scales.size(), 1u);
    EXPECT_GT(heard.feeds, 2);
    EXPECT_GT(heard.slept, 0u);
    EXPECT_EQ(silent.slept, heard.slept * uint64_t(heard.feeds));
}

// A module that plays a record listens to the channel of the preview row the
// user picked: the player opened plays that channel, at its sensitivity in
// V. The tacho row is no channel to hear: no player is opened, and the
// blocks are paced by waiting.
TEST_F(HwModulTest, ARecordIsHeardOnTheChannelOfItsCurrentPreviewRow)
{
    struct Case {
        const char* row;
        int nextRows; // from the first AC row
        int prevRows;
        int32_t channel; // -1: no player
    };
    const Case cases[] = {
        {"AC 1, the first AC row", 0, 0, 0},
        {"AC 3", 1, 0, 2},
        {"AC 3, moved past the last row", 3, 0, 2},
        {"tacho", 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // AC channels 1 and 3 (indices 0 and 2) and the tacho, 1024 samples
        // a block at 32768 Hz, the blocks numbered as a board numbers them:
        // 12 s, past the settling of the module's filters.
        k7700::RecordHeader header = kr7test::preview_record_header();
        header.dcOn[1] = false;
        header.groups = 128;
        kr7test::TempDir dir;
        std::string data;
        for (int b = 0; b < 384; ++b) {
            std::vector<int32_t> samples[4];
            for (size_t k = 0; k < header.SamplesPerBlock(); ++k) {
                samples[0].push_back(static_cast<int32_t>(k % 32) * 1000);
                samples[2].push_back(-static_cast<int32_t>(k % 16) * 1000);
            }
            const std::vector<uint8_t> tacho(header.SamplesPerBlock(), 0);
            const int16_t dc[4] = {0, 0, 0, 0};
            const std::vector<uint8_t> block =
                k7700::EncodeRecordBlock(header, samples, tacho, dc, static_cast<uint8_t>(b));
            data.append(block.begin(), block.end());
        }
        kr7test::write_bytes(dir / "data", data);
        kr7test::write_bytes(dir / "preview", "");
        auto record = std::make_shared<k7700::RecordPlayer>();
        k7700::RecordPlayer& player = *record;
        ASSERT_TRUE(player.Open(dir.path().wstring(), header));
        for (const auto& [channel, sensitivity] : {std::pair{0, 25.0f}, std::pair{2, 400.0f}}) {
            const k7700::Sensor sensor(false, sensitivity, k7700::units::mV);
            player.SetSensor(channel, &sensor);
        }
        player.RebuildPreview();
        ASSERT_EQ(player.GetPreview().GetRowCount(), 3); // tacho, AC 1, AC 3
        for (int i = 0; i < c.nextRows; ++i)
            player.NextRow();
        for (int i = 0; i < c.prevRows; ++i)
            player.PrevRow();
        int feeds = 0;
        std::vector<double> scales;
        SetAudioPlayerFactory([&] { return std::make_unique<CountingPlayer>(true, feeds, scales); });
        sys::FakeClock clock;
        sys::ScopedClock scoped(clock);
        GlobalSettings().recPlaySpeed = 1;
        modul.SetRecordSource(record, L"rec");
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.Init(&modul, false, 0, code, errors));
        RecordingOutput output;
        MeasureToEnd(spectrum(output, 4));
        SetAudioPlayerFactory(nullptr);
        modul.SetBoardSource();
        ASSERT_FALSE(output.readings.empty());
        EXPECT_EQ(output.readings.back().header.averagesDone, 4);
        if (c.channel < 0) {
            EXPECT_TRUE(scales.empty());
            EXPECT_EQ(feeds, 0);
            EXPECT_GT(clock.tick_ms(), 0u);
        } else {
            ASSERT_EQ(scales.size(), 1u);
            EXPECT_EQ(scales[0], player.GetSensor(c.channel)->GetSensitivity() / 1000.0);
            EXPECT_GT(feeds, 2);
        }
    }
}
