// The settings store keeps each parameter as its settings text
// (GetValueTextEx) and sets it back with SetTextEx2. Values whose display
// text is a word ("none", "by fmax", "speed", "off", "manually stopped"), a
// letter or a rounded number must still come back as they were stored.

#include "model/param/paramaveraging.h"
#include "model/param/paramchannel.h"
#include "model/param/paramfreq.h"
#include "model/param/paramfreqmisc.h"
#include "model/param/paramorders.h"
#include "model/param/paramsampling.h"
#include "model/param/paramtrigger.h"
#include "model/param/paramunit.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace k7700;
using namespace param2test;

// kHzUnit is built from the address of this string, so the string has to live as long as the unit
// does.
const CString kHz(L"Hz");
const FreqDisplayUnit kHzUnit{1.0, &kHz};

// Stores `value` straight into the field, saves the settings text, puts
// `other` into the field and loads the text back.
template <class T> void expect_reads_back(Param& p, T* field, const T& value, const T& other)
{
    *field = value;
    // The text has to be taken before the field is overwritten: the parameter reads the field
    // through its pointer and would otherwise save other.
    const CString text(settings_text(p));
    SCOPED_TRACE(testing::Message() << name_of(p) << " as \"" << text.str() << "\"");
    *field = other;
    EXPECT_NO_THROW(p.SetTextEx2(text));
    // Compared exactly, floats included; that works because the numbers used here, such as 2.5 and
    // 12.5, have exact binary forms. other must differ from value, or a load that does nothing
    // would pass.
    EXPECT_TRUE(*field == value);
}

TEST(Param2SettingsStoreTest, ValuesShownAsWordsLettersOrRoundedNumbersReadBack)
{
    float fmax = 0.0f;
    ParamDstLowpass lowpass(&fmax, kPrecision, kHzUnit, false, nullptr, false);
    expect_reads_back(lowpass, &fmax, 0.0f, 1600.0f);

    float range = 800.0f;
    float fs = 0.0f;
    auto rangeParam =
        std::make_shared<ParamDstRangeTolerateUser>(&range, kPrecision, kHzUnit, false, nullptr, nullptr);
    ParamDstFs rate(&fs, kPrecision, kHzUnit, true, rangeParam);
    // The range holds 800 while the rate holds 0; the 0 must come back as 0 and not as a rate
    // worked out from the range.
    expect_reads_back(rate, &fs, 0.0f, 4096.0f);

    double frequency = 0.0;
    ParamDstFrequency f(&frequency, kPrecision, kHzUnit);
    expect_reads_back(f, &frequency, 0.0, 50.0);

    float minutes = 0.0f;
    int32_t seconds = 1;
    ParamDstRecordLength length(&minutes, &seconds, kPrecision, RecordLengthOptions{});
    expect_reads_back(length, &minutes, 0.0f, 3.0f);
    // With seconds at 1 the row shows 150 for 2.5 minutes, but the field itself stays in minutes,
    // so loading must give 2.5 again.
    expect_reads_back(length, &minutes, 2.5f, 0.0f);

    uint32_t averages = 1;
    ParamDstNumAvg avg(&averages, NumAvgOptions{}, nullptr);
    expect_reads_back(avg, &averages, 1u, 8u);
    // 0 and 1 are both shown as "off", so only the stored number can tell them apart.
    expect_reads_back(avg, &averages, 0u, 8u);

    uint8_t overlap = 0;
    ParamDstOverlap fixedOverlap(&overlap, false);
    // A fixed overlap shows 0% while 50 is stored; loading settings has to write the field
    // although the row is not editable.
    expect_reads_back(fixedOverlap, &overlap, uint8_t{50}, uint8_t{0});

    uint32_t groupValue = 2;
    uint8_t channel = 0;
    auto group = std::make_shared<ParamDstGroup>(&groupValue, 3);
    ParamDstChannel ch(&channel, ChannelDescription{CHANNEL_KIND_CHANNEL, 7, 4}, group, nullptr, nullptr,
                       nullptr, 0);
    expect_reads_back(ch, &channel, uint8_t{2}, uint8_t{0});
    expect_reads_back(*group, &groupValue, 3u, 0u);

    uint32_t resolution = 4;
    float order = 1.0f;
    ParamDstResolutionAps res(&resolution,
                              std::make_shared<ParamDstOrder>(&order, kPrecision, OrderOptions{}), nullptr);
    expect_reads_back(res, &resolution, 8u, 4u);

    float orders = 12.5f;
    ParamDstNumOrders numOrders(&orders, kPrecision, NumOrdersOptions{}, nullptr);
    expect_reads_back(numOrders, &orders, 12.5f, 400.0f);

    OrdersParam set;
    ParamDstOrders ordersSet(&set);
    OrdersParam half;
    half.halfOrder = 1;
    half.count = 5;
    expect_reads_back(ordersSet, &set, half, OrdersParam{});

    uint32_t duration = 3600;
    ParamDstDurationSeconds durationParam(&duration);
    // 3725 s is 1 h 2 min 5 s; a text cut to hours and minutes would come back as 3720.
    expect_reads_back(durationParam, &duration, 3725u, 3600u);

    Unit unit;
    ParamDstUnit unitParam(&unit, UnitParamSetup{6, {}, false, false, false, false, SYSTEM_BOTH, Unit()});
    expect_reads_back(unitParam, &unit, Unit(UNIT_M_S, 5), Unit(UNIT_G, kNoPrefix));
}

} // namespace
