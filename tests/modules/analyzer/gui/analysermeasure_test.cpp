// Measuring on the analyser page in the running window, driven by keys:
// the first module plays generated tones; a set project gets its
// measurements through the measurement dialog (menu 3), Enter measures
// them through the engine, the graphs show the tones, menu 1 saves the
// results, and after closing and reopening the project the trend view
// shows the stored records. Also the refusals, a measurement cut short by
// leaving the page, and a save into a read-only folder.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of each state.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "model/buffer/databuffer_kinds.h"

namespace
{

namespace mfs = std::filesystem;
using analysertest::AnalyserMeasuring;
using analysertest::kTone1Ampl;
using analysertest::kTone1Hz;
using analysertest::kTone2Ampl;
using analysertest::kTone2Hz;
using analysertest::spectrum_peak;
using analysertest::SpectrumPeak;

TEST_P(AnalyserMeasuring, AddsMeasuresSavesAndShowsTheTrendAfterReopening)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    SettledScreenshot("analyser_empty_set");

    // A spectrum of channel 1.
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); },
                   "analyser_dialog_spectrum");
    ASSERT_EQ(Shown().size(), 1u);
    SettledScreenshot("analyser_set");

    Measure();
    std::vector<k7700::DataBuffer*> buffers = Shown();
    ASSERT_EQ(buffers.size(), 1u);
    ASSERT_TRUE(Holds(buffers[0]));
    const SpectrumPeak peak = spectrum_peak(*buffers[0]);
    EXPECT_NEAR(peak.hz, kTone1Hz, kTone1Hz * 0.01);
    EXPECT_NEAR(peak.value, RmsVelocity(0, kTone1Ampl, kTone1Hz),
                RmsVelocity(0, kTone1Ampl, kTone1Hz) * 0.01);
    SettledScreenshot("analyser_measured");

    // Saved through menu 1; the data folder holds the record.
    Choose(1, ScreenModulAnalyser::kSaveData);
    EXPECT_FALSE(Page()->Model().IsModified());

    // Escape closes the single-set project without a question.
    Press(VK_ESCAPE);
    ASSERT_NE(Page()->SecondList(), nullptr);
    EXPECT_EQ(Page()->SecondList()->GetDlgCtrlID(), ScreenModulProject::kProjectList);
    EXPECT_TRUE(shown_.empty());

    // Reopened: the trend view shows the stored record.
    Press(VK_RETURN);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    std::vector<k7700::DataBuffer*> stored = Shown();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->GetRecordCount(), 1u);
    const SpectrumPeak again = spectrum_peak(*stored[0]);
    EXPECT_NEAR(again.hz, peak.hz, 1e-9);
    EXPECT_NEAR(again.value, peak.value, peak.value * 1e-6);
    SettledScreenshot("analyser_trend");
    // Escape goes back to the actual view.
    Press(VK_ESCAPE);
    EXPECT_FALSE(Page()->IsTrendView());
}

TEST_P(AnalyserMeasuring, EachTypeShowsTheTonesOfItsChannel)
{
    StartWindow();
    // The running speed comes from the tacho input.
    GlobalInstrument().GetModul(0)->pointSettings.speed_source =
        k7700::SpeedSourceParam::Create(k7700::SPEED_SOURCE_TACHO);
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    AddMeasurement([](uitest::DialogScript& s) {
        Pick(s, L"Type", L"time");
        Pick(s, L"Channel", L"2");
    });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"orders"); }, "analyser_dialog_orders");
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"octave spectrum"); });
    ASSERT_EQ(Shown().size(), 5u);
    Measure();
    const std::vector<CGraph*>& graphs = Page()->GraphWnd()->graphs;
    ASSERT_EQ(graphs.size(), 5u);
    for (CGraph* g : graphs)
        EXPECT_TRUE(Holds(g->buffer));

    // The spectrum: the line of channel 1's tone.
    const SpectrumPeak peak = spectrum_peak(*graphs[0]->buffer);
    EXPECT_NEAR(peak.hz, kTone1Hz, kTone1Hz * 0.01);
    const double spectrumRms = ExpectedRms(*graphs[0]->buffer, kTone1Ampl, kTone1Hz);
    EXPECT_NEAR(peak.value, spectrumRms, spectrumRms * 0.01);

    // The time waveform of channel 2: its tone's period and RMS.
    {
        k7700::DataBuffer& b = *graphs[1]->buffer;
        const double expected = ExpectedRms(b, kTone2Ampl, kTone2Hz);
        std::lock_guard guard(b.GetLock());
        const double* v = b.GetExtraData();
        const int32_t n = b.GetValueCountOf();
        ASSERT_GT(n, 100);
        double sum = 0.0;
        int first = -1, last = -1, crossings = 0;
        for (int32_t i = 0; i < n; ++i) {
            sum += v[i] * v[i];
            if (i > 0 && v[i - 1] < 0.0 && v[i] >= 0.0) {
                // The crossing between the two samples.
                if (first < 0)
                    first = i;
                last = i;
                ++crossings;
            }
        }
        ASSERT_GE(crossings, 3);
        const double hz = (crossings - 1) / ((last - first) * b.GetDeltaX());
        EXPECT_NEAR(hz, kTone2Hz, kTone2Hz * 0.01);
        EXPECT_NEAR(std::sqrt(sum / n), expected, expected * 0.01);
    }

    // The overall value of channel 1 (its band holds the tone).
    {
        k7700::DataBuffer& b = *graphs[2]->buffer;
        const double expected = ExpectedRms(b, kTone1Ampl, kTone1Hz);
        auto* value = dynamic_cast<k7700::DataBufferStatic*>(&b);
        ASSERT_NE(value, nullptr);
        std::lock_guard guard(b.GetLock());
        EXPECT_NEAR(value->value, expected, expected * 0.01);
    }

    // The orders of channel 1 at the tacho's 40 Hz: its tone is order 3,
    // the largest, at the tone's level.
    {
        k7700::DataBuffer& b = *graphs[3]->buffer;
        const double expected = ExpectedRms(b, kTone1Ampl, kTone1Hz);
        auto* orders = dynamic_cast<k7700::DataBufferOrda*>(&b);
        ASSERT_NE(orders, nullptr);
        std::lock_guard guard(b.GetLock());
        EXPECT_NEAR(b.currentHeader->speed, 40.0, 0.4);
        EXPECT_NEAR(orders->amplitudes[3], expected, expected * 0.01);
        for (uint32_t k = 1; k < k7700::DataBufferOrda::kOrders; ++k) {
            if (k != 3) {
                EXPECT_LT(orders->amplitudes[k], 0.01 * expected) << "order " << k;
            }
        }
    }

    // The octave spectrum: the band of 125 Hz holds channel 1's tone at its
    // level in the measurement's unit.
    {
        k7700::DataBuffer& b = *graphs[4]->buffer;
        const double expected = ExpectedRms(b, kTone1Ampl, kTone1Hz);
        int count = 0;
        const double* centres = graphs[4]->GetBandCentres(count);
        std::lock_guard guard(b.GetLock());
        const double* bands = b.GetExtraData();
        ASSERT_NE(centres, nullptr);
        ASSERT_NE(bands, nullptr);
        int largest = 0;
        for (int i = 1; i < count; ++i)
            if (bands[i] > bands[largest])
                largest = i;
        EXPECT_DOUBLE_EQ(centres[largest], 125.0);
        EXPECT_NEAR(bands[largest], expected, expected * 0.01);
        double energy = 0.0;
        for (int i = 0; i < count; ++i)
            energy += bands[i] * bands[i];
        EXPECT_GT(bands[largest] * bands[largest], 0.99 * energy);
    }
    SettledScreenshot("analyser_five_types");
}

// Values the measurement dialog refuses (no number, beyond the limit) show
// the dialog's error; the cancelled dialog adds nothing to the set or the
// project on disc.
TEST_P(AnalyserMeasuring, RefusedValuesInTheDialogAddNothing)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    ASSERT_EQ(Shown().size(), 1u);
    const std::string script = kr7test::read_bytes(ProjectDir(project_) / "script");

    std::deque<std::wstring> typed = {L"nan", L"inf", L"1000000"};
    TypeInto(typed);
    uitest::DialogScript s;
    s.when([] { return Dialog() != nullptr; });
    for (int i = 0; i < 3; ++i) {
        Pick(s, L"Band fmax", lang::MeasDlg::user());
        Answer(s);
    }
    s.key(VK_ESCAPE);
    Choose(3, ScreenModulAnalyser::kMeasNewAdvanced, s);
    ASSERT_EQ(shown_.size(), 3u);
    for (const std::wstring& box : shown_)
        EXPECT_EQ(box.substr(0, box.find(L'|')), lang::Messages::Error()) << sys::wide_to_utf8(box);
    EXPECT_NE(shown_[2].find(lang::Messages::MustBeLessOrEq()), std::wstring::npos)
        << sys::wide_to_utf8(shown_[2]);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(kr7test::read_bytes(ProjectDir(project_) / "script"), script);
}

// A stored measurement this instrument cannot measure (its channel lies on
// a module the instrument lacks, as in a project made on a larger one)
// stops the start at Stop Meas with its error; Run Meas measures the rest.
TEST_P(AnalyserMeasuring, AMeasurementTheInstrumentCannotMeasureIsRefusedAtTheStart)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    ASSERT_EQ(StoredRecords(), 1u);
    {
        k7700::MeasDefinition far = k7700::MeasDefinition::Default();
        far.cell_type.SetType(k7700::DT_SPEC, 0, true);
        const uint8_t channel = 9;
        far.cell_type.SetChannel(&channel);
        Page()->GraphWnd()->CreateMeasurement(far, CString(L"far"), nullptr);
    }
    ASSERT_EQ(Shown().size(), 2u);

    uitest::DialogScript stop;
    Answer(stop, VK_ESCAPE); // Stop Meas
    stop.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return stop.finished(); }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), L"Error (Graph 2)");
    EXPECT_FALSE(Page()->IsMeasuring());
    EXPECT_FALSE(Page()->Model().IsModified());
    SettledScreenshot("analyser_refused_start");
    EXPECT_EQ(StoredRecords(), 1u);

    uitest::DialogScript run;
    Answer(run, VK_RETURN); // Run Meas
    run.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return run.finished(); }));
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    EXPECT_TRUE(Holds(Shown()[0]));
    EXPECT_FALSE(Holds(Shown()[1]));
    Choose(1, ScreenModulAnalyser::kSaveData);
    EXPECT_EQ(StoredRecords(), 2u);
}

// Leaving the page while it measures ends the measurement and asks whether
// to keep what it measured; No keeps the stored records as they were.
TEST_P(AnalyserMeasuring, LeavingThePageWhileMeasuringKeepsTheStoredRecords)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    ASSERT_EQ(StoredRecords(), 1u);

    // Averaging that would run for hours.
    std::deque<std::wstring> typed = {L"100000"};
    TypeInto(typed);
    uitest::DialogScript edit;
    edit.when([] { return Dialog() != nullptr; });
    Pick(edit, L"Avg", lang::MeasDlg::user());
    edit.key(VK_LEFT);
    Choose(3, ScreenModulAnalyser::kMeasEdit, edit);
    Press(VK_RETURN);
    ASSERT_TRUE(Page()->IsMeasuring());
    ASSERT_TRUE(RunUntil([&] { return Holds(Shown()[0]); }));

    uitest::DialogScript leave;
    Answer(leave, VK_ESCAPE); // "No" of the save question (Yes and No only)
    leave.start();
    // The route module's page replaces this one.
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ROUTE);
    ASSERT_TRUE(RunUntil([&] { return leave.finished() && Page() != nullptr && Page()->Mode().isRoute; }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), lang::Messages::SaveData());

    // Reopened: the one stored record.
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    MySelectDlg* list = Page()->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(project_.c_str())), true));
    Press(VK_RETURN);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->GetRecordCount(), 1u);
}

// A save into a folder that takes nothing says so and offers to save again;
// the measured record stays in memory, the stored one on disc; once the
// folder takes files again the offered save stores it.
TEST_P(AnalyserMeasuring, AFailedSaveKeepsTheRecordsAndSavesAgain)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    const mfs::path project = ProjectDir(project_);
    std::map<std::string, std::string> before;
    for (const auto& e : mfs::recursive_directory_iterator(project))
        if (e.is_regular_file())
            before[mfs::relative(e.path(), project).string()] = kr7test::read_bytes(e.path());

    Measure();
    ASSERT_TRUE(Page()->Model().IsModified());
    std::vector<std::unique_ptr<ImmutableFolder>> locked;
    for (const auto& e : mfs::recursive_directory_iterator(project))
        locked.push_back(std::make_unique<ImmutableFolder>(e.path()));
    locked.push_back(std::make_unique<ImmutableFolder>(project));
    if (!locked.back()->ok())
        GTEST_SKIP() << "folders cannot be made read-only here";

    // "Writing error": Cancel keeps the record in memory.
    uitest::DialogScript cancel;
    cancel.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([this] {
            shown_.push_back(dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
            Screenshot("analyser_write_error");
        })
        .key(VK_ESCAPE);
    Choose(1, ScreenModulAnalyser::kSaveData, cancel);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], lang::InterfaceError::Write());
    EXPECT_TRUE(Page()->Model().IsModified());
    EXPECT_TRUE(Holds(Shown()[0]));
    std::map<std::string, std::string> after;
    for (const auto& e : mfs::recursive_directory_iterator(project))
        if (e.is_regular_file())
            after[mfs::relative(e.path(), project).string()] = kr7test::read_bytes(e.path());
    EXPECT_EQ(after, before);

    // Saved again: the box again while the folder is still locked; the
    // folder is freed, and its OK saves.
    uitest::DialogScript retry;
    retry.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([this, &locked] {
            shown_.push_back(dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
            for (auto& folder : locked)
                folder->Release();
        })
        .key(VK_RETURN);
    Choose(1, ScreenModulAnalyser::kSaveData, retry);
    ASSERT_TRUE(RunUntil([&] { return !Page()->Model().IsModified(); }));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1], lang::InterfaceError::Write());
    EXPECT_EQ(StoredRecords(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserMeasuring, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("KeyLegend") : std::string("Panel");
                         });

} // namespace
