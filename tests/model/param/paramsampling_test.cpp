// The sampling frequency following the frequency range, lines, the sample
// count following the trigger switch, and resolutions following their step.

#include "model/param/paramfreq.h"
#include "model/param/paramorders.h"
#include "model/param/paramsampling.h"
#include "model/param/paramtrigger.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace k7700;
using namespace param2test;

// The text is Hz and the factor is 1, so shown and stored frequencies are the same number in these
// tests.
const CString kHz(L"Hz");
const FreqDisplayUnit kHzUnit{1.0, &kHz};

// A band (fmin, fmax) and a sampling frequency that follows its fmax.
struct Band {
    // The parameters below hold pointers to these three numbers. Members are destroyed in reverse
    // order, so the numbers, declared first, outlive the parameters.
    float fmin = 0.0f;
    float fmax = 0.0f;
    float fs = 0.0f;
    std::shared_ptr<ParamDstHighpass> lower;
    std::shared_ptr<ParamDstLowpass> upper;
    std::shared_ptr<ParamDstFs> rate;

    // The numbers are taken as they are, without a setter, so a test can start from a chosen pair
    // of range and rate. The parameters point into this object, so a copied Band would still work
    // on the numbers of the original.
    Band(bool freeFs, float fminValue, float fmaxValue, float fsValue)
        : fmin(fminValue), fmax(fmaxValue), fs(fsValue)
    {
        // Built from the bottom up: the upper limit needs the lower one to check against, and the
        // rate needs the upper limit in order to follow it.
        lower = std::make_shared<ParamDstHighpass>(&fmin, kPrecision, kHzUnit, false, nullptr);
        upper = std::make_shared<ParamDstLowpass>(&fmax, kPrecision, kHzUnit, false, lower, false);
        rate = std::make_shared<ParamDstFs>(&fs, kPrecision, kHzUnit, freeFs, upper);
    }
};

// ---------------------------------------------------------------- the sampling frequency

TEST(Param2FsFollowTest, TheRateFollowsAChangeOfTheRange)
{
    struct Case {
        bool freeFs;
        float rate;
        float fmax;
        float newFmax;
        float expectedRate;
    };
    // A rate covers a range if it is at least 2.56 x fmax: 800 Hz needs 2048 and 25600 Hz needs
    // 65536, whereas 90000 Hz would need 230400. A stored rate of 0 means "by fmax", and an fmax
    // of 0 means that the range is off. Switching the range off at rate 0 would leave nothing to
    // derive the rate from, so the implied one is stored.
    const Case cases[] = {
        {false, 0, 800, 1600, 0},         // "by fmax" follows the new range
        {false, 0, 800, 0, 2048},         // range off: the rate it implied stays
        {false, 2048, 0, 800, 0},         // a fixed rate gives way to the range
        {true, 65536, 800, 25600, 65536}, // a free rate still high enough stays
        {true, 65536, 800, 90000, 0},     // ... one too low goes back to "by fmax"
        {true, 2048, 0, 800, 2048},       // covers 800 Hz exactly
        {true, 4096, 1600, 0, 4096},      // range off with a rate: nothing changes
        {true, 0, 25600, 0, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.freeFs ? "free " : "fixed ") << c.rate << " at " << c.fmax << " -> " << c.newFmax);
        Band band(c.freeFs, 0.0f, c.fmax, c.rate);
        // Only the range is set; a change of fs can come only through the link from the upper
        // limit to the rate.
        band.upper->SetTyped(c.newFmax);
        EXPECT_EQ(band.fmax, c.newFmax);
        EXPECT_EQ(band.fs, c.expectedRate);
    }
}

TEST(Param2FsFollowTest, ARateBelowTheRangeLowersTheRangeFirst)
{
    struct Case {
        bool freeFs;
        float fmin;
        float fmax;
        float newRate;
        Refusal refusal;
        float expectedRate;
        float expectedFmax;
    };
    // Here the same factor works downwards: a rate of 1024 covers 1024 / 2.56 = 400 Hz, so a range
    // of 1600 has to come down to 400. A range that is covered already, or switched off, is left
    // alone.
    const Case cases[] = {
        {true, 0, 1600, 1024, Refusal::None, 1024, 400},
        {false, 0, 1600, 1024, Refusal::InvalidValue, 0, 1600}, // fixed by the range
        {true, 0, 400, 65536, Refusal::None, 65536, 400},       // already covered
        {true, 0, 0, 1024, Refusal::None, 1024, 0},             // no range to lower
        {true, 0, 1600, 32, Refusal::InvalidValue, 0, 1600},    // not a table rate
        // The range refuses 400 Hz (not above the band's fmin of 500): the
        // rate is not stored either.
        {true, 500, 1600, 1024, Refusal::MustBeGreater, 0, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.freeFs ? "free " : "fixed ") << c.fmax << " rate " << c.newRate);
        // The rate starts at 0 in each row, so a refused rate shows up as a 0 that stayed.
        Band band(c.freeFs, c.fmin, c.fmax, 0.0f);
        EXPECT_EQ(refusal_of([&] { band.rate->SetTyped(c.newRate); }), c.refusal);
        EXPECT_EQ(band.fs, c.expectedRate);
        // Range and rate change together or not at all. This is why the range is lowered first: if
        // it refuses, the rate has not been written yet.
        EXPECT_EQ(band.fmax, c.expectedFmax);
    }
}

TEST(Param2FsTest, ARateByFmaxShowsTheRateInUse)
{
    // With a range of 800 Hz and no free rate, 0 is the only value accepted. Even 2048, the rate
    // actually in use, is refused, because storing it would cut the tie to the range.
    Band fixed(false, 0.0f, 800.0f, 0.0f);
    EXPECT_EQ(refusal_of([&] { fixed.rate->CheckTyped(0.0f); }), Refusal::None);
    EXPECT_EQ(refusal_of([&] { fixed.rate->CheckTyped(2048.0f); }), Refusal::InvalidValue);
    EXPECT_EQ(value_text(*fixed.rate), L"2048");
    EXPECT_EQ(info_text(*fixed.rate), L"by fmax");
    EXPECT_FALSE(fixed.rate->IsEditable());
    EXPECT_EQ(settings_text(*fixed.rate), L"0") << "the stored value, not the rate in use";
    EXPECT_EQ(key_of(*fixed.rate), L"FS");

    Band free(true, 0.0f, 800.0f, 65536.0f);
    EXPECT_TRUE(free.rate->IsEditable());
    // 65536 / (2.56 x 800) = 65536 / 2048 = 32.
    EXPECT_EQ(info_text(*free.rate), L"oversampling: 32x");

    float fs = 0.0f;
    // Without a range there is nothing to follow, so the rate can be edited although it is not
    // free, and a stored 0 has no number to show in its place.
    ParamDstFs alone(&fs, kPrecision, kHzUnit, false, nullptr);
    EXPECT_TRUE(alone.IsEditable());
    EXPECT_EQ(value_text(alone), L"by fmax");
    EXPECT_EQ(info_text(alone), L"");
    for (const float rate : {196608.0f, 65536.0f, 64.0f, 0.0f})
        EXPECT_EQ(refusal_of([&] { alone.CheckTyped(rate); }), Refusal::None) << rate;
    EXPECT_EQ(refusal_of([&] { alone.CheckTyped(32.0f); }), Refusal::InvalidValue);
    // 131072 lies between the accepted 65536 and 196608: the check asks for membership in a table,
    // not for a range.
    EXPECT_EQ(refusal_of([&] { alone.CheckTyped(131072.0f); }), Refusal::InvalidValue);
}

TEST(Param2FsTest, RecordAndZoktRatesShowTheirRange)
{
    int32_t record = 65536;
    ParamDstFsRecord p(&record, kPrecision, kHzUnit);
    // 65536 / 2.56 = 25600, the same relation as between rate and range above.
    EXPECT_EQ(info_text(p), L"Frequency Range=25600Hz");
    // A recording rate has no range to follow, so 0, which means "by fmax" elsewhere, is not a
    // value here.
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(0); }), Refusal::InvalidValue);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(196608); }), Refusal::None);

    float zokt = 1024.0f;
    // The last argument decides whether the range is shown, here 1024 / 2.56 = 400 Hz. Both
    // parameters read the same number.
    ParamDstFsZokt shown(&zokt, kPrecision, kHzUnit, true);
    ParamDstFsZokt hidden(&zokt, kPrecision, kHzUnit, false);
    EXPECT_EQ(info_text(shown), L"Range = 400 Hz");
    EXPECT_EQ(info_text(hidden), L"");
    EXPECT_EQ(refusal_of([&] { shown.CheckTyped(16384.0f); }), Refusal::InvalidValue);
}

TEST(Param2FsTest, ARateDestroyedBeforeItsRangeIsNoLongerCalled)
{
    Band band(false, 0.0f, 800.0f, 0.0f);
    // Drops the owner in the band while the upper limit lives on. If the upper limit shared
    // ownership, the rate would survive this and still react to the change that follows.
    band.rate.reset();
    band.upper->SetTyped(0.0f);
    EXPECT_EQ(band.fs, 0.0f) << "the rate would have become 2048";
}

// ---------------------------------------------------------------- lines

TEST(Param2LinesTest, TheSelectorChoosesTheList)
{
    int32_t lines = 1600;
    ParamDstLines standard(&lines, LinesOptions{0, {}}, nullptr);
    ParamDstLines extended(&lines, LinesOptions{1, {}}, nullptr);
    // There is no list for selector 2. Construction goes through; the refusal comes when the list
    // is needed, be it for a check or for the offered values.
    ParamDstLines unknown(&lines, LinesOptions{2, {}}, nullptr);

    EXPECT_EQ(refusal_of([&] { standard.CheckTyped(51200); }), Refusal::InvalidValue);
    // Twice the largest standard entry tested here, 25600: the extended list goes on where the
    // standard one refuses.
    EXPECT_EQ(refusal_of([&] { extended.CheckTyped(51200); }), Refusal::None);
    EXPECT_EQ(refusal_of([&] { extended.CheckTyped(3276800); }), Refusal::None);
    EXPECT_EQ(list_values<int32_t>(standard.GetAllowedValues(), -1).front(), 25600);
    EXPECT_EQ(list_values<int32_t>(extended.GetAllowedValues(), -1).size(), 18u);
    EXPECT_EQ(refusal_of([&] { unknown.CheckTyped(1600); }), Refusal::UnknownConstrain);
    EXPECT_EQ(refusal_of([&] { unknown.GetAllowedValues(); }), Refusal::UnknownConstrain);
}

TEST(Param2LinesTest, InfoTextGivesTheDurationAndTheLineSpacing)
{
    int32_t lines = 1600;
    float df = 0.0f;
    auto spacing =
        std::make_shared<ParamDstRangeTolerateUser>(&df, kPrecision, kHzUnit, true, nullptr, nullptr);
    double duration = 0.5;
    // The duration is in seconds and is asked for anew with each text: 0.5 s reads 500 ms, and the
    // spacing is 1 / 0.5 = 2 Hz. The stored df starts at 0, so it is not where the 2 comes from.
    ParamDstLines p(&lines, LinesOptions{0, [&] { return duration; }}, spacing);
    EXPECT_EQ(info_text(p), L"t = 500\t ms, df = 2 Hz");
    // A duration of zero has no reciprocal, so the whole info text stays empty.
    duration = 0.0;
    EXPECT_EQ(info_text(p), L"");
}

// ---------------------------------------------------------------- samples or triggers

TEST(Param2NumSamplesTest, TheCountFollowsTheTriggerMode)
{
    struct Case {
        int selector;
        int32_t count;
        bool mode;
        bool newMode;
        int32_t expected;
        const wchar_t* name;
    };
    // One number holds either samples or triggers, so a count from one mode makes no sense in the
    // other: 8192 samples would be far above the limit of 16 triggers. A real change of mode
    // therefore resets it, to 4 triggers or 4096 samples, while setting the same mode again keeps
    // it.
    const Case cases[] = {
        {0, 8192, false, true, 4, L"Number of Triggers"},
        {0, 8, true, false, 4096, L"Samples"},
        {1, 16, true, false, 4096, L"Samples"},
        {0, 8192, false, false, 8192, L"Samples"}, // no change, no reset
        {0, 2, true, true, 2, L"Number of Triggers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.mode ? " triggers" : " samples") << " -> "
                                        << (c.newMode ? "triggers" : "samples"));
        bool trigger = c.mode;
        int32_t count = c.count;
        auto mode = std::make_shared<ParamDstTrigControl>(&trigger, true);
        // Has to be created before the switch is set, since it is told of a change through the
        // mode parameter.
        ParamDstNumSamples p(&count, NumSamplesOptions{c.selector, {}, false}, mode);
        mode->SetTyped(c.newMode);
        EXPECT_EQ(count, c.expected);
        // Name and key go by the current state of the switch, not by the mode in which the
        // parameter was built.
        EXPECT_EQ(name_of(p), c.name);
        EXPECT_EQ(key_of(p), c.newMode ? L"T" : L"NS");
    }
}

TEST(Param2NumSamplesTest, LimitsOfEachMode)
{
    bool trigger = false;
    int32_t count = 4096;
    auto mode = std::make_shared<ParamDstTrigControl>(&trigger, true);
    // This one takes typed numbers within limits, the next only those in its list. So 100000
    // passes here and fails there, and 8388608 passes there though it is above the limit of
    // 2097152 here.
    ParamDstNumSamples typed(&count, NumSamplesOptions{0, {}, true}, mode);
    ParamDstNumSamples listed(&count, NumSamplesOptions{1, {}, false}, mode);

    struct Case {
        const ParamDstNumSamples* param;
        bool triggerMode;
        int32_t value;
        Refusal refusal;
        const wchar_t* limit;
    };
    const Case cases[] = {
        {&typed, false, 100000, Refusal::None, L""},
        {&typed, false, 3000000, Refusal::MustBeLessOrEq, L"2097152"},
        {&typed, false, 63, Refusal::MustBeGreaterOrEq, L"64"},
        {&listed, false, 8388608, Refusal::None, L""},
        {&listed, false, 100000, Refusal::InvalidValue, L""},
        {&typed, true, 16, Refusal::None, L""},
        {&typed, true, 3, Refusal::None, L""}, // typed, though not listed
        {&typed, true, 17, Refusal::MustBeLessOrEq, L"16"},
        {&typed, true, 0, Refusal::MustBeGreaterOrEq, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.triggerMode ? "triggers " : "samples ") << c.value);
        // Written straight to the variable, past the switch parameter, so that the count is not
        // reset. It works because the mode is read at the time of the check.
        trigger = c.triggerMode;
        const Outcome out = outcome_of([&] { c.param->CheckTyped(c.value); });
        EXPECT_EQ(out.refusal, c.refusal);
        // A limit text is expected only where a limit was crossed; a number missing from the list
        // leaves it empty.
        EXPECT_EQ(out.limit, c.limit);
    }
    trigger = true;
    // Trigger counts have no user entry at the end, even though a 3 was accepted above.
    EXPECT_EQ(list_values<int32_t>(typed.GetAllowedValues(), -1), (std::vector<int32_t>{16, 8, 4, 2, 1}));
    trigger = false;
    EXPECT_EQ(list_values<int32_t>(typed.GetAllowedValues(), -1).back(), -1) << "a user entry";
}

TEST(Param2NumSamplesTest, ACountDestroyedBeforeItsSwitchIsNoLongerReset)
{
    bool trigger = false;
    int32_t count = 8192;
    auto mode = std::make_shared<ParamDstTrigControl>(&trigger, true);
    auto p = std::make_shared<ParamDstNumSamples>(&count, NumSamplesOptions{0, {}, false}, mode);
    p.reset();
    // Had the count still been listening, 8192 would have become 4, as in the first row of the
    // mode test.
    mode->SetTyped(true);
    EXPECT_EQ(count, 8192);
}

// ---------------------------------------------------------------- resolutions

TEST(Param2ResolutionTest, TheResolutionFollowsTheOrderAndTheOrdersSet)
{
    float order = 1.0f;
    double frequency = 0.0;
    uint32_t apsResolution = 4;
    auto orderParam = std::make_shared<ParamDstOrder>(&order, kPrecision, OrderOptions{});
    auto frequencyParam = std::make_shared<ParamDstFrequency>(&frequency, kPrecision, kHzUnit);
    // The parameter is linked to the order when it is built. It is used directly only after the
    // loop, but without it the order would have no resolution to move.
    ParamDstResolutionAps aps(&apsResolution, orderParam, frequencyParam);

    struct Case {
        float order;
        uint32_t expected;
    };
    // Orders below one need a finer step: 4 / 0.5 = 8 and 4 / (1/3) = 12. An order of 2.5 gets the
    // basic 4 again, so the resolution also has to come back down from the 12 of the row before.
    const Case cases[] = {{0.5f, 8}, {1.0f / 3.0f, 12}, {2.5f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        orderParam->SetTyped(c.order);
        EXPECT_EQ(apsResolution, c.expected);
    }
    EXPECT_EQ(value_text(aps), L"speed / 4");
    // The wording depends on the frequency: at 0 the resolution is given as a part of the speed,
    // otherwise as a part of the frequency. The number itself does not change.
    frequency = 50.0;
    EXPECT_EQ(value_text(aps), L"frequency / 4");
    EXPECT_EQ(info_text(aps), L"t = 4 revs");
    // The settings text is the bare number, independent of the speed or frequency wording.
    EXPECT_EQ(settings_text(aps), L"4");

    OrdersParam orders;
    uint32_t ordersResolution = 4;
    auto ordersParam = std::make_shared<ParamDstOrders>(&orders);
    ParamDstResolutionOrders byOrders(&ordersResolution, ordersParam);
    OrdersParam half;
    // Adding the half order doubles the basic 4 to 8, just as the single order 0.5 does.
    half.halfOrder = 1;
    ordersParam->SetTyped(half);
    EXPECT_EQ(ordersResolution, 8u);
    EXPECT_EQ(value_text(byOrders), L"speed / 8");
}

TEST(Param2ResolutionTest, LimitsAndOfferedMultiples)
{
    float step = 1.0f / 3.0f; // the integral multiplier is 12, not a power of two
    uint32_t resolution = 4;
    auto stepParam = std::make_shared<ParamDstOrder>(&step, kPrecision, OrderOptions{});
    ParamDstResolutionAps p(&resolution, stepParam, nullptr);

    // The lower limit is 4 although this order offers nothing below 12: the check knows only the
    // limits from 4 to 100000, not the multiples. The limit text uses the wording of the value,
    // with "speed" because there is no frequency parameter.
    const Outcome low = outcome_of([&] { p.CheckTyped(3); });
    EXPECT_EQ(low.refusal, Refusal::MustBeGreaterOrEq);
    EXPECT_EQ(low.limit, L"speed / 4");
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(100001); }), Refusal::MustBeLessOrEq);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(100000); }), Refusal::None);

    // Marks the place of the user entry in the lists; 0 is below the lower limit and so cannot be
    // mistaken for an offered value.
    const uint32_t user = 0;
    // These are 12 times 1, 2, 5, 10 and 100, followed by the user entry.
    EXPECT_EQ(list_values<uint32_t>(p.GetAllowedValues(), user),
              (std::vector<uint32_t>{12, 24, 60, 120, 1200, user}));
    // Changed directly, without a setter: the list is worked out from the current order at each
    // call. With a multiplier of 4, a power of two, the values double instead.
    step = 1.0f;
    const std::vector<uint32_t> powers = list_values<uint32_t>(p.GetAllowedValues(), user);
    EXPECT_EQ(powers.front(), 4u);
    // The last element is the user entry, so the largest number is the one before it. The next
    // doubling, 131072, would pass the limit.
    EXPECT_EQ(powers[powers.size() - 2], 65536u) << "doubling while at most 100000";
}

} // namespace
