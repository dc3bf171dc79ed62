/*
 * Checks signal generators against values worked out from formulas, and checks how they are built
 * from JSON. Text is parsed, CreateGenerator builds the object using the folders in a
 * GeneratorContext, Init gives it the sample rate and an optional frequency source, and repeated
 * NextSample calls then deliver the signal. That order matters, because the phase moves on with
 * each sample. Exact comparisons are kept for samples away from a switching point, where
 * accumulated rounding cannot change the result. The later tests cover refused descriptions,
 * writing a generator back to JSON, and templates read from a temporary folder.
 */
#include "engine/generators/generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "tests/engine/generators/generator_testutil.h"
#include "tests/support/fixtures.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

using gentest::Folders;
using gentest::parse;

// Init runs before the first sample is drawn, so out[0] is the sample at the start phase. The null
// second argument means no other generator supplies a frequency.
std::vector<double> samples(Generator& generator, double fs, size_t count)
{
    generator.Init(fs, nullptr);
    std::vector<double> out;
    for (size_t k = 0; k < count; ++k)
        out.push_back(generator.NextSample());
    return out;
}

// The temporary Folders lives until the end of the return statement, so its directories still
// exist while the generator is built and run.
std::vector<double> samples(const std::string& json, double fs, size_t count)
{
    return Folders().run(json, fs, count);
}

TEST(GeneratorFactory, UnknownMissingOrNonTextTypesGiveNul)
{
    // Besides the explicit "nul", these are a missing type, a number as type, a name in the wrong
    // case ("sine" is the known one) and an array in place of an object. None of them throws.
    for (const char* json :
         {R"({})", R"({"type": "nul"})", R"({"type": 5})", R"({"type": "Sine"})", R"([1, 2])"}) {
        Folders folders;
        GeneratorPtr generator = CreateGenerator(parse(json), folders.context);
        EXPECT_TRUE(generator->IsNul()) << json;
        for (double v : samples(*generator, 100.0, 5))
            EXPECT_EQ(v, 0.0) << json;
    }
}

TEST(GeneratorAngles, NormalisationAndPhaseSteps)
{
    struct Case {
        double degrees;
        double normalised;
    } cases[] = {{-90.0, 270.0}, {360.0, 0.0}, {720.5, 0.5}, {-720.0, 0.0}, {359.0, 359.0}};
    // Whole turns are added or removed until the angle lies from 0 up to but not including 360:
    // -90 + 360 = 270, 720.5 - 720 = 0.5, and 360 itself becomes 0.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NormaliseGeneratorAngle(c.degrees), c.normalised) << c.degrees;
    // So large a value comes back unchanged, so callers cannot count on a result below 360 for
    // every input.
    EXPECT_EQ(NormaliseGeneratorAngle(DBL_MAX), DBL_MAX);

    // The sine's first sample shows its running phase.
    GeneratorSine sine(1.0, 1.0, -90.0);
    sine.Init(1000.0, nullptr);
    // -90 degrees is normalised to 270, which is 1.5 pi or 4.712 radians, so the first sample is
    // about -1.
    EXPECT_DOUBLE_EQ(sine.NextSample(), std::sin(4.71238898038469));
}

TEST(GeneratorSine, FollowsTheFormulaAndRepeatsEvery32Samples)
{
    // 32768 / 1024 gives 32 samples per period, so 96 samples cover three periods and each step
    // advances the phase by pi / 16.
    const std::vector<double> out = samples(R"({"type": "sine", "ampl": 1, "freq": 1024})", 32768.0, 96);
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_NEAR(out[k], std::sin(2.0 * kPi * 1024.0 * static_cast<double>(k) / 32768.0), 1e-12) << k;
        if (k >= 32) {
            EXPECT_NEAR(out[k], out[k - 32], 1e-12);
        }
    }
    EXPECT_EQ(out[0], 0.0);
}

TEST(GeneratorSine, CoefficientOffsetAndIntegrations)
{
    struct Case {
        const char* json;
        double first;
    } cases[] = {
        // ampl 10 / (2 pi 10), phase -90: the negative cosine.
        {R"({"type": "sine", "ampl": 10, "freq": 10, "integrations": 1})", -0.15915494309189535},
        // Derivation: ampl x w, phase +90.
        {R"({"type": "sine", "ampl": 1, "freq": 10, "integrations": -1})", 2.0 * kPi * 10.0},
        {R"({"type": "sine", "ampl": 2, "freq": 10, "phase": 90, "coef": 3, "offset": 0.5})", 6.5},
    };
    // One sample is enough, since it is taken at the start phase. In the last case 3 x 2 x sin(90)
    // + 0.5 = 6.5: the coefficient scales the wave but not the offset, which would otherwise give
    // 7.5.
    for (const Case& c : cases)
        EXPECT_NEAR(samples(c.json, 1000.0, 1)[0], c.first, 1e-12) << c.json;
}

TEST(GeneratorSine, TakesTheFrequencySourceForItsIntegrationOnly)
{
    GeneratorSine source(1.0, 50.0, 0.0);
    struct FrequencySource : Generator {
        void Init(double, Generator*) override {}
        double NextSample() override { return 0.0; }
        double GetFrequency() const override { return 20.0; }
        void WriteJson(Json::Value&) const override {}
        void ReadJson(const Json::Value&) override {}
    } twenty;
    GeneratorSine sine(1.0, 10.0, 0.0);
    // Set before Init, the call that receives the frequency source used for the integrated
    // amplitude.
    sine.integrations_ = 1;
    sine.Init(1000.0, &twenty);
    // Amplitude from 20 Hz, phase -90, but the step of its own 10 Hz.
    EXPECT_NEAR(sine.NextSample(), -1.0 / (2.0 * kPi * 20.0), 1e-15);
    // The second sample tells the two frequencies apart: at 10 Hz the phase moves by 0.0628
    // radians and the cosine is 0.9980, while a 20 Hz step would give 0.9921.
    EXPECT_NEAR(sine.NextSample(), -std::cos(2.0 * kPi * 10.0 / 1000.0) / (2.0 * kPi * 20.0), 1e-15);
}

TEST(GeneratorPeriodic, CosineSquareNeedle)
{
    const std::vector<double> cosine = samples(R"({"type": "cosine", "ampl": 2, "freq": 100})", 1000.0, 20);
    for (size_t k = 0; k < cosine.size(); ++k)
        EXPECT_NEAR(cosine[k], 2.0 * std::cos(2.0 * kPi * 100.0 * static_cast<double>(k) / 1000.0), 1e-12);

    // With a duty of 0 even sample 0, at the start of the period, stays low.
    for (double v : samples(R"({"type": "square", "ampl": 3, "freq": 10, "duty": 0})", 100.0, 30))
        EXPECT_EQ(v, 0.0);
    const std::vector<double> square = samples(R"({"type": "square", "ampl": 3, "freq": 10})", 100.0, 20);
    // Ten samples per period; the low level is 0. Sample 5 sits exactly on
    // the switching phase and sample 10 on 2 pi, each accumulated from below.
    for (size_t k = 1; k < 20; ++k) {
        // Rounding decides the level at multiples of 5, so they are skipped. Of the others, k = 3
        // is high and k = 7 is low, which also shows that a missing duty means half the period.
        if (k % 5 != 0) {
            EXPECT_EQ(square[k], k % 10 < 5 ? 3.0 : 0.0) << k;
        }
    }
    EXPECT_EQ(square[0], 3.0);

    const std::vector<double> needle =
        samples(R"({"type": "needle", "ampl": 7, "freq": 100})", 32768.0, 32768);
    int needles = 0;
    size_t first = 0;
    for (size_t k = 0; k < needle.size(); ++k) {
        if (needle[k] != 0.0) {
            EXPECT_EQ(needle[k], 7.0);
            if (needles++ == 0)
                first = k;
        }
    }
    // One second holds 100 periods, but the last wrap falls on the very end of the run, so
    // rounding may put it inside or outside. The first needle is at index 327, because a period is
    // 327.68 samples and needs 328 advances.
    EXPECT_NEAR(needles, 100, 1);
    // The first needle: the first advance that passes 2 pi (k + 1 steps).
    EXPECT_EQ(first + 1, static_cast<size_t>(std::floor(32768.0 / 100.0)) + 1);
}

TEST(GeneratorPeriodic, PulseRampsAndJumps)
{
    // One degree per sample.
    const std::vector<double> ramp = samples(
        R"({"type": "pulse", "low": 0, "high": 1, "freq": 1, "rising": 10, "rised": 20, "falling": 180, "falled": 190})",
        360.0, 360);
    for (size_t k = 0; k < 360; ++k) {
        const double x = static_cast<double>(k);
        double expected = 0.0;
        // The expected shape is low, a straight rise, high, then a straight fall: x = 15 gives 0.5
        // and x = 183 gives 0.7.
        if (x < 10.0)
            expected = 0.0;
        else if (x < 20.0)
            expected = (x - 10.0) / 10.0;
        else if (x < 180.0)
            expected = 1.0;
        else if (x < 190.0)
            expected = 1.0 - (x - 180.0) / 10.0;
        EXPECT_NEAR(ramp[k], expected, 1e-9) << k;
    }
    const std::vector<double> jump = samples(
        R"({"type": "pulse", "low": -1, "high": 2, "freq": 1, "rising": 90, "rised": 90, "falling": 270, "falled": 270})",
        360.0, 360);
    // Equal start and end angles make a ramp of no width, hence a jump. Samples 90 and 270 are
    // left out because the accumulated phase may land on either side of the edge.
    EXPECT_EQ(jump[89], -1.0);
    EXPECT_EQ(jump[91], 2.0);
    EXPECT_EQ(jump[269], 2.0);
    EXPECT_EQ(jump[271], -1.0);
}

TEST(GeneratorPeriodic, ShocksDecayAfterEveryWrap)
{
    const double fs = 32768.0;
    // The decay per sample for a time constant of 0.0047 s, about 154 samples, giving roughly
    // 0.9935. The description names no tau, so this also pins the default.
    const double d = std::exp(-1.0 / (0.0047 * fs));
    const std::vector<double> out = samples(R"({"type": "shocks", "ampl": 1, "freq": 8})", fs, 10000);
    EXPECT_DOUBLE_EQ(out[0], d); // the start phase 0 is a shock at the sample before
    std::vector<size_t> wraps;
    for (size_t k = 1; k < out.size(); ++k) {
        // A shock resets the output to exactly the amplitude, and decayed samples lie below it, so
        // equality finds the wraps.
        if (out[k] == 1.0) {
            wraps.push_back(k);
            continue;
        }
        EXPECT_NEAR(out[k], out[k - 1] * d, 1e-15) << k;
    }
    // The period is 32768 / 8 = 4096 samples, so wraps come near 4096 and 8192 and the next, near
    // 12288, is past the end. The assertion also protects the indexing below.
    ASSERT_EQ(wraps.size(), 2u);
    EXPECT_NEAR(static_cast<double>(wraps[0]), 4096.0, 1.0);
    EXPECT_NEAR(static_cast<double>(wraps[1] - wraps[0]), 4096.0, 1.0);

    // With an inner sine each shock starts at 0 and rings.
    const std::vector<double> ringing =
        samples(R"({"type": "shocks", "ampl": 1, "freq": 8, "inner freq": 1024})", fs, 5000);
    // The plain run's wrap positions apply here too, since the frequency and sample rate are the
    // same.
    EXPECT_EQ(ringing[wraps[0]], 0.0);
    EXPECT_NEAR(ringing[wraps[0] + 1], std::sin(2.0 * kPi * 1024.0 / fs) * d, 1e-12);
}

TEST(GeneratorRefusals, DescriptionsWithoutAWaveformAreRefusedAtLoad)
{
    Folders folders;
    // Shocks need a positive frequency, and integrating or differentiating a sine scales it by its
    // frequency, so these fail without one. The last case shows that a refusal inside a list
    // reaches the caller.
    for (const char* json : {R"({"type": "shocks", "ampl": 1})", R"({"type": "shocks", "freq": -5})",
                             R"({"type": "sine", "ampl": 1, "integrations": 2})",
                             R"({"type": "variable sine", "ampl": 1, "integrations": -1})",
                             R"({"type": "sum", "generators": [{"type": "shocks"}]})"})
        EXPECT_THROW(CreateGenerator(parse(json), folders.context), GeneratorError) << json;
    // A sine of 0 Hz without integration is a constant: allowed.
    EXPECT_DOUBLE_EQ(samples(R"({"type": "sine", "ampl": 2, "phase": 90})", 100.0, 3)[2], 2.0);
}

TEST(GeneratorJson, WhatIsWrittenReadsBackTheSame)
{
    const char* descriptions[] = {
        R"({"type": "nul"})",
        R"({"type": "dc", "value": -3.5})",
        R"({"type": "sine", "ampl": 1, "freq": 5, "phase": 30, "integrations": 2, "coef": 0.5, "offset": 1})",
        R"({"type": "cosine", "ampl": 1, "freq": 5, "phase": 30})",
        R"({"type": "shocks", "ampl": 2, "freq": 3, "phase": 4, "tau": 0.01, "inner freq": 500})",
        R"({"type": "square", "ampl": 2, "freq": 3, "phase": 4, "duty": 25})",
        R"({"type": "pulse", "low": 1, "high": 2, "freq": 3, "rising": 4, "rised": 5, "falling": 6, "falled": 7})",
        R"({"type": "needle", "ampl": 2, "freq": 3, "phase": 4})",
        R"({"type": "sum", "generators": [{"type": "dc", "value": 1}, {"type": "nul"}]})",
        R"({"type": "mul"})",
        R"({"type": "cascade", "generators": [{"type": "dc", "value": 1}], "lengths": [2, 3]})",
        R"({"type": "variable sine", "ampl": 1, "freq": 50, "ampl variability generator": {"type": "dc", "value": 1}})",
        R"({"type": "uniform", "ampl": 1, "fmin": 0, "fmax": 0})",
        R"({"type": "normal", "ampl": 1, "ampl variability generator": {"type": "dc", "value": 2}})",
        R"({"type": "steps", "steps": [{"length": 1, "end value": 2}]})",
        R"({"type": "from record", "name": "rec", "sample1": 1, "sample2": 5, "delay": 7})",
        R"({"type": "from file", "path": "x.json"})",
        R"({"type": "sines", "path": "s.txt"})",
        R"({"type": "sines fft", "path": "s.txt"})",
    };
    Folders folders;
    for (const char* json : descriptions) {
        Json::Value first, second;
        CreateGenerator(parse(json), folders.context)->WriteJson(first);
        CreateGenerator(first, folders.context)->WriteJson(second);
        // Two written forms are compared, not the input, because writing also adds keys the input
        // left to their defaults.
        EXPECT_EQ(first, second) << json;
        // Without this check a description that wrongly became "nul" would still pass, as "nul"
        // reads back equal to itself.
        EXPECT_EQ(first["type"], parse(json)["type"]) << json;
    }
    // Keys of another type keep the defaults; empty lists are written as null.
    Json::Value written;
    CreateGenerator(parse(R"({"type": "sine", "ampl": "big", "coef": "x"})"), folders.context)
        ->WriteJson(written);
    EXPECT_EQ(written["ampl"].asDouble(), 0.0);
    EXPECT_EQ(written["coef"].asDouble(), 1.0);
    Json::Value sum;
    CreateGenerator(parse(R"({"type": "sum"})"), folders.context)->WriteJson(sum);
    EXPECT_TRUE(sum["generators"].isNull());
}

TEST(GeneratorTemplates, ResolvedFromTheTemplatesFolder)
{
    Folders folders;
    kr7test::write_bytes(folders.dir / "templates" / "t.json", R"({"type": "dc", "value": 4})");
    kr7test::write_bytes(folders.dir / "templates" / "chain.json",
                         R"({"type": "from template", "file": "t.json"})");
    // The template replaces the description that refers to it: the 9 given here is ignored and the
    // 4 from the end of the chain counts.
    GeneratorPtr generator = CreateGenerator(
        parse(R"({"type": "from template", "file": "chain.json", "value": 9})"), folders.context);
    EXPECT_EQ(samples(*generator, 10.0, 1)[0], 4.0);
    Json::Value written;
    generator->WriteJson(written);
    // The reference is resolved on creation, so writing gives the final generator and no longer
    // mentions the template.
    EXPECT_EQ(written["type"].asString(), "dc");
}

TEST(GeneratorTemplates, FailuresNameTheFile)
{
    Folders folders;
    // This file refers to itself, and the next two refer to each other; both loops must end in the
    // nesting error instead of recursing without end.
    kr7test::write_bytes(folders.dir / "templates" / "self.json",
                         R"({"type": "from template", "file": "self.json"})");
    kr7test::write_bytes(folders.dir / "templates" / "a.json",
                         R"({"type": "from template", "file": "b.json"})");
    kr7test::write_bytes(folders.dir / "templates" / "b.json",
                         R"({"type": "from template", "file": "a.json"})");
    kr7test::write_bytes(folders.dir / "templates" / "bad.json", R"({"type": )");
    // A valid description placed above the templates folder, so only its location can be the
    // reason for refusal.
    kr7test::write_bytes(folders.dir / "secret.json", R"({"type": "dc", "value": 1})");
    struct Case {
        const char* file;
        const wchar_t* cause; // part of a text after the headline
    } cases[] = {
        {"self.json", L"nests too deeply"}, {"a.json", L"nests too deeply"},
        {"missing.json", L"opening"},       {"bad.json", L"Line 1"},
        {"../secret.json", L"outside"},     {"", L"empty"},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"type": "from template", "file": ")") + c.file + "\"}";
        try {
            CreateGenerator(parse(json), folders.context);
            ADD_FAILURE() << c.file;
        } catch (const GeneratorError& error) {
            ASSERT_GE(error.GetTexts().size(), 2u) << c.file;
            // rfind with position 0 can match only at the start, so a result of 0 means the first
            // text begins with the headline.
            EXPECT_EQ(error.GetTexts()[0].rfind(
                          L"Create Generator from template: Error while loading generator file ", 0),
                      0u);
            // The cause may stand in any of the texts, so the whole list is searched.
            bool found = false;
            for (const std::wstring& text : error.GetTexts())
                found = found || text.find(c.cause) != std::wstring::npos;
            EXPECT_TRUE(found) << c.file << ": " << error.what();
        }
    }
}

} // namespace
