/*
 * Checks how an Instrument spreads trigger requests over its modules. Channel numbers pick the
 * module, a reset refreshes the live settings, and start modes are derived from the defaults that
 * GetModulTriggerDefaults hands out for writing. Each test calls InitCnt first, since its second
 * argument sets how many modules there are.
 */
#include "device/instrument/instrument.h"

#include "device/instrument/instrumentsettings.h"
#include "tests/device/instrument/instrument_testutil.h"

#include <gtest/gtest.h>

namespace
{

using InstrumentTriggersTest = InstrumentFixture;

TEST_F(InstrumentTriggersTest, TriggerLevelOnTheChannelsModule)
{
    instrument.InitCnt(2, 2);
    // Channel 6 counts across modules: with four channels to a module, 6 / 4 picks module 1 and 6
    // % 4 its channel 2.
    instrument.SetTriggerLevel(0.25, 6);
    const k7700::TriggerParam* t = instrument.GetModulTrigger(1);
    EXPECT_EQ(t->source, k7700::TRIGGER_AMPLITUDE);
    EXPECT_EQ(t->channel, 2);
    EXPECT_FLOAT_EQ(t->level, 0.25f);
    EXPECT_EQ(instrument.GetModulTrigger(0)->source, k7700::TRIGGER_FREE_RUN);

    // With one module, channel 6 falls on module 1, which does not exist: the call leaves module 0
    // in free run, and asking for module 1 gives null.
    Instrument one{NoMachineFacts(), &mpx, &input};
    one.InitCnt(1, 1);
    one.SetTriggerLevel(0.25, 6);
    EXPECT_EQ(one.GetModulTrigger(0)->source, k7700::TRIGGER_FREE_RUN);
    EXPECT_EQ(one.GetModulTrigger(1), nullptr);
}

TEST_F(InstrumentTriggersTest, ResetKeepsAmplitudeTriggersOnlyOnOneModule)
{
    for (uint32_t modules : {1u, 2u}) {
        Instrument inst{NoMachineFacts(), &mpx, &input};
        inst.InitCnt(1, modules);
        inst.GetModulTriggerDefaults(0)->source = k7700::TRIGGER_AMPLITUDE;
        inst.GetModulTriggerDefaults(0)->slope = 1;
        inst.SetStartMode(6);
        inst.SetTriggerChannels({11});
        inst.ResetTriggers();
        // On two modules the reset writes free run into the defaults too, so the amplitude choice
        // is lost there, while the slope survives.
        const int32_t expected = modules == 1 ? k7700::TRIGGER_AMPLITUDE : k7700::TRIGGER_FREE_RUN;
        EXPECT_EQ(inst.GetModulTrigger(0)->source, expected) << modules;
        EXPECT_EQ(inst.GetModulTriggerDefaults(0)->source, expected) << modules;
        EXPECT_EQ(inst.GetModulTrigger(0)->slope, 1);
        EXPECT_EQ(*inst.GetModulStartMode(0), 0);
        EXPECT_TRUE(inst.GetModul(0)->triggerList.empty());
    }
}

TEST_F(InstrumentTriggersTest, ResetTakesEachModulesNegativeAveragingAsItsBackground)
{
    // Before, nothing set the background flag: negative averaging chosen
    // in the trigger settings never reached the spectra.
    instrument.InitCnt(1, 2);
    instrument.GetModul(0)->pointSettings.meas_settings.neg_averaging = true;
    instrument.GetModul(1)->background = true; // left from an earlier measurement
    // One module must end with the flag and the other without it: the reset assigns it both ways
    // rather than only switching it on.
    instrument.ResetTriggers();
    EXPECT_TRUE(instrument.GetModul(0)->background);
    EXPECT_FALSE(instrument.GetModul(1)->background);
}

TEST_F(InstrumentTriggersTest, StartModesFromTheUsersTrigger)
{
    instrument.InitCnt(1, 1);
    const struct {
        int32_t runupStart;
        int32_t mode;
    } cases[] = {{0, 2}, {1, 5}, {2, 4}, {3, 3}, {4, 7}, {5, 1}, {6, 2}};
    for (const auto& c : cases) {
        instrument.GetModulTriggerDefaults(0)->runupStart = c.runupStart;
        instrument.SetStartModeFromRunupMode();
        EXPECT_EQ(*instrument.GetModulStartMode(0), c.mode) << c.runupStart;
    }
    // 7 gives mode 1, not 7: the field is read as a yes or no.
    instrument.GetModulTriggerDefaults(0)->startOnTrigger = 7;
    instrument.SetStartModeFromTrigger();
    EXPECT_EQ(*instrument.GetModulStartMode(0), 1);
    instrument.GetModulTriggerDefaults(0)->startOnTrigger = 0;
    instrument.SetStartModeFromTrigger();
    EXPECT_EQ(*instrument.GetModulStartMode(0), 0);
}

} // namespace

TEST_F(InstrumentTriggersTest, PretriggerIsSignedPercentOnEveryModule)
{
    instrument.InitCnt(2, 2);
    // -128 and 127 are the ends of int8_t; both are clamped to 100 percent on their side.
    const struct {
        int8_t given;
        int8_t kept;
    } cases[] = {{-100, -100}, {-25, -25}, {0, 0}, {50, 50}, {-128, -100}, {127, 100}};
    for (const auto& c : cases) {
        // The cast prints a number; an int8_t would go out as a character.
        SCOPED_TRACE(int(c.given));
        instrument.SetTriggerPre(c.given);
        for (uint32_t m = 0; m < 2; ++m)
            EXPECT_EQ(instrument.GetModul(m)->trigger.pretrigger, c.kept);
    }
}
