/*
 * Tests the creator that turns speed source parameter sets into shared speed sources. The fixture
 * supplies an instrument of two modules and two callbacks, one that makes a module on first
 * request and one that finds the spectrum processor of a global channel. Equal sets yield the same
 * source until Clear, while a set that fails is tried again on the next call. The last test runs a
 * whole module on generated signals and reads the speeds back. Spectrum sources need AddSpectrum
 * to be called first, because the creator does not make the processor itself.
 */
#include "engine/speedsourcecreator.h"

#include <gtest/gtest.h>

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "tests/device/instrument/instrument_testutil.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace
{

using namespace enginetest;
using SignalAnalysis::DataProcessorSpec;
using SignalAnalysis::SpeedSource;

k7700::SpeedSourceValueParam value_set(double value)
{
    k7700::SpeedSourceValueParam set;
    set.value = value;
    return set;
}

k7700::SpeedSourceAcSignalParam ac_set(int32_t channel)
{
    k7700::SpeedSourceAcSignalParam set;
    set.channel = channel;
    return set;
}

k7700::SpeedSourceTachoParam tacho_set(int32_t board)
{
    k7700::SpeedSourceTachoParam set;
    set.board = board;
    return set;
}

k7700::SpeedSourceSpectrumParam spectrum_set(int32_t channel, double low, double high)
{
    k7700::SpeedSourceSpectrumParam set;
    set.channel = channel;
    set.minimumSpeed = low;
    set.maximumSpeed = high;
    // Fixed for the tests here, far below the level of the 320 Hz line generated in the last one.
    set.minimumPeakRms = 0.1;
    return set;
}

// Two modules of four AC channels; the modules are made on demand as the
// engine makes them, and a spectrum processor may be put on a channel.
class SpeedSourceCreatorTest : public ::testing::Test
{
  protected:
    SpeedSourceCreatorTest() { instrument.InitCnt(1, 2); }

    HwModul* Lookup(ModulSettings* settings)
    {
        // There is one module per settings object, recognised by address, so that sources on the
        // same board share it.
        for (const auto& m : moduls)
            if (m->Modul() == settings)
                return m.get();
        auto modul = std::make_unique<HwModul>();
        int32_t code = 0;
        std::vector<CString> errors;
        // A module that fails to initialise is not kept, and the next lookup tries again.
        if (!modul->Init(settings, false, 0, code, errors))
            return nullptr;
        moduls.push_back(std::move(modul));
        // The vector may grow and move its unique_ptrs, but the modules stay where they are, so
        // the pointers handed out remain valid.
        return moduls.back().get();
    }
    DataProcessorSpec* Spectrum(int32_t acChannel)
    {
        // Channel 5 gives module 5 / 4 = 1 and channel 5 % 4 = 1 on it. Unlike Lookup this makes
        // nothing: if the module has not been requested yet, the answer is null.
        const uint32_t address = uint32_t(acChannel) / 4;
        for (const auto& m : moduls)
            if (m->Modul() == instrument.GetModul(address))
                return m->SpectrumProcessor(acChannel % 4);
        return nullptr;
    }
    // A spectrum processor of 400 lines on global channel 0.
    void AddSpectrum(int averages)
    {
        HwModul* modul = Lookup(instrument.GetModul(0));
        ASSERT_NE(modul, nullptr);
        auto processor = SignalAnalysis::CreateProcessor(spectrum_cell(averages));
        // The processor gets its output before ownership moves into the module.
        ASSERT_TRUE(processor->Init(&output));
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul->AddMeas(std::move(processor), 0, code, errors));
    }
    // The set may be a temporary that is gone after the call, so later calls are matched by
    // content and not by address.
    std::shared_ptr<SpeedSource> Create(const k7700::SpeedSourceParam& set) { return creator.Create(&set); }

    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    // Takes the addresses of mpx and input, which therefore have to be declared before it.
    Instrument instrument{NoMachineFacts(), &mpx, &input};
    std::vector<std::unique_ptr<HwModul>> moduls;
    RecordingOutput output;
    // Both callbacks reach into moduls and instrument through this. As the last member the creator
    // is destroyed before them.
    SpeedSourceCreator creator{instrument, [this](ModulSettings* m) { return Lookup(m); },
                               [this](int32_t channel) { return Spectrum(channel); }, 5.0};
};

TEST_F(SpeedSourceCreatorTest, EqualSetsShareOneSource)
{
    EXPECT_EQ(creator.Create(nullptr), nullptr);
    k7700::SpeedSourceCommonParam common;
    // A set without a concrete kind is treated like a null one: no source, and no log entry
    // either.
    EXPECT_EQ(Create(common), nullptr);
    EXPECT_EQ(log.Count("CreateSpeedSource"), 0);

    std::shared_ptr<SpeedSource> first = Create(value_set(12.5));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSpeed(0), 12.5);
    EXPECT_EQ(log.Count(R"(MeasEngine::CreateSpeedSource: {"type":"value","value":12.5})"), 1);
    // A new parameter object with the same value finds the existing source.
    EXPECT_EQ(Create(value_set(12.5)), first);
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource: already created"), 1);
    EXPECT_NE(Create(value_set(13.0)), first);
    // 12.5 and 13.0 were made; the repeated 12.5 does not count.
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource: created"), 2);

    k7700::SpeedSourceServerParam server;
    server.id = 7;
    auto made = Create(server);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(creator.ServerSource(7), made);
    EXPECT_EQ(creator.ServerSource(8), nullptr);
    // A server source exists before its value does and has no speed until SetValue.
    EXPECT_FALSE(made->HasSpeed());
    creator.ServerSource(7)->SetValue(40.0);
    // The value set through the id lookup is seen here because both ways lead to the same object.
    EXPECT_EQ(Create(server)->GetSpeed(0), 40.0);

    // A new measurement starts with nothing made.
    creator.Clear();
    // The test still holds the first source, so its address cannot be reused and the comparison
    // really shows a new object.
    EXPECT_NE(Create(value_set(12.5)), first);
    EXPECT_EQ(creator.ServerSource(7), nullptr);
}

TEST_F(SpeedSourceCreatorTest, SourcesThatCannotBeMadeAreNoneAndTriedAgain)
{
    struct Case {
        const char* name;
        // The cases hold different parameter types, so each owns a clone through the base class.
        std::unique_ptr<k7700::SpeedSourceParam> set;
        const char* logged;
    };
    Case cases[] = {
        {"tacho of a board beyond the modules", tacho_set(2).Clone(),
         "MeasEngine::CreateSpeedSource error: hw module not found"},
        {"AC channel beyond the modules", ac_set(9).Clone(),
         "MeasEngine::CreateSpeedSource AC: acChannel = 9, addr = 2, modulChannel = 1"},
        {"spectrum without a spectrum processor", spectrum_set(1, 10, 100).Clone(),
         "MeasEngine::CreateSpeedSource error: spectrum dp not created"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log runs on through the cases, so the entries of earlier cases are subtracted.
        const int notCreated = log.Count("MeasEngine::CreateSpeedSource: not created");
        EXPECT_EQ(creator.Create(c.set.get()), nullptr);
        // The second call must go through the whole attempt again. Both the specific message and
        // the general one therefore appear twice.
        EXPECT_EQ(creator.Create(c.set.get()), nullptr);
        EXPECT_EQ(log.Count(c.logged), 2);
        EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource: not created") - notCreated, 2);
    }
    EXPECT_EQ(log.Count("already created"), 0);
}

TEST_F(SpeedSourceCreatorTest, AcChannelsAreSplitIntoModuleAndChannel)
{
    folder.Use(*instrument.GetModul(1), R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})");
    ASSERT_NE(Create(ac_set(5)), nullptr);
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource AC: acChannel = 5, addr = 1, modulChannel = 1"), 1);
    // Module 0 was not touched: a module is made when a source needs it, not for the ones before
    // it.
    ASSERT_EQ(moduls.size(), 1u);
    EXPECT_EQ(moduls[0]->Modul(), instrument.GetModul(1));
}

TEST_F(SpeedSourceCreatorTest, LineFrequencySetsNestTheirLineSource)
{
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})");
    // Makes module 0 and its processor, without which both spectrum sets would be refused.
    AddSpectrum(1);
    k7700::SpeedSourceSpectrumWithLineFreqParam inner;
    inner.channel = 0;
    inner.lineFreqSource = value_set(50.0).Clone();
    k7700::SpeedSourceSpectrumWithLineFreqParam outer;
    outer.channel = 0;
    // The set owns its nested set, hence the clone. Creating the outer source leads to the inner
    // one and from there to the fixed 50 Hz.
    outer.lineFreqSource = inner.Clone();
    auto source = Create(outer);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsSpectral());
    EXPECT_EQ(source->GetSpectrumProcessor(), moduls[0]->SpectrumProcessor(0));
    // Two nested sets have a line source, so the message comes twice; the value set at the bottom
    // needs none.
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource: creating speed source for line freq..."), 2);
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource: speed source for line freq created"), 2);

    k7700::SpeedSourceSpectrumWithLineFreqParam orphan;
    orphan.channel = 0;
    // Without a line source set the nested creation yields nothing, and that makes the outer one
    // fail too.
    EXPECT_EQ(Create(orphan), nullptr);
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedSource error: speed source for line freq not created"), 1);
}

TEST_F(SpeedSourceCreatorTest, GeneratorSpeedIsFoundByTachoSignalSpectrumAndValue)
{
    // 25 revolutions per second on the tacho input and on AC2; a 320 Hz
    // line (line 10) in the spectrum of AC1.
    ModulSettings& settings = *instrument.GetModul(0);
    folder.Use(settings, R"({"AC1": {"type": "sine", "ampl": 1000, "freq": 320},
                            "AC2": {"type": "sine", "ampl": 1000, "freq": 25},
                            "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})");
    AddSpectrum(24);
    struct Case {
        const char* name;
        std::shared_ptr<SpeedSource> source;
        double speed;
        double tolerance;
    };
    // The sources are made before the module's initialisation ends, so that they are in place when
    // the signals start. ac_set(1) is the second channel, AC2, and the band of 200 to 500 Hz
    // contains the 320 Hz line.
    Case cases[] = {
        {"tacho", Create(tacho_set(0)), 25.0, 0.05},
        {"AC signal", Create(ac_set(1)), 25.0, 0.05},
        {"spectrum peak", Create(spectrum_set(0, 200.0, 500.0)), 320.0, 0.5},
        {"fixed", Create(value_set(25.0)), 25.0, 0.0},
    };
    // Tacho, AC and spectrum source all asked for module 0 and got the same one.
    ASSERT_EQ(moduls.size(), 1u);
    HwModul& modul = *moduls[0];
    std::vector<CString> errors;
    ASSERT_TRUE(modul.EndInitialisation(errors));
    ASSERT_TRUE(modul.Start());
    // The speeds are read after the loop has ended and the items are polled, so they belong to a
    // finished measurement.
    modul.WaitLoopEnd();
    modul.PollItems();
    ASSERT_TRUE(modul.IsDone());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.source, nullptr);
        EXPECT_TRUE(c.source->HasSpeed());
        EXPECT_NEAR(c.source->GetSpeed(0), c.speed, c.tolerance);
    }
}

} // namespace
