// The instrument as the program starts it on a machine without a measuring
// board, playing a stored record: the pages that measure from the boards
// alone give the user's source back when they are left.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "app/modultable.h"
#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "modules/calibration/gui/calibdialog.h"

namespace
{

using analysertest::spectrum_peak;

constexpr wchar_t kRecord[] = L"Demo";
constexpr double kRecordToneHz = 640.0;

class WithoutBoard : public analysertest::AnalyserMeasuring
{
  protected:
    void SetUp() override
    {
        AnalyserMeasuring::SetUp();
        ASSERT_FALSE(GlobalInstrument().HasBoards());
        // The demo record: a tone on channel 1, sampled at 65536 S/s.
        kr7test::TempDir generators;
        kr7test::write_bytes(generators.path() / "tone.json",
                             R"({"AC1": {"type": "sine", "ampl": 500, "freq": 640}})");
        ModulSettings modul;
        modul.SetGeneratorSource(L"tone.json");
        SignalSourceGenerator generator;
        generator.SetGeneratorFolder(generators.path().wstring());
        ASSERT_EQ(RecordFromSource(generator, modul, k7700::app_paths().recorder_dir, kRecord, 65536, 24), 0);
        // The user's source, as the signal-source list stores it.
        const wchar_t* settings = k7700::app_paths().settings_file.c_str();
        if (GlobalConfig().Document())
            GlobalConfig().Document()->Save();
        sys::WritePrivateProfileStringW(L"SIGNAL SOURCE 0", L"type", L"1", settings);
        sys::WritePrivateProfileStringW(L"SIGNAL SOURCE 0", L"name", kRecord, settings);
        GlobalConfig().SetPaths(k7700::app_paths().settings_file, k7700::app_paths().profiles_dir);
    }

    // The calibration page as the launcher opens it, its settings dialog
    // (which opens with the page) closed.
    void OpenCalibration()
    {
        uitest::DialogScript settings;
        settings.when([] { return dynamic_cast<CalibDialog*>(gui::current_modal_window()) != nullptr; })
            .key(VK_ESCAPE);
        settings.start();
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_CALIB);
        EXPECT_TRUE(RunUntil([&] { return settings.finished(); }));
        ASSERT_EQ(CurrentModulType(), MODUL_CALIB);
    }
};

// Calibration closes the sources while it is open; left, the record the user
// chose plays again (said in the log), and the analyser measures it.
TEST_P(WithoutBoard, CalibrationGivesTheUsersSourceBackAndTheAnalyserMeasuresTheRecord)
{
    StartWindow();
    Instrument& instrument = GlobalInstrument();
    ASSERT_EQ(instrument.GetRecSourcePath(), kRecord);
    ASSERT_NO_FATAL_FAILURE(OpenCalibration());
    EXPECT_FALSE(instrument.HasRecModul());

    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    EXPECT_TRUE(instrument.HasRecModul());
    EXPECT_EQ(instrument.GetRecSourcePath(), kRecord);
    EXPECT_EQ(log_.Count("Signal source: Demo (given back on leaving the page)"), 1);

    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    ASSERT_EQ(Shown().size(), 1u);
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring() && Holds(Shown()[0]); }));
    EXPECT_EQ(log_.Count("Start refused"), 0);
    const analysertest::SpectrumPeak peak = spectrum_peak(*Shown()[0]);
    EXPECT_NEAR(peak.hz, kRecordToneHz, Shown()[0]->GetResolution() * 1.5);
    EXPECT_GT(peak.value, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WithoutBoard, ::testing::Values(0), uitest::LayoutName);

} // namespace
