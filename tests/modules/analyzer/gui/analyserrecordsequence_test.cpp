// Several stored records chosen together as the signal source, measured on
// the analyser page one after the other in the running window, driven by
// keys: each record's results are saved, the next record becomes the
// source and is measured at once; after the last one the page says "All
// records processed" and goes back to the first record without measuring.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "device/instrument/sourceplaylist.h"
#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "ui/dialogs/menudialog.h"

namespace
{

using analysertest::AnalyserMeasuring;
using analysertest::spectrum_peak;

// The main menu's signal-source entry.
constexpr int kSignalSourceAction = 11;

// Two records of the recorder folder, each a tone of its own on channel 1.
struct SequenceRecord {
    const wchar_t* name;
    double hz;
};
constexpr SequenceRecord kSequenceRecords[] = {{L"Alpha", 120.0}, {L"Beta", 200.0}};

class AnalyserRecordSequence : public AnalyserMeasuring
{
  protected:
    void MakeRecords()
    {
        for (const SequenceRecord& r : kSequenceRecords) {
            kr7test::TempDir generators;
            kr7test::write_bytes(generators.path() / "tone.json",
                                 R"({"AC1": {"type": "sine", "ampl": 500, "freq": )" + std::to_string(r.hz) +
                                     "}}");
            ModulSettings modul;
            modul.SetGeneratorSource(L"tone.json");
            SignalSourceGenerator generator;
            generator.SetGeneratorFolder(generators.path().wstring());
            ASSERT_EQ(RecordFromSource(generator, modul, k7700::app_paths().recorder_dir, r.name, 65536, 24),
                      0);
        }
    }

    static MainMenuDialog* MainMenu() { return dynamic_cast<MainMenuDialog*>(gui::current_modal_window()); }

    // The signal-source list as the user opens it: menu 4 in the key-legend
    // layout, the main menu on the panel.
    void OpenSourceList()
    {
        if (panel()) {
            RunDialog(VK_F11, [](uitest::DialogScript& s) {
                s.when([] { return MainMenu() != nullptr; }, "the main menu")
                    .then([] { MainMenu()->List().SelectById(kSignalSourceAction); })
                    .key(VK_RETURN);
            });
        } else {
            Press(VK_F8);
            ASSERT_NE(Page()->MenuList(), nullptr);
            ASSERT_TRUE(Page()->MenuList()->SelectById(kSignalSourceAction));
            Press(VK_RETURN);
        }
        ASSERT_NE(Page()->DialogList(), nullptr);
    }
    // Marks the row `text` of the open source list by arrows and the mark key.
    void Mark(const std::wstring& text)
    {
        MySelectDlg* list = Page()->DialogList();
        const int row = list->FindByText(CString(text.c_str()));
        ASSERT_GE(row, 0) << sys::wide_to_utf8(text);
        while (list->CurIndex() < row)
            Press(VK_DOWN);
        while (list->CurIndex() > row)
            Press(VK_UP);
        Press(panel() ? SoftKeys::VkOf(softkey::kF4) : VK_F3);
        EXPECT_TRUE(list->IsChecked(row)) << sys::wide_to_utf8(text);
    }
};

TEST_P(AnalyserRecordSequence, EachRecordIsMeasuredAndSavedThenTheSequenceGoesBackToItsFirst)
{
    ASSERT_NO_FATAL_FAILURE(MakeRecords());
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    ASSERT_EQ(Shown().size(), 1u);

    ASSERT_NO_FATAL_FAILURE(OpenSourceList());
    for (const SequenceRecord& r : kSequenceRecords)
        ASSERT_NO_FATAL_FAILURE(Mark(r.name));
    Press(VK_RETURN);
    EXPECT_EQ(Page()->DialogList(), nullptr);
    ASSERT_NE(GetMultiRecordSource(), nullptr);
    EXPECT_EQ(GlobalInstrument().GetRecSourcePath(), kSequenceRecords[0].name);

    // One start measures both records; the end of the last one is said.
    uitest::DialogScript end;
    Answer(end);
    end.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return end.finished() && !Page()->IsMeasuring(); }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), lang::Messages::AllRecordsProcessed());
    SettledScreenshot("analyser_sequence_done");

    // Back at the first record, nothing measuring, everything saved.
    EXPECT_FALSE(Page()->IsMeasuring());
    EXPECT_EQ(GlobalInstrument().GetRecSourcePath(), kSequenceRecords[0].name);
    EXPECT_EQ(GetMultiRecordSource()->GetIndex(), 0);
    EXPECT_FALSE(Page()->Model().IsModified());

    // The stored records, in the order measured, hold each record's tone.
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    ASSERT_EQ(Shown().size(), 1u);
    k7700::DataBuffer& stored = *Shown()[0];
    ASSERT_EQ(stored.GetRecordCount(), std::size(kSequenceRecords));
    for (uint32_t i = 0; i < std::size(kSequenceRecords); ++i) {
        SCOPED_TRACE(sys::wide_to_utf8(kSequenceRecords[i].name));
        ASSERT_TRUE(stored.LoadRecord(i));
        const analysertest::SpectrumPeak peak = spectrum_peak(stored);
        EXPECT_NEAR(peak.hz, kSequenceRecords[i].hz, kSequenceRecords[i].hz * 0.01);
        EXPECT_GT(peak.value, 0.0);
    }

    // The sequence ends with the window: a window started after it marks
    // nothing in the source list.
    dialog_.reset();
    EXPECT_EQ(GetMultiRecordSource(), nullptr);
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenSourceList());
    MySelectDlg* list = Page()->DialogList();
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_FALSE(list->IsChecked(i)) << sys::wide_to_utf8(list->Cell(i)->GetText().str());
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserRecordSequence, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
