// The instrument as the program starts it on a machine without a measuring
// board, playing a stored record: the pages that measure from the boards
// alone give the user's source back when they are left, and every page that
// cannot measure without a board, or from the record's sampling rate, says
// why at START (a box and the main log) instead of counting down a board's
// connection.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include <algorithm>

#include "app/modultable.h"
#include "dsp/coeffiles.h"
#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "graphs/gui/textwindow.h"
#include "model/project/projectrecorder.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "modules/calibration/gui/screenmodultests.h"
#include "modules/merol/gui/screenmodulmerol.h"
#include "modules/recorder/gui/screenmodulrecorder.h"
#include "tests/ui/key_table.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/used_sensors_box.h"
#include "text/formatsettings.h"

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

    // A page that opens its settings dialog with it (Calibration, MCSA) as
    // the launcher opens it, the dialog closed.
    void OpenClosingItsSettings(int32_t page)
    {
        uitest::DialogScript settings;
        // The motor-current page first shows the sensors it measures on.
        uitest::close_used_sensors_box(settings);
        settings.when([] { return gui::current_modal_window() != nullptr; }, "the page's settings")
            .key(VK_ESCAPE);
        settings.start();
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, page);
        EXPECT_TRUE(RunUntil([&] { return settings.finished(); }));
        ASSERT_EQ(CurrentModulType(), page);
    }
    void OpenCalibration() { OpenClosingItsSettings(MODUL_CALIB); }

    // START (Enter) on the shown page; the box that follows, as
    // "main|detail", closed with OK.
    std::wstring StartAndTakeTheBox()
    {
        std::wstring shown;
        uitest::DialogScript box;
        box.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&shown] {
                auto* msg = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                shown = msg->MainText().str() + L"|" + msg->DetailText().str();
            })
            .key(VK_RETURN);
        box.start();
        Press(VK_RETURN);
        EXPECT_TRUE(RunUntil([&] { return box.finished(); })) << "no box after START";
        EXPECT_TRUE(RunUntil([&] { return !dialog_->Page()->IsMeasuring(); }));
        return shown;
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

// Each page that cannot measure says why at START, at once and before it
// asks anything: one box titled "Error" with the reason, one "Start refused"
// line in the main log and no "Starting meas" nor "Meas stopped", no
// connection tried and nothing measured. The Tests page's screens and the
// Calibration and Recorder pages measure from the boards alone, so a record
// playing changes nothing for them, and their reason points to no signal
// source; a page that can measure a record points to it.
TEST_P(WithoutBoard, APageThatCannotMeasureSaysWhyAtStart)
{
    const std::wstring noBoard = lang::Messages::SignalBoardNotConnected();
    const std::wstring boardOnly =
        L"Signal board is not connected. This page measures from the signal board only.";
    const std::wstring lowRate =
        L"The sampling rate of the signal source (65536 Hz) is below what ultrasound needs (196608 Hz)";
    struct Case {
        const char* what;
        int32_t page;
        size_t screen;         // the Tests page's screen, reached by NEXT
        bool playsRecord;      // else the source is the board (Live)
        const wchar_t* record; // the recorder's record, opened from its list
        bool opensSettings;    // an empty record shows its settings first
        std::wstring reason;
    };
    const Case cases[] = {
        {"tests 1/3 (ICP Separation), a record playing", MODUL_TESTS, 0, true, nullptr, false, boardOnly},
        {"tests 1/3 (ICP Separation), the board as source", MODUL_TESTS, 0, false, nullptr, false, boardOnly},
        // Leaving the calibration and recorder pages gives the record back:
        // the board as the source comes before them.
        {"ultrasound, the board as source", MODUL_ULTRASOUND, 0, false, nullptr, false, noBoard},
        {"mcsa, the board as source", MODUL_MCSA, 0, false, nullptr, false, noBoard},
        {"tests 2/3 (Calibration AC)", MODUL_TESTS, 1, true, nullptr, false, boardOnly},
        {"tests 3/3 (Calibration DC)", MODUL_TESTS, 2, true, nullptr, false, boardOnly},
        {"calibration", MODUL_CALIB, 0, true, nullptr, false, boardOnly},
        {"recorder, a record that holds data", MODUL_RECORDER, 0, true, kRecord, false, boardOnly},
        {"recorder, an empty record", MODUL_RECORDER, 0, true, L"Empty", true, boardOnly},
        {"ultrasound, a record below its rate", MODUL_ULTRASOUND, 0, true, nullptr, false, lowRate},
    };
    // An empty record for the recorder to record into.
    ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(k7700::app_paths().recorder_dir, L"Empty"), 0);
    {
        k7700::ProjectRecorder record;
        ASSERT_EQ(record.Open(k7700::app_paths().recorder_dir, L"Empty"), 0);
        k7700::SignalSourceSettings source;
        source.sampleRate = 65536;
        source.acOn[0] = true;
        k7700::RecordSettings settings;
        settings.length = 1.0f / 60.0f; // one second, stored in minutes
        settings.lengthTimeUnit = 1;
        record.SetSignalSourceSettings(&source);
        record.SetRecordSettings(&settings);
        ASSERT_EQ(record.Create(), 0);
    }
    StartWindow();
    Instrument& instrument = GlobalInstrument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.playsRecord)
            ASSERT_TRUE(instrument.OpenRecSource(k7700::app_paths().recorder_dir, kRecord, 1));
        else
            instrument.CloseSources();
        if (c.page == MODUL_CALIB || c.page == MODUL_MCSA) {
            ASSERT_NO_FATAL_FAILURE(OpenClosingItsSettings(c.page));
        } else if (c.page == MODUL_ULTRASOUND) {
            // The page first shows the sensor channel 1 hears through.
            uitest::DialogScript box;
            uitest::close_used_sensors_box(box);
            box.start();
            dialog_->PostMessage(WM_SWITCH_SCREEN, 0, c.page);
            EXPECT_TRUE(RunUntil([&] { return box.finished(); }));
        } else {
            dialog_->PostMessage(WM_SWITCH_SCREEN, 0, c.page);
            gui::PumpMessages(false);
        }
        ASSERT_EQ(CurrentModulType(), c.page);
        if (auto* tests = dynamic_cast<ScreenModulTests*>(dialog_->Page())) {
            while (tests->Current() > 0) {
                const UINT previous = uitest::key_showing(L"PREV", false);
                ASSERT_NE(previous, 0u);
                Press(previous);
            }
            for (size_t i = 0; i < c.screen; ++i) {
                const UINT next = uitest::key_showing(L"NEXT", false);
                ASSERT_NE(next, 0u);
                Press(next);
            }
            ASSERT_EQ(tests->Current(), c.screen);
        }
        if (auto* recorder = dynamic_cast<ScreenModulRecorder*>(dialog_->Page())) {
            // The record opened from the list; an empty one shows its
            // settings, closed as they are.
            MySelectDlg* list = recorder->SecondList();
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(c.record)), true));
            uitest::DialogScript settings;
            settings.when([] { return gui::current_modal_window() != nullptr; }).key(VK_ESCAPE);
            if (c.opensSettings)
                settings.start();
            Press(VK_RETURN);
            if (c.opensSettings)
                EXPECT_TRUE(RunUntil([&] { return settings.finished(); }));
            ASSERT_TRUE(recorder->Record().IsOpen());
        }
        const std::string reason = sys::wide_to_utf8(c.reason);
        const int refused = log_.Count("Start refused");
        const int logged = log_.Count("Start refused: " + reason);
        const int loops = log_.Count("MeasLoop BEGIN");
        const int starting = log_.Count("Starting meas");
        const int stopped = log_.Count("Meas stopped");
        std::wstring box = StartAndTakeTheBox();
        std::replace(box.begin(), box.end(), L'\n', L' '); // the box wraps its lines
        // The first box is the refusal (the recorder asks nothing before
        // it), and none follows.
        EXPECT_EQ(box.substr(0, box.find(L'|')), lang::Messages::Error());
        EXPECT_NE(box.find(c.reason), std::wstring::npos) << sys::wide_to_utf8(box);
        EXPECT_EQ(gui::current_modal_window(), nullptr);
        EXPECT_EQ(log_.Count("Start refused: " + reason), logged + 1) << log_.Text();
        EXPECT_EQ(log_.Count("Start refused"), refused + 1) << log_.Text();
        EXPECT_EQ(log_.Count("Starting meas"), starting) << log_.Text();
        EXPECT_EQ(log_.Count("Meas stopped"), stopped) << log_.Text();
        EXPECT_EQ(log_.Count("MeasLoop BEGIN"), loops) << "a connection was tried";
        EXPECT_FALSE(dialog_->Page()->IsMeasuring());
        // Under the empty record's name the line says why it stays empty,
        // not to press START.
        if (auto* recorder = dynamic_cast<ScreenModulRecorder*>(dialog_->Page());
            recorder != nullptr && !recorder->Record().HasData()) {
            const CString* line = recorder->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->str(), lang::Recorder::EmptyRecordNoBoard());
            SettledScreenshot("recorder_empty_without_board");
        }
    }
}

// A record cannot be struck: the bump test's trigger setting says before
// START, and while the record plays through under its "End of Record" box,
// that the record's largest peak sets the trigger; it never asks for hits.
TEST_P(WithoutBoard, TheBumpTestOnARecordSaysTheRecordSetsTheTrigger)
{
    StartWindow();
    ASSERT_TRUE(GlobalInstrument().HasRecModul());
    uitest::DialogScript settings;
    settings.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE);
    settings.start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_BUMPTEST);
    ASSERT_TRUE(RunUntil([&] { return settings.finished(); }));
    auto* page = dynamic_cast<ScreenModulBumpTest*>(dialog_->Page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Sub() != nullptr && page->Sub()->IsActive());
    const auto line = [page] {
        const CGraphDisplay* text = page->Sub() ? page->Sub()->TextLine() : nullptr;
        return text ? text->text.str() : std::wstring();
    };
    EXPECT_EQ(line(), lang::BumpTest::RecordPressStart());

    // Every box the run shows is closed with OK: the first is the record's
    // end, under which the line is read. The boxes are answered from a timer
    // for as long as the run goes on: the trigger setting's end starts the
    // hits at once, and the record, played through in a moment, may show
    // the next box within the same pass of the message loop.
    std::vector<std::wstring> boxes;
    std::wstring underBox;
    const auto answer = ModalAnswer::On<CMsgDlg>([&](CMsgDlg& msg) {
        if (boxes.empty()) {
            underBox = line();
            Screenshot("bumptest_record_end");
        }
        boxes.push_back(msg.MainText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] {
        return !boxes.empty() && !page->IsMeasuring() && gui::current_modal_window() == nullptr;
    })) << "the run's end and its boxes answered; boxes seen: "
        << boxes.size();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), lang::Error::EndOfRec());
    EXPECT_EQ(underBox, lang::BumpTest::RecordSetsTrigger());
    EXPECT_EQ(log_.Count("Start refused"), 0) << log_.Text();
}

// The analyser measuring the record where the filter coefficient files
// cannot be read: START is refused naming the first file its spectrum's
// filters read (one box, one "Start refused" line), and nothing is measured; with the files found again the
// same START measures.
TEST_P(WithoutBoard, TheAnalyserWithoutItsCoefficientFilesRefusesStartNamingOne)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    ASSERT_EQ(Shown().size(), 1u);
    kr7test::TempDir assets;
    const std::wstring folder = (assets.path() / "KR7coef").wstring();
    SetCoefDirectory(folder);
    const int loops = log_.Count("MeasLoop BEGIN");
    std::wstring box = StartAndTakeTheBox();
    SetCoefDirectory(L"");
    std::replace(box.begin(), box.end(), L'\n', L' ');
    // The first its spectrum reads: the integrating high-pass.
    const std::wstring reason = L"cannot read the filter coefficients " + folder + L"/ihp.txt";
    EXPECT_EQ(box.substr(0, box.find(L'|')), lang::Messages::Error());
    EXPECT_NE(box.find(reason), std::wstring::npos) << sys::wide_to_utf8(box);
    EXPECT_EQ(log_.Count("Start refused: " + sys::wide_to_utf8(reason)), 1) << log_.Text();
    EXPECT_EQ(log_.Count("MeasLoop BEGIN"), loops);
    EXPECT_FALSE(Holds(Shown()[0]));

    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring() && Holds(Shown()[0]); }));
    EXPECT_NEAR(spectrum_peak(*Shown()[0]).hz, kRecordToneHz, Shown()[0]->GetResolution() * 1.5);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WithoutBoard, ::testing::Values(0), uitest::LayoutName);

// MEROL measuring the record in every layout.
class MerolOnARecord : public WithoutBoard
{
};

// MEROL measures the record to its end: the "End of Record" box stands
// over the spectrum, clear of the fault distribution's caption and of the
// 1x reading, which stay readable beside the box, and OK closes it.
TEST_P(MerolOnARecord, TheEndOfRecordBoxLeavesTheCaptionAndTheReadingInSight)
{
    StartWindow();
    OpenClosingItsSettings(MODUL_MEROL);
    auto* page = dynamic_cast<ScreenModulMerol*>(dialog_->Page());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);

    const std::wstring caption = lang::Merol::PercentDistribution();
    const k7700::Unit unit = SpeedUnit();
    const double speed = k7700::convert_value(25.0, &k7700::units::Hz, &unit);
    const std::wstring typed = std::to_wstring(static_cast<long long>(std::lround(speed)));
    QRect boxRect, captionBox, readingBox;
    std::vector<std::wstring> boxes;
    uitest::DialogScript run;
    run.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; }, "the speed")
        .then([typed] {
            for (wchar_t c : typed)
                CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
        })
        .key(VK_RETURN);
    run.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; },
             "the record's end")
        .then([&] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            boxes.push_back(box->MainText().str());
            RECT r{};
            box->GetWindowRect(&r);
            dialog_->ScreenToClient(&r);
            boxRect = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
            for (const gui::DrawnText& t : drawn_.OfWindow(dialog_.get()))
                if (t.text == caption)
                    captionBox = t.box;
                else if (t.text.ends_with(L"mm/s RMS"))
                    readingBox = t.box;
            Screenshot("merol_end_of_record");
        })
        .key(VK_RETURN);
    run.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return run.finished(); }));
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    gui::PumpMessages(false);

    ASSERT_EQ(boxes, std::vector<std::wstring>{lang::Error::EndOfRec()});
    ASSERT_FALSE(boxRect.isEmpty());
    EXPECT_FALSE(captionBox.isEmpty()) << "the caption is hidden under the box at " << boxRect.x() << ","
                                       << boxRect.y() << " " << boxRect.width() << "x" << boxRect.height();
    EXPECT_FALSE(boxRect.intersects(captionBox));
    EXPECT_FALSE(readingBox.isEmpty()) << "the 1x reading is hidden under the box";
    EXPECT_FALSE(boxRect.intersects(readingBox));
    EXPECT_EQ(log_.Count("Start refused"), 0) << log_.Text();
}

INSTANTIATE_TEST_SUITE_P(Layouts, MerolOnARecord, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
