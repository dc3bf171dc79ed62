// The limit checks of the recorder settings: every violation in report
// mode, the defaults put in by repair mode.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/instrumentlimits.h"
#include "core/base/limits.h"
#include "core/base/recordsource.h"

using namespace k7700;

namespace
{

using Found = std::vector<std::pair<int32_t, int32_t>>; // code, parameter

// Runs the limit checks of the signal source and recording settings in the two modes of a check
// context. In report mode the fields stay as they are and the violations go into a list, which is
// reduced here to pairs of code and parameter in the order they were found. In repair mode no list
// is given and bad fields get their defaults. The table tests use one object for both passes, so
// the report pass has to come first, while the bad values are still there.
Found codes_of(const std::vector<LimitViolation>& list)
{
    Found found;
    for (const LimitViolation& v : list)
        found.emplace_back(v.code, v.param);
    return found;
}

// The context gets only a pointer, so the list must outlive the check. Repair passes null, as its
// result is read from the fields and the return value.
LimitCheckContext context_for(std::vector<LimitViolation>* list, bool repair)
{
    return LimitCheckContext(list, repair, 0, {}, false);
}

} // namespace

TEST(SignalSourceSettingsLimits, OnlyTheRecordersSampleRatesPass)
{
    // The rates are distinct steps and not a range: 131072 lies between the valid 65536 and 196608
    // and is refused, though it is a power of two.
    const struct {
        int32_t rate;
        bool passes;
    } cases[] = {{32, true},     {1024, true}, {65536, true},   {196608, true},
                 {48000, false}, {0, false},   {131072, false}, {-65536, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SignalSourceSettings s;
        s.sampleRate = c.rate;
        std::vector<LimitViolation> list;
        LimitCheckContext report = context_for(&list, false);
        EXPECT_EQ(s.CheckLimits(report), c.passes);
        // Report mode must leave even a refused rate alone; otherwise the repair pass below would
        // start from a value that is already valid.
        EXPECT_EQ(s.sampleRate, c.rate);
        const Found expected = c.passes ? Found{} : Found{{VIOLATION_INVALID, 106}};
        EXPECT_EQ(codes_of(list), expected);

        LimitCheckContext repair = context_for(nullptr, true);
        EXPECT_TRUE(s.CheckLimits(repair));
        // Repair replaces a refused rate, so 48000 becomes 65536, but keeps a valid one: 32 stays
        // 32 and is not pulled to the default.
        EXPECT_EQ(s.sampleRate, c.passes ? c.rate : 65536);
    }
}

TEST(RecordSettingsLimits, ReportEveryViolationAndRepairToTheDefaults)
{
    // Each row changes default settings through set and names the violations in the order the
    // check meets them. repairPasses is separate from the reported list because a repair can fail
    // when the default itself breaks the limit.
    const struct {
        const char* name;
        std::function<void(RecordSettings&)> set;
        float maxPretrigger;
        Found reported;
        bool repairPasses;
        std::function<bool(const RecordSettings&)> repaired;
    } cases[] = {
        {"defaults",
         [](RecordSettings&) {},
         10.0f,
         {},
         true,
         [](const RecordSettings& r) { return r.length == 0; }},
        {"negative length",
         [](RecordSettings& r) { r.length = -1.0f; },
         10.0f,
         {{VIOLATION_NEGATIVE, 112}},
         true,
         [](const RecordSettings& r) { return r.length == 0.0f; }},
        {"length not a number",
         [](RecordSettings& r) { r.length = std::nanf(""); },
         10.0f,
         {{VIOLATION_NEGATIVE, 112}},
         true,
         [](const RecordSettings& r) { return r.length == 0.0f; }},
        {"unknown start",
         [](RecordSettings& r) { r.startOfRecording = static_cast<KR7_RecorderTrigger>(3); },
         10.0f,
         {{VIOLATION_INVALID, 113}},
         true,
         [](const RecordSettings& r) { return r.startOfRecording == KR7_REC_TRIGGER_FREERUN; }},
        {"negative pretrigger",
         [](RecordSettings& r) { r.pretrigger = -0.5f; },
         10.0f,
         {{VIOLATION_NEGATIVE, 116}},
         true,
         [](const RecordSettings& r) { return r.pretrigger == 0.0f; }},
        {"pretrigger above the maximum",
         [](RecordSettings& r) { r.pretrigger = 11.0f; },
         10.0f,
         {{VIOLATION_ABOVE_MAXIMUM, 116}},
         true,
         [](const RecordSettings& r) { return r.pretrigger == 0.0f; }},
        // 0 is no repair where the maximum itself lies below it.
        {"maximum below zero",
         [](RecordSettings&) {},
         -1.0f,
         {{VIOLATION_ABOVE_MAXIMUM, 116}},
         false,
         [](const RecordSettings& r) { return r.pretrigger == 0.0f; }},
        // The level is tested only for the amplitude start.
        {"external start with level 0",
         [](RecordSettings& r) {
             // An external start keeps both level 0 and channel 7, even in repair mode, since
             // channel and level matter only to the amplitude start.
             r.startOfRecording = KR7_REC_TRIGGER_EXTERNAL;
             r.triggerLevel = 0.0f;
             r.triggerChannel = 7;
         },
         10.0f,
         {},
         true,
         [](const RecordSettings& r) { return r.triggerLevel == 0.0f && r.triggerChannel == 7; }},
        {"amplitude start with level 0 on channel 7",
         [](RecordSettings& r) {
             // The same two values now count: the level is reported before the channel, and repair
             // sets them to 1 and 0. The default level cannot be 0 here, because that is the very
             // value the check refuses.
             r.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
             r.triggerLevel = 0.0f;
             r.triggerChannel = 7;
         },
         10.0f,
         {{VIOLATION_NOT_ALLOWED, 114}, {VIOLATION_INVALID, 115}},
         true,
         [](const RecordSettings& r) { return r.triggerLevel == 1.0f && r.triggerChannel == 0; }},
        {"every field at once",
         [](RecordSettings& r) {
             // The check does not stop at the first violation. Length comes before pretrigger, so
             // the pairs have to appear as 112 and then 116.
             r.length = -2.0f;
             r.pretrigger = -1.0f;
         },
         10.0f,
         {{VIOLATION_NEGATIVE, 112}, {VIOLATION_NEGATIVE, 116}},
         true,
         [](const RecordSettings& r) { return r.length == 0.0f && r.pretrigger == 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordSettings settings;
        c.set(settings);
        // This copy is taken after set and before the first check, to prove that report mode left
        // the fields alone.
        const RecordSettings stored = settings;

        std::vector<LimitViolation> list;
        LimitCheckContext report = context_for(&list, false);
        EXPECT_EQ(settings.CheckLimits(report, c.maxPretrigger), c.reported.empty());
        EXPECT_EQ(codes_of(list), c.reported);
        // A NaN compares unequal even to itself, so the row with that length needs the second
        // condition. For the same reason a plain test for less than 0 would let it through the
        // limit check.
        EXPECT_TRUE(settings.length == stored.length || std::isnan(stored.length))
            << "report mode changed it";
        EXPECT_EQ(settings.pretrigger, stored.pretrigger);

        LimitCheckContext repair = context_for(nullptr, true);
        // With a maximum of -1 the pretrigger is put to 0, which is still above the maximum, so
        // the repair returns false although it wrote the default.
        EXPECT_EQ(settings.CheckLimits(repair, c.maxPretrigger), c.repairPasses);
        EXPECT_TRUE(c.repaired(settings));
    }
}

TEST(RecordSettingsLimits, APretriggerAboveTheMaximumCarriesTheMaximum)
{
    RecordSettings settings;
    settings.pretrigger = 12.5f;
    std::vector<LimitViolation> list;
    LimitCheckContext report = context_for(&list, false);
    EXPECT_FALSE(settings.CheckLimits(report, kMaxRecordPretrigger));
    ASSERT_EQ(list.size(), 1u);
    // The violation holds its bound through a base type. The cast gives null if the bound is of
    // another value type, so it is asserted before the value is read.
    const auto* bound = dynamic_cast<const LimitValueTempl<float>*>(list[0].limit.get());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->value, 10.0f);
}
