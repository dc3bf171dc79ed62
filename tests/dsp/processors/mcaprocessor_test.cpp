#include "dsp/processors/mcaprocessor.h"

#include "core/io/packed.h"
#include "dsp/processors/signalinputs.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr double kFs = 4096.0;
constexpr int kSamples = 8192; // one frame of the main spectrum, two of the phase spectra

struct Tone {
    double frequency; // whole hertz: on a line of both spectra
    double rms;
    double phase = 0.0; // degrees
};

std::vector<double> current(const std::vector<Tone>& tones)
{
    std::vector<double> x(kSamples, 0.0);
    for (const Tone& t : tones)
        for (int i = 0; i < kSamples; ++i)
            x[size_t(i)] +=
                t.rms * std::sqrt(2.0) * std::cos(2 * M_PI * t.frequency * i / kFs + t.phase * M_PI / 180.0);
    return x;
}

CellSettings spectrum_cell(int lines, int kept)
{
    CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = kFs;
    cell.lines = lines;
    cell.valueCount = kept;
    cell.lineSpacing = kFs / (2.56 * lines);
    cell.window = 1; // rectangular: every whole-hertz tone on one line
    return cell;
}

// A four-pole motor (two pole pairs) at 24.5 rev/s on a 50 Hz supply: slip
// 0.5 Hz, pole-pass sidebands at 48 and 52 Hz; 28 rotor bars put the
// rotor-bar frequency at 686 Hz.
MotorFrequencies motor()
{
    MotorFrequencies m;
    m.supply = 50.0;
    m.synchronous = 25.0;
    m.speed = 24.5;
    m.lowerSideband = 48.0;
    m.upperSideband = 52.0;
    m.rotorBar = {536.0, 636.0, 686.0, 736.0, 836.0};
    m.hasRotorBars = true;
    return m;
}

struct McaRig {
    explicit McaRig(bool threePhases, const MotorFrequencies& m = motor())
    {
        CellSettings cell;
        cell.dataType = 32;
        cell.threePhases = threePhases;
        mca = std::make_unique<DataProcessorMca>(cell);
        // Main: 0.5 Hz lines up to 100 Hz; phases: 1 Hz lines up to 1600 Hz.
        mca->SetSpectrumCells(spectrum_cell(3200, 201), spectrum_cell(1600, 1601));
        mca->SetMotor(m);
        mca->SetSpectrumOutputs(&mainOut, {&phaseOut[0], &phaseOut[1], &phaseOut[2]});
    }

    void Run(const std::vector<std::vector<double>>& phases)
    {
        ASSERT_TRUE(mca->Init(&out));
        mca->StartReading();
        for (int i = 0; i < kSamples; ++i) {
            double x[3] = {};
            for (size_t k = 0; k < phases.size(); ++k)
                x[k] = phases[k][size_t(i)];
            mca->ProcessPhases(x, 0);
        }
        ASSERT_EQ(out.readings.size(), 1u);
    }

    float Float(int index) const
    {
        return k7700::packed::load<float>(mca->GetResult().data() + 4 + 4 * index);
    }
    uint8_t Byte(DataProcessorMca::Score s) const { return mca->GetResult()[size_t(s)]; }

    std::unique_ptr<DataProcessorMca> mca;
    RecordingOutput out, mainOut, phaseOut[3];
};

} // namespace

TEST(McaProcessor, ScoreBytes)
{
    struct Case {
        double score;
        uint8_t byte;
    } cases[] = {{0.0, 1},     {0.4, 1},     {1.49, 1}, {1.5, 2},  {84.5, 85},       {255.49, 255},
                 {255.5, 255}, {1e300, 255}, {-0.1, 1}, {-1e9, 1}, {double(NAN), 0}, {INFINITY, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(mca_score_byte(c.score), c.byte) << c.score;
}

TEST(McaProcessor, RotorBarScoreOnTheLineThroughBothLimits)
{
    // The stronger sideband at L1 gives 85, at L2 170, halfway 127.5 → 128.
    struct Case {
        double lowerDb, upperDb;
        uint8_t byte;
    } cases[] = {{-50, -70, 85}, {-70, -40, 170}, {-45, -60, 128}, {-30, -80, 255}, {-80, -90, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowerDb << " / " << c.upperDb);
        McaRig rig(false);
        rig.Run({current({{50, 10.0},
                          {48, 10.0 * std::pow(10.0, c.lowerDb / 20)},
                          {52, 10.0 * std::pow(10.0, c.upperDb / 20)}})});
        EXPECT_EQ(rig.Byte(DataProcessorMca::RotorBar), c.byte);
    }
}

TEST(McaProcessor, RotorBarScoreNeedsSidebandsClearOfTheSupplyLine)
{
    // Sidebands that merge into the supply line's skirt (no line 10 dB
    // below them on the way) do not count; without any, the score is open.
    McaRig rig(false);
    rig.Run({current({{50, 10.0}, {48, 0.1}, {48.5, 0.1}, {49, 0.1}, {49.5, 0.1}})});
    EXPECT_TRUE(std::isnan(rig.mca->Scores()[DataProcessorMca::RotorBar]));
    EXPECT_EQ(rig.Byte(DataProcessorMca::RotorBar), 0);

    // Any of the evaluation flags leaves the rotor-bar score out and sets
    // its status bit.
    struct Case {
        bool supplyInvalid, noSpeed, noSlip;
        uint32_t bit;
    } cases[] = {{true, false, false, 0x1000}, {false, true, false, 0x80}, {false, false, true, 0x100}};
    for (const Case& c : cases) {
        MotorFrequencies m = motor();
        m.supplyInvalid = c.supplyInvalid;
        m.noSpeed = c.noSpeed;
        m.noSlip = c.noSlip;
        McaRig flagged(false, m);
        flagged.Run({current({{50, 10.0}, {48, 1.0}, {52, 1.0}})});
        EXPECT_EQ(flagged.Byte(DataProcessorMca::RotorBar), 0) << c.bit;
        EXPECT_EQ(flagged.out.readings[0].header.status & 0x1180u, c.bit);
    }
}

TEST(McaProcessor, OnePhaseCurrentAndHarmonicRatio)
{
    // 10 A at 50 Hz with a fifth harmonic of 0.4 A: harmonic ratio 0.04,
    // harmonics score 2125 · 0.04 = 85. One phase: no unbalance score and no
    // phase angles.
    McaRig rig(false);
    rig.Run({current({{50, 10.0}, {250, 0.4}})});
    EXPECT_NEAR(rig.mca->Currents()[0], std::sqrt(100.0 + 0.16), 1e-9);
    EXPECT_NEAR(rig.Float(0), std::sqrt(100.16), 1e-5);
    EXPECT_NEAR(rig.Float(6), 0.04, 1e-7);
    EXPECT_EQ(rig.Byte(DataProcessorMca::Harmonics), 85);
    EXPECT_EQ(rig.Byte(DataProcessorMca::Unbalance), 0);
    EXPECT_EQ(rig.Float(3), 0.0f);
    // Its scalar values: the current at angle 0, no other phases, the
    // harmonics score byte last.
    const std::vector<std::complex<double>>& scalars = rig.out.readings[0].scalars;
    ASSERT_EQ(scalars.size(), 7u);
    EXPECT_NEAR(scalars[0].real(), std::sqrt(100.16), 1e-9);
    EXPECT_EQ(scalars[0].imag(), 0.0);
    EXPECT_EQ(scalars[1], std::complex<double>());
    EXPECT_EQ(scalars[2], std::complex<double>());
    EXPECT_EQ(scalars[6], std::complex<double>(85.0, 0.0));
    // The reading's header carries the supply frequency as the module's
    // value (a stored record is read back with it) and the speed.
    EXPECT_EQ(rig.out.readings[0].header.modulValue, 50.0f);
    EXPECT_EQ(rig.out.readings[0].header.speed, 24.5);
    // fL, fL / p, n and the slip.
    EXPECT_EQ(rig.Float(9), 50.0f);
    EXPECT_EQ(rig.Float(10), 25.0f);
    EXPECT_EQ(rig.Float(11), 24.5f);
    EXPECT_EQ(rig.Float(12), 0.5f);
    // The sub-spectra went to their outputs.
    EXPECT_EQ(rig.mainOut.readings.size(), 1u);
    EXPECT_EQ(rig.phaseOut[0].readings.size(), 1u);
}

TEST(McaProcessor, ASupplyLineWithoutARatioStoresNoValue)
{
    // A current without any energy (0 / 0), a supply line outside the
    // phase spectrum, and a supply typed as 50 Hz for a current of 60 Hz
    // (the 50 Hz line holds only the window's leakage, and its harmonics
    // include the 60 Hz line's neighbours): no harmonic ratio (no value,
    // not a NaN, nor a quotient over the leakage) and no harmonics score.
    struct Case {
        double supply;
        std::vector<Tone> tones;
    } cases[] = {{50.0, {}}, {2000.0, {{250, 0.4}}}, {50.0, {{60, 10.0}, {300, 0.4}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supply);
        MotorFrequencies m = motor();
        m.supply = c.supply;
        McaRig rig(false, m);
        rig.Run({current(c.tones)});
        EXPECT_EQ(rig.Float(6), FLT_MAX);
        EXPECT_EQ(rig.Byte(DataProcessorMca::Harmonics), 0);
    }
}

TEST(McaProcessor, ThreePhasesUnbalanceAndPhaseDifferences)
{
    struct Case {
        double currents[3];
        uint8_t unbalance;
        double phases[3];      // of the phase currents, degrees
        double differences[3]; // of phase k against k + 1 (3 against 1)
    } cases[] = {
        // equal currents: 0, stored as 1
        {{10, 10, 10}, 1, {0.0, -120.0, 120.0}, {120.0, 120.0, 120.0}},
        // mean 31/3: d = (11 − 31/3) / 11 = 0.0606; 2125 d = 128.8
        {{10, 10, 11}, 129, {0.0, -120.0, 120.0}, {120.0, 120.0, 120.0}},
        // a supply whose phases stand unevenly apart
        {{10, 10, 10}, 1, {0.0, -100.0, 130.0}, {100.0, 130.0, 130.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.unbalance) << ", " << c.differences[0]);
        McaRig rig(true);
        rig.Run({current({{50, c.currents[0], c.phases[0]}}), current({{50, c.currents[1], c.phases[1]}}),
                 current({{50, c.currents[2], c.phases[2]}})});
        EXPECT_EQ(rig.Byte(DataProcessorMca::Unbalance), c.unbalance);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rig.mca->Currents()[size_t(k)], c.currents[k], 1e-9);
            // Through the phase shifts of the order analysis at the supply
            // line, whose resampling leaves a few thousandths of a degree.
            EXPECT_NEAR(rig.mca->PhaseDifferences()[size_t(k)], c.differences[k], 0.005) << k;
            EXPECT_NEAR(rig.Float(3 + k), c.differences[k], 0.005) << k;
        }
        // The reading's scalar values: each phase current as a phasor at its
        // phase difference, then the four score bytes.
        const std::vector<std::complex<double>>& scalars = rig.out.readings[0].scalars;
        ASSERT_EQ(scalars.size(), 7u);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(std::abs(scalars[k]), c.currents[k], 1e-9) << k;
            EXPECT_NEAR(std::arg(scalars[k]) * 180.0 / M_PI, c.differences[k], 0.005) << k;
        }
        EXPECT_EQ(scalars[4], std::complex<double>(c.unbalance, 0.0));
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(scalars[3 + k], std::complex<double>(rig.mca->GetResult()[k], 0.0)) << k;
    }
}

TEST(McaProcessor, NoiseScoreOfTheRotorBarLineAgainstTheNoiseFloor)
{
    // A flat floor of 0.01 A per line over fb ± 4 fL (486 … 886 Hz) and a
    // rotor-bar line at 686 Hz whose band (± 1 line, with two floor lines)
    // stands 30 dB (score 170) or 20 dB (113.3) above the floor.
    for (const auto& [db, byte] : {std::pair{30.0, uint8_t(170)}, std::pair{20.0, uint8_t(113)}}) {
        SCOPED_TRACE(db);
        const double z = 0.01, r = std::pow(10.0, db / 20.0);
        std::vector<Tone> tones = {{50, 10.0}};
        for (int f = 486; f <= 886; ++f)
            tones.push_back({double(f), f == 686 ? z * std::sqrt(r * r - 2.0) : z});
        McaRig rig(false);
        rig.Run({current(tones)});
        EXPECT_EQ(rig.Byte(DataProcessorMca::Noise), byte);
    }
}

namespace
{

// The module's hub as the motor-current analysis reads it: the supply
// frequency a speed check with the asked settings finds, and the speed of
// the module's blocks. The module's own speed check finds something else.
struct DriftHub : SignalInputs {
    const OctaveFilterBank* GetOctaveBank(int, const OctaveBankSettings&) override { return nullptr; }
    const double* GetDcValue(int) override { return nullptr; }
    const uint8_t* GetDcFresh() override { return nullptr; }
    const double* GetSpeedCheckValue() override { return &moduleCheck; }
    const double* GetValueSource(const SpeedCheckSettings& settings) override
    {
        asked.push_back(settings);
        return withSpeedCheck && settings.use ? &supply : nullptr;
    }
    const double* GetModulSpeed() override { return &speed; }
    bool withSpeedCheck = true;
    double supply = 50.0;
    double speed = 24.5;
    double moduleCheck = 10.0;
    std::vector<SpeedCheckSettings> asked;
};

} // namespace

TEST(McaProcessor, DriftOfTheSupplyOrTheSpeedByMoreThanSixLinesMarksTheResult)
{
    // The main spectrum's lines are 0.5 Hz apart: six of them are 3 Hz.
    struct Case {
        const char* what;
        bool withSpeedCheck;
        double supply, speed;
        uint32_t marks;
    } cases[] = {
        {"both as planned", true, 50.0, 24.5, 0},
        {"both within six lines", true, 53.0, 21.5, 0},
        {"the supply beyond", true, 53.1, 24.5, 0x4000},
        {"the speed beyond", true, 50.0, 28.0, 0x800},
        {"both beyond", true, 46.0, 20.0, 0x4800},
        {"no speed check", false, 40.0, 24.5, 0},
        {"a speed check without a frequency yet", true, 0.0, 24.5, 0},
        {"a module without a speed", true, 50.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        McaRig rig(false);
        DriftHub hub;
        hub.withSpeedCheck = c.withSpeedCheck;
        hub.supply = c.supply;
        hub.speed = c.speed;
        rig.mca->SetInputs(&hub);
        ASSERT_TRUE(rig.mca->Init(&rig.out));
        ASSERT_TRUE(rig.mca->Connect(0));
        // Its own check of the strongest line of its channel.
        ASSERT_EQ(hub.asked.size(), 1u);
        EXPECT_TRUE(hub.asked[0].use);
        EXPECT_EQ(hub.asked[0].channel, 0);
        EXPECT_EQ(hub.asked[0].expected, 0.0);
        EXPECT_EQ(hub.asked[0].tolerance, 100);
        EXPECT_EQ(hub.asked[0].resolution, 2.0);
        rig.mca->StartReading();
        const std::vector<double> x = current({{50, 10.0}});
        for (int i = 0; i < kSamples; ++i) {
            if (i == kSamples / 2)
                rig.mca->Poll();
            rig.mca->ProcessSample(x[size_t(i)], 0);
        }
        ASSERT_EQ(rig.out.readings.size(), 1u);
        EXPECT_EQ(rig.out.readings[0].header.status & 0x4800u, c.marks);
        // The marks belong to the result they were found in.
        rig.mca->StartReading();
        for (int i = 0; i < kSamples; ++i)
            rig.mca->ProcessSample(x[size_t(i)], 0);
        ASSERT_EQ(rig.out.readings.size(), 2u);
        EXPECT_EQ(rig.out.readings[1].header.status & 0x4800u, 0u);
    }
}

// How long a reading takes is set by the finely resolved main spectrum: it
// is the measurement a count-down follows, not the motor cell, which has no
// record of its own.
TEST(McaProcessor, TheMainSpectrumIsTheMasterOfTheReading)
{
    CellSettings cell;
    cell.dataType = 32;
    cell.threePhases = true;
    DataProcessorMca mca(cell);
    CellSettings main = spectrum_cell(3200, 201), phase = spectrum_cell(1600, 1601);
    main.recordDuration = 8.0; // 0.125 Hz lines
    phase.recordDuration = 1.0;
    mca.SetSpectrumCells(main, phase);
    const DataProcessor* master = mca.GetMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_NE(master, &mca);
    EXPECT_EQ(master->Cell().lines, 3200);
    EXPECT_EQ(mca.TotalDuration(), 0.0);
    EXPECT_EQ(master->TotalDuration(), 8.0);
}
