// The balancing page's measurement: the amp+phase buffers of a run measured
// by the real engine from a generated tone at the shaft's speed, read while
// they run and stored into the run at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "core/base/undef.h"
#include "device/instrument/instrumentsettings.h"
#include "device/links/ftdidriver.h"
#include "engine/measengine.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "kr7_test_paths.h"
#include "model/buffer/databuffer.h"
#include "modules/balancer/balancingdata.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/board_sources.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/errortexts.h"

namespace k7700
{
namespace
{

using enginetest::GeneratorFolder;
using enginetest::NoFacts;

// One module whose first channel carries a 1 g sine (100 mV at the default
// 100 mV/g sensor) at 25 Hz, with a tacho pulse per revolution at 25 Hz.
class BalancingMeasureTest : public ::testing::Test
{
  protected:
    BalancingMeasureTest()
    {
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 25},
                                               "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})");
        engine.SetInstrument(&instrument);
    }
    // A one-plane project measuring in g as peak values on `channel`.
    void Open(uint8_t channel)
    {
        BalancerRecord record;
        record.rotor_kind = 0;
        record.correction_radius1 = 100.0;
        record.amplitude_unit = units::gAcc;
        record.detection = 1; // peak
        record.averages = 2;
        ASSERT_EQ(ProjectBalancer::CreateProject(dir.path().wstring(), L"fan", record), 0);
        bool oldFormat = false;
        ASSERT_TRUE(data.Open(dir.path().wstring(), L"fan", oldFormat, nullptr));
        BalancerPlaneEntry plane;
        plane.point = channel;
        data.Project().SetPlaneEntries({plane});
        data.SelectFirstRun();
        data.UpdatePointSelection();
    }
    // Gives the buffers to the engine; the codes it answers.
    std::vector<int32_t> Add(const std::vector<DataBuffer*>& buffers)
    {
        std::vector<int32_t> codes;
        for (DataBuffer* buffer : buffers) {
            int32_t code = -1;
            engine.AddMeas(buffer, buffers, code, errors, warnings);
            codes.push_back(code);
        }
        return codes;
    }
    bool Run()
    {
        if (!engine.EndInitialisation(errors) || !engine.Start(errors))
            return false;
        for (int i = 0; i < 20000 && engine.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.StopAll();
        return true;
    }

    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    MeasEngine engine;
    std::vector<CString> errors, warnings;
    kr7test::TempDir dir;
    BalancingData data;
};

TEST_F(BalancingMeasureTest, ARunMeasuresTheFirstOrderOfTheToneAndStoresIt)
{
    Open(0);
    std::vector<DataBuffer*> buffers;
    data.PrepareItems(buffers);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(Add(buffers), std::vector<int32_t>{0});
    ASSERT_TRUE(Run());

    engine.LockModuls();
    double amplitude = 0.0, phase = 0.0, speed = 0.0;
    int done = -1, wanted = -1;
    MeasStatus status;
    EXPECT_FALSE(data.ReadPoint(1, amplitude, phase, speed, status, done, wanted)); // not measured
    ASSERT_TRUE(data.ReadPoint(0, amplitude, phase, speed, status, done, wanted));
    // Nothing new since: the window keeps what it shows.
    double again = 0.0;
    EXPECT_FALSE(data.ReadPoint(0, again, again, again, status, done, wanted));
    engine.UnlockModuls();
    engine.Close();
    EXPECT_FALSE(data.HasBufferError());
    EXPECT_EQ(data.FirstBufferError(), L"");
    // 1 g peak at 1500 RPM, the averages the project asks for.
    EXPECT_NEAR(amplitude, 1.0, 0.02);
    EXPECT_TRUE(is_defined(phase));
    EXPECT_NEAR(speed, 1500.0, 1.0);
    EXPECT_EQ(wanted, 2);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(status.GetText(), L"");
    // The run's entry holds the buffer's trend, converted into peak g.
    const BalancerRunTrend* trend = data.GetTrend(0);
    ASSERT_NE(trend, nullptr);
    ASSERT_FALSE(trend->converted_amplitudes.empty());
    EXPECT_NEAR(trend->converted_amplitudes.back(), 1.0, 0.02);
    EXPECT_NEAR(trend->maximum, 1.0, 0.05);

    data.StoreMeasuredValues();
    EXPECT_EQ(data.ItemCount(), 0u);
    EXPECT_TRUE(data.IsModified());
    double a = 0.0, ph = 0.0, s = 0.0;
    ASSERT_TRUE(data.GetRunVector(0, a, ph, s));
    EXPECT_NEAR(a, amplitude, 1e-9);
    EXPECT_NEAR(ph, phase, 1e-9);
    EXPECT_NEAR(s, speed, 1e-6);
}

TEST(BalancingMeasureItems, OneAmpPhaseBufferPerMeasuringPointWithTheProjectsSettings)
{
    const struct {
        const char* name;
        uint8_t points[2]; // of planes 1 and 2
        uint32_t sampling;
        std::vector<uint8_t> channels;
        int selected;
        float fmax;
    } cases[] = {
        {"a point per plane", {1, 3}, 1, {1, 3}, -1, 6400.0f},
        {"a sensor shared by both planes", {2, 2}, 0, {2}, 0, 3200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kr7test::TempDir dir;
        BalancerRecord record;
        record.rotor_kind = 2; // two planes
        record.correction_radius1 = 100.0;
        record.amplitude_unit = units::um;
        record.averages = 3;
        record.resolution = 2;
        record.sampling = c.sampling;
        ASSERT_EQ(ProjectBalancer::CreateProject(dir.path().wstring(), L"rotor", record), 0);
        BalancingData data;
        bool oldFormat = false;
        ASSERT_TRUE(data.Open(dir.path().wstring(), L"rotor", oldFormat, nullptr));
        std::vector<BalancerPlaneEntry> planes(2);
        planes[0].point = c.points[0];
        planes[1].point = c.points[1];
        data.Project().SetPlaneEntries(planes);
        data.SelectFirstRun();
        data.UpdatePointSelection();
        EXPECT_EQ(data.SelectedPoint(), c.selected);
        std::vector<DataBuffer*> buffers;
        data.PrepareItems(buffers);
        ASSERT_EQ(buffers.size(), c.channels.size());
        EXPECT_EQ(data.ItemCount(), c.channels.size());
        for (size_t i = 0; i < buffers.size(); ++i) {
            const DataCellTypeParam& type = buffers[i]->item.typeParam;
            EXPECT_EQ(type.dataType, DT_APS);
            ASSERT_NE(type.GetChannel(), nullptr);
            EXPECT_EQ(*type.GetChannel(), c.channels[i]);
            ASSERT_NE(type.GetUnit(), nullptr);
            EXPECT_EQ(*type.GetUnit(), units::um);
            ASSERT_NE(type.GetAvgnum(), nullptr);
            EXPECT_EQ(*type.GetAvgnum(), 3u);
            EXPECT_EQ(type.params.aps.apsResolution, 16u); // 4 << 2 revolutions
            EXPECT_EQ(type.params.aps.fmax, c.fmax);
            EXPECT_EQ(type.params.aps.order, 1.0f);
        }
        // With the shared sensor only the selected point is read.
        double a = 0.0, ph = 0.0, s = 0.0;
        int done = 0, wanted = 0;
        MeasStatus status;
        if (c.selected == 0) {
            EXPECT_FALSE(data.ReadPoint(1, a, ph, s, status, done, wanted));
        }
        data.FreeItems();
        EXPECT_EQ(data.ItemCount(), 0u);
    }
}

TEST_F(BalancingMeasureTest, ABufferTheEngineRefusesShowsItsErrorAndStoresNoValues)
{
    // Channel 6 lies on a module the instrument does not have.
    Open(6);
    std::vector<DataBuffer*> buffers;
    data.PrepareItems(buffers);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(Add(buffers), std::vector<int32_t>{BUFFER_ERROR_CHANNELS_SETTINGS});
    engine.Close();
    EXPECT_TRUE(data.HasBufferError());
    EXPECT_EQ(data.FirstBufferError(), buffer_error_text(BUFFER_ERROR_CHANNELS_SETTINGS));

    double amplitude = 0.0, phase = 0.0, speed = 0.0;
    int done = -1, wanted = -1;
    MeasStatus status;
    ASSERT_TRUE(data.ReadPoint(0, amplitude, phase, speed, status, done, wanted));
    EXPECT_TRUE(is_undef(amplitude) && is_undef(phase) && is_undef(speed));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(wanted, 0);

    data.StoreMeasuredValues();
    double a = 0.0, ph = 0.0, s = 0.0;
    data.GetRunVector(0, a, ph, s);
    EXPECT_TRUE(is_undef(a) && is_undef(ph) && is_undef(s));
}

// The same run measured from the simulated board through the driver loader,
// as on the instrument: the board's tacho input is a 25 Hz square wave.
class BalancingBoardMeasureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kr7test::use_simulated_board(sim);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        kr7test::discover_instrument(instrument, 1);
        instrument.GetModul(0)->SetBoardSource();
        engine.SetInstrument(&instrument);
    }
    void TearDown() override
    {
        engine.Close();
        kr7test::leave_simulated_board(sim);
    }

    MainLogCapture log;
    BoardSimControl sim;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    MeasEngine engine;
    std::vector<CString> errors, warnings;
    kr7test::TempDir dir;
    BalancingData data;
};

TEST_F(BalancingBoardMeasureTest, ANewProjectsRunReadsTheBoardsTachoSpeedAndAVector)
{
    // A project as the page makes it: one plane, mm/s, RPM, one average,
    // a single reading.
    ASSERT_EQ(ProjectBalancer::CreateProject(dir.path().wstring(), L"fan", BalancerRecord()), 0);
    bool oldFormat = false;
    ASSERT_TRUE(data.Open(dir.path().wstring(), L"fan", oldFormat, nullptr));
    data.SelectFirstRun();
    data.UpdatePointSelection();
    std::vector<DataBuffer*> buffers;
    data.PrepareItems(buffers);
    ASSERT_EQ(buffers.size(), 1u);
    for (DataBuffer* buffer : buffers) {
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(buffer, buffers, code, errors, warnings));
    }
    ASSERT_TRUE(engine.EndInitialisation(errors) && engine.Start(errors));
    for (int i = 0; i < 30000 && engine.IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The single reading ends the run by itself.
    ASSERT_FALSE(engine.IsRunning());

    engine.LockModuls();
    double amplitude = 0.0, phase = 0.0, speed = 0.0;
    int done = -1, wanted = -1;
    MeasStatus status;
    const bool read = data.ReadPoint(0, amplitude, phase, speed, status, done, wanted);
    engine.UnlockModuls();
    engine.Close();
    ASSERT_TRUE(read);
    EXPECT_EQ(status.GetText(), L"");
    EXPECT_FALSE(data.HasBufferError());
    // 25 Hz = 1500 RPM; the board's first channel has no tone at 1x, its
    // noise gives the vector.
    EXPECT_NEAR(speed, 1500.0, 1.5);
    EXPECT_GT(amplitude, 0.0);
    EXPECT_TRUE(is_defined(amplitude));
    EXPECT_TRUE(is_defined(phase));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(wanted, 1);

    data.StoreMeasuredValues();
    EXPECT_TRUE(data.Project().IsRunComplete(0));
    double a = 0.0, ph = 0.0, s = 0.0;
    ASSERT_TRUE(data.GetRunVector(0, a, ph, s));
    EXPECT_NEAR(s, speed, 1e-6);
    EXPECT_NEAR(data.Project().GetRecord().balancing_speed, 25.0, 0.025);
}

} // namespace
} // namespace k7700
