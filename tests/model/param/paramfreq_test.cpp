// Frequency limits (fmin/fmax and the band link between them, ranges and
// their correction) and the centre-frequency, frequency, speed-limit and
// spectrum-kind parameters.

#include "core/io/stream.h"
#include "model/param/paramfreq.h"
#include "model/param/paramfreqmisc.h"
#include "model/param/paramunit.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

using namespace k7700;
using namespace param2test;

// kHzUnit stores the address of this string, so it must be defined first and live as long as the
// unit. The factor of 1 beside it makes displayed numbers equal to stored ones.
const CString kHz(L"Hz");
const FreqDisplayUnit kHzUnit{1.0, &kHz};

// ---------------------------------------------------------------- lower limits

TEST(Param2FreqTest, HighpassTakesTypedValuesWithinItsBounds)
{
    float fmin = 10.0f;
    // The parameter works on the caller's variable through the pointer, so that variable has to
    // outlive it. This holds for the parameters throughout these tests.
    ParamDstHighpass p(&fmin, kPrecision, kHzUnit, false, nullptr);

    struct Case {
        float value;
        Refusal refusal;
        const wchar_t* limit;
    };
    // Zero is accepted although it lies below the smallest nonzero limit of 1, which is why 0.5 is
    // refused while 0 passes. 3.5 shows that a typed value need not be in the list, and a refusal
    // carries the violated bound as text.
    const Case cases[] = {
        {0.0f, Refusal::None, L""},
        {1.0f, Refusal::None, L""},
        {3.5f, Refusal::None, L""},
        {75000.0f, Refusal::None, L""},
        {0.5f, Refusal::MustBeGreaterOrEq, L"1"},
        {80000.0f, Refusal::MustBeLessOrEq, L"75000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Outcome out = outcome_of([&] { p.CheckTyped(c.value); });
        EXPECT_EQ(out.refusal, c.refusal);
        EXPECT_EQ(out.limit, c.limit);
    }
    // The marker stands for the user entry, which has no fixed value of its own. It must differ
    // from the real list values, so a negative number is used beside 0, 1, 2 and 10.
    const float user = -1.0f;
    EXPECT_EQ(list_values<float>(p.GetAllowedValues(), user), (std::vector<float>{0, 1, 2, 10, user}));
    EXPECT_EQ(key_of(p), L"Bmin");
    EXPECT_EQ(p.GetInputType(), PARAM_INPUT_UNSIGNED_REAL);
    EXPECT_EQ(name_of(p), L"Band fmin");
}

TEST(Param2FreqTest, ListOnlyLimitsRefuseValuesOffTheirList)
{
    float range = 1600.0f;
    ParamDstRange strict(&range, kPrecision, kHzUnit, false, nullptr, nullptr);
    ParamDstRangeTolerateUser tolerant(&range, kPrecision, kHzUnit, false, nullptr, nullptr);

    // 800 is a row of the list and 1000 is not. The strict class therefore refuses 1000 as an
    // invalid value, while the tolerant one takes it and refuses only by bounds: 20 is too low and
    // 95000 too high. Zero also separates them, being accepted by the tolerant class alone.
    EXPECT_EQ(refusal_of([&] { strict.CheckTyped(800.0f); }), Refusal::None);
    EXPECT_EQ(refusal_of([&] { strict.CheckTyped(1000.0f); }), Refusal::InvalidValue);
    EXPECT_EQ(refusal_of([&] { strict.CheckTyped(0.0f); }), Refusal::InvalidValue);
    EXPECT_EQ(refusal_of([&] { tolerant.CheckTyped(1000.0f); }), Refusal::None);
    EXPECT_EQ(refusal_of([&] { tolerant.CheckTyped(0.0f); }), Refusal::None);
    EXPECT_EQ(refusal_of([&] { tolerant.CheckTyped(20.0f); }), Refusal::MustBeGreaterOrEq);
    EXPECT_EQ(refusal_of([&] { tolerant.CheckTyped(95000.0f); }), Refusal::MustBeLessOrEq);
    // Both classes must give the same settings key, unit included, although they accept different
    // values.
    EXPECT_EQ(settings_key(strict), L"range[Hz]");
    EXPECT_EQ(settings_key(tolerant), L"range[Hz]");
}

TEST(Param2FreqTest, RangesCorrectOntoTheLadderOrToTheirDefault)
{
    // The three parameters share this variable, but the table does not depend on it: GetCorrected
    // takes the value to correct as an argument and returns the result.
    float value = 0.0f;
    ParamDstRange range(&value, kPrecision, kHzUnit, false, nullptr, nullptr);
    ParamDstRangeEnv env(&value, kPrecision, kHzUnit, false, nullptr);
    ParamDstLowpass lowpass(&value, kPrecision, kHzUnit, false, nullptr, false);

    struct Case {
        // A pointer to the common base lets one table mix the range, envelope and lowpass classes,
        // each with its own correction.
        const ParamDstTemplate<float>* param;
        float stored;
        float corrected;
    };
    const Case cases[] = {
        {&range, 1000.0f, 1600.0f},                              // rounds up to the row 1600
        {&range, 12.0f, 1600.0f},                                // rounds up to 12.5, which the list lacks
        {&range, 30000.0f, 90000.0f},                            // above the last row: the extended range
        {&range, 0.0f, 1600.0f},      {&env, 12800.0f, 1600.0f}, // on the ladder but beyond the envelope list
        {&env, 3000.0f, 3200.0f},     {&lowpass, 1234.0f, 1000.0f}, // other classes correct to their default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(c.param->GetCorrected(c.stored), c.corrected);
    }

    // Repair applies the correction to the variable itself, so 30000 becomes 90000 in place, the
    // same result GetCorrected returned for it above.
    value = 30000.0f;
    range.Repair();
    EXPECT_EQ(value, 90000.0f);
}

TEST(Param2FreqTest, ZeroReadsNoneUnlessShownAsANumberAndAlwaysStoresAsANumber)
{
    float value = 0.0f;
    // The two parameters differ only in the fourth argument, which chooses between the word and
    // the number for a displayed zero.
    ParamDstLowpass named(&value, kPrecision, kHzUnit, false, nullptr, false);
    ParamDstLowpass numeric(&value, kPrecision, kHzUnit, true, nullptr, false);

    EXPECT_EQ(value_text(named), L"none");
    EXPECT_EQ(value_text(numeric), L"0");
    // The settings text stays numeric even for the parameter that displays a word, so reading it
    // back does not depend on display wording.
    EXPECT_EQ(settings_text(named), L"0");

    // Moving the variable off zero first makes the next check meaningful: only the parsed text can
    // bring it back to 0.
    value = 1600.0f;
    named.SetTextEx2(CString(L"0"));
    EXPECT_EQ(value, 0.0f) << "the settings text reads back";
}

TEST(Param2FreqTest, OrderSpectrumFmaxListFollowsTheSelector)
{
    float value = 3200.0f;
    const CString rpm(L"RPM");
    // The options pair a speed callback with a selector number. The callback's 20 is multiplied by
    // the display factor 60, which gives the 1200 RPM expected below.
    ParamDstLowpassOrdSpec p(&value, kPrecision, kHzUnit, false, FreqDisplayUnit{60.0, &rpm},
                             OrdSpecFmaxOptions{[] { return 20.0; }, 0});

    EXPECT_EQ(p.GetMax(), 3200.0f);
    // 6400 lies above the maximum of 3200 for selector 0, yet the refusal is an invalid value and
    // not a bound, because this limit accepts list values only.
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(6400.0f); }), Refusal::InvalidValue);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(1600.0f); }), Refusal::None);
    EXPECT_FALSE(p.IsApplicable());
    EXPECT_EQ(info_text(p), L"Low speed = 1200 RPM");
    // The lowest speed to two significant digits.
    const CString hz(L"Hz");
    ParamDstLowpassOrdSpec fine(&value, kPrecision, kHzUnit, false, FreqDisplayUnit{1.0, &hz},
                                OrdSpecFmaxOptions{[] { return 12.345; }, 0});
    EXPECT_EQ(info_text(fine), L"Low speed = 12 Hz");

    // An empty callback is allowed and simply leaves the info text empty. Selector 2 raises the
    // maximum from 3200 to 90000.
    ParamDstLowpassOrdSpec wide(&value, kPrecision, kHzUnit, false, FreqDisplayUnit{},
                                OrdSpecFmaxOptions{{}, 2});
    EXPECT_EQ(wide.GetMax(), 90000.0f);
    EXPECT_EQ(info_text(wide), L"");

    // Selector 3 has no list behind it. Asking for the maximum or the list throws, whereas
    // IsValidTyped must answer false without letting the exception out, even for 3200, which
    // selector 0 allows as its maximum.
    ParamDstLowpassOrdSpec broken(&value, kPrecision, kHzUnit, false, FreqDisplayUnit{},
                                  OrdSpecFmaxOptions{{}, 3});
    EXPECT_THROW(broken.GetMax(), std::out_of_range);
    EXPECT_THROW(broken.GetAllowedValues(), std::out_of_range);
    EXPECT_FALSE(broken.IsValidTyped(3200.0f));
}

TEST(Param2FreqTest, InfoTextsNameTheSamplingRateAndTheIntegrator)
{
    float fmax = 1600.0f;
    // The sampling rate comes from the callback in the last argument and is used for the info
    // text.
    ParamDstRange range(&fmax, kPrecision, kHzUnit, false, nullptr, [] { return 4096; });
    EXPECT_EQ(info_text(range), L"fs = 4096 Hz");

    // An acceleration sensor; the display unit mm/s is one integration away
    // from g, the first listed unit.
    const Unit sensor(UNIT_M_S2, kNoPrefix);
    // The unit parameter holds the address of this variable, so assigning a new unit further down
    // changes what the highpass reports without rebuilding either object.
    Unit display(UNIT_M_S, 5);
    UnitParamSetup setup;
    setup.family = 6;
    // The setup keeps a pointer to the sensor unit, so the sensor has to stay alive while the
    // setup is in use.
    setup.sensorUnits = {&sensor};
    setup.allowIntegration = true;
    auto unit = std::make_shared<ParamDstUnit>(&display, setup);

    float fmin = 0.0f;
    ParamDstHighpass p(&fmin, kPrecision, kHzUnit, false, unit);
    // With a stored limit of 0 and a display unit that needs integration, the info text names the
    // 1 Hz limit of the integrator.
    EXPECT_EQ(info_text(p), L"1 Hz (integrator)");
    display = Unit(UNIT_G, kNoPrefix);
    EXPECT_EQ(info_text(p), L"") << "no listed unit integrates into g";
    display = Unit(UNIT_M_S, 5);
    // The variable is written directly, past the parameter's checks. The info text must follow
    // because it is worked out from the current value at each call.
    fmin = 10.0f;
    EXPECT_EQ(info_text(p), L"") << "only while the value is 0";
}

// Lower and upper limits that take typed values, or only list values, and
// the other frequencies: NaN is refused and never stored.
TEST(Param2FreqTest, EveryFrequencyRefusesNaN)
{
    // Separate variables keep the cases independent: a NaN wrongly stored by one parameter cannot
    // affect the check of another.
    float fmin = 10.0f, envFmin = 500.0f, fmax = 1000.0f, linkedFmax = 1000.0f, listFmax = 1000.0f;
    float vfdFmax = 1000.0f, range = 1600.0f, fc = 6400.0f;
    double f = 50.0;
    auto highpass = std::make_shared<ParamDstHighpass>(&fmin, kPrecision, kHzUnit, false, nullptr);
    ParamDstHighpassEnv envHighpass(&envFmin, kPrecision, kHzUnit, false, nullptr);
    ParamDstLowpass lowpass(&fmax, kPrecision, kHzUnit, false, nullptr, true);
    // This one is linked to the lower limit, so its NaN check also has to hold with a band
    // comparison in play.
    ParamDstLowpass linked(&linkedFmax, kPrecision, kHzUnit, false, highpass, true);
    ParamDstLowpass listOnly(&listFmax, kPrecision, kHzUnit, false, nullptr, false);
    ParamDstLowpassVfdBearing vfd(&vfdFmax, kPrecision, kHzUnit, false, nullptr, nullptr);
    ParamDstRangeTolerateUser tolerant(&range, kPrecision, kHzUnit, false, nullptr, nullptr);
    ParamDstCenterFreq centre(&fc, kPrecision, kHzUnit, nullptr);
    ParamDstFrequency frequency(&f, kPrecision, kHzUnit);

    // Ordered comparisons with NaN are false, so a check written as "value below minimum" would
    // let it pass. The kind of refusal depends on the class: the centre frequency and the
    // frequency report their lower bound, the others an invalid value.
    expect_nan_refused({
        {"lower limit, zero allowed", [&] { return set_nan(*highpass); }, Refusal::InvalidValue},
        {"envelope lower limit", [&] { return set_nan(envHighpass); }, Refusal::InvalidValue},
        {"upper limit, typed values", [&] { return set_nan(lowpass); }, Refusal::InvalidValue},
        {"upper limit of a band", [&] { return set_nan(linked); }, Refusal::InvalidValue},
        {"upper limit, list values", [&] { return set_nan(listOnly); }, Refusal::InvalidValue},
        {"VFD upper limit, range checked", [&] { return set_nan(vfd); }, Refusal::InvalidValue},
        {"range with values between rows", [&] { return set_nan(tolerant); }, Refusal::InvalidValue},
        {"centre frequency", [&] { return set_nan(centre); }, Refusal::MustBeGreater},
        {"frequency", [&] { return set_nan(frequency); }, Refusal::MustBeGreaterOrEq},
    });
}

// ---------------------------------------------------------------- the band link

TEST(Param2BandLinkTest, FminAndFmaxVetoEachOtherUnlessOneIsZero)
{
    // The first two fields are the starting band. editUpper selects which limit then receives the
    // value, and the other one must stay as it was.
    struct Case {
        float fmin;
        float fmax;
        bool editUpper;
        float value;
        Refusal refusal;
    };
    // The limits must differ: with fmax at 1000, an fmin of 1000 is refused and 999 passes. A zero
    // on either side switches the comparison off, so an fmax of 25 is refused against an fmin of
    // 500 but accepted against 0.
    const Case cases[] = {
        {500, 1000, true, 400, Refusal::MustBeGreater},
        {500, 1000, true, 25, Refusal::MustBeGreater},
        {500, 800, true, 1000, Refusal::None},
        {500, 1000, true, 0, Refusal::None}, // an open band
        {0, 1000, true, 25, Refusal::None},
        {500, 1000, false, 1000, Refusal::MustBeLess}, // reaching the upper limit
        {500, 1000, false, 2000, Refusal::MustBeLess},
        {500, 1000, false, 999, Refusal::None},
        {500, 1000, false, 0, Refusal::None},
        {500, 0, false, 75000, Refusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fmin << " " << c.fmax << (c.editUpper ? " fmax=" : " fmin=") << c.value);
        float fmin = c.fmin;
        float fmax = c.fmax;
        // The lower limit has to exist first because the upper one receives it on construction.
        // That step also makes the link work in the other direction, since the lower limit is
        // never handed the upper one here.
        auto lower = std::make_shared<ParamDstHighpass>(&fmin, kPrecision, kHzUnit, false, nullptr);
        auto upper = std::make_shared<ParamDstLowpass>(&fmax, kPrecision, kHzUnit, false, lower, false);

        const Outcome out = outcome_of([&] {
            if (c.editUpper)
                upper->SetTyped(c.value);
            else
                lower->SetTyped(c.value);
        });
        EXPECT_EQ(out.refusal, c.refusal);
        const bool refused = c.refusal != Refusal::None;
        // A refused edit changes neither variable, and an accepted one changes only its own. For
        // example, fmax 400 against fmin 500 is refused and leaves fmax at 1000.
        EXPECT_EQ(fmin, !c.editUpper && !refused ? c.value : c.fmin);
        EXPECT_EQ(fmax, c.editUpper && !refused ? c.value : c.fmax);
        // The refusal identifies the edited parameter as its source, and its limit text is the
        // name of the opposite limit, not a number.
        if (c.refusal == Refusal::MustBeGreater) {
            EXPECT_EQ(out.param, upper.get());
            EXPECT_EQ(out.limit, L"Band fmin");
        }
        if (c.refusal == Refusal::MustBeLess) {
            EXPECT_EQ(out.param, lower.get());
            EXPECT_EQ(out.limit, L"Band fmax");
        }
    }
}

TEST(Param2BandLinkTest, ALowerLimitOutlivingItsUpperLimitIsNoLongerVetoed)
{
    float fmin = 500.0f;
    float fmax = 1000.0f;
    auto lower = std::make_shared<ParamDstHighpass>(&fmin, kPrecision, kHzUnit, false, nullptr);
    auto upper = std::make_shared<ParamDstLowpass>(&fmax, kPrecision, kHzUnit, false, lower, false);
    EXPECT_THROW(lower->SetTyped(2000.0f), Exceptions::MustBeLess);

    // The lower limit must not keep the upper one alive: an owning pointer back would let the veto
    // survive this reset. The fmax variable still holds 1000 afterwards, so 2000 passes only
    // because the link is gone.
    upper.reset();
    EXPECT_NO_THROW(lower->SetTyped(2000.0f));
    EXPECT_EQ(fmin, 2000.0f);
}

// ---------------------------------------------------------------- centre frequency and frequency

TEST(Param2FreqMiscTest, CenterFrequencyIsPositiveAndAtMost90000)
{
    float fc = 6400.0f;
    double nearest = 6400.0;
    // The callback captures nearest by reference, so the assignment further down changes what the
    // parameter reports.
    ParamDstCenterFreq p(&fc, kPrecision, kHzUnit, [&] { return nearest; });

    struct Case {
        float value;
        Refusal refusal;
        const wchar_t* limit;
    };
    // The lower bound is exclusive and the upper one inclusive: 0 is refused while 0.01 passes,
    // and 90000 passes while 90001 is refused.
    const Case cases[] = {
        {0.0f, Refusal::MustBeGreater, L"0"},
        {-5.0f, Refusal::MustBeGreater, L"0"},
        {90001.0f, Refusal::MustBeLessOrEq, L"90000"},
        {90000.0f, Refusal::None, L""},
        {0.01f, Refusal::None, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Outcome out = outcome_of([&] { p.CheckTyped(c.value); });
        EXPECT_EQ(out.refusal, c.refusal);
        EXPECT_EQ(out.limit, c.limit);
    }
    // While the nearest possible frequency equals the stored 6400, there is nothing to report. The
    // text appears once they differ, as with 6250.
    EXPECT_EQ(info_text(p), L"");
    nearest = 6250.0;
    EXPECT_EQ(info_text(p), L"nearest possible = 6250 Hz");
    // The list offers no fixed values, only the user entry.
    ASSERT_EQ(p.GetAllowedValues().size(), 1u);
    EXPECT_TRUE(p.GetAllowedValues().front()->IsUser());
}

// A double of a measurement record lies at a 4-byte place (the records are
// packed to 4): the parameter reads and writes it only as a copy, so the
// sanitizer builds find no misaligned access.
TEST(Param2FreqMiscTest, AFrequencyAtAMisalignedPlaceIsReadAndWrittenAsACopy)
{
    // Aligning the buffer to 8 guarantees that offset 4 is misaligned for a double. The 12 bytes
    // left after the offset are enough for its 8.
    alignas(8) unsigned char record[16] = {};
    void* place = record + 4;
    const double stored = 50.0;
    // The test itself must also go through memcpy here and below, since a plain access through a
    // misaligned double pointer is undefined behaviour.
    std::memcpy(place, &stored, sizeof stored);
    ParamDstFrequency p(static_cast<double*>(place), kPrecision, kHzUnit);

    EXPECT_EQ(key_of(p), L"f");
    EXPECT_EQ(p.GetValue(), 50.0);
    EXPECT_NO_THROW(p.CheckCurrent());
    p.Repair();
    p.SetTyped(100.0);
    double now = 0.0;
    std::memcpy(&now, place, sizeof now);
    EXPECT_EQ(now, 100.0);

    std::vector<uint8_t> bytes;
    bytes.reserve(64);
    StreamMem out;
    ASSERT_TRUE(out.AttachVector(&bytes));
    ASSERT_TRUE(p.Save(out));
    out.Detach();
    // Overwriting the value between saving and loading proves that the final 100 comes from the
    // stream and not from the earlier SetTyped.
    p.SetTyped(0.0);
    StreamMem in;
    ASSERT_TRUE(in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(p.Load(in));
    std::memcpy(&now, place, sizeof now);
    EXPECT_EQ(now, 100.0);
}

TEST(Param2FreqMiscTest, FrequencyZeroMeansTheSpeed)
{
    double f = 0.0;
    ParamDstFrequency p(&f, kPrecision, kHzUnit);

    // At zero the value reads as a word, the name loses its unit and the key is empty. The title
    // keeps the unit regardless of the value.
    EXPECT_EQ(value_text(p), L"speed");
    EXPECT_EQ(name_of(p), L"Frequency");
    EXPECT_EQ(key_of(p), L"");
    CString title;
    EXPECT_EQ(p.GetTitle(title, VariableUser()), CString(L"Frequency [Hz]"));

    struct Case {
        double value;
        Refusal refusal;
    };
    // Zero is a special value outside the normal range, so 0 passes while 0.05 is refused as too
    // small.
    const Case cases[] = {{0.0, Refusal::None},
                          {0.1, Refusal::None},
                          {2000.0, Refusal::None},
                          {0.05, Refusal::MustBeGreaterOrEq},
                          {2500.0, Refusal::MustBeLessOrEq}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(refusal_of([&] { p.CheckTyped(c.value); }), c.refusal);
    }

    // A nonzero value brings back the unit in the name and the key, so both have to be asked for
    // again after each change.
    p.SetTyped(50.0);
    EXPECT_EQ(name_of(p), L"Frequency [Hz]");
    EXPECT_EQ(key_of(p), L"f");
    p.SetTyped(0.0);
    // The settings text is the number, not the displayed word, and it must read back to the same
    // zero.
    EXPECT_EQ(settings_text(p), L"0");
    p.SetTextEx2(CString(L"0"));
    EXPECT_EQ(f, 0.0);
}

TEST(Param2FreqMiscTest, SpeedLimitsTakeAnyValueAndTheMaximumDefaultsToInfinity)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    ParamDstMinSpeed low(&minimum, kPrecision, kHzUnit);
    ParamDstMaxSpeed high(&maximum, kPrecision, kHzUnit);

    // The variable starts at 0, so infinity can only come from SetDefault. As a maximum, infinity
    // places no limit on the speed.
    high.SetDefault();
    EXPECT_EQ(maximum, std::numeric_limits<float>::infinity());
    EXPECT_NO_THROW(high.SetText(CString(L"-3")));
    EXPECT_EQ(maximum, -3.0f);
    const float user = -1.0f;
    // The marker -1 is distinct from the fixed entries, infinity for the maximum and 0 for the
    // minimum, even though a negative speed limit is itself a valid value.
    EXPECT_EQ(list_values<float>(high.GetAllowedValues(), user),
              (std::vector<float>{std::numeric_limits<float>::infinity(), user}));
    EXPECT_EQ(list_values<float>(low.GetAllowedValues(), user), (std::vector<float>{0.0f, user}));
}

TEST(Param2FreqMiscTest, ASpectrumKindNotOfferedIsShownOnlyWhileOn)
{
    bool zoom = false;
    // Both parameters share one flag and differ in the second argument, which says whether the
    // kind is offered.
    ParamDstZoomSpectrum notOffered(&zoom, false);
    ParamDstFullSpectrum offered(&zoom, true);

    EXPECT_FALSE(notOffered.IsVisible());
    EXPECT_TRUE(offered.IsVisible());
    // A kind that is on must be visible even if not offered, otherwise it could not be switched
    // off. Switching it off then hides it again.
    zoom = true;
    EXPECT_TRUE(notOffered.IsVisible());
    notOffered.SetTyped(false);
    EXPECT_FALSE(notOffered.IsVisible());
}

} // namespace
