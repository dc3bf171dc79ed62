#include "dsp/processors/sorvuprocessor.h"

#include "core/base/speedlimits.h"
#include "core/io/packed.h"
#include "dsp/processors/innerreadingtap.h"
#include "dsp/processors/spectrumprocessor.h"
#include "engine/speeddetectiongroup.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

using namespace SignalAnalysis;
using k7700::MerolField;

namespace
{

constexpr double kFs = 256.0;
constexpr int kSamples = 4096; // one overall block; the spectrum frames are 256 long

struct Tone {
    double frequency; // whole hertz: on a line, whole periods in a frame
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

CellSettings spectrum_cell(double nominalSpeed)
{
    CellSettings c;
    c.dataType = 4;
    c.sampleRate = kFs;
    c.lines = 100;
    c.valueCount = 101;
    c.lineSpacing = 1.0;
    c.window = 1; // rectangular: energy factor 1
    c.defaultSpeed = nominalSpeed;
    return c;
}

SorvuPointSettings point_settings(bool accelerationOnly = false)
{
    SorvuPointSettings p;
    p.machineId = 7;
    p.channel = 2;
    p.accelerationOnly = accelerationOnly;
    p.harmonics = 5;
    p.velocitySpectrum = spectrum_cell(10.0);
    p.accelerationSpectrum = spectrum_cell(0.0);
    p.accelerationSpectrum.scale = 2.0; // the acceleration differs from the velocity by its scale
    p.overall.dataType = 1;
    p.overall.sampleRate = kFs;
    p.bearing = spectrum_cell(0.0);
    p.bearing.dataType = 53;
    p.bearing.bearingMedianHalfSize = 2.0;
    // The machine's speed comes from its speed-detection group.
    p.hasSpeedSource = true;
    p.orderSpectrum.dataType = 29;
    p.orderSpectrum.sampleRate = kFs;
    p.orderSpectrum.fmax = 100.0;
    p.orderSpectrum.revolutions = 32;
    p.orderSpectrum.valueCount = 1601;
    return p;
}

// A module as the engine gives it to a dependent: every processor it makes
// writes into a hidden buffer of its own (spectra and values), which the
// machine groups read.
struct HiddenModule : ProcessorProvider {
    DataProcessor* GetOrCreateProcessor(const CellSettings& cell, std::vector<CString>& errors) override
    {
        if (cell.dataType == refusedType)
            return nullptr;
        for (Made& m : made)
            if (same_measurement(m.processor->Cell(), cell))
                return m.processor.get();
        Made m;
        m.processor = CreateProcessor(cell);
        const int type = effective_data_type(cell);
        if (type == 4 || type == 1 || type == 53) {
            m.buffer.reset(k7700::DataBuffer::CreateForType(type, type, nullptr));
            m.output = std::make_unique<k7700::BufferOutput>(*m.buffer);
            m.tap = std::make_unique<InnerReadingTap>();
            m.tap->downstream = m.output.get();
        } else {
            m.tap = std::make_unique<InnerReadingTap>();
        }
        if (!m.processor->Init(m.tap.get()) || !m.processor->SetDependencyInput(*this, errors))
            return nullptr;
        m.processor->StartReading();
        made.push_back(std::move(m));
        return made.back().processor.get();
    }
    k7700::DataBuffer* BufferOf(const DataProcessor& processor) override
    {
        for (Made& m : made)
            if (m.processor.get() == &processor)
                return m.buffer.get();
        return nullptr;
    }
    // The samples reach every processor that reads samples (a finished
    // reading starts again); then each is polled, as a module does after
    // every block.
    void Feed(const std::vector<double>& x)
    {
        for (Made& m : made)
            if (m.processor->IsDependencyValid()) {
                if (m.processor->IsDone())
                    m.processor->StartReading();
                m.processor->ProcessBlock(x.data(), nullptr, int(x.size()));
            }
        for (Made& m : made)
            m.processor->Poll();
    }

    struct Made {
        std::unique_ptr<DataProcessor> processor;
        std::unique_ptr<k7700::DataBuffer> buffer;
        std::unique_ptr<k7700::BufferOutput> output;
        std::unique_ptr<InnerReadingTap> tap;
    };
    int refusedType = -1;
    std::vector<Made> made;
};

// The machine's running state as its threshold group reports it.
struct FixedTresholdGroup : ITresholdGroup {
    int32_t GetId() const override { return 7; }
    void AddMember(k7700::DataBuffer* buffer) override { members.push_back(buffer); }
    void Invalidate() override {}
    uint32_t GetStatus() override { return status; }
    uint32_t status = 0;
    std::vector<k7700::DataBuffer*> members;
};

// A point over real masters on a module, with the machine's groups; its
// output is a real point buffer.
struct PointRig {
    explicit PointRig(const SorvuPointSettings& settings)
        : point([] {
              CellSettings c;
              c.dataType = 52;
              c.channel = 2;
              return c;
          }()),
          output(buffer)
    {
        point.SetPoint(settings);
    }

    bool Start(uint32_t tresholdStatus)
    {
        if (!point.Init(&output))
            return false;
        k7700::SorvuSeverity machine;
        machine.warning = 1.0;
        machine.danger = 2.0;
        machine.ref100 = 4.0;
        k7700::SorvuSeverity bearing = machine;
        bearing.warning = 0.5;
        bearing.type = bearingType;
        bearing.multiplier = 2.0;
        // As the engine hands them: the definition's limits after its
        // speed range.
        k7700::SorvuPointParams definition{};
        definition.machine_severity = machine;
        definition.bearing_severity = bearing;
        k7700::update_severities(definition, lowerSpeed, upperSpeed);
        point.SetSorvuContext(42, L"pump", definition.machine_severity, definition.bearing_severity);
        std::vector<CString> errors;
        if (!point.SetDependencyInput(module, errors))
            return false;
        treshold->status = tresholdStatus;
        speed->SetTolerance(2.0);
        point.AddToTresholdGroup(treshold);
        point.AddToSpeedDetectionGroup(speed);
        point.StartReading();
        return true;
    }

    // Two blocks: the point's second result takes the groups' answers
    // given after the first.
    void Run(const std::vector<double>& x)
    {
        for (int block = 0; block < 2; ++block) {
            module.Feed(x);
            point.Poll();
        }
    }

    // The bearing's limits and the point's speed range.
    uint32_t bearingType = 0;
    double lowerSpeed = 0.0, upperSpeed = 0.0;
    HiddenModule module;
    DataProcessorSorvu point;
    k7700::DataBufferSorvu buffer;
    k7700::BufferOutput output;
    std::shared_ptr<FixedTresholdGroup> treshold = std::make_shared<FixedTresholdGroup>();
    std::shared_ptr<SpeedDetectionGroup> speed = std::make_shared<SpeedDetectionGroup>(7, true);
};

double field(const DataProcessorSorvu::Result& r, size_t offset)
{
    return k7700::packed::load<double>(r.data() + offset);
}

// A 10 Hz shaft: 1× peak 4, 2× peak 1.2 (r = 0.3) and a tone at 45 Hz that
// is no harmonic. As RMS: 1× 2√2, from 2× 0.6√2, all harmonics √8.72, the
// rest √0.5.
const std::vector<Tone> kShaft = {{10, 4.0}, {20, 1.2}, {45, 1.0}};

} // namespace

TEST(SorvuProcessor, UnbalanceAndLoosenessWeighByTheHarmonicRatio)
{
    struct Case {
        double first, fromSecond, all; // 1×, harmonics from 2×, all harmonics
        double unbalance, looseness;
    } cases[] = {
        {2.0, 0.6, 4.0, 2.0 * 0.6, 4.0 * 1.0}, // r = 0.3
        {2.0, 0.3, 4.0, 2.0, 4.0 * 0.5},       // r = 0.15
        {2.0, 0.4, 4.0, 2.0 * 1.0, 4.0 * 1.0}, // r = 0.2 exactly: both weights 1
        {2.0, 0.1, 4.0, 2.0, 0.0},             // r = 0.05
        {2.0, 1.0, 4.0, 2.0 * 0.2, 4.0},       // r = 0.5
        {0.0, 1.0, 4.0, 0.0, 4.0},             // no 1×: the largest ratio
        {0.0, 0.0, 0.0, 0.0, 0.0},             // an empty spectrum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromSecond / c.first);
        const double h[kHarmonicValues] = {5.0, c.first, 0.0, 0.0, c.all, c.fromSecond, 1.0};
        EXPECT_NEAR(sorvu_unbalance_value(h), c.unbalance, 1e-12);
        EXPECT_NEAR(sorvu_looseness_value(h), c.looseness, 1e-12);
    }
}

TEST(SorvuProcessor, ARunningMachinesValuesFromItsMastersAndTheMachineSpeed)
{
    PointRig rig(point_settings());
    ASSERT_TRUE(rig.Start(0));
    ASSERT_EQ(rig.module.made.size(), 6u); // 2 spectra, the bearing's 2 and its spectrum master, the overall
    EXPECT_EQ(rig.treshold->members.size(), 1u);
    EXPECT_EQ(rig.treshold->members[0], rig.module.BufferOf(*rig.module.made.back().processor));

    rig.Run(tones(kShaft));
    ASSERT_EQ(rig.point.RecordCounter(), 2u);

    const k7700::SorvuValueSet& v = rig.point.Values();
    // The machine speed is the peak of the velocity spectrum near its
    // nominal speed.
    EXPECT_NEAR(v.speed.value, 10.0, 1e-6);
    EXPECT_EQ(uint32_t{v.speed.status}, 0u);
    const double* h = rig.point.HarmonicValues();
    EXPECT_NEAR(h[1], 2.0 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(h[5], 0.6 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(h[6], std::sqrt(0.5), 1e-9);
    // The overall velocity is the spectrum's total; the acceleration value
    // the overall RMS of its spectrum (twice as large).
    const double total = std::sqrt(8.0 + 0.72 + 0.5);
    EXPECT_NEAR(v.machine.value, total, 1e-9);
    EXPECT_EQ(uint32_t{v.machine.status}, 0u);
    EXPECT_NEAR(v.spectrum.value, 2.0 * total, 1e-9);
    EXPECT_EQ(uint32_t{v.bearing.status}, 0u);
    EXPECT_GT(double{v.bearing.value}, 0.0);
    EXPECT_LT(double{v.bearing.value}, DBL_MAX);

    // The classes: r = 0.3 weighs unbalance by 0.6 and looseness by 1;
    // without a coupling misalignment is not judged.
    struct Row {
        k7700::SorvuFaultClass c;
        double live;
        uint8_t valid;
    } rows[] = {
        {k7700::SORVU_MACHINE, total, 1},
        {k7700::SORVU_UNBAL, 2.0 * std::sqrt(2.0) * 0.6, 1},
        {k7700::SORVU_LOOS, std::sqrt(8.72), 1},
        {k7700::SORVU_OTHER, std::sqrt(0.5), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.c);
        EXPECT_TRUE(rig.point.HasEvaluator(r.c));
        EXPECT_NEAR(v.points[r.c].live.live, r.live, 1e-9);
        EXPECT_EQ(uint32_t{v.points[r.c].live.status}, 0u);
        EXPECT_EQ(v.points[r.c].live.valid, r.valid);
    }
    EXPECT_FALSE(rig.point.HasEvaluator(k7700::SORVU_MISAL));
    EXPECT_EQ(v.points[k7700::SORVU_MISAL].used, 0);

    // The scalar record and its severities against three times the limits.
    const DataProcessorSorvu::Result& r = rig.point.GetResult();
    EXPECT_NEAR(field(r, MerolField::kMachineValue), total, 1e-9);
    EXPECT_NEAR(field(r, MerolField::kBearingValue), v.bearing.value, 1e-12);
    EXPECT_EQ(field(r, MerolField::kMachineLimit), 1.0);
    EXPECT_EQ(field(r, MerolField::kBearingLimit), 0.5);
    EXPECT_NEAR(field(r, MerolField::kUnbalanceValue), 2.0 * std::sqrt(2.0) * 0.6, 1e-9);
    EXPECT_EQ(field(r, MerolField::kMisalignValue), 0.0);
    EXPECT_EQ(r[MerolField::kMachineSeverity], 255); // 3.04 of 3
    EXPECT_EQ(r[MerolField::kUnbalanceSeverity], uint8_t(2.0 * std::sqrt(2.0) * 0.6 / 3.0 * 255.0));
    EXPECT_EQ(r[MerolField::kMisalignSeverity], 0);

    // The point buffer holds the record and the evaluated values: in
    // percent of the reference (4), with their semaphores.
    {
        std::lock_guard<sys::CriticalSection> guard(rig.buffer.GetLock());
        EXPECT_EQ(rig.buffer.result, r);
        const k7700::SorvuPointRecord& machine = rig.buffer.point.points[k7700::SORVU_MACHINE];
        EXPECT_NEAR(machine.live.live, total * 100.0 / 4.0, 1e-9);
        EXPECT_EQ(uint32_t{machine.live.semaphore_status}, 3u); // above the danger limit 2 (50 %)
        EXPECT_EQ(uint32_t{machine.point_id}, 42u);
        EXPECT_EQ(uint32_t{rig.buffer.point.speed.id}, 42u);
    }
}

TEST(SorvuProcessor, AStoppedMachineHasNoSpeedAndItsClassesNoValues)
{
    PointRig rig(point_settings());
    ASSERT_TRUE(rig.Start(0x20000));
    rig.Run(tones(kShaft));
    ASSERT_EQ(rig.point.RecordCounter(), 2u);
    const k7700::SorvuValueSet& v = rig.point.Values();
    EXPECT_EQ(double{v.speed.value}, 0.0);
    EXPECT_EQ(uint32_t{v.speed.status}, 128u);
    // The scalar values keep their statuses: the stop is not theirs.
    EXPECT_EQ(uint32_t{v.machine.status}, 0u);
    EXPECT_EQ(uint32_t{v.spectrum.status}, 0u);
    EXPECT_EQ(uint32_t{v.bearing.status}, 0u);
    // Every class gets no value, with the stop and the missing speed.
    for (k7700::SorvuFaultClass c : {k7700::SORVU_MACHINE, k7700::SORVU_BEARING, k7700::SORVU_UNBAL,
                                     k7700::SORVU_LOOS, k7700::SORVU_OTHER}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(double{v.points[c].live.live}, DBL_MAX);
        EXPECT_EQ(uint32_t{v.points[c].live.status} & 0x20080u, 0x20080u);
    }
    // The record shows no class values.
    const DataProcessorSorvu::Result& r = rig.point.GetResult();
    EXPECT_EQ(field(r, MerolField::kUnbalanceValue), 0.0);
    EXPECT_EQ(r[MerolField::kUnbalanceSeverity], 0);
    EXPECT_EQ(r[MerolField::kMachineSeverity], 255);
}

TEST(SorvuProcessor, AnAccelerationOnlyPointJudgesTheBearingAndOffersItsAccelerationSpectrum)
{
    PointRig rig(point_settings(true));
    ASSERT_TRUE(rig.Start(0));
    for (k7700::SorvuFaultClass c : {k7700::SORVU_MACHINE, k7700::SORVU_UNBAL, k7700::SORVU_LOOS,
                                     k7700::SORVU_MISAL, k7700::SORVU_OTHER})
        EXPECT_FALSE(rig.point.HasEvaluator(c)) << c;
    EXPECT_TRUE(rig.point.HasEvaluator(k7700::SORVU_BEARING));
    ASSERT_EQ(rig.treshold->members.size(), 1u);
    EXPECT_EQ(rig.treshold->members[0], rig.module.BufferOf(*rig.point.AccelerationSpectrumProcessor()));
    rig.Run(tones(kShaft));
    const k7700::SorvuPointRecord& bearing = rig.point.Values().points[k7700::SORVU_BEARING];
    EXPECT_EQ(uint32_t{bearing.live.status}, 0u);
    EXPECT_EQ(double{bearing.live.live}, double{rig.point.Values().bearing.value});
}

TEST(SorvuProcessor, CouplingJudgesMisalignmentInsteadOfUnbalanceAndLooseness)
{
    SorvuPointSettings settings = point_settings();
    settings.coupling = true;
    PointRig rig(settings);
    ASSERT_TRUE(rig.Start(0));
    EXPECT_TRUE(rig.point.HasEvaluator(k7700::SORVU_MISAL));
    EXPECT_FALSE(rig.point.HasEvaluator(k7700::SORVU_UNBAL));
    EXPECT_FALSE(rig.point.HasEvaluator(k7700::SORVU_LOOS));
    rig.Run(tones(kShaft));
    const k7700::SorvuPointRecord& misal = rig.point.Values().points[k7700::SORVU_MISAL];
    EXPECT_NEAR(misal.live.live, std::sqrt(8.72), 1e-9);
    EXPECT_EQ(misal.live.valid, 1);
}

TEST(SorvuProcessor, NeedsTheVelocitySpectrumAndTheOverallVelocity)
{
    for (int refused : {4, 1}) {
        SCOPED_TRACE(refused);
        PointRig rig(point_settings());
        rig.module.refusedType = refused;
        ASSERT_TRUE(rig.point.Init(&rig.output));
        std::vector<CString> errors;
        EXPECT_FALSE(rig.point.SetDependencyInput(rig.module, errors));
    }
}

// A point set up again whose masters the module refuses is not measured:
// its buffer shows none of the earlier set-up's values.
TEST(SorvuProcessor, APointWhoseMastersAreRefusedLeavesNoValuesInItsBuffer)
{
    for (int refused : {4, 1}) {
        SCOPED_TRACE(refused);
        PointRig rig(point_settings());
        ASSERT_TRUE(rig.Start(0));
        rig.Run(tones(kShaft));
        rig.module.refusedType = refused;
        ASSERT_TRUE(rig.point.Init(&rig.output));
        std::vector<CString> errors;
        ASSERT_FALSE(rig.point.SetDependencyInput(rig.module, errors));
        std::lock_guard<sys::CriticalSection> guard(rig.buffer.GetLock());
        EXPECT_EQ(double{rig.buffer.point.machine.value}, DBL_MAX);
        EXPECT_EQ(uint32_t{rig.buffer.point.machine.status}, 8192u);
        EXPECT_EQ(double{rig.buffer.point.points[k7700::SORVU_UNBAL].live.live}, DBL_MAX);
        EXPECT_EQ(uint32_t{rig.buffer.point.points[k7700::SORVU_MACHINE].point_id}, 42u);
    }
}

TEST(SorvuProcessor, ClearingForgetsTheValuesButKeepsTheIdsAndLimits)
{
    PointRig rig(point_settings());
    ASSERT_TRUE(rig.Start(0));
    rig.Run(tones(kShaft));
    ASSERT_LT(double{rig.point.Values().machine.value}, DBL_MAX);
    rig.point.ClearSorvuState();
    const k7700::SorvuValueSet& v = rig.point.Values();
    EXPECT_EQ(double{v.machine.value}, DBL_MAX);
    EXPECT_EQ(uint32_t{v.machine.status}, 8192u);
    EXPECT_EQ(double{v.points[k7700::SORVU_UNBAL].live.live}, DBL_MAX);
    EXPECT_EQ(v.points[k7700::SORVU_UNBAL].used, 1);
    EXPECT_EQ(double{v.points[k7700::SORVU_BEARING].severity.warning}, 0.5);
    EXPECT_EQ(uint32_t{v.machine.id}, 42u);
    // The point buffer shows the cleared values at once.
    std::lock_guard<sys::CriticalSection> guard(rig.buffer.GetLock());
    EXPECT_EQ(double{rig.buffer.point.machine.value}, DBL_MAX);
    EXPECT_EQ(uint32_t{rig.buffer.point.points[k7700::SORVU_MACHINE].point_id}, 42u);
}

TEST(SorvuProcessor, ASpeedOutsideThePointsRangeLeavesTheClassesUnjudged)
{
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside);
        SorvuPointSettings settings = point_settings();
        settings.rejectsSpeed = [outside](double speed) { return outside && speed > 5.0; };
        PointRig rig(settings);
        ASSERT_TRUE(rig.Start(0));
        rig.Run(tones(kShaft));
        const k7700::SorvuValueSet& v = rig.point.Values();
        // The speed and the scalar values stand.
        EXPECT_NEAR(v.speed.value, 10.0, 1e-6);
        EXPECT_EQ(uint32_t{v.speed.status}, 0u);
        EXPECT_EQ(uint32_t{v.machine.status}, 0u);
        for (k7700::SorvuFaultClass c : {k7700::SORVU_MACHINE, k7700::SORVU_UNBAL, k7700::SORVU_OTHER}) {
            SCOPED_TRACE(c);
            EXPECT_EQ(uint32_t{v.points[c].live.status}, outside ? 0x200000u : 0u);
            EXPECT_EQ(double{v.points[c].live.live} == DBL_MAX, outside);
        }
    }
}

TEST(SorvuProcessor, WithoutASpeedSourceAtFactorOneThePointAlsoMeasuresAnOrderSpectrum)
{
    const struct {
        const char* name;
        double factor;
        bool speedSource;
        bool orders;
    } cases[] = {
        {"no speed source, factor 1", 1.0, false, true},
        {"a speed source", 1.0, true, false},
        {"a factor of 2", 2.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SorvuPointSettings settings = point_settings();
        settings.speedFactor = c.factor;
        settings.hasSpeedSource = c.speedSource;
        PointRig rig(settings);
        ASSERT_TRUE(rig.Start(0));
        EXPECT_EQ(rig.point.OrderSpectrumProcessor() != nullptr, c.orders);
        // With it the module also runs the order spectrum and its order
        // analysis.
        EXPECT_EQ(rig.module.made.size(), c.orders ? 8u : 6u);
    }
}

TEST(SorvuProcessor, AutomaticLimitsAreFixedAtTheMiddleOfThePointsSpeedRange)
{
    // Bearing limits of type 1 (multiplier 2) follow the speed unless the
    // range fixes them: the middle of 8 … 20 Hz is 14 Hz, f = 0.308. An
    // open range has no middle; the limits then follow the machine's
    // 10 Hz (f = 0.22). Limits of type 0 stay as they are.
    const struct {
        const char* name;
        uint32_t type;
        double lower, upper;
        double warning;
        uint32_t typeAfter;
    } cases[] = {
        {"a range", 1, 8.0, 20.0, 2.0 * 0.308, 0},
        {"no range", 1, 0.0, 0.0, 2.0 * 0.22, 1},
        {"a range open upwards", 1, 0.0, INFINITY, 2.0 * 0.22, 1},
        {"a range up to the largest double", 1, 0.0, DBL_MAX, 2.0 * 0.22, 1},
        {"fixed limits", 0, 8.0, 20.0, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointRig rig(point_settings());
        rig.bearingType = c.type;
        rig.lowerSpeed = c.lower;
        rig.upperSpeed = c.upper;
        ASSERT_TRUE(rig.Start(0));
        rig.Run(tones(kShaft));
        ASSERT_EQ(rig.point.RecordCounter(), 2u);
        const k7700::SorvuSeverity& limits = rig.point.Values().points[k7700::SORVU_BEARING].severity;
        EXPECT_NEAR(limits.warning, c.warning, 1e-6);
        EXPECT_EQ(limits.type, c.typeAfter);
        EXPECT_NEAR(field(rig.point.GetResult(), MerolField::kBearingLimit), c.warning, 1e-6);
    }
}

TEST(SorvuProcessor, EachResultHasOneTimeForItsRecordAndItsClasses)
{
    PointRig rig(point_settings());
    const sys::FILETIME at = sys::u64_to_filetime(133'000'000'000'000'000ULL);
    rig.point.SetTimeSource([at] { return at; });
    ASSERT_TRUE(rig.Start(0));
    rig.Run(tones(kShaft));
    ASSERT_EQ(rig.point.RecordCounter(), 2u);
    for (k7700::SorvuFaultClass c : {k7700::SORVU_MACHINE, k7700::SORVU_BEARING, k7700::SORVU_UNBAL,
                                     k7700::SORVU_LOOS, k7700::SORVU_OTHER}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(
            sys::filetime_to_u64(k7700::packed::load<sys::FILETIME>(&rig.point.Values().points[c].live.time)),
            sys::filetime_to_u64(at));
    }
    std::lock_guard<sys::CriticalSection> guard(rig.buffer.GetLock());
    const sys::FILETIME stored = rig.buffer.header.time;
    EXPECT_EQ(sys::filetime_to_u64(stored), sys::filetime_to_u64(at));
}
