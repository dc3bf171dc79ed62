// The bump test on a stored record in the running window, driven by keys:
// the record holds strikes of the structure (ringing at 80 Hz) and ends
// with a faint hum alone. START plays it through at once; the trigger
// is taken from the strike's peak, not from the hum of the last reading,
// the page goes on to the hits, and the strike measured again gives the
// spectrum whose cursor reads the value under it.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "graphs/gui/layerwnd.h"
#include "graphs/gui/meterwindow.h"
#include "graphs/gui/textwindow.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "modules/analyzer/recordrundemo.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/rect_print.h"
#include "text/counttexts.h"

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr wchar_t kRecord[] = L"Strike";

class BumpTestRecord : public analysertest::AnalyserMeasuring
{
  protected:
    // Nine seconds at 65536 S/s: a strike of 1 g at the sensor every four
    // seconds from the first on (at 1 s and 5 s), ringing at 80 Hz and
    // decaying with a time constant of 50 ms, over a hum of 0.01 g at 300 Hz;
    // the last seconds hold the hum alone.
    void MakeRecord()
    {
        kr7test::TempDir generators;
        kr7test::write_bytes(generators.path() / "strike.json",
                             R"({"AC1": {"type": "sum", "generators": [{"type": "shocks", "ampl": 100, )"
                             R"("freq": 0.25, "phase": 270, "tau": 0.05, "inner freq": 80},)"
                             R"({"type": "sine", "ampl": 1, "freq": 300}]}})");
        ModulSettings modul;
        modul.SetGeneratorSource(L"strike.json");
        SignalSourceGenerator generator;
        generator.SetGeneratorFolder(generators.path().wstring());
        ASSERT_EQ(RecordFromSource(generator, modul, k7700::app_paths().recorder_dir, kRecord, 65536, 72), 0);
    }

    // Runs the page through `runs` measurements, each ended by a box that is
    // closed with OK, until the page is idle; the texts of every box shown
    // are kept. The boxes are answered from a timer for the whole time: the
    // next run starts as the last one's box closes, and its own box may show
    // within the same pass of the message loop, before a script started
    // after the first box could wait for it.
    void RunThrough(UINT startKey, int runs)
    {
        Screen* page = dialog_->Page();
        const auto answer = ModalAnswer::On<CMsgDlg>([this](CMsgDlg& box) {
            boxes_.push_back(box.MainText().str());
            uitest::DialogScript::press(VK_RETURN);
        });
        Press(startKey);
        ASSERT_TRUE(RunUntil([&] {
            return boxes_.size() >= static_cast<size_t>(runs) && !page->IsMeasuring() &&
                   gui::current_modal_window() == nullptr;
        })) << boxes_.size()
            << " boxes of " << runs << " runs";
    }

    // The program's demo record (12 s) as the source, and the page opened
    // on it in trigger setting, its settings form closed as it opens.
    void OpenOnTheDemoRecord(ScreenModulBumpTest*& page)
    {
        kr7test::TempDir generators;
        ASSERT_EQ(recordrundemo::MakeRecord(generators.path().wstring(), k7700::app_paths().recorder_dir,
                                            L"Demo", 12.0),
                  0);
        StartWindow();
        ASSERT_TRUE(GlobalInstrument().OpenRecSource(k7700::app_paths().recorder_dir, L"Demo", 1));
        uitest::DialogScript settings;
        settings.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
            .key(VK_ESCAPE);
        settings.start();
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_BUMPTEST);
        ASSERT_TRUE(RunUntil([&] { return settings.finished(); }));
        page = dynamic_cast<ScreenModulBumpTest*>(dialog_->Page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->Sub() != nullptr && page->Sub()->IsActive());
    }

    std::vector<std::wstring> boxes_;
};

double peak_of(const k7700::DataBuffer& buffer)
{
    const auto* peak = dynamic_cast<const k7700::DataBufferStatic*>(&buffer);
    return peak != nullptr ? peak->value : -1.0;
}

TEST_P(BumpTestRecord, TheRecordsLargestPeakSetsTheTriggerAndItsHitsAreMeasured)
{
    ASSERT_NO_FATAL_FAILURE(MakeRecord());
    StartWindow();
    ASSERT_TRUE(GlobalInstrument().OpenRecSource(k7700::app_paths().recorder_dir, kRecord, 1));
    uitest::DialogScript settings;
    settings.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE);
    settings.start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_BUMPTEST);
    ASSERT_TRUE(RunUntil([&] { return settings.finished(); }));
    auto* page = dynamic_cast<ScreenModulBumpTest*>(dialog_->Page());
    ASSERT_NE(page, nullptr);
    BumpTestSubscreen* sub = page->Sub();
    ASSERT_TRUE(sub != nullptr && sub->IsActive());

    // Trigger setting plays the record through under its "End of Record",
    // then the hits play it again.
    ASSERT_NO_FATAL_FAILURE(RunThrough(panel() ? SoftKeys::VkOf(softkey::kEnter) : VK_RETURN, 2));
    // Both runs end with the record: trigger setting, then the hits.
    EXPECT_EQ(boxes_, (std::vector<std::wstring>{lang::Error::EndOfRec(), lang::Error::EndOfRec()}));

    // The strike's peak (0.94 g: the ringing's first crest after the
    // decay of its first quarter period) sets the trigger, not the hum of
    // the last reading (0.01 g); the panel showed the same peak.
    const double peak = sub->MaxPeak();
    EXPECT_NEAR(peak, 0.94, 0.03);
    EXPECT_LT(peak_of(*sub->TriggerBuffers().front()), 0.02);
    EXPECT_DOUBLE_EQ(sub->Shown().value, peak);
    EXPECT_EQ(sub->MaxPeakChannel(), 0);
    const TriggerParam* trigger = GlobalInstrument().GetModulTrigger(0);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->source, TRIGGER_AMPLITUDE);
    EXPECT_NEAR(trigger->level, page->Settings().trigger_level / 100.0 * peak, 1e-6);

    // The page went on to the hits: the record played again gives hit
    // spectra that peak at the ringing's 80 Hz, far above the hum.
    EXPECT_FALSE(sub->IsActive());
    ASSERT_NE(page->GraphWindow(), nullptr);
    k7700::DataBuffer& buffer = *page->SpectrumBuffers().front();
    std::vector<double> lines;
    double df = 0.0;
    {
        std::lock_guard guard(buffer.GetLock());
        ASSERT_TRUE(buffer.hasRecord && buffer.currentHeader != nullptr);
        EXPECT_GE(buffer.currentHeader->readingsDone, 1u);
        auto* spectrum = dynamic_cast<k7700::DataBufferSpec*>(&buffer);
        ASSERT_NE(spectrum, nullptr);
        lines = spectrum->values;
        df = spectrum->GetDeltaX();
    }
    ASSERT_GT(df, 0.0);
    const size_t top = size_t(std::max_element(lines.begin(), lines.end()) - lines.begin());
    EXPECT_NEAR(double(top) * df, 80.0, df);
    EXPECT_GT(lines[top], 20.0 * lines[size_t(300.0 / df)]);
    SettledScreenshot("bumptest_record_hits");

    // The cursor, which the page puts on the peak, reads the value of the
    // line it stands on.
    CGraph* graph = page->GraphWindow()->GetSelectedGraph();
    ASSERT_NE(graph, nullptr);
    const std::wstring readout = graph->readoutText.str();
    SCOPED_TRACE(sys::wide_to_utf8(readout));
    const auto field = [&readout](const wchar_t* name) {
        const size_t at = readout.find(name);
        return at == std::wstring::npos ? std::nan("")
                                        : std::wcstod(readout.c_str() + at + wcslen(name), nullptr);
    };
    const double f = field(L"f=");
    EXPECT_NEAR(f, 80.0, df);
    const size_t line = size_t(std::lround(f / df));
    ASSERT_LT(line, lines.size());
    EXPECT_NEAR(field(L"Y="), lines[line], lines[line] * 5e-3);
    // The title's right part: the hits counted, and no "-Hz" for a speed
    // that a bump test never detects.
    EXPECT_TRUE(graph->speedValueText.IsEmpty()) << sys::wide_to_utf8(graph->speedValueText.str());
}

// The program's demo record (tones, a run-up and noise on four channels):
// the settings as they are (channel 1, 10 to 400 Hz, four hits). Its largest
// peak sets the trigger, the page counts its four hits, and what the band
// holds of channel 1 is a few micrometres per second: the cursor, which the
// page puts on the peak, reads the value of the line under it, not 0.000.
TEST_P(BumpTestRecord, OnTheDemoRecordTheCursorReadsTheLineUnderIt)
{
    ScreenModulBumpTest* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnTheDemoRecord(page));
    BumpTestSubscreen* sub = page->Sub();
    // Trigger setting ends with the record; the hits end when the four are
    // measured, before the record does.
    ASSERT_NO_FATAL_FAILURE(RunThrough(panel() ? SoftKeys::VkOf(softkey::kEnter) : VK_RETURN, 1));
    ASSERT_TRUE(RunUntil([&] { return page->GraphWindow() != nullptr && !page->IsMeasuring(); }));
    EXPECT_EQ(boxes_, std::vector<std::wstring>{lang::Error::EndOfRec()});

    // The trigger at its share of the record's largest peak.
    const double peak = sub->MaxPeak();
    EXPECT_GT(peak, 0.5);
    const TriggerParam* trigger = GlobalInstrument().GetModulTrigger(0);
    ASSERT_NE(trigger, nullptr);
    EXPECT_NEAR(trigger->level, page->Settings().trigger_level / 100.0 * peak, 1e-6);
    ASSERT_NE(page->GraphWindow(), nullptr);
    k7700::DataBuffer& buffer = *page->SpectrumBuffers().front();
    std::vector<double> lines;
    double df = 0.0;
    uint32_t hits = 0;
    {
        std::lock_guard guard(buffer.GetLock());
        ASSERT_TRUE(buffer.hasRecord && buffer.currentHeader != nullptr);
        hits = buffer.currentHeader->readingsDone;
        auto* spectrum = dynamic_cast<k7700::DataBufferSpec*>(&buffer);
        ASSERT_NE(spectrum, nullptr);
        lines = spectrum->values;
        df = spectrum->GetDeltaX();
    }
    EXPECT_EQ(hits, page->Settings().hits);
    ASSERT_GT(df, 0.0);
    const size_t top = size_t(std::max_element(lines.begin(), lines.end()) - lines.begin());
    ASSERT_GT(lines[top], 0.0);
    SettledScreenshot("bumptest_demo_hits");

    CGraph* graph = page->GraphWindow()->GetSelectedGraph();
    ASSERT_NE(graph, nullptr);
    const std::wstring readout = graph->readoutText.str();
    const auto field = [&readout](const wchar_t* name) {
        const size_t at = readout.find(name);
        return at == std::wstring::npos ? std::nan("")
                                        : std::wcstod(readout.c_str() + at + wcslen(name), nullptr);
    };
    const double f = field(L"f=");
    const size_t line = size_t(std::lround(f / df));
    ASSERT_LT(line, lines.size());
    std::printf("demo record: peak %.4g g, trigger %.4g g, %u hits, spectrum peak %.4g at %.4g Hz, "
                "read-out \"%s\", line %zu holds %.4g\n",
                peak, trigger->level, hits, lines[top], double(top) * df, sys::wide_to_utf8(readout).c_str(),
                line, lines[line]);
    SCOPED_TRACE(sys::wide_to_utf8(readout));
    EXPECT_EQ(line, top);
    // Within the three digits shown.
    EXPECT_NEAR(field(L"Y="), lines[line], lines[line] * 5e-3);
}

// The demo record through the page by keys, as a user meets it: the line
// says what trigger setting on a record does (its largest peak sets the
// trigger, hits follow), and the hits then follow. At the record's end the
// record bar stands at the end ("00:00:12 / 00:00:12"), not back at
// 00:00:00, and the "End of Record" box stands clear of the meter rather
// than over its scale.
TEST_P(BumpTestRecord, OnTheDemoRecordTheEndOfRecordKeepsTheBarAtTheEndAndTheBoxOffTheMeter)
{
    ScreenModulBumpTest* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnTheDemoRecord(page));
    BumpTestSubscreen* sub = page->Sub();
    const auto line = [page] {
        const CGraphDisplay* text = page->Sub() ? page->Sub()->TextLine() : nullptr;
        return text ? text->text.str() : std::wstring();
    };
    EXPECT_EQ(line(), lang::BumpTest::RecordPressStart());
    // The meter with the program's own face, which the box must leave
    // clear.
    CGraphValues* meter = sub->ValuesPanel();
    ASSERT_NE(meter, nullptr);
    meter->pictureFolder = Pictures();
    meter->dial.reset();
    RECT client{};
    meter->GetClientRect(&client);
    meter->Layout(client.right, client.bottom);
    ASSERT_NE(meter->dial, nullptr);
    SettledScreenshot("bumptest_demo_ready");

    // What the first box (the record's end) stands over and beside.
    std::wstring underBox, bar;
    RECT box{}, meters{};
    const auto answer = ModalAnswer::On<CMsgDlg>([&](CMsgDlg& msg) {
        if (boxes_.empty()) {
            underBox = line();
            msg.GetWindowRect(&box);
            dialog_->ScreenToClient(&box);
            if (CGraphValues* panel = page->Sub() ? page->Sub()->ValuesPanel() : nullptr) {
                meters = panel->MetersBox();
                RECT at{};
                panel->GetWindowRect(&at);
                dialog_->ScreenToClient(&at);
                OffsetRect(&meters, at.left, at.top);
            }
            if (LayerWndRecPreview* preview = page->GetRecordPreview())
                bar = preview->PositionText().str();
            Screenshot("bumptest_demo_end_of_record");
        }
        boxes_.push_back(msg.MainText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    Press(panel() ? SoftKeys::VkOf(softkey::kEnter) : VK_RETURN);
    ASSERT_TRUE(RunUntil([&] {
        return !boxes_.empty() && page->GraphWindow() != nullptr && !page->IsMeasuring() &&
               gui::current_modal_window() == nullptr;
    })) << boxes_.size()
        << " boxes";
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.front(), lang::Error::EndOfRec());
    EXPECT_EQ(underBox, lang::BumpTest::RecordSetsTrigger());
    EXPECT_EQ(bar, L"00:00:12 / 00:00:12");
    ASSERT_LT(meters.top, meters.bottom) << "no meter under the box";
    const CRect boxRect(box), meterRect(meters);
    CRect both;
    EXPECT_FALSE(both.IntersectRect(&boxRect, &meterRect))
        << "the box " << ::testing::PrintToString(boxRect) << " lies over the meter "
        << ::testing::PrintToString(meterRect);
    // The hits follow, as the line said.
    k7700::DataBuffer& buffer = *page->SpectrumBuffers().front();
    std::lock_guard guard(buffer.GetLock());
    ASSERT_TRUE(buffer.hasRecord && buffer.currentHeader != nullptr);
    EXPECT_EQ(buffer.currentHeader->readingsDone, page->Settings().hits);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BumpTestRecord, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
