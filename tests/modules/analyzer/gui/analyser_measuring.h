#pragma once
// The analyser page in the running window with the first module playing
// generated tones: a fixture that makes set projects, adds measurements
// through the measurement dialog (menu 3), measures them by Enter and
// chooses menu entries by keys, shared by the tests of measuring and of
// exporting what was measured.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/base/unitconv.h"
#include "device/instrument/instrumentsettings.h"
#include "engine/measengine.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/writebudget.h"
#include "model/param/paramenums.h"
#include "model/param/speedsource.h"
#include "model/project/triggerparam.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/dlgselectspeed.h"
#include "ui/dialogs/graphdialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include "tests/modules/analyzer/gui/immutable_folder.h"
#include "tests/modules/modulwindow.h"
#include "tests/ui/graph_dialog_script.h"

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace analysertest
{

using modultest::ModulWindow;
namespace mfs = std::filesystem;

// Tones of the generated signal: channel 1 and channel 2 (amplitudes in the
// generator's unit, mV at the input).
constexpr double kTone1Hz = 120.0, kTone1Ampl = 500.0;
constexpr double kTone2Hz = 95.0, kTone2Ampl = 200.0;

// The largest line of a spectrum buffer: its frequency and value.
struct SpectrumPeak {
    double hz = 0.0;
    double value = 0.0;
};

inline SpectrumPeak spectrum_peak(k7700::DataBuffer& buffer)
{
    std::lock_guard guard(buffer.GetLock());
    SpectrumPeak peak;
    const double* values = buffer.GetExtraData();
    const int32_t count = buffer.GetValueCountOf();
    const double df = buffer.GetResolution();
    if (values == nullptr || buffer.hasRecord == 0)
        return peak;
    for (int32_t i = 1; i < count; ++i)
        if (values[i] > peak.value) {
            peak.value = values[i];
            peak.hz = i * df;
        }
    return peak;
}

class AnalyserMeasuring : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalSettings().askSaveData = true;
        GlobalSettings().exportQuestion = false;
        GlobalSettings().useFlash = false;
        Generate(R"({"AC1": {"type": "sine", "ampl": 500, "freq": 120},)"
                 R"( "AC2": {"type": "sine", "ampl": 200, "freq": 95},)"
                 R"( "TACHO": {"type": "sine", "ampl": 5000, "freq": 40}})");
        // Unpaced, as the program plays them; the gate holds a reading's
        // first block only where a test closes it.
        modultest::play_generators_from(GeneratorFolder().wstring(), 0, gate_);
    }

    // The RMS velocity in mm/s (the unit of a new spectrum) of a tone of
    // `mv` at the input of `channel`, whose sensor gives its sensitivity in
    // mV per g.
    static double RmsVelocity(uint32_t channel, double mv, double hz)
    {
        return RmsAcceleration(channel, mv) / (2.0 * M_PI * hz) * 1000.0;
    }
    // The RMS acceleration in m/s².
    static double RmsAcceleration(uint32_t channel, double mv)
    {
        const k7700::Sensor* sensor = GlobalInstrument().GetChannel(channel);
        const double g = mv / (sensor != nullptr ? sensor->sensitivity : 100.0);
        return g * 9.80665 / std::sqrt(2.0);
    }
    // The RMS of a tone of the buffer's channel in the buffer's unit: an
    // acceleration unit takes the acceleration, a velocity unit its
    // integral at the tone's frequency.
    static double ExpectedRms(k7700::DataBuffer& buffer, double mv, double hz)
    {
        k7700::Unit unit;
        uint8_t channel = 0;
        {
            std::lock_guard guard(buffer.GetLock());
            unit = buffer.GetItem().typeParam.GetUnitOrNone();
            buffer.GetItem().typeParam.GetChannelByIndex(0, channel);
        }
        double out = 0.0;
        if (k7700::convert_value_opt(RmsAcceleration(channel, mv), out, &k7700::units::m_s2, &unit, nullptr,
                                     nullptr))
            return out;
        if (k7700::convert_value_opt(RmsVelocity(channel, mv, hz) / 1000.0, out, &k7700::units::m_s, &unit,
                                     nullptr, nullptr))
            return out;
        ADD_FAILURE() << "no acceleration or velocity unit";
        return 0.0;
    }

    ScreenModulAnalyser* Page() { return dynamic_cast<ScreenModulAnalyser*>(dialog_->Page()); }
    mfs::path ProjectDir(const std::wstring& name) const
    {
        return mfs::path(sys::wide_to_utf8(k7700::app_paths().data_dir)) / "KR7analyser" / name;
    }

    UINT MenuKey(int menu) const
    {
        if (panel())
            return SoftKeys::VkOf(menu == 1 ? softkey::kF8 : softkey::kF10);
        return menu == 1 ? VK_F5 : VK_F7;
    }
    // The entries of the menu as its key opens it: (number, enabled).
    std::vector<std::pair<int, bool>> OpenMenu(int menu)
    {
        Press(MenuKey(menu));
        std::vector<std::pair<int, bool>> out;
        if (MyListBox* list = Page()->MenuList())
            for (int i = 0; i < list->Count(); ++i)
                out.push_back({list->GetId(i), list->IsSelectable(i)});
        return out;
    }
    // Chooses entry `value` of the menu while `script` answers what opens.
    void Choose(int menu, int value, uitest::DialogScript& script)
    {
        OpenMenu(menu);
        MyListBox* list = Page()->MenuList();
        ASSERT_NE(list, nullptr) << "menu " << menu;
        ASSERT_TRUE(list->SelectById(value)) << value;
        script.start();
        Press(VK_RETURN);
        EXPECT_TRUE(RunUntil([&] { return script.finished(); })) << "menu entry " << value;
    }
    void Choose(int menu, int value)
    {
        uitest::DialogScript none;
        Choose(menu, value, none);
    }
    // The next message box: its main and detail texts kept, then `vk`.
    void Answer(uitest::DialogScript& s, UINT vk = VK_RETURN)
    {
        s.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                shown_.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            })
            .key(vk);
    }

    // ---- the measurement dialog, row by row
    static CGraphDialog* Dialog() { return uitest::graph_dialog(); }
    static int RowOf(CGraphDialog& d, const std::wstring& label) { return uitest::graph_row(d, label); }
    static void GoTo(uitest::DialogScript& s, const std::wstring& label)
    {
        uitest::go_to_graph_row(s, label);
    }
    // Opens the row's choices and takes `text`.
    static void Pick(uitest::DialogScript& s, const std::wstring& label, const std::wstring& text)
    {
        uitest::pick_graph_choice(s, label, text);
    }
    // Types `text` into the text editor as it opens (its prompt and hint
    // kept in prompts_); Escape cancels it when `text` is empty.
    void TypeValue(uitest::DialogScript& s, const std::wstring& text)
    {
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([] {})
            .then([this, text] {
                auto* edit = dynamic_cast<CTextEditDlg*>(gui::current_modal_window());
                CString prompt, hint;
                edit->PromptLabel().GetWindowText(prompt);
                edit->HintLabel().GetWindowText(hint);
                prompts_.push_back(prompt.str() + L"|" + hint.str());
                for (wchar_t c : text)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .key(text.empty() ? VK_ESCAPE : VK_RETURN);
    }

    // A new measurement through menu 3: `rows` edit the dialog, Left saves.
    void AddMeasurement(const std::function<void(uitest::DialogScript&)>& rows,
                        const std::string& picture = {})
    {
        uitest::DialogScript s;
        s.when([] { return Dialog() != nullptr; });
        rows(s);
        if (!picture.empty())
            s.then([] {}).then([] {}).then([this, picture] { Screenshot(picture); });
        s.key(VK_LEFT);
        Choose(3, ScreenModulAnalyser::kMeasNewAdvanced, s);
    }

    // A new set project with the offered name, opened: its (empty) set
    // view. The name is kept in project_.
    void NewSetProject()
    {
        uitest::DialogScript s;
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                project_ = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str();
            })
            .key(VK_RETURN);
        Choose(1, ScreenModulAnalyser::kNewSet, s);
        MySelectDlg* list = Page()->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(project_.c_str())), true));
        Press(VK_RETURN);
        ASSERT_NE(Page()->GraphWnd(), nullptr);
    }

    std::vector<k7700::DataBuffer*> Shown()
    {
        std::vector<k7700::DataBuffer*> out;
        if (CGraphWnd* w = Page()->GraphWnd())
            for (CGraph* g : w->graphs)
                out.push_back(g->buffer);
        return out;
    }
    static bool Holds(k7700::DataBuffer* b)
    {
        std::lock_guard guard(b->GetLock());
        return b->hasRecord != 0;
    }
    // Enter, then the engine until it ends by itself or, after the graphs
    // hold results, by Escape. The generator's first block waits until the
    // running measurement has been seen: unpaced, a measurement may
    // otherwise end within the key's handling on a loaded machine.
    void Measure()
    {
        gate_->Close();
        Press(VK_RETURN);
        const bool measuring = Page()->IsMeasuring();
        gate_->Open();
        ASSERT_TRUE(measuring);
        // The live graphs while the engine runs.
        ASSERT_TRUE(RunUntil([&] {
            const std::vector<k7700::DataBuffer*> b = Shown();
            return !Page()->IsMeasuring() || std::any_of(b.begin(), b.end(), Holds);
        }));
        SettledScreenshot("analyser_measuring");
        // Each measurement ends by itself (no averaging runs on).
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    }

    // A new set project with a spectrum of channel 1, measured and saved
    // once.
    void SetWithASavedSpectrum()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        NewSetProject();
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
        Measure();
        Choose(1, ScreenModulAnalyser::kSaveData);
        ASSERT_FALSE(Page()->Model().IsModified());
    }

    // The records stored for the first graph's measurement, as the trend
    // view shows them; back to the actual view after.
    uint32_t StoredRecords()
    {
        Choose(1, ScreenModulAnalyser::kViewTrend);
        if (!Page()->IsTrendView())
            return 0;
        const uint32_t count = Shown().empty() ? 0 : Shown()[0]->GetRecordCount();
        Press(VK_ESCAPE);
        return count;
    }

    // The next text entry takes what it offers.
    static void AcceptName(uitest::DialogScript& s)
    {
        s.when([] {
             return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr;
         }).key(VK_RETURN);
    }

    // The measured set saved through menu 1, its project closed with Escape
    // (no question, back on the project list) and opened again on its trend
    // view, which shows what was stored.
    void SaveCloseAndReopenTheTrend()
    {
        ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopen());
        Choose(1, ScreenModulAnalyser::kViewTrend);
        ASSERT_TRUE(Page()->IsTrendView());
    }
    // The same, ending on the reopened set's actual view.
    void SaveCloseAndReopen()
    {
        Choose(1, ScreenModulAnalyser::kSaveData);
        EXPECT_FALSE(Page()->Model().IsModified());
        Press(VK_ESCAPE);
        ASSERT_NE(Page()->SecondList(), nullptr);
        EXPECT_EQ(Page()->SecondList()->GetDlgCtrlID(), ScreenModulProject::kProjectList);
        EXPECT_TRUE(shown_.empty());
        Press(VK_RETURN);
        ASSERT_NE(Page()->GraphWnd(), nullptr);
    }

    // A new run-up project (a set) with the offered name, opened on the
    // run-up page: its empty set view.
    void NewRunupSet()
    {
        uitest::DialogScript project;
        AcceptName(project);
        Choose(1, ScreenModulAnalyser::kNew, project);
        Press(VK_RETURN); // the run-up's set
        ASSERT_NE(Page()->GraphWnd(), nullptr);
    }

    // A new route with one machine of two points (names as proposed), the
    // machine's point list shown with the first point selected.
    void NewRouteWithTwoPoints(std::vector<std::wstring>& points)
    {
        NewMachineWithTwoPoints(ScreenModulAnalyser::kNew, points);
    }
    // The open set of point `pointId` gets an overall value from the
    // advanced menu (the route first takes the proposed name), and the point
    // list is back with that point selected.
    void AddOverallAndReturnToList(int32_t pointId)
    {
        uitest::DialogScript s;
        if (Page()->Mode().isRoute)
            s.when([] {
                 return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr;
             }).key(VK_RETURN);
        s.when([] { return Dialog() != nullptr; });
        Pick(s, L"Type", L"overall");
        s.key(VK_LEFT);
        Choose(3, ScreenModulAnalyser::kMeasNewAdvanced, s);
        ASSERT_EQ(Shown().size(), 1u);
        Press(VK_ESCAPE);
        ASSERT_TRUE(Page()->IsItemListOpen());
        ASSERT_TRUE(Page()->SecondList()->SelectById(pointId));
    }
    // The same in a project of machines made by menu 1 entry `newProject`.
    void NewMachineWithTwoPoints(int newProject, std::vector<std::wstring>& points)
    {
        uitest::DialogScript project;
        AcceptName(project);
        Choose(1, newProject, project);
        Press(VK_RETURN); // its machine list
        ASSERT_TRUE(Page()->IsItemListOpen());
        uitest::DialogScript machine;
        AcceptName(machine);
        Choose(1, ScreenModulAnalyser::kNewItem, machine);
        Press(VK_RETURN); // the machine: its point list
        for (int i = 0; i < 2; ++i) {
            uitest::DialogScript point;
            AcceptName(point);
            Choose(1, ScreenModulAnalyser::kNewItem, point);
        }
        MySelectDlg* list = Page()->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 2);
        for (int i = 0; i < 2; ++i)
            points.push_back(list->Row(i)->label.str());
        ASSERT_TRUE(list->SetCurSel(0, true));
    }

    // The project of that name chosen in the project list and opened by
    // Enter: its item list.
    void OpenListedProject(const wchar_t* name)
    {
        MySelectDlg* list = Page()->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(name)), true));
        Press(VK_RETURN);
        ASSERT_TRUE(Page()->IsItemListOpen());
    }

    std::vector<std::wstring> shown_;
    std::vector<std::wstring> prompts_;
    std::wstring project_;
    const std::shared_ptr<modultest::FirstBlockGate> gate_ = std::make_shared<modultest::FirstBlockGate>();
};

} // namespace analysertest
