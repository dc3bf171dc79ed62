/*
 * Checks the animation's data side without a window or a measurement: hand-filled time buffers are
 * bound to the directions of a small model, and samples, peaks and drawing factors are read back.
 * A binding is held by the buffer's key as well as by its pointer, so it can be saved to JSON and
 * found again in another set of buffers. The animation does not own the buffers, so each test
 * keeps them alive while they are bound. A counting view shows which changes reach the window.
 */
#include "modules/wavanimation/animation.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "model/buffer/databuffer_kinds.h"

namespace
{

// A time-signal buffer of the item `key` holding a valid record of n samples
// on `channel`: sample k is k, the largest n - 1.
std::unique_ptr<k7700::DataBufferTime> TimeBuffer(int32_t key, uint32_t n, uint8_t channel = 0)
{
    auto buffer = std::make_unique<k7700::DataBufferTime>();
    k7700::DataCellTypeParam& type = buffer->item.typeParam;
    type.dataType = k7700::DT_TIME;
    type.params = k7700::default_params(k7700::DT_TIME);
    type.SetChannel(&channel);
    buffer->item.id = key;
    buffer->values.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        buffer->values[k] = k;
    buffer->header.valueCount = n;
    // No record is committed here, so the peak and the valid flag are set by hand.
    buffer->maximum = n - 1.0;
    buffer->hasRecord = 1;
    return buffer;
}

owx::Model TwoPointModel()
{
    owx::Model model;
    // The centroid is (1, 0, 0) and both vertices lie 1 from it, which keeps the amplitude factor
    // easy to work out.
    model.vertices = {{"a", 0.0, 0.0, 0.0}, {"b", 2.0, 0.0, 0.0}};
    model.edges = {{"a", "b"}};
    model.directions = {{1, "a", 0.0, 0.0}, {2, "b", 0.0, 0.0}, {3, "b", M_PI / 2, 0.0}};
    return model;
}

// Takes the window's place and counts the calls, so a test can tell a refit from a change that
// needs none.
struct CountingView : IAnimationView {
    void KillAnimationTimer() override { ++kills; }
    void ResetView() override { ++resets; }
    void FitToWindow() override { ++fits; }
    int kills = 0, resets = 0, fits = 0;
};

TEST(WavAnimation, SamplesLoopOverTheRecordAndSnapTheClock)
{
    auto buffer = TimeBuffer(7, 1000);
    const double dt = buffer->GetDeltaX();
    ASSERT_GT(dt, 0.0);
    WavAnimation animation;
    animation.Bind(1, buffer.get());
    // Times in sample steps; at 1000 Hz the first two are 1.2346 s and
    // -0.001 s.
    struct Case {
        double steps, sample;
    } cases[] = {
        {1234.6, 235.0},
        {-1.0, 999.0},
        {0.5, 1.0}, // halves away from zero
        {-2000.0, 0.0},
    };
    // The time is passed by reference and comes back as that of the sample used: 1234.6 steps
    // round to 1235, wrap to 235 in the 1000 samples, and time becomes 235 * dt.
    for (const Case& c : cases) {
        double time = c.steps * dt;
        EXPECT_EQ(animation.GetSample(1, time), c.sample) << c.steps;
        EXPECT_NEAR(time, c.sample * dt, 1e-12) << c.steps;
    }
    EXPECT_EQ(animation.GetPeak(1), 999.0);

    buffer->hasRecord = 0;
    double time = 0.5;
    // Without a valid record the sample is 0 and the clock is left alone, not snapped.
    EXPECT_EQ(animation.GetSample(1, time), 0.0);
    EXPECT_EQ(time, 0.5);
    EXPECT_EQ(animation.GetPeak(1), 0.0);
    EXPECT_EQ(animation.GetSample(9, time), 0.0); // unbound
}

TEST(WavAnimation, JsonRoundTripKeepsModelParametersAndBindings)
{
    auto first = TimeBuffer(7, 10, 0);
    auto second = TimeBuffer(8, 10, 1);
    WavAnimation animation;
    animation.Set(L"frame", TwoPointModel(), {75.0, -20.0});
    animation.Bind(2, first.get());
    animation.Bind(3, second.get());
    Json::Value json;
    animation.ToJson(json);
    EXPECT_EQ(json["dirs to buffers"].size(), 2u);
    EXPECT_EQ(json["dirs to buffers"][1]["buf id"].asInt(), 8);

    // The reverse of the binding order, so the bindings come out right only if they are looked up
    // by key.
    const std::vector<k7700::DataBuffer*> buffers = {second.get(), first.get()};
    Json::Value text;
    k7700::json_parse(k7700::json_to_string(json), text);
    WavAnimation back;
    back.LoadJson(text, buffers);
    EXPECT_EQ(back.GetName(), L"frame");
    EXPECT_EQ(back.GetModel().vertices.size(), 2u);
    EXPECT_EQ(back.GetModel().directions.size(), 3u);
    EXPECT_EQ(back.GetParameters(), (AnimationParameters{75.0, -20.0}));
    EXPECT_EQ(back.GetBuffer(2), first.get());
    EXPECT_EQ(back.GetBuffer(3), second.get());
    // Both the set of directions and the channel of each must match: a changed channel or an extra
    // direction is enough for false.
    EXPECT_TRUE(back.SameChannels({{2, 0}, {3, 1}}));
    EXPECT_FALSE(back.SameChannels({{2, 0}, {3, 0}}));
    EXPECT_FALSE(back.SameChannels({{1, 0}, {2, 0}, {3, 1}}));

    // A reloaded set: the bindings follow the keys.
    auto replaced = TimeBuffer(8, 10, 1);
    back.Rebind({replaced.get()});
    // Key 7 is not in the new set, so direction 2 loses its buffer.
    EXPECT_EQ(back.GetBuffer(2), nullptr);
    EXPECT_EQ(back.GetBuffer(3), replaced.get());
    Json::Value again;
    back.ToJson(again);
    EXPECT_EQ(again["dirs to buffers"].size(), 2u); // the missing one keeps its key
}

TEST(WavAnimation, MissingParametersKeepTheirDefaults)
{
    WavAnimation animation;
    animation.LoadJson(Json::Value(Json::objectValue), {});
    EXPECT_EQ(animation.GetParameters(), AnimationParameters());
    EXPECT_TRUE(animation.GetName().empty());
    EXPECT_TRUE(animation.GetModel().IsEmpty());
}

TEST(Animation, ParameterSteps)
{
    // A step is 10 % of the value but at least 1 for the scale (5 to 6) and 0.001 for the speed
    // (0.005 to 0.006). The scale stays within 0 to 1000, so 999.5 stops at 1000. A negative speed
    // grows away from zero, -10 to -11.
    struct Case {
        void (Animation::*step)();
        AnimationParameters before;
        AnimationParameters after;
    } cases[] = {
        {&Animation::IncreaseVibrationScale, {50.0, 10.0}, {55.0, 10.0}},
        {&Animation::IncreaseVibrationScale, {55.0, 10.0}, {60.5, 10.0}},
        {&Animation::IncreaseVibrationScale, {5.0, 10.0}, {6.0, 10.0}},
        {&Animation::IncreaseVibrationScale, {999.5, 10.0}, {1000.0, 10.0}},
        {&Animation::DecreaseVibrationScale, {0.5, 10.0}, {0.0, 10.0}},
        {&Animation::IncreasePlaybackSpeed, {50.0, 10.0}, {50.0, 11.0}},
        {&Animation::IncreasePlaybackSpeed, {50.0, 0.005}, {50.0, 0.006}},
        {&Animation::IncreasePlaybackSpeed, {50.0, -10.0}, {50.0, -11.0}},
        {&Animation::IncreasePlaybackSpeed, {50.0, 1000.0}, {50.0, 1000.0}},
        {&Animation::DecreasePlaybackSpeed, {50.0, 10.0}, {50.0, 9.0}},
    };
    for (const Case& c : cases) {
        WavAnimation animation;
        animation.SetNameAndParameters(L"", c.before);
        (animation.*c.step)();
        EXPECT_NEAR(animation.GetParameters().vibrationScale, c.after.vibrationScale, 1e-12);
        EXPECT_NEAR(animation.GetParameters().playbackSpeed, c.after.playbackSpeed, 1e-12);
    }
}

TEST(Animation, FactorsAndViewUpdates)
{
    auto buffer = TimeBuffer(7, 5); // peak 4
    CountingView view;
    WavAnimation animation;
    animation.AttachWindow(&view);
    animation.Set(L"m", TwoPointModel(), {50.0, 10.0});
    EXPECT_EQ(view.kills, 1);
    EXPECT_EQ(view.fits, 1);
    EXPECT_EQ(animation.GetAmplitudeFactor(), 0.0); // nothing bound
    animation.Bind(2, buffer.get());
    // Centroid (1, 0, 0), radius 1: the peak 4 is drawn as half the radius.
    EXPECT_DOUBLE_EQ(animation.GetAmplitudeFactor(), 0.5 * 1.0 / 4.0);
    EXPECT_DOUBLE_EQ(animation.GetSpeedFactor(), 0.1);

    animation.SetNameAndParameters(L"m", {50.0, 20.0});
    // Only the scale changes how far the vertices reach, so a new speed alone does not refit the
    // view.
    EXPECT_EQ(view.fits, 1); // the scale did not change
    animation.SetNameAndParameters(L"m", {60.0, 20.0});
    EXPECT_EQ(view.fits, 2);
    animation.Stop();
    EXPECT_EQ(view.kills, 2);
    // Stop drops the buffer pointer but keeps its key, which is what a later Rebind looks for.
    EXPECT_EQ(animation.GetBuffer(2), nullptr);
    EXPECT_EQ(animation.GetBufferKeys().at(2), 7);

    WavAnimation empty;
    // A model without vertices has radius 1, not 0.
    EXPECT_EQ(empty.GetRadius(empty.GetCentroid()), 1.0);
}

} // namespace
