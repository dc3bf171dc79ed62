/*
 * Runs the rotor balancing page: it opens a project, leads through its runs and results, takes
 * readings from the instrument or the keyboard, and draws or saves the outcome. data_ holds the
 * project and the selected run; measWnd_ shows them through a pointer to data_, and while it is
 * null the run keys are dark or unhandled. Measuring and typing in readings first pass
 * CanStartRun; the new values go into data_ and are then judged by CheckRun. StartRun hands the
 * engine buffers prepared by data_, and OnMeasStopped ends the engine before it stores the
 * readings. Window and engine therefore have to go before data_.Close().
 */
#include "modules/balancer/gui/screenmodulbalancer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "app/iniconfig.h"
#include "core/base/ampphase.h"
#include "core/base/undef.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "engine/measengine.h"
#include "files/datadisc.h"
#include "files/utilserror.h"
#include "graphs/gui/layerwnd.h"
#include "model/project/balancervectorset.h"
#include "modules/balancer/balancerconverter.h"
#include "modules/balancer/balreport.h"
#include "modules/balancer/gui/balancerentry.h"
#include "modules/balancer/gui/balancermeaswnd.h"
#include "modules/balancer/gui/balbasicdialog.h"
#include "modules/balancer/gui/balrotordialog.h"
#include "modules/balancer/gui/balunitsdialog.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "text/balancingtexts.h"
#include "text/counttexts.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/dlgimage.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

// After the instrument headers: Qt defines "slots".
#include <QImage>

namespace
{

// ShowProject posts this message to its own window and WindowProc answers it. The value must stay
// distinct from other WM_APP messages that reach this window.
constexpr UINT kOpenBasicSettings = WM_APP + 0x41;

// The set contains the dot as well as the path separators and wildcards, so a project name typed
// in NewProject carries no extension of its own.
const CString& excluded_name_characters()
{
    static const CString text(L"./\\|?*<>:\"");
    return text;
}

// Turns a zero-based measuring point into a letter: point 1 of a two-plane rotor ends in "B". With
// a single plane there is nothing to tell apart, so the caption is empty.
CString point_caption(int point, int planes)
{
    if (planes < 2)
        return CString();
    CString text;
    text.Format(L"%s %c", lang::Balancer::Point().c_str(), static_cast<wchar_t>(L'A' + point));
    return text;
}

// Planes are zero-based in the code and one-based on the screen, so plane 1 of 2 becomes a suffix
// ending in "2)". The leading space lets callers append it straight to a menu text.
CString plane_suffix(int plane, int planes)
{
    if (planes < 2)
        return CString();
    CString text;
    text.Format(L" (%s %d)", lang::Balancer::Plane().c_str(), plane + 1);
    return text;
}

// The mark of angles counted against or with the rotation.
CString angle_mark(const k7700::BalancerRecord& record)
{
    return record.angles_against_rotation != 0 ? CString(L"\u00B0\u1D2C\u1D3F")
                                               : CString(L"\u00B0\u1D42\u1D3F");
}

// Measures without drawing (DT_CALCRECT). The result belongs to the font selected in the DC at
// that moment, so select the font first; "Ag" covers both a tall letter and a descender.
int text_row_height(CDC* dc)
{
    RECT r{0, 0, 0, 0};
    dc->DrawText(L"Ag", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.bottom - r.top;
}

// "<label> [<unit>]" of a row of the entry dialogs.
CString entry_label(const std::wstring& label, const CString& unit)
{
    CString text(label.c_str());
    if (!unit.IsEmpty())
        text += L" " + unit;
    return text;
}

sys::FILETIME now_time()
{
    sys::FILETIME t{};
    sys::GetSystemTimeAsFileTime(t);
    return t;
}

// "%04d-%02d-%02d %02d:%02d:%02d" of the file's modification time in local
// time; -1 for the time and 0 for the date when it cannot be read.
std::string file_time_text(const std::wstring& path)
{
    // A file that cannot be read still yields text of the same layout, "0000-00-00 -1:-1:-1", so
    // the caller needs no error path.
    char text[64];
    struct stat st {
    };
    std::tm tm{};
    bool converted = false;
    // stat takes a byte path, hence the conversion to UTF-8. The time is converted only after stat
    // succeeds, as st holds no real time otherwise.
    if (::stat(sys::wide_to_utf8(path).c_str(), &st) == 0) {
        const std::time_t t = st.st_mtime;
        converted = localtime_r(&t, &tm) != nullptr;
    }
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 2 is printed as
    // 2024-03.
    if (converted)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 0, 0, 0, -1, -1, -1);
    return text;
}

// The report's vector picture of one point: the polar diagram of its runs
// on white, scaled to the largest reading, the runs named after the
// rotor's `planes`.
bool PaintReportVectors(const k7700::BalancerVectorSet& vectors, int plane, int planes, int width, int height,
                        std::vector<uint32_t>& pixels)
{
    // `plane` is used as an index into the vector lists, so it is checked against their count and
    // not against `planes`, which only serves the naming of the runs.
    if (width <= 0 || height <= 0 || plane < 0 || plane >= vectors.GetListCount())
        return false;
    // The maximum is taken over the lists of all points, not just the painted one, so the pictures
    // of both points share one scale and can be compared. A vector with x 3 and y 4 counts with
    // its length 5.
    double maximum = 0.0;
    for (int list = 0; list < vectors.GetListCount(); ++list)
        for (const auto& point : vectors.GetList(list))
            maximum = std::max(maximum, std::hypot(point.x, point.y));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the DC's work on the image before the pixels are read below.
        CDC dc;
        if (!dc.AttachSurface(&image))
            return false;
        const RECT area{0, 0, width, height};
        // With no vectors, or only zero ones, the maximum stays 0 and gives no usable scale; 1.0
        // stands in so that the diagram can still be drawn.
        BalancerMeasWnd::PaintRunsPolar(&dc, area, vectors, plane, -1,
                                        maximum > 0.0 ? BalancerMeasWnd::NiceScale(maximum) : 1.0, false,
                                        UnitText(&vectors.GetUnit()), nullptr, planes, nullptr, true);
        dc.DeleteDC();
    }
    // The factors are widened to size_t before multiplying, so a large picture does not overflow
    // int. Pixels are stored row by row from the top: at width 100, x 5 of row 2 lands at index
    // 205.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Each row is fetched through constScanLine, so the copy does not depend on how the image
        // lays its rows out in memory. The mask clears the top byte: 0xFFFF0000 becomes
        // 0x00FF0000.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                row[x] & 0x00FFFFFFu;
    }
    return true;
}

// Where the reports go: the report folder of the export root (the data
// disc while it is in use, asked for when missing; empty when the user gives
// up), else the instrument's.
std::wstring report_folder()
{
    if (!GlobalSettings().useFlash)
        return k7700::app_paths().balancer_protocol_dir;
    return GetExportDir(L"KR7balancer_protocol");
}

// The translated text itself is the format string and receives the report's menu name, so each
// language needs exactly one matching string placeholder in both texts.
void report_saved(bool saved)
{
    CString text;
    text.Format(saved ? lang::BalancerProtocol::Saved().c_str() : lang::BalancerProtocol::NotSaved().c_str(),
                lang::MenuBalancer::BalancingReport().c_str());
    MsgDlgOk(text);
}

} // namespace

// The manager gets plain pointers to disc_, and the base page gets one to projects_, so both
// objects have to live as long as the page uses them. disc_ and projects_ are given the same root
// and must stay in step.
ScreenModulBalancer::ScreenModulBalancer() : data_(nullptr)
{
    projects_.root = k7700::app_paths().balancer_dir;
    projects_.flashFolder = L"KR7balancer";
    disc_.root = projects_.root;
    projects_.flashDisc = &disc_;
    projects_.disc = &disc_;
    // These defaults are read once more in NewProject, because ApplyRotorSettings may change the
    // stored units while the page is open.
    GlobalSettings().GetBalancerDefaults(projects_.defaults);
    SetManager(&projects_);
}

ScreenModulBalancer::~ScreenModulBalancer()
{
    // The engine writes into the project's buffers: it ends first.
    EndEngine();
    // The window was created with a pointer to data_, so it goes before the project is closed. The
    // page's own window is destroyed here and not left to a base destructor, where virtual calls
    // would no longer reach this class.
    measWnd_.reset();
    data_.Close();
    if (m_hWnd)
        DestroyWindow();
}

// ---- project -----------------------------------------------------------------------------

bool ScreenModulBalancer::OpenProject(const CString& name)
{
    // A hint still due from the project before must not appear in this one.
    trialInstructionsPending_ = false;
    BusyNote note(lang::Messages::Loading());
    bool oldFormat = false;
    std::vector<std::wstring> errors;
    // The name check comes first and short-circuits: an invalid name does not reach data_.Open,
    // oldFormat stays false, and the user gets the general message without detail lines.
    if (!k7700::is_valid_file_name(name.str()) ||
        !data_.Open(projects_.root, name.str(), oldFormat, &errors)) {
        // The busy note is closed before a question or message is shown, since it would otherwise
        // stay up beside the dialog.
        note.Close();
        if (oldFormat) {
            // A project of the older file format is converted on request
            // and then chosen again from the list.
            if (MsgDlgYesNo(lang::Messages::Convert().c_str()) == msgbtn::Yes) {
                GuiLongProcessDlg dialog(false);
                k7700::BalancerConverter converter(projects_.root, name.str(), &dialog);
                dialog.SetProcess(lang::Messages::Converting().c_str(), &converter);
                dialog.DoModal();
                // The list is filled again however the conversion dialog ended. The row is then
                // looked up by name, because its index may differ after the refill; a name that is
                // not found leaves the selection alone.
                FillProjectList();
                if (MySelectDlg* list = SecondList()) {
                    const int row = list->FindByText(name);
                    if (row >= 0)
                        list->SetCurSel(row, true);
                }
            }
            return false;
        }
        std::vector<CString> lines;
        for (const std::wstring& e : errors)
            lines.emplace_back(e.c_str());
        MsgDlgOkJoined(lang::Messages::CannotOpen().c_str(), lines);
        return false;
    }
    MainLog.LogFormat(0, L"project \"%s\" opened", name.GetString());
    return true;
}

void ScreenModulBalancer::ShowProject()
{
    if (!data_.IsOpen())
        return;
    // The global angle counting is handed over before the window exists, so its first picture
    // already follows it.
    data_.SetAngleCounting(GlobalSettings().GetAnglesCounting(false));
    // A new project is set up first, once what opened it is done (a list
    // that closes takes the focus with it).
    if (data_.Project().GetRunCount() == 0)
        PostMessage(kOpenBasicSettings);
    data_.SelectFirstRun();
    // The window starts in the run view and needs a selected run, hence SelectFirstRun before it.
    // A window that is already there is kept, and CheckRun below refreshes it.
    if (!measWnd_)
        CreateMeasWnd(BalancerMeasWnd::kRunView);
    // Only blocking errors are told on opening; warnings are left out here and come up when values
    // are entered or measured. The keys follow after it, as FillKeys offers the run keys only once
    // measWnd_ exists.
    CheckRun(true);
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulBalancer::ReleaseProject(bool)
{
    // A measurement still running ends before its buffers go.
    if (IsMeasuring())
        EndEngine();
    // Both values are read before data_.Close(), because they describe the open project and are
    // needed after it for the mirroring. UseFlashDisc stands last in the condition below, so the
    // disc is not asked for when nothing changed.
    const bool modified = data_.IsModified();
    const std::wstring name = data_.IsOpen() ? data_.Project().GetFileName() : std::wstring();
    measWnd_.reset();
    // The record preview goes with the project, and with it the record keys.
    DeleteGraphWindow();
    // Key context 1 stands for the keys of the record preview, which has just been deleted; the
    // page returns to its normal keys.
    if (GetKeyContext() != 0)
        SetKeyContext(0);
    data_.Close();
    // A changed project is mirrored onto the data disc.
    if (modified && !name.empty() && GlobalSettings().useFlash && UseFlashDisc())
        projects_.MarkOnFlash(name);
}

// ScreenContentTop counts from the screen's top while the client area starts at the page's top, so
// the difference is used: content at 60 and a page at 20 give a client top of 40. A negative
// result is raised to 0.
RECT ScreenModulBalancer::GraphArea() const
{
    RECT client;
    GetClientRect(&client);
    client.top = std::max<LONG>(0, ScreenContentTop() - layout_metrics().pageRect.top);
    return client;
}

// This does more than compute: it also moves an existing record preview into its strip. With an
// area from 40 to 400 and a preview height of 100, the preview gets 40 to 140 and the window
// starts at 140.
RECT ScreenModulBalancer::MeasWndArea()
{
    RECT area = GraphArea();
    if (LayerWndRecPreview* preview = GetRecordPreview()) {
        RECT strip = area;
        // The strip is cut off at the bottom of the area, so on a very low page the remaining
        // window area shrinks to zero height and does not turn negative.
        strip.bottom = std::min<LONG>(area.bottom, area.top + RecordPreviewHeight());
        if (preview->m_hWnd)
            preview->MoveWindow(&strip, TRUE);
        area.top = strip.bottom;
    }
    return area;
}

// "Record" needs all three: a window to return to, a preview whose keys can be shown, and a record
// source in the instrument. FillKeys, FillKeysOld and RebuildGraph rely on this one test.
bool ScreenModulBalancer::HasRecordKey()
{
    return measWnd_ && GetRecordPreview() != nullptr && GlobalInstrument().GetRecordSource() != nullptr;
}

void ScreenModulBalancer::CreateMeasWnd(int mode)
{
    {
        // The note alone, not a BusyNote: its end would run the messages
        // posted meanwhile (the basic settings of a new project) inside
        // the window's creation.
        CNotifyWnd note(CString(lang::Messages::LoadingBitmaps()), false, false);
        // The old window is removed before the new one is made, so the two do not exist side by
        // side in the graph area.
        measWnd_.reset();
        // The page places the window in the graph area: while a record plays
        // its preview lies across the top, the measurement window below it.
        const RECT area = GraphArea();
        measWnd_ = std::make_unique<BalancerMeasWnd>();
        // A window that could not be created is dropped again. The rest of the page takes a null
        // measWnd_ as "no window", so a half-made object must not stay in it.
        if (measWnd_->Create(this, &data_, area, mode))
            SetGraphWindow(measWnd_.get(), area);
        else
            measWnd_.reset();
    }
    // Called after the block has ended, because the instructions may open a message and the
    // loading note should be gone by then.
    ShowTrialInstructions();
}

// May open a message box through ShowTrialInstructions, so callers should have finished their
// changes to data_ before they call it.
void ScreenModulBalancer::RefreshMeasWnd()
{
    if (measWnd_)
        measWnd_->Refresh();
    ShowTrialInstructions();
}

LRESULT ScreenModulBalancer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // By the time the posted message arrives the project may be closed again; ShowBasicSettings
    // checks that itself and then does nothing.
    if (message == kOpenBasicSettings) {
        ShowBasicSettings();
        return 0;
    }
    return ScreenModulProject::WindowProc(message, wParam, lParam);
}

void ScreenModulBalancer::OnSize(UINT type, int cx, int cy)
{
    // The base class handles the new size first, since the area computed below depends on the
    // page's layout. MeasWndArea is used here, not GraphArea, so that the strip of the record
    // preview stays free.
    ScreenModulProject::OnSize(type, cx, cy);
    if (measWnd_ && measWnd_->m_hWnd) {
        const RECT area = MeasWndArea();
        measWnd_->MoveWindow(&area);
    }
}

// ---- keys and title ----------------------------------------------------------------------

void ScreenModulBalancer::FillKeys()
{
    // An open menu wins over a list, and a list over the run keys; each case returns before the
    // next could overwrite its keys.
    if (MenuList()) {
        SetMenuKeys();
        return;
    }
    if (DialogList() || SecondList()) {
        SetDialogKeys(false);
        // The project list's menu: new, copy, rename, delete, clear.
        if (ProjectListOpen())
            SoftKeys::SetKeyText(6, lang::Menu::Project(), true, nullptr, &menuKey1);
        return;
    }
    // Nothing of a list (its paging keys, say) stays on the page's keys.
    SoftKeys::ClearKeys();
    SoftKeys::SetKeyText(10, lang::Buttons::Back(), true, nullptr, &escapeKey);
    // Without a window only Back remains. The code below reads the current run and the window's
    // mode, so it must not be reached earlier.
    if (!measWnd_)
        return;
    const bool runView = measWnd_->Mode() == BalancerMeasWnd::kRunView;
    // With a record playing, "Record" leads to the record preview's keys
    // (key context 1) in place of the page's; Enter keeps START and Escape
    // STOP. Where the panel has no right column Enter shows nothing on the
    // screen: key 0 keeps START and STOP, and "Record" takes key 4.
    const bool record = HasRecordKey();
    // While the preview's keys are up the page's own keys are left out entirely. Key 15 keeps an
    // empty text and is enabled just where Enter would start a run: in the run view and not while
    // measuring.
    if (record && GetKeyContext() == 1) {
        SetPreviewKeys(GetRecordPreview());
        SoftKeys::SetKeyText(15, CString(), runView && !IsMeasuring(), nullptr, &enterKey);
        return;
    }
    const bool recordOnKey4 = record && layout_metrics().rightButtonsWidth <= 0;
    if (recordOnKey4)
        SoftKeys::SetKeyText(4, lang::SignalSource::Record(), true, nullptr, contextKeys[1].get());
    // During a measurement the menus, editors and arrows stay cleared. If "Record" takes key 0,
    // Escape still stops through OnKeyEscape.
    if (IsMeasuring()) {
        if (record && !recordOnKey4)
            SoftKeys::SetKeyText(0, lang::SignalSource::Record(), true, nullptr, contextKeys[1].get());
        else
            SoftKeys::SetKeyText(0, lang::Buttons::Stop(), true, nullptr, &escapeKey);
        return;
    }
    const k7700::ProjectBalancer& p = data_.Project();
    const int run = data_.CurrentRun();
    const bool runComplete = p.IsRunComplete(run);
    SoftKeys::SetKeyText(6, lang::Moduls::Balancer(), true, nullptr, &menuKey1);
    SoftKeys::SetKeyText(8, lang::Menu::BalancerSettings(), true, nullptr, &menuKey3);
    // Down is lit under the condition that OnKey checks for VK_DOWN; change both together, or a
    // lit key does nothing.
    SoftKeys::SetKeyText(14, CString(), runComplete, nullptr, &downKey);
    // In a run Up goes back to the run before; from a result to its run.
    SoftKeys::SetKeyText(11, CString(), !runView || run > 0, nullptr, &upKey);
    if (!runView) {
        // A result has no record key: the preview's keys are the run's.
        if (recordOnKey4)
            SoftKeys::DisableKey(4);
        return;
    }
    const bool trial = p.IsTrialRun(run);
    const bool blocks = p.GetRecord().correction_weights == k7700::BalancerRecord::kSlidingBlocks;
    // With sliding blocks this key edits the block positions in any run; otherwise it edits the
    // trial weight and is lit in trial runs only. OnKeyF10 makes the same choice when the key is
    // pressed.
    SoftKeys::SetKeyText(1, blocks ? lang::Buttons::EditSlidingBlocks() : lang::Buttons::EditTrial(),
                         trial || blocks, nullptr, &f10Key);
    SoftKeys::SetKeyText(2, lang::Buttons::EnterDF(), trial, nullptr, &tabKey);
    SoftKeys::SetKeyText(3, lang::Buttons::Edit(), true, nullptr, &f2Key);
    if (record && !recordOnKey4)
        SoftKeys::SetKeyText(0, lang::SignalSource::Record(), true, nullptr, contextKeys[1].get());
    else
        SoftKeys::SetKeyText(0, lang::Buttons::Start(), true, nullptr, &enterKey);
    SoftKeys::SetKeyText(15, CString(), true, nullptr, &enterKey);
    // Points are numbered 0 and 1, so the arrow towards the other point is lit: Left while point 1
    // is selected, Right while point 0 is.
    SoftKeys::SetKeyText(12, CString(), data_.SelectedPoint() == 1, nullptr, &leftKey);
    SoftKeys::SetKeyText(13, CString(), data_.SelectedPoint() == 0, nullptr, &rightKey);
}

// The counterpart of FillKeys for the key legend. It states keys one by one as lit (1) or dark
// (0), where FillKeys clears all of them first, so a key whose state depends on the run has to be
// set in both cases.
void ScreenModulBalancer::FillKeysOld()
{
    // An open menu takes the arrows, whatever the run or the list below it
    // allows.
    if (SetOpenListKeysOld())
        return;
    KeyLegend& legend = NormalKeyLegend();
    const bool open = measWnd_ != nullptr;
    // F3 is "Record" while a record plays: it switches the record preview
    // between its strip and all its content (a list leaves its "Select"
    // there otherwise). Showing all, the preview has F3, Enter and the
    // arrows; Shift, Tab, Escape and F2 are dark unless a run is measured,
    // which Escape always stops.
    const bool record = HasRecordKey();
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, record ? CString(lang::SignalSource::Record()) : CString(),
                      record ? 1 : 0, 0);
    LayerWndRecPreview* preview = GetRecordPreview();
    // `preview` is tested before it is asked, and showingAll implies that it is not null; the
    // calls through it below depend on that.
    const bool showingAll = open && preview != nullptr && preview->IsShowingAll();
    if (IsMeasuring()) {
        for (int key : {KeyLegend::kShiftKey, KeyLegend::kTabKey, KeyLegend::kF2Key, KeyLegend::kF5Key,
                        KeyLegend::kF6Key, KeyLegend::kF7Key, 8, 9, KeyLegend::kUpKey, KeyLegend::kDownKey,
                        KeyLegend::kEnterKey})
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Buttons::Stop(), 1, 0);
        // The preview writes its keys last, so they replace what the page has just set for Enter
        // and the arrows.
        if (showingAll)
            preview->UpdateKeys();
        return;
    }
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Buttons::Back(), 1, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::Menu::Sensors(), 1, 0);
    legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
    legend.SetKeyText(9, nullptr, data_.IsOpen() ? lang::Menu::CloseProject() : lang::Menu::MainScreen(), 1,
                      0);
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, open ? lang::Buttons::Start() : lang::Buttons::Ok(), 1,
                      0);
    // The project is also read here while none is open, for instance with only the list on screen,
    // so data_.Project() has to return a usable object in that state. What depends on a run is
    // masked by `open` or `runView`.
    const k7700::ProjectBalancer& p = data_.Project();
    const int run = data_.CurrentRun();
    const bool runView = open && measWnd_->Mode() == BalancerMeasWnd::kRunView;
    const bool trial = runView && p.IsTrialRun(run);
    const bool blocks = p.GetRecord().correction_weights == k7700::BalancerRecord::kSlidingBlocks;
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr,
                      blocks ? lang::Buttons::EditSlidingBlocks() : lang::Buttons::EditTrial(),
                      (trial || (blocks && runView)) ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::EnterDF(), trial ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kF2Key, nullptr, lang::Buttons::Edit(), runView ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, lang::Moduls::Balancer(), open ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::Menu::BalancerSettings(), open ? 1 : 0, 0);
    // The conditional operator binds last here: the key is lit with a window open and either a
    // result in view or a run after the first.
    legend.SetKeyText(KeyLegend::kUpKey, nullptr, CString(), open && (!runView || run > 0) ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kDownKey, nullptr, CString(), open && p.IsRunComplete(run) ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kLeftKey, nullptr, CString(), runView && data_.SelectedPoint() == 1 ? 1 : 0,
                      0);
    legend.SetKeyText(KeyLegend::kRightKey, nullptr, CString(), runView && data_.SelectedPoint() == 0 ? 1 : 0,
                      0);
    // Comes after the normal keys on purpose: it darkens four of them again and then lets the
    // preview set its own.
    if (showingAll) {
        for (int key : {KeyLegend::kShiftKey, KeyLegend::kTabKey, KeyLegend::kEscapeKey, KeyLegend::kF2Key})
            legend.SetKeyEnabled(key, 0, 0);
        legend.SetKeyEnabled(KeyLegend::kEnterKey, 1, 0);
        preview->UpdateKeys();
    }
}

void ScreenModulBalancer::UpdateTitle()
{
    KeyStrip1().SetText(data_.IsOpen() ? ProjectName() : CString(), 0, CMyStatusBar::kLeft);
    CString right;
    // The right text names what is in view. RunNameText gets the plane count as well, since the
    // name of a run depends on it.
    if (measWnd_) {
        if (measWnd_->Mode() == BalancerMeasWnd::kResultView)
            right = lang::Balancer::Result().c_str();
        else
            right = RunNameText(static_cast<uint32_t>(data_.CurrentRun()),
                                static_cast<uint32_t>(data_.Project().GetPlaneCount()));
    }
    // Row 0 holds the project name and the run; the loop below therefore starts at row 1 and
    // empties only what a list has left behind.
    KeyStrip1().SetText(right, 0, CMyStatusBar::kRight);
    // In list mode the open list's title. With a project open the list's
    // title goes with the list: the row it stood in is emptied (key strip
    // 2, which shows it in the panel layouts, is hidden without a list).
    if (data_.IsOpen())
        for (int row = 1; row <= KeyStrip1().GetLastItem(); ++row)
            KeyStrip1().SetText(CString(), row, CMyStatusBar::kLeft);
    ShowListHint();
}

bool ScreenModulBalancer::OnKeyEscape()
{
    // While a run is measured the first Escape only stops it; leaving the page takes another
    // press.
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    return OnKeyBack();
}

bool ScreenModulBalancer::OnKeyEnter()
{
    if (!measWnd_)
        return false;
    // In the result view Enter is taken but does nothing. Measuring is not checked here, because
    // StartRun refuses a second start itself.
    if (measWnd_->Mode() == BalancerMeasWnd::kRunView)
        StartRun();
    return true;
}

bool ScreenModulBalancer::OnKeyF3()
{
    return measWnd_ && TogglePreviewShowingAll();
}

void ScreenModulBalancer::RefreshData()
{
    RefreshPreview();
}

void ScreenModulBalancer::RebuildGraph()
{
    if (!measWnd_)
        return;
    // Called when the surroundings of the graph change. The window is handed in again with the
    // whole area, and the key context is reset if the record has gone, or else the page would keep
    // showing the keys of a missing preview.
    if (measWnd_->m_hWnd)
        SetGraphWindow(measWnd_.get(), GraphArea());
    if (!HasRecordKey() && GetKeyContext() != 0)
        SetKeyContext(0);
    RefreshKeys();
}

bool ScreenModulBalancer::OnKeyTab()
{
    // Values can be edited only in the run view and not during a measurement; the same guard
    // stands in OnKeyF2 and OnKeyF10. Returning false leaves the key unhandled.
    if (!measWnd_ || IsMeasuring() || measWnd_->Mode() != BalancerMeasWnd::kRunView)
        return false;
    EditDynamicFactors();
    return true;
}

bool ScreenModulBalancer::OnKeyF2()
{
    if (!measWnd_ || IsMeasuring() || measWnd_->Mode() != BalancerMeasWnd::kRunView)
        return false;
    EditMeasuredValues();
    return true;
}

bool ScreenModulBalancer::OnKeyF10()
{
    if (!measWnd_ || IsMeasuring() || measWnd_->Mode() != BalancerMeasWnd::kRunView)
        return false;
    // Sliding blocks are tested first: on such a rotor the trial consists of moved blocks, so even
    // a trial run must not lead to the prompt for a mass.
    if (data_.Project().GetRecord().correction_weights == k7700::BalancerRecord::kSlidingBlocks)
        EditSlidingBlockAngles();
    else if (data_.Project().IsTrialRun(data_.CurrentRun()))
        EditTrialWeight();
    // The key counts as handled even in a run that has nothing to edit here.
    return true;
}

bool ScreenModulBalancer::OnKey(UINT vk)
{
    if (!data_.IsOpen() || !measWnd_)
        return false;
    // A record preview that shows all has the arrows.
    if (PreviewArrowKey(vk))
        return true;
    // The run being measured stays in view.
    if (IsMeasuring())
        return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN;
    switch (vk) {
    case VK_LEFT:
        measWnd_->SelectLeftPoint();
        RefreshKeys();
        return true;
    case VK_RIGHT:
        measWnd_->SelectRightPoint();
        RefreshKeys();
        return true;
    case VK_UP:
        // PreviousScreen tells whether the view has changed; at the first run there is nothing
        // before it and no refresh is made.
        if (measWnd_->PreviousScreen())
            RefreshMeasWnd();
        return true;
    case VK_DOWN:
        // An incomplete run has no result to go on to, so the key is taken without a message.
        if (!data_.Project().IsRunComplete(data_.CurrentRun()))
            return true;
        // The step may select another run, so its blocking errors are checked at once. Warnings
        // are left out, as the user is only looking.
        if (measWnd_->NextScreen()) {
            RefreshMeasWnd();
            CheckRun(true);
        } else {
            MsgDlgOk(lang::BalancerError::NoMoreRuns().c_str());
        }
        return true;
    default:
        return false;
    }
}

// ---- menus -------------------------------------------------------------------------------

void ScreenModulBalancer::FillMenu1(MyListBox* list)
{
    if (!data_.IsOpen()) {
        list->AddTextRow(lang::MenuProject::New(), kNew, true);
        ScreenModulProject::FillMenu1(list);
        return;
    }
    list->AddTextRow(lang::MenuBalancer::BalancingReport(), kRtfReport, true);
    list->AddTextRow(CString(lang::MenuBalancer::BalancingReport().c_str()) + L" (csv)", kCsvReport, true);
    list->AddTextRow(lang::MenuBalancer::BalancingVectors(), kBalancingVectors, true);
    list->AddTextRow(lang::MenuBalancer::TotalMass(), kTotalMass, true);
    // Splitting belongs to a computed correction, so these rows appear in the result view only.
    if (!measWnd_ || measWnd_->Mode() != BalancerMeasWnd::kResultView)
        return;
    // Each plane gets one row: split or back to the default, by angles
    // where the plane takes a weight at any angle, else by components.
    const k7700::ProjectBalancer& p = data_.Project();
    const int planes = p.GetPlaneCount();
    const int run = data_.CurrentRun();
    // The plane is coded into the row's value as base plus plane, and OnMenu1Item decodes base and
    // base + 1. The base constants must therefore lie at least 2 apart. The bool `plane == 1`
    // picks the second plane in calls such as UsesComponents.
    for (int plane = 0; plane < planes; ++plane) {
        const CString suffix = plane_suffix(plane, planes);
        if (!p.UsesComponents(plane == 1)) {
            if (p.HasSplitAngles(run, plane))
                list->AddTextRow(CString(lang::Balancer::SetDefaultAngle().c_str()) + suffix,
                                 kDefaultAngle + plane, true);
            else
                list->AddTextRow(CString(lang::Balancer::SplitCorrectionWeight().c_str()) + suffix,
                                 kSplitAngles + plane, true);
        } else if (p.HasSplitComponents(run, plane)) {
            list->AddTextRow(CString(lang::Balancer::SetDefaultComponents().c_str()) + suffix,
                             kDefaultComponents + plane, true);
        } else {
            list->AddTextRow(CString(lang::Balancer::ChangeComponents().c_str()) + suffix,
                             kChangeComponents + plane, true);
        }
    }
}

void ScreenModulBalancer::OnMenu1Item(int index, int value, CString& text)
{
    if (!data_.IsOpen()) {
        // Clearing is taken over only with the project list open; otherwise that value goes to the
        // base class like the values not handled here.
        if (value == kNew)
            NewProject();
        else if (value == kClearData && ProjectListOpen())
            ClearProjects();
        else
            ScreenModulProject::OnMenu1Item(index, value, text);
        return;
    }
    if (value == kRtfReport) {
        SaveRtfReport();
    } else if (value == kCsvReport) {
        SaveCsvReport();
    } else if (value == kBalancingVectors) {
        ShowBalancingVectors();
    } else if (value == kTotalMass) {
        ShowTotalMass();
    } else if (value == kSplitAngles || value == kSplitAngles + 1) {
        EditSplitAngles(value - kSplitAngles);
    } else if (value == kChangeComponents || value == kChangeComponents + 1) {
        EditComponents(value - kChangeComponents);
    } else if (value == kDefaultAngle || value == kDefaultAngle + 1) {
        // A pair of undefined angles removes the split, which brings back the menu row for
        // splitting.
        data_.SetSplitAngles(value - kDefaultAngle, k7700::undef_value(), k7700::undef_value());
        RefreshMeasWnd();
    } else if (value == kDefaultComponents || value == kDefaultComponents + 1) {
        // The pair 0, 0 stands for the default. EditComponents passes zero-based numbers, so
        // typing 1 and 1 there arrives as this same pair.
        data_.SetComponents(value - kDefaultComponents, 0, 0);
        RefreshMeasWnd();
    }
}

void ScreenModulBalancer::FillMenu3(MyListBox* list)
{
    if (data_.IsOpen()) {
        list->AddTextRow(lang::MenuBalancerSettings::BasicSettings(), kBasicSettings, true);
        list->AddTextRow(lang::MenuBalancerSettings::UnitsSettings(), kUnitsSettings, true);
        list->AddTextRow(lang::MenuBalancerSettings::RotorSettings(), kRotorSettings, true);
    }
}

void ScreenModulBalancer::OnMenu3Item(int, int value, CString&)
{
    if (!data_.IsOpen())
        return;
    if (value == kBasicSettings)
        ShowBasicSettings();
    else if (value == kRotorSettings)
        ShowRotorSettings();
    else if (value == kUnitsSettings)
        ShowUnitsSettings();
}

void ScreenModulBalancer::ShowRotorSettings()
{
    if (!data_.IsOpen())
        return;
    BalRotorDialog dialog;
    // Init can throw, and it runs before BeforeSettingsDialog, so after a failure no hints have
    // been stopped and nothing has to be restored.
    try {
        dialog.Init(data_.Project());
    } catch (const utils::UtilsError& error) {
        error.Show();
        return;
    }
    RunRecordDialog(dialog, dialog.record, lang::MenuBalancerSettings::RotorSettings().c_str());
}

void ScreenModulBalancer::ShowUnitsSettings()
{
    if (!data_.IsOpen())
        return;
    BalUnitsDialog dialog;
    dialog.Init(data_.Project().GetRecord());
    dialog.showRotorRows = 1;
    RunRecordDialog(dialog, dialog.record, lang::MenuBalancerSettings::UnitsSettings().c_str());
}

// `edited` refers to the record inside the dialog, so it must be read after DoModal and while the
// dialog still lives. The project's own record stays untouched until ApplyRotorSettings; the null
// pointer means that the assignment of points is not edited here.
void ScreenModulBalancer::RunRecordDialog(ModalParamDlg& dialog, const k7700::BalancerRecord& edited,
                                          const CString& status)
{
    BeforeSettingsDialog();
    ShowStatusText(status);
    if (dialog.DoModal(false))
        ApplyRotorSettings(edited, nullptr);
    AfterSettingsDialog();
    HideStatusPopup();
}

// Belongs in a pair with AfterSettingsDialog around a modal dialog. The window may be replaced in
// between, so pointers to it must not be kept across the two calls.
void ScreenModulBalancer::BeforeSettingsDialog()
{
    FillKeysOld();
    UpdateTitle();
    // The hints stand still while the dialog covers them.
    if (measWnd_)
        measWnd_->StopHints();
}

void ScreenModulBalancer::AfterSettingsDialog()
{
    // ApplyRotorSettings may have made a new window; the hints are started on whichever exists
    // now. If there is none but a project is open, one is created for the first run.
    if (measWnd_) {
        measWnd_->StartHints();
    } else if (data_.IsOpen()) {
        data_.SelectFirstRun();
        CreateMeasWnd(BalancerMeasWnd::kRunView);
    }
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulBalancer::ShowBasicSettings()
{
    if (!data_.IsOpen())
        return;
    BalBasicDialog dialog;
    // At least one channel is offered, even when the instrument reports none.
    dialog.channelCount = static_cast<int>(std::max(1u, GlobalInstrument().GetAcChannelCount()));
    dialog.Init(data_.Project().GetRecord(), data_.Project().GetPlaneEntries());
    BeforeSettingsDialog();
    ShowStatusText(lang::MenuBalancerSettings::BasicSettings().c_str());
    if (dialog.DoModal(false)) {
        // Copies as many points as the dialog's plane count says: with 2 planes, points[0] and
        // points[1]. Their number must not exceed the dialog's array.
        std::vector<k7700::BalancerPlaneEntry> assignment(dialog.points, dialog.points + dialog.planes);
        ApplyRotorSettings(dialog.record, &assignment);
    }
    AfterSettingsDialog();
    HideStatusPopup();
}

// Takes one of two ways. Settings that invalidate the runs reset the balancing after a question
// and rebuild the window; others are applied in place, and a changed choice about a trial weight
// leads back to the run it concerns.
void ScreenModulBalancer::ApplyRotorSettings(const k7700::BalancerRecord& record,
                                             const std::vector<k7700::BalancerPlaneEntry>* assignment)
{
    k7700::ProjectBalancer& p = data_.Project();
    // The units are saved before the questions below, so they serve the next new balancing even if
    // the user then declines the change for this one.
    if (!(record == p.GetRecord())) {
        // Its units become those of the next new balancing.
        GlobalSettings().SetBalancerUnits(record);
        GlobalConfig().SaveBalancer();
    }
    if (p.NeedsRunReset(record)) {
        // An empty first run has nothing to lose, so the question is skipped. The window goes
        // before the runs it displays are reset, and is made anew for the first run.
        if (p.RunHasAnyValue(0) && MsgDlgYesNo(lang::Balancer::DeleteAll().c_str()) != msgbtn::Yes)
            return;
        measWnd_.reset();
        data_.ApplySettings(record, assignment);
        data_.SelectFirstRun();
        CreateMeasWnd(BalancerMeasWnd::kRunView);
        return;
    }
    // Compared before ApplySettings, since afterwards the old record is gone and no difference
    // could be found. A negative value means that no trial plane has changed.
    const int plane = p.FirstChangedTrialPlane(record);
    if (plane >= 0 && p.RunHasAnyValue(plane)) {
        trialInstructionsPending_ = true;
        // Later runs were measured under the old choice. If plane 0 has changed and run 1 holds
        // values, the user is asked first; if run 1 is empty, nothing would be lost.
        if (p.RunHasAnyValue(plane + 1) &&
            MsgDlgYesNo(lang::Balancer::DeleteRunsAfterTrialRunQuestion().c_str()) != msgbtn::Yes)
            return;
    }
    data_.ApplySettings(record, assignment);
    if (plane >= 0 && plane < data_.CurrentRun()) {
        // Steps back run by run until the run with the plane's number is current: from run 2 to
        // run 0 for plane 0. A failing PreviousRun ends the loop, so it cannot spin.
        while (data_.CurrentRun() > plane && data_.PreviousRun()) {
        }
        if (measWnd_)
            measWnd_->SetMode(p.HasCorrection(plane) ? BalancerMeasWnd::kResultView
                                                     : BalancerMeasWnd::kRunView);
    }
    RefreshMeasWnd();
}

void ScreenModulBalancer::NewProject()
{
    // The prompt starts with a proposed indexed name. If creation fails the loop asks again with
    // the name just typed, so the user can correct it; only Cancel or success leaves the loop.
    CString name = FormatIndexedName(projects_.root, lang::Moduls::Balancer().c_str());
    for (;;) {
        CTextEditDlg dlg(lang::Messages::EnterNewName().c_str(), name, 49, &excluded_name_characters(),
                         CTextEditDlg::kText);
        if (dlg.DoModal() != IDOK)
            return;
        name = dlg.GetText();
        GlobalSettings().GetBalancerDefaults(projects_.defaults);
        const int32_t code = projects_.CreateProject(name.str());
        if (code == 0) {
            if (GlobalSettings().useFlash)
                projects_.MarkOnFlash(name.str());
            FillProjectList();
            // Selects the new project in the refilled list, so it can be opened right away.
            if (MySelectDlg* list = SecondList()) {
                const int row = list->FindByText(name);
                if (row >= 0)
                    list->SetCurSel(row, true);
            }
            return;
        }
        MsgDlgOk(ErrorCodeText(code));
    }
}

void ScreenModulBalancer::ClearProjects()
{
    const std::vector<std::wstring> names = MarkedNames();
    if (!AskAboutChosen(lang::Messages::Clear(), lang::Messages::ClearItems(), names))
        return;
    // Remembered before the refill. The list is used without a null test here, because OnMenu1Item
    // calls this only while the project list is open.
    const int oldIndex = SecondList()->CurIndex();
    std::vector<CString> failures;
    {
        BusyNote note(lang::Messages::Clearing());
        for (const std::wstring& name : names) {
            // A failure is collected and the remaining projects are still cleared. Only projects
            // that were cleared are marked for the data disc.
            const int32_t code = projects_.ClearProject(name);
            if (code != 0)
                failures.push_back(ErrorCodeText(code));
            else if (GlobalSettings().useFlash && UseFlashDisc())
                projects_.MarkOnFlash(name);
        }
    }
    if (!failures.empty())
        MsgDlgOkJoined(lang::Messages::CannotClearItem(), failures);
    FillProjectList();
    // The old row is limited to the new list: index 7 with 5 rows left becomes 4. The test for an
    // empty list is needed because clamp requires an upper bound not below the lower one.
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(oldIndex, 0, list->Count() - 1), true);
}

// ---- the balancing job -------------------------------------------------------------------

bool ScreenModulBalancer::CanStartRun(bool forMeasurement)
{
    // The gate before new values enter the current run. It first tries to bring the project's
    // angle counting in line with the global setting; if the record still differs afterwards, the
    // run is refused, as its angles would be counted in the other direction.
    data_.SetAngleCounting(GlobalSettings().GetAnglesCounting(false));
    k7700::ProjectBalancer& p = data_.Project();
    const bool against = GlobalSettings().GetAnglesCounting(false);
    if ((p.GetRecord().angles_against_rotation != 0) != against) {
        CString text;
        text.Format(lang::GlobalDlg::AnglesCountingError().c_str(),
                    lang::MenuGlobals::GlobalSettings().c_str(), lang::GlobalDlg::AnglesCounting().c_str());
        MsgDlgOk(lang::Balancer::Error().c_str(), text);
        return false;
    }
    const int run = data_.CurrentRun();
    const bool blocks = p.GetRecord().correction_weights == k7700::BalancerRecord::kSlidingBlocks;
    if (blocks && !p.BlockAnglesComplete(run)) {
        MsgDlgOk(lang::Balancer::EnterSlidingBlocksAngles().c_str());
        // The editor is opened for the user, but the answer stays false: the start has to be
        // pressed again once the angles are in.
        EditSlidingBlockAngles();
        return false;
    }
    // Typed dynamic factors pass `false` and skip this check, because they need no trial weight.
    if (forMeasurement && p.TrialRunLacksTrialWeight(run)) {
        if (blocks) {
            MsgDlgOk(lang::Balancer::ChangeSomeSlidingBlocksPositions().c_str());
            EditSlidingBlockAngles();
        } else {
            MsgDlgOk(lang::BalancerError::TrialNotDefined().c_str());
            EditTrialWeight();
        }
        return false;
    }
    // Later runs build on this one, so they are dropped with the user's consent. Repeating run 0
    // while run 1 has values asks; if run 1 is empty there is no question.
    if (p.RunHasAnyValue(run + 1)) {
        if (MsgDlgYesNo(lang::Balancer::DeleteNext().c_str()) != msgbtn::Yes)
            return false;
    }
    // Nothing to drop leaves the file alone.
    if (p.GetRunCount() > run + 1)
        data_.DropRunsAfterCurrent();
    return true;
}

// Walks the planes and turns the bits of each entry into text, one line per bit. The same bits
// serve as errors and as warnings; the flag only selects which set is read.
std::vector<CString> ScreenModulBalancer::RunMessages(bool warnings) const
{
    const k7700::ProjectBalancer& p = data_.Project();
    const int planes = p.GetPlaneCount();
    const int run = data_.CurrentRun();
    std::vector<CString> lines;
    // The order in which the messages appear, not the numeric order of the bits. 0x08 comes last,
    // since its text grows by further lines: bits 0x09 give the line of 0x01 and then that of
    // 0x08.
    static const uint32_t order[] = {0x01, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80, 0x08};
    for (int plane = 0; plane < planes; ++plane) {
        uint8_t bits = 0;
        if (!(warnings ? p.GetEntryWarnings(run, plane, bits) : p.GetEntryFlags(run, plane, bits)))
            continue;
        for (uint32_t bit : order) {
            if ((bits & bit) == 0)
                continue;
            CString line = BalancerErrorBitText(bit, planes > 1, plane);
            if (bit == 0x08) {
                double percent = 0.0;
                p.GetTrialEffect(run, plane, percent);
                CString detail;
                detail.Format(L"\n(%s = %s%%)", lang::BalancerError::AmplChangeVector().c_str(),
                              PercentValueText(percent).GetString());
                line += detail;
                if (!warnings)
                    line += CString(L"\n") + lang::BalancerError::CannotContinue().c_str();
            }
            lines.push_back(line);
        }
    }
    return lines;
}

void ScreenModulBalancer::CheckRun(bool errorsOnly)
{
    // The window is refreshed first, so the user sees the values to which a message refers.
    RefreshMeasWnd();
    if (!data_.IsOpen())
        return;
    // Errors hide the warnings: while a run cannot be used, asking whether to accept a warning
    // would make no sense.
    const std::vector<CString> errors = RunMessages(false);
    if (!errors.empty()) {
        MsgDlgOkJoined(lang::Balancer::Error().c_str(), errors);
        return;
    }
    if (errorsOnly)
        return;
    const std::vector<CString> warnings = RunMessages(true);
    if (warnings.empty())
        return;
    CString joined;
    for (const CString& line : warnings)
        joined += (joined.IsEmpty() ? CString() : CString(L"\n")) + line;
    CMsgDlg box(lang::Balancer::Warning().c_str(), msgbtn::Cancel | msgbtn::Continue, 0, joined);
    // Cancel rejects the values that caused the warnings and redraws the run; any other way out of
    // the box keeps them.
    if (static_cast<uint32_t>(box.DoModal()) == msgbtn::Cancel) {
        data_.RejectWarnings();
        RefreshMeasWnd();
    }
}

void ScreenModulBalancer::ShowTrialInstructions()
{
    if (!trialInstructionsPending_ || !measWnd_)
        return;
    const k7700::ProjectBalancer& p = data_.Project();
    const int planes = p.GetPlaneCount();
    const int run = data_.CurrentRun();
    // These returns leave the flag set, so the hint waits for a later refresh at which a measured
    // trial run is current and the run after it is still empty.
    if (p.GetRecord().correction_weights == k7700::BalancerRecord::kSlidingBlocks || !p.IsTrialRun(run) ||
        !p.RunHasAnyValue(run) || p.RunHasAnyValue(run + 1))
        return;
    // After the last trial run the result comes next, so its hint waits for the result view: with
    // two planes, run 2 waits for the result while run 1 shows it in the run view.
    const int wanted = run == planes ? BalancerMeasWnd::kResultView : BalancerMeasWnd::kRunView;
    if (measWnd_->Mode() != wanted)
        return;
    // Cleared before a dialog opens, as the dialog handles messages and a refresh among them could
    // lead back here and ask twice.
    trialInstructionsPending_ = false;
    const std::vector<int> instructions = p.GetTrialInstructions(run);
    std::vector<CString> lines;
    for (size_t i = 0; i < instructions.size(); ++i) {
        const int plane = static_cast<int>(i) + 1;
        CString line;
        switch (instructions[i]) {
        case k7700::ProjectBalancer::kKeepTrial:
            if (planes == 1)
                line = lang::BalancerBasicDlg::KeepTrialInfo1().c_str();
            else
                line.Format(lang::BalancerBasicDlg::KeepTrialInfo2().c_str(), plane);
            break;
        case k7700::ProjectBalancer::kRemoveTrial:
            if (planes == 1)
                line = lang::BalancerBasicDlg::RemoveTrialInfo1().c_str();
            else
                line.Format(lang::BalancerBasicDlg::RemoveTrialInfo2().c_str(), plane);
            break;
        case k7700::ProjectBalancer::kAskTrialStays: {
            CString question;
            question.Format(lang::BalancerBasicDlg::KeepTrialQuestion().c_str(), plane, plane + 1);
            // The question replaces the plain notes: its answer is stored in data_ and the
            // function ends without showing lines collected so far. The text names the plane and
            // the one after it, such as 1 and 2.
            data_.SetKeepTrialTemporarily(MsgDlgYesNo(question) == msgbtn::Yes);
            return;
        }
        default:
            continue;
        }
        lines.push_back(line);
    }
    if (lines.empty())
        return;
    CString joined;
    for (const CString& line : lines)
        joined += (joined.IsEmpty() ? CString() : CString(L"\n")) + line;
    MsgDlgOk(joined);
}

void ScreenModulBalancer::EditMeasuredValues()
{
    // Typed readings have to meet the same conditions as measured ones, including a defined trial
    // weight.
    if (!CanStartRun(true))
        return;
    k7700::ProjectBalancer& p = data_.Project();
    const k7700::BalancerRecord& rec = p.GetRecord();
    const int planes = p.GetPlaneCount();
    const k7700::ConstraintList speedLimits = p.GetSpeedLimits();
    bool any = false;
    for (int point = 0; point < planes; ++point) {
        // The stored reading is offered for editing; the values stay undefined where the run has
        // none.
        double amplitude = k7700::undef_value(), phase = k7700::undef_value(), speed = k7700::undef_value();
        data_.GetRunVector(point, amplitude, phase, speed);
        const CString caption = point_caption(point, planes);
        CString text;
        // Cancelling any of the three prompts ends the entry, but points already stored stay.
        // Cancelling at the phase of the second point keeps the first point complete and leaves
        // the second as it was.
        if (!EditValueDouble(entry_label(lang::Balancer::Ampl(), UnitText(&rec.amplitude_unit)), caption,
                             CString(), text, k7700::constraints_positive(), amplitude))
            break;
        text.Empty();
        if (!EditValueDouble(entry_label(lang::Balancer::Phase(), L"\u00B0"), caption, CString(), text,
                             k7700::constraints_angle(), phase))
            break;
        text.Empty();
        if (!EditValueDouble(entry_label(lang::Balancer::Speed(), UnitText(&rec.speed_unit)), caption,
                             CString(), text, speedLimits, speed))
            break;
        data_.StoreValues(point, now_time(), true, amplitude, phase, speed);
        any = true;
    }
    if (!any)
        return;
    // The check runs before the hint is made due, so the user can still reject the values;
    // ShowTrialInstructions then finds the run as it was left.
    CheckRun(false);
    if (p.IsTrialRun(data_.CurrentRun()))
        trialInstructionsPending_ = true;
    RefreshMeasWnd();
}

void ScreenModulBalancer::EditTrialWeight()
{
    k7700::ProjectBalancer& p = data_.Project();
    const int run = data_.CurrentRun();
    const int plane = p.TrialPlaneOfRun(run);
    // A negative plane means that this run has no trial weight to edit.
    if (plane < 0)
        return;
    // A new trial weight makes the readings of this run worthless too, so its own values count
    // here, not only those of the next run.
    if (p.RunHasAnyValue(run + 1) || p.RunHasAnyValue(run)) {
        if (MsgDlgYesNo(lang::Balancer::DeleteNext().c_str()) != msgbtn::Yes)
            return;
    }
    const k7700::BalancerRecord& rec = p.GetRecord();
    double mass = k7700::undef_value(), angle = k7700::undef_value();
    data_.GetTrialWeight(plane, mass, angle);
    CString caption;
    if (p.GetPlaneCount() == 1)
        caption = lang::Balancer::TrialWeight().c_str();
    else
        caption.Format(lang::Balancer::TrialWeightInPlane().c_str(), plane + 1);
    CString hint;
    const double recommended = data_.GetRecommendedTrialMass();
    // The recommendation is shown only when it can be computed. %.3g rounds to three significant
    // digits: 12.3456 is shown as 12.3.
    if (k7700::is_defined(recommended))
        hint.Format(L"%s: %.3g %s", lang::Balancer::RecommendedTrial().c_str(), recommended,
                    UnitText(&rec.mass_unit).GetString());
    CString text;
    double newMass = 0.0;
    if (!EditValueDouble(entry_label(lang::Common::Mass(), UnitText(&rec.mass_unit)), caption, hint, text,
                         p.GetWeightLimits(), newMass))
        return;
    // Nothing is dropped until the mass has been accepted, so cancelling the first prompt leaves
    // the runs untouched.
    data_.DropRunsAfterCurrent();
    data_.ResetCurrentRun(true);
    // The value used if the angle prompt is cancelled: the earlier angle, or 0 without one. The
    // new mass is stored in either case, because the runs have already been reset.
    double newAngle = k7700::is_defined(angle) ? angle : 0.0;
    const int components = p.ComponentsOf(plane == 1);
    text.Empty();
    if (components > 2) {
        int component = 1;
        std::vector<std::shared_ptr<k7700::Extreme<int>>> limits = p.GetComponentLimits(plane == 1);
        // A position is turned into an angle by equal steps from 0: component 3 of 8 gives 2 * 360
        // / 8 = 90 degrees. The product is formed with 360.0, so no fraction is lost.
        if (EditValueInt(lang::Balancer::Component().c_str(), caption, CString(), text, limits, component))
            newAngle = (component - 1) * 360.0 / components;
    } else {
        double typed = 0.0;
        if (EditValueDouble(entry_label(lang::Balancer::Angle(), L"\u00B0"), caption, CString(), text,
                            k7700::constraints_angle(), typed))
            newAngle = typed;
    }
    data_.StoreTrialWeight(plane, newMass, newAngle);
    CheckRun(false);
}

void ScreenModulBalancer::EditDynamicFactors()
{
    if (!CanStartRun(false))
        return;
    k7700::ProjectBalancer& p = data_.Project();
    if (!p.IsTrialRun(data_.CurrentRun()))
        return;
    const int planes = p.GetPlaneCount();
    bool any = false;
    for (int plane = 0; plane < planes; ++plane) {
        const CString caption = point_caption(plane, planes);
        CString text;
        double amplitude = 0.0, phase = 0.0;
        if (!EditValueDouble(lang::Balancer::DFA().c_str(), caption, CString(), text,
                             k7700::constraints_positive(), amplitude))
            break;
        text.Empty();
        if (!EditValueDouble(lang::Balancer::DFP().c_str(), caption, CString(), text,
                             k7700::constraints_angle(), phase))
            break;
        // Stored plane by plane; a cancel leaves the planes already entered in place, and `any`
        // still brings on the check.
        data_.StoreDynamicFactor(plane, now_time(), amplitude, phase);
        any = true;
    }
    if (any)
        CheckRun(false);
}

void ScreenModulBalancer::EditSlidingBlockAngles()
{
    k7700::ProjectBalancer& p = data_.Project();
    const int run = data_.CurrentRun();
    const bool trial = p.IsTrialRun(run);
    // In a trial run the moved blocks are the trial itself, so the readings of that run become
    // void as well. In other runs only later values are at stake.
    if (p.RunHasAnyValue(run + 1) || (trial && p.RunHasAnyValue(run))) {
        if (MsgDlgYesNo(lang::Balancer::DeleteNext().c_str()) != msgbtn::Yes)
            return;
    }
    if (p.GetRunCount() > run + 1)
        data_.DropRunsAfterCurrent();
    if (trial && p.RunHasAnyValue(run))
        data_.ResetCurrentRun(true);
    const int planes = p.GetPlaneCount();
    // A negative count is raised to 0, because it is converted to size_t below, where it would
    // become a huge size.
    const int blocks = std::max(0, p.GetRecord().sliding_blocks_number);
    bool any = false;
    for (int plane = 0; plane < planes; ++plane) {
        const CString caption = point_caption(plane, planes);
        // The angles stored so far; a cancelled block keeps its angle and
        // skips the rest of the plane.
        std::vector<double> angles = data_.GetBlockAngles(plane);
        // Fits the stored list to the present number of blocks: missing angles are undefined,
        // surplus ones are cut off.
        angles.resize(static_cast<size_t>(blocks), k7700::undef_value());
        bool taken = false;
        for (int block = 0; block < blocks; ++block) {
            CString label;
            label.Format(L"%s %d \u00B0", lang::Balancer::Angle().c_str(), block + 1);
            CString text;
            double angle = 0.0;
            if (!EditValueDouble(label, caption, CString(), text, k7700::constraints_angle(), angle))
                break;
            angles[static_cast<size_t>(block)] = k7700::normalize_angle_180(angle);
            taken = true;
        }
        // A plane in which no angle was entered is not written, so cancelling at its first block
        // changes nothing there.
        if (taken) {
            data_.SetBlockAngles(plane, angles);
            any = true;
        }
    }
    if (any)
        RefreshMeasWnd();
}

void ScreenModulBalancer::EditSplitAngles(int plane)
{
    if (!data_.IsOpen() || plane < 0 || plane >= data_.Project().GetPlaneCount())
        return;
    // The menu row named the plane; the prompts stand alone.
    const CString mark = angle_mark(data_.Project().GetRecord());
    const CString caption;
    double first = 0.0, second = 0.0;
    CString text;
    // Both angles are needed for a split; it is written after the second prompt, so a cancel keeps
    // the former state.
    if (!EditValueDouble(CString(lang::Balancer::EnterFirstAngle().c_str()) + L" [" + mark + L"]", caption,
                         CString(), text, k7700::constraints_angle(), first))
        return;
    text.Empty();
    if (!EditValueDouble(CString(lang::Balancer::EnterSecondAngle().c_str()) + L" [" + mark + L"]", caption,
                         CString(), text, k7700::constraints_angle(), second))
        return;
    data_.SetSplitAngles(plane, first, second);
    RefreshMeasWnd();
}

void ScreenModulBalancer::EditComponents(int plane)
{
    const k7700::ProjectBalancer& p = data_.Project();
    // The plane must take its weight at fixed components; for weights at any angle EditSplitAngles
    // is the matching editor.
    if (!data_.IsOpen() || plane < 0 || plane >= p.GetPlaneCount() || !p.UsesComponents(plane == 1))
        return;
    const int count = p.ComponentsOf(plane == 1);
    const auto limits = p.GetComponentLimits(plane == 1);
    const CString caption;
    CString first, second;
    first.Format(L"%s (1 - %d)", lang::Balancer::EnterFirstComponent().c_str(), count);
    second.Format(L"%s (1 - %d)", lang::Balancer::EnterSecondComponent().c_str(), count);
    int component1 = 1, component2 = 1;
    CString text;
    if (!EditValueInt(first, caption, CString(), text, limits, component1))
        return;
    text.Empty();
    if (!EditValueInt(second, caption, CString(), text, limits, component2))
        return;
    // The prompts count from 1 and data_ from 0, so components 3 and 4 are passed as 2 and 3.
    data_.SetComponents(plane, component1 - 1, component2 - 1);
    RefreshMeasWnd();
}

// ---- measuring -------------------------------------------------------------------------

void ScreenModulBalancer::StartRun()
{
    if (IsMeasuring() || !measWnd_)
        return;
    UpdateTitle();
    // Battery and general start conditions come before CanStartRun, which may delete later runs; a
    // start refused here leaves the project unchanged.
    if (CheckBattery(true) || !MeasEngineGuiUtils::CanStart())
        return;
    if (!CanStartRun(true))
        return;
    std::vector<CString> errors;
    // From here on each failure leaves through OnMeasStopped, which ends the engine and brings
    // items, keys and title back in order. A plain return would leave the page measuring.
    engine_ = std::make_unique<MeasEngine>();
    if (!engine_->BeginInit(errors, ProjectName().str())) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        OnMeasStopped();
        return;
    }
    SetupInstrument();
    if (!CheckBoardsBeforeStart()) {
        OnMeasStopped();
        return;
    }
    std::vector<k7700::DataBuffer*> buffers;
    // data_ prepares the items of the run and lists their buffers. The engine is given these
    // pointers, so data_ must not release the items before EndEngine.
    data_.PrepareItems(buffers);
    RefreshMeasWnd();
    RefreshKeys();
    // Buffers are added one at a time. The message lists are emptied or made new each time, so a
    // message shows only what belongs to its own buffer.
    for (k7700::DataBuffer* buffer : buffers) {
        int32_t code = 0;
        std::vector<CString> warnings;
        errors.clear();
        const bool added = engine_->AddMeas(buffer, buffers, code, errors, warnings);
        if (added && warnings.empty())
            continue;
        // The user may go on after a warning and also after an error; in the latter case the
        // measurement runs without the refused buffer.
        CMsgDlg box(added ? lang::Messages::Warning() : lang::Messages::Error(),
                    msgbtn::RunMeas | msgbtn::StopMeas, 0, CString());
        box.SetLines(added ? warnings : errors);
        if (box.DoModal() != msgbtn::RunMeas) {
            OnMeasStopped();
            return;
        }
    }
    // If all buffers were refused and the user still went on, there is nothing to measure.
    if (engine_->Buffers().empty()) {
        MsgDlgOk(lang::Messages::NoMeasurableGraph());
        OnMeasStopped();
        return;
    }
    errors.clear();
    // Closes the setup and so must follow the last AddMeas and precede Start.
    if (!engine_->EndInitialisation(errors)) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        OnMeasStopped();
        return;
    }
    CheckStartMode(false);
    measWnd_->UpdatePolarScale();
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Create(&KeyStrip1(), engine_->GetModuls(), false, false);
    gui->externalMultiplexer = engine_->HasMultiplexer();
    errors.clear();
    LogMeasStarting();
    if (!engine_->Start(errors)) {
        RefuseStart(errors);
        OnMeasStopped();
        return;
    }
    // The timer starts only after the engine has started, so a refused start leaves none behind.
    // Keys and title follow, now showing Stop.
    gui->StartTimer(this, false);
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulBalancer::SetupInstrument()
{
    Instrument& instrument = GlobalInstrument();
    // Earlier trigger settings are removed first; source and slope are set afterwards, as the
    // reset would otherwise undo them.
    instrument.ResetTriggers();
    // The online meter measures until stopped; a single reading ends by
    // itself. The phase is referred to the tacho's rising edge.
    instrument.SetStartMode(data_.Project().GetRecord().meas_mode == 0 ? 1 : 0);
    instrument.SetTriggerSource(k7700::TRIGGER_TACHO);
    instrument.SetTriggerSlope(0);
}

void ScreenModulBalancer::StopMeas()
{
    // Only tells the engine to stop. The readings are stored later, in OnMeasStopped.
    if (Engine() != nullptr)
        Engine()->StopAll(false, true);
}

void ScreenModulBalancer::RefreshGraph()
{
    // The window is updated only while a run is measured, but the preview also outside of it.
    if (IsMeasuring() && measWnd_)
        measWnd_->OnMeasTimer();
    // The preview's cursor follows the record being measured.
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
}

void ScreenModulBalancer::OnMeasStopped()
{
    RefreshPreview();
    // The engine ends before its buffers are read or freed. The result tells whether an error has
    // been shown already, so the first buffer error is not reported twice.
    const bool reported = EndEngine();
    if (!reported && data_.HasBufferError())
        MsgDlgOk(CString(data_.FirstBufferError().c_str()));
    // Without items there are no readings to store, for example when BeginInit failed; then only
    // the cleaning up is done.
    if (data_.ItemCount() > 0)
        data_.StoreMeasuredValues();
    else
        data_.FreeItems();
    // As with typed readings, the check comes before the hint is made due, so a run rejected here
    // brings up no instructions.
    CheckRun(false);
    if (data_.IsOpen() && data_.Project().IsTrialRun(data_.CurrentRun()))
        trialInstructionsPending_ = true;
    ShowTrialInstructions();
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}

// ---- reports -----------------------------------------------------------------------------

bool ScreenModulBalancer::SaveRtfReport()
{
    if (!data_.IsOpen())
        return false;
    k7700::BalReport report;
    report.SetVectorPainter(PaintReportVectors);
    // A busy note with its progress while the template is filled in; it
    // closes before the result is told.
    std::unique_ptr<BusyNote> note;
    // The callback captures `note` by reference, so `note` must exist until Create has returned.
    // The note is made at the first progress call, which means that a report failing before that
    // shows none.
    report.SetProgress([&note](int percent) {
        if (!note)
            note = std::make_unique<BusyNote>(CString(lang::MenuBalancer::BalancingReport()), false, true, 0,
                                              100);
        note->SetProgress(percent);
    });
    const std::wstring folder = report_folder();
    // An empty folder means that the user gave up choosing one; Create is then not called and the
    // report counts as not saved.
    const bool saved = !folder.empty() && report.Create(folder, &data_.Project());
    note.reset();
    if (!saved)
        MainLog.LogFormat(0, L"balancing report not saved: %s", report.LastError().c_str());
    report_saved(saved);
    return saved;
}

// Both pictures share this frame. `paint` is a plain function pointer, so a painter has to be a
// static member or free function and gets all it needs as arguments.
void ScreenModulBalancer::ShowPicture(const CString& title,
                                      void (*paint)(CDC*, const RECT&, const k7700::ProjectBalancer&))
{
    if (!data_.IsOpen())
        return;
    const RECT page = DialogPageRect();
    DlgImage dialog;
    dialog.SetRect(page.left + 25, page.top + 15, page.right - 25, page.bottom - 15);
    dialog.SetCaption(title);
    // The picture is painted once, before the dialog opens. If no bitmap can be prepared, the
    // dialog still opens without it.
    if (CDC* dc = dialog.PrepareBitmap()) {
        const RECT area = dialog.PictureRect();
        // The bitmap has its own origin, so the area is moved to (0, 0) and keeps its size:
        // 30..630 becomes 0..600.
        paint(dc, RECT{0, 0, area.right - area.left, area.bottom - area.top}, data_.Project());
    }
    dialog.DoModal();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulBalancer::ShowTotalMass()
{
    ShowPicture(lang::MenuBalancer::TotalMass().c_str(), &ScreenModulBalancer::PaintTotalMass);
}

void ScreenModulBalancer::ShowBalancingVectors()
{
    ShowPicture(lang::MenuBalancer::BalancingVectors().c_str(), &ScreenModulBalancer::PaintVectors);
}

void ScreenModulBalancer::PaintTotalMass(CDC* dc, const RECT& area, const k7700::ProjectBalancer& project)
{
    // The background is filled before the plane count is checked, so an unsuitable project gives
    // an empty picture and not leftover pixels.
    dc->FillSolidRect(&area, theme().Colour(2));
    const int planes = project.GetPlaneCount();
    if (planes < 1 || planes > 2)
        return;
    const k7700::BalancerRecord& rec = project.GetRecord();
    const CString unit = L"[" + UnitText(&rec.mass_unit) + L"]";
    CFont* oldFont = dc->SelectObject(&theme().fontTextBold);
    dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(theme().Colour(23));
    // Measured while the bold font is selected; the same height is then used for the rows in the
    // normal font.
    const int h = text_row_height(dc) + 2;
    // The planes share the width evenly: 600 pixels give two columns of 300, or one of 600.
    const int w = (area.right - area.left) / planes;
    for (int plane = 0; plane < planes; ++plane) {
        const RECT r{area.left + plane * w, area.top, area.left + (plane + 1) * w, area.bottom};
        CString title;
        title.Format(L"%s %d", lang::Balancer::Plane().c_str(), plane + 1);
        RECT t{r.left, r.top, r.right, r.top + h};
        dc->SelectObject(&theme().fontTextBold);
        dc->DrawText(title.GetString(), -1, &t, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        k7700::BalancerCorrection c;
        project.GetTotalCorrection(plane, c);
        struct Line {
            CString label, value, unit;
        };
        std::vector<Line> lines;
        const CString mass = lang::Common::Mass().c_str();
        // A weight at any angle gives two rows, angle and mass; a weight split over fixed
        // components gives four, a mass and a position for each of two components.
        if (!project.UsesComponents(plane == 1)) {
            lines.push_back({CString(lang::Balancer::Angle().c_str()) + L":", FormatSignedOneDecimal(c.angle),
                             L"[\u00B0]"});
            lines.push_back({mass + L":", FormatNumberSigned(c.mass, false), unit});
        } else {
            const CString component = lang::Balancer::Component().c_str();
            CString p1, p2;
            p1.Format(L"%d", c.position1);
            p2.Format(L"%d", c.position2);
            lines.push_back({mass + L" 1:", FormatNumberSigned(c.mass1, false), unit});
            lines.push_back({component + L" 1:", p1, CString()});
            lines.push_back({mass + L" 2:", FormatNumberSigned(c.mass2, false), unit});
            lines.push_back({component + L" 2:", p2, CString()});
        }
        // Five rows at the bottom; the picture between them and the title.
        const int blockTop = r.bottom - 5 * h;
        // The widest label decides where the values start, so they line up in a column. It is
        // measured in the normal font, in which the labels are drawn.
        int labelWidth = 0;
        dc->SelectObject(&theme().fontText);
        for (const Line& line : lines) {
            RECT m{0, 0, 0, 0};
            dc->DrawText(line.label.GetString(), -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            labelWidth = std::max(labelWidth, static_cast<int>(m.right - m.left));
        }
        int y = blockTop;
        for (const Line& line : lines) {
            RECT l{r.left + 5, y, r.left + 5 + labelWidth, y + h};
            dc->SelectObject(&theme().fontText);
            dc->DrawText(line.label.GetString(), -1, &l, DT_SINGLELINE | DT_NOPREFIX);
            RECT v{l.right + 8, y, r.right, y + h};
            dc->SelectObject(&theme().fontTextBold);
            const CString value = line.unit.IsEmpty() ? line.value : line.value + L" " + line.unit;
            dc->DrawText(value.GetString(), -1, &v, DT_SINGLELINE | DT_NOPREFIX);
            y += h;
        }
        const RECT picture{r.left + 5, t.bottom + 5, r.right - 5, blockTop - 5};
        // In a height of 40 pixels or less the picture is left out and the numbers stand alone.
        if (picture.bottom - picture.top > 40)
            BalancerMeasWnd::PaintResultPicture(dc, picture, c, project, plane, false);
    }
    // Colour and font go back to the caller's, so the DC does not keep pointing at the theme's
    // font.
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
}

void ScreenModulBalancer::PaintVectors(CDC* dc, const RECT& area, const k7700::ProjectBalancer& project)
{
    dc->FillSolidRect(&area, theme().Colour(2));
    k7700::BalancerVectorSet vectors;
    project.FillPolarVectors(vectors);
    const int points = vectors.GetListCount();
    if (points < 1)
        return;
    // One maximum for all points gives their diagrams the same scale, so equal lengths mean equal
    // amplitudes; without any length, 1.0 serves as the scale.
    double maximum = 0.0;
    for (int list = 0; list < points; ++list)
        for (const auto& v : vectors.GetList(list))
            maximum = std::max(maximum, std::hypot(v.x, v.y));
    const double scale = maximum > 0.0 ? BalancerMeasWnd::NiceScale(maximum) : 1.0;
    CFont* oldFont = dc->SelectObject(&theme().fontTextBold);
    dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(theme().Colour(23));
    const int h = text_row_height(dc) + 2;
    const int w = (area.right - area.left) / points;
    for (int point = 0; point < points; ++point) {
        RECT r{area.left + point * w, area.top, area.left + (point + 1) * w, area.bottom};
        // A single point needs no caption, and its diagram takes the whole height. With two points
        // each diagram begins 5 pixels below its caption.
        if (points > 1) {
            RECT t{r.left, r.top, r.right, r.top + h};
            dc->SelectObject(&theme().fontTextBold);
            dc->DrawText(point_caption(point, points).GetString(), -1, &t,
                         DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
            r.top = t.bottom + 5;
        }
        BalancerMeasWnd::PaintRunsPolar(dc, r, vectors, point, -1, scale, false, UnitText(&vectors.GetUnit()),
                                        nullptr, project.GetPlaneCount(), nullptr, true);
    }
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
}

// Writes the project's values as text beside the other reports and tells the user the outcome.
// Without a folder or a valid name it ends before that message.
bool ScreenModulBalancer::SaveCsvReport()
{
    if (!data_.IsOpen())
        return false;
    const std::wstring folder = report_folder();
    const std::wstring name = data_.Project().GetFileName();
    if (folder.empty() || !k7700::is_valid_file_name(name))
        return false;
    k7700::ensure_dir(folder);
    // The date in the report is that of the project file's last change, not the time of saving the
    // report.
    const std::string dateText = file_time_text(k7700::join_path(data_.Project().GetFolder(), name));
    std::ofstream out(std::filesystem::path(sys::wide_to_utf8(k7700::join_path(folder, name + L".csv"))));
    if (out)
        data_.Project().WriteCsvReport(out, dateText, k7700::BalancerCsvKeys());
    // Written data may still sit in the stream's buffer. Flushing first lets a failed write, such
    // as on a full disc, show in the stream's state, which is what `saved` reads.
    out.flush();
    const bool saved = static_cast<bool>(out);
    report_saved(saved);
    return saved;
}
