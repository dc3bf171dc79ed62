#include "dsp/processors/merolprocessor.h"

#include "core/base/speedlimits.h"
#include "core/base/undef.h"
#include "core/io/packed.h"
#include "dsp/processors/apsprocessor.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SignalAnalysis;
using k7700::MerolField;

namespace
{

constexpr double kFs = 256.0;
constexpr int kSamples = 4096; // one overall block; the spectrum frames are 256 long

struct Tone {
    double frequency; // whole hertz: every tone lies on a line and has whole periods
    double amplitude; // peak
};

std::vector<double> tones(const std::vector<Tone>& list)
{
    std::vector<double> x(kSamples, 0.0);
    for (int i = 0; i < kSamples; ++i)
        for (const Tone& t : list)
            x[size_t(i)] += t.amplitude * std::cos(2 * M_PI * t.frequency * i / kFs);
    return x;
}

double field(const DataProcessorMerol::Result& r, size_t offset)
{
    return k7700::packed::load<double>(r.data() + offset);
}

// A Merol processor over its three masters, fed the same samples (the
// overall values may take other samples).
struct MerolRig {
    explicit MerolRig(double speed, double firstScale = 1.0, double secondScale = 2.0)
    {
        CellSettings spec;
        spec.dataType = 4;
        spec.sampleRate = kFs;
        spec.lines = 100;
        spec.valueCount = 101;
        spec.lineSpacing = 1.0;
        spec.window = 1; // rectangular: energy factor 1
        spec.defaultSpeed = speed;
        spectrum = std::make_unique<DataProcessorSpec>(spec);
        CellSettings overall;
        overall.dataType = 1;
        overall.sampleRate = kFs;
        overall.scale = firstScale;
        first = std::make_unique<DataProcessorWideband>(overall);
        overall.scale = secondScale;
        second = std::make_unique<DataProcessorWideband>(overall);
        CellSettings cell;
        cell.dataType = 23;
        cell.machineLimitMultiplier = 10.0;
        cell.bearingLimitMultiplier = 20.0;
        merol = std::make_unique<DataProcessorMerol>(cell);
    }

    bool Start()
    {
        if (!spectrum->Init(nullptr) || !first->Init(nullptr) || !second->Init(nullptr) || !merol->Init(&out))
            return false;
        if (!merol->SetDependencyInput(first.get(), second.get(), spectrum.get()))
            return false;
        spectrum->StartReading();
        first->StartReading();
        second->StartReading();
        merol->StartReading();
        return true;
    }

    void Feed(const std::vector<double>& x, const std::vector<double>& overall)
    {
        spectrum->ProcessBlock(x.data(), nullptr, int(x.size()));
        second->ProcessBlock(x.data(), nullptr, int(x.size()));
        first->ProcessBlock(overall.data(), nullptr, int(overall.size()));
    }

    std::unique_ptr<DataProcessorSpec> spectrum;
    std::unique_ptr<DataProcessorWideband> first, second;
    std::unique_ptr<DataProcessorMerol> merol;
    RecordingOutput out;
};

// Harmonics of a 10 Hz shaft: 1x peak 4, 2x peak 1, 3x peak 0.5, and a
// tone at 45 Hz that is no harmonic. As mean squares: E1 = 8, E2 = 0.5,
// E3 = 0.125, the whole spectrum 9.125, so the overall RMS is √9.125.
const std::vector<Tone> kShaft = {{10, 4.0}, {20, 1.0}, {30, 0.5}, {45, 1.0}};

} // namespace

TEST(MerolProcessor, FaultAmplitudesLimitsAndSeveritiesOfAHarmonicSpectrum)
{
    // Unbalance dominates (the 2x and higher harmonics are small): the
    // unbalance energy is E1 + E2 + E3 = 8.625, misalignment and looseness
    // none, the rest 0.5 is "other".
    MerolRig rig(10.0);
    ASSERT_TRUE(rig.Start());
    const std::vector<double> x = tones(kShaft);
    rig.Feed(x, x);
    ASSERT_EQ(rig.out.readings.size(), 1u);
    const StoredReading& reading = rig.out.readings[0];
    EXPECT_TRUE(reading.complete);
    EXPECT_EQ(reading.header.status & 0x80u, 0u);
    EXPECT_DOUBLE_EQ(reading.header.speed, 10.0);

    const DataProcessorMerol::Result& r = rig.merol->GetResult();
    const double overall = std::sqrt(9.125);
    EXPECT_NEAR(field(r, MerolField::kMachineValue), overall, 1e-9);
    EXPECT_NEAR(field(r, MerolField::kBearingValue), 2.0 * overall, 1e-9);
    EXPECT_NEAR(field(r, MerolField::kUnbalanceValue), std::sqrt(8.625), 1e-9);
    EXPECT_NEAR(field(r, MerolField::kMisalignValue), 0.0, 1e-9);
    EXPECT_NEAR(field(r, MerolField::kLoosenessValue), 0.0, 1e-9);
    EXPECT_NEAR(field(r, MerolField::kOtherValue), std::sqrt(0.5), 1e-9);
    // 600 /min: machine limit (0.001227 · 600 − 0.34) · 10 = 3.962, bearing
    // limit (0.000204 · 600 + 0.068) · 20 = 3.808.
    EXPECT_NEAR(field(r, MerolField::kMachineLimit), 3.962, 1e-12);
    EXPECT_NEAR(field(r, MerolField::kBearingLimit), 3.808, 1e-12);
    // Each value against three times its limit, full scale 255, truncated.
    EXPECT_EQ(r[MerolField::kMachineSeverity], 64);   // 3.0208 / 11.886 · 255 = 64.8
    EXPECT_EQ(r[MerolField::kBearingSeverity], 134);  // 6.0415 / 11.424 · 255 = 134.9
    EXPECT_EQ(r[MerolField::kUnbalanceSeverity], 63); // 2.9368 / 11.886 · 255 = 63.0
    EXPECT_EQ(r[MerolField::kLoosenessSeverity], 0);
    EXPECT_EQ(r[MerolField::kMisalignSeverity], 0);
    EXPECT_EQ(r[MerolField::kOtherSeverity], 15); // 0.7071 / 11.886 · 255 = 15.2
    // The tail of the record: no value, then a zero byte.
    EXPECT_TRUE(k7700::is_undef(field(r, 70)));
    EXPECT_EQ(r[78], 0);
    // The reading's scalar values, real: the second overall value, the
    // first, then the unbalance, misalignment, looseness and other values.
    const double scalars[6] = {2.0 * overall, overall, std::sqrt(8.625), 0.0, 0.0, std::sqrt(0.5)};
    ASSERT_EQ(reading.scalars.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(reading.scalars[k].real(), scalars[k], 1e-9) << k;
        EXPECT_EQ(reading.scalars[k].imag(), 0.0) << k;
    }
}

TEST(MerolProcessor, FaultAmplitudesAreLimitedToTheFirstOverallValue)
{
    struct Case {
        const char* what;
        double firstScale;
        std::vector<double> overall; // empty: the spectrum's samples
        double machine;
        double unbalance;
    } cases[] = {
        {"half the overall velocity", 0.5, {}, 0.5 * std::sqrt(9.125), 0.5 * std::sqrt(9.125)},
        {"an overall value that is not a number counts as none", 1.0, std::vector<double>(kSamples, NAN), 0.0,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MerolRig rig(10.0, c.firstScale);
        ASSERT_TRUE(rig.Start());
        const std::vector<double> x = tones(kShaft);
        rig.Feed(x, c.overall.empty() ? x : c.overall);
        ASSERT_EQ(rig.out.readings.size(), 1u);
        const DataProcessorMerol::Result& r = rig.merol->GetResult();
        EXPECT_NEAR(field(r, MerolField::kMachineValue), c.machine, 1e-9);
        EXPECT_NEAR(field(r, MerolField::kUnbalanceValue), c.unbalance, 1e-9);
        EXPECT_LE(field(r, MerolField::kOtherValue), c.machine + 1e-12);
        EXPECT_FALSE(std::isnan(field(r, MerolField::kMachineValue)));
    }
}

TEST(MerolProcessor, SpeedBelowOneHertzMarksTheReadingAndLeavesNoFaults)
{
    MerolRig rig(0.5);
    ASSERT_TRUE(rig.Start());
    const std::vector<double> x = tones(kShaft);
    rig.Feed(x, x);
    ASSERT_EQ(rig.out.readings.size(), 1u);
    EXPECT_EQ(rig.out.readings[0].header.status & 0x80u, 0x80u);
    const DataProcessorMerol::Result& r = rig.merol->GetResult();
    for (size_t offset : {MerolField::kUnbalanceValue, MerolField::kMisalignValue,
                          MerolField::kLoosenessValue, MerolField::kOtherValue})
        EXPECT_EQ(field(r, offset), 0.0) << offset;
    // The overall values and their severities stay.
    EXPECT_NEAR(field(r, MerolField::kMachineValue), std::sqrt(9.125), 1e-9);
    EXPECT_GT(r[MerolField::kMachineSeverity], 0);
}

TEST(MerolProcessor, TheRecordCarriesTheZoneOfTheOverallVelocity)
{
    // The overall velocity √9.125 = 3.02 lies above the border 2: zone C.
    MerolRig rig(10.0);
    CellSettings velocity = rig.first->Cell();
    velocity.isoZones = true;
    velocity.isoBorders = {1.0, 2.0, 4.0};
    velocity.machineClass = 0x43;
    rig.first = std::make_unique<DataProcessorWideband>(velocity);
    ASSERT_TRUE(rig.Start());
    const std::vector<double> x = tones(kShaft);
    rig.Feed(x, x);
    ASSERT_EQ(rig.out.readings.size(), 1u);
    const ReadingHeader& h = rig.out.readings[0].header;
    EXPECT_TRUE(h.iso);
    EXPECT_EQ(h.isoZone, 3);
    EXPECT_EQ(h.isoBorder, 2.0f);
    EXPECT_EQ(h.machineClass, 0x43);
}

TEST(MerolProcessor, RefusesToRunWithoutTheFirstOverallOrTheSpectrum)
{
    MerolRig rig(10.0);
    EXPECT_FALSE(rig.merol->SetDependencyInput(nullptr, rig.second.get(), rig.spectrum.get()));
    EXPECT_FALSE(rig.merol->SetDependencyInput(rig.first.get(), rig.second.get(), nullptr));
    EXPECT_EQ(rig.merol->InputCount(), 0);
    // The second overall value is optional: without it the bearing value is 0.
    ASSERT_TRUE(rig.merol->SetDependencyInput(rig.first.get(), nullptr, rig.spectrum.get()));
    EXPECT_EQ(rig.merol->SpectrumProcessor(), rig.spectrum.get());
}

namespace
{

// A module that makes the processors a dependent asks for, and keeps the
// cells it was asked for; cells of the refused data type get none.
struct MakingModule : ProcessorProvider {
    DataProcessor* GetOrCreateProcessor(const CellSettings& cell, std::vector<CString>&) override
    {
        asked.push_back(cell);
        if (cell.dataType == refusedType)
            return nullptr;
        made.push_back(CreateProcessor(cell));
        return made.back().get();
    }
    DataProcessor* GetOrCreateRelatedProcessor(const CellSettings& cell, DataProcessor* with,
                                               std::vector<CString>& errors) override
    {
        related.resize(asked.size() + 1, nullptr);
        related.back() = with;
        return GetOrCreateProcessor(cell, errors);
    }
    int refusedType = -1;
    std::vector<CellSettings> asked;
    // By request: the master the processor is to start with.
    std::vector<DataProcessor*> related;
    std::vector<std::unique_ptr<DataProcessor>> made;
};

CellSettings merol_cell()
{
    CellSettings cell;
    cell.dataType = 23;
    cell.sampleRate = 65536.0;
    cell.channel = 2;
    // An accelerometer in m/s²: integrated into mm/s, scaled into g.
    cell.scale = 1000.0;
    cell.conversionOrder = 1;
    cell.accelerationScale = 1.0 / 9.80665;
    cell.accelerationConversionOrder = 0;
    cell.defaultSpeed = 25.0;
    cell.specAveraging = 3; // what a record without spectrum averaging reads as
    cell.velocityLowFrequency = 5.0;
    cell.accelerationLowFrequency = 1000.0;
    return cell;
}

} // namespace

TEST(MerolProcessor, MasterCellsKeepTheModulesRateTheChannelAndTheSpeed)
{
    CellSettings cell = merol_cell();
    cell.isoZones = true;
    cell.isoBorders = {1.0, 2.0, 4.0};
    cell.machineClass = 0x43;
    const MerolMasterCells m = merol_master_cells(cell);
    struct Row {
        const char* name;
        const CellSettings& cell;
        int type;
        double low, fmax;
        double scale;
        int conversion;
        double duration; // seconds of one reading
        bool zones;      // only the overall velocity is classified
    };
    const Row rows[] = {
        {"velocity", m.velocity, 1, 5.0, 1000.0, 1000.0, 1, 1.0, true}, // 4096 samples at 4096/s
        {"acceleration", m.acceleration, 1, 1000.0, 25600.0, 1.0 / 9.80665, 0, 1.0, false},
        {"spectrum", m.spectrum, 4, 5.0, 800.0, 1000.0, 1, 1.0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.cell.dataType, r.type);
        EXPECT_EQ(r.cell.sampleRate, 65536.0);
        EXPECT_EQ(r.cell.channel, 2);
        EXPECT_EQ(r.cell.defaultSpeed, 25.0);
        EXPECT_EQ(r.cell.lowFrequency, r.low);
        EXPECT_EQ(r.cell.fmax, r.fmax);
        EXPECT_EQ(r.cell.scale, r.scale);
        EXPECT_EQ(r.cell.conversionOrder, r.conversion);
        EXPECT_EQ(r.cell.averages, 1);
        EXPECT_EQ(r.cell.specAveraging, 0);
        EXPECT_NEAR(r.cell.recordDuration, r.duration, 1e-12);
        EXPECT_EQ(r.cell.isoZones, r.zones);
        EXPECT_EQ(r.cell.machineClass, r.zones ? 0x43 : 0);
    }
    // 800 lines over 800 Hz: the spacing of 1 Hz at the module's rate.
    EXPECT_EQ(m.spectrum.lines, 25600);
    EXPECT_EQ(m.spectrum.valueCount, 25601);
    EXPECT_EQ(m.spectrum.lineSpacing, 1.0);
    EXPECT_EQ(m.spectrum.window, 0); // Hanning

    // The first order at the running speed, from pulses of that speed.
    ASSERT_TRUE(m.hasOrders);
    EXPECT_EQ(m.orders.dataType, 10);
    EXPECT_EQ(m.orders.order, 1.0);
    EXPECT_EQ(m.orders.userSpeed, 25.0);
    EXPECT_EQ(m.orders.channel, 2);
    EXPECT_EQ(m.orders.sampleRate, 65536.0);
    EXPECT_EQ(m.orders.scale, 1000.0);
    EXPECT_EQ(m.orders.conversionOrder, 1);
    EXPECT_EQ(m.orders.fmax, 800.0);
    EXPECT_EQ(m.orders.revolutions, 8);
    EXPECT_EQ(m.orders.averages, 1);
    EXPECT_FALSE(m.orders.isoZones);

    // Without a running speed of 1 Hz there is no first order to follow.
    for (double speed : {0.0, 0.5, -25.0}) {
        cell.defaultSpeed = speed;
        EXPECT_FALSE(merol_master_cells(cell).hasOrders) << speed;
    }
}

TEST(MerolProcessor, FindsItsMastersOnTheModuleAndNeedsTheSpectrum)
{
    {
        MakingModule module;
        DataProcessorMerol merol(merol_cell());
        std::vector<CString> errors;
        ASSERT_TRUE(merol.SetDependencyInput(module, errors));
        ASSERT_EQ(module.asked.size(), 4u);
        const MerolMasterCells m = merol_master_cells(merol_cell());
        EXPECT_TRUE(same_measurement(module.asked[0], m.velocity));
        EXPECT_TRUE(same_measurement(module.asked[1], m.acceleration));
        EXPECT_TRUE(same_measurement(module.asked[2], m.spectrum));
        EXPECT_TRUE(same_measurement(module.asked[3], m.orders));
        EXPECT_EQ(merol.SpectrumProcessor(), module.made[2].get());
        EXPECT_EQ(static_cast<const DataProcessor*>(merol.OrdersProcessor()), module.made[3].get());
        EXPECT_EQ(merol.InputCount(), 4);
        // The other masters start with the first.
        module.related.resize(4, nullptr);
        EXPECT_EQ(module.related[0], nullptr);
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(module.related[i], module.made[0].get()) << i;
    }
    {
        // Without a running speed: no first order, the rest as before.
        MakingModule module;
        CellSettings slow = merol_cell();
        slow.defaultSpeed = 0.0;
        DataProcessorMerol merol(slow);
        std::vector<CString> errors;
        ASSERT_TRUE(merol.SetDependencyInput(module, errors));
        EXPECT_EQ(module.asked.size(), 3u);
        EXPECT_EQ(merol.OrdersProcessor(), nullptr);
        EXPECT_EQ(merol.InputCount(), 3);
    }
    {
        // A sensor that gives no acceleration: no bearing value to measure.
        MakingModule module;
        CellSettings velocityProbe = merol_cell();
        velocityProbe.accelerationMeasured = false;
        DataProcessorMerol merol(velocityProbe);
        std::vector<CString> errors;
        ASSERT_TRUE(merol.SetDependencyInput(module, errors));
        ASSERT_EQ(module.asked.size(), 3u);
        for (const CellSettings& asked : module.asked)
            EXPECT_NE(asked.fmax, 25600.0);
        EXPECT_EQ(merol.InputCount(), 3);
    }
    {
        MakingModule module;
        module.refusedType = 4;
        DataProcessorMerol merol(merol_cell());
        std::vector<CString> errors;
        EXPECT_FALSE(merol.SetDependencyInput(module, errors));
        EXPECT_EQ(merol.InputCount(), 0);
    }
}
