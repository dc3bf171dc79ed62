/*
 * Draws the screens of a test sequence as a few centred text lines and handles their keys, ticks
 * and runs. One family polls run_ in Tick and shows its values; the other owns four data buffers,
 * hands them to the page's engine and reads the results back under each buffer's lock. The
 * calibrating screens work in phases: CanStart prepares the calibration block in the flash or asks
 * for the reference, the run measures, and OnStopped computes the new values, asks and writes
 * them. block_, reference_ and phase_ carry the state between these calls, so that order must
 * hold. A phase moves on by itself only after a successful write.
 */
#include "modules/calibration/gui/testscreen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/iniconfig.h"
#include "app/inifuncs.h"
#include "core/base/units.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/kr7device.h"
#include "graphs/gui/textwindow.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "platform/gui/gdi.h"
#include "platform/gui/wnddc.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/pages/screenmodul.h"
#include "ui/widgets/theme.h"

namespace
{

// The pattern must hold exactly one floating-point conversion, as the one double is all that is
// passed for it.
CString Format(const wchar_t* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// A typed number through the text entry of the settings dialogs.
bool EnterText(const CString& title, const CString& initial, int maxLength, CString& typed)
{
    // The request is filled once and serves both ways of asking: an installed entry function
    // answers in place of the dialog, otherwise the dialog is built from the same fields.
    TextEntryRequest request;
    request.prompt = title;
    request.initial = initial;
    request.maxLength = maxLength;
    request.mode = CTextEditDlg::kNumber;
    if (const TextEntryFunction& entry = ParamTextEntry())
        return entry(request, typed);
    CTextEditDlg editor(request.prompt, request.initial, request.maxLength, nullptr, request.mode);
    const bool ok = editor.DoModal() == 1;
    // Filled however the dialog was closed, so callers must look at the result before they use the
    // text.
    typed = editor.GetText();
    return ok;
}

// The fields of a wideband RMS reading (detection RMS, no statistical
// averaging) over [fmin, fmax] Hz, each reading `samples` long.
std::function<void(k7700::DataCellTypeParam&)> wideband_rms(float fmin, float fmax, uint32_t samples)
{
    // Captures by value, so the returned function stays valid after this call. The sample count
    // sets the length of a reading: 65536 samples at 65536 Hz last one second.
    return [fmin, fmax, samples](k7700::DataCellTypeParam& r) {
        k7700::WidebandParams& p = r.params.wideband;
        p.detectType = static_cast<k7700::DetectTypes>(0);
        p.fmin = fmin;
        p.samples = samples;
        p.statAvgType = static_cast<k7700::StatAveragingTypes>(0);
        p.fmax = fmax;
    };
}

// The limits and counts of section "TESTS", read from the settings file as
// it stands.
double test_limit(const std::wstring& key, double def)
{
    return IniReadDouble(L"TESTS", key, def, GlobalConfig().SettingsPath());
}

// Like test_limit, but for whole numbers: averages and delays.
int32_t test_count(const std::wstring& key, int32_t def)
{
    return IniReadInt(L"TESTS", key, def, GlobalConfig().SettingsPath());
}

} // namespace

// The client area of the page below its key strips, in client coordinates.
RECT PageWorkArea(Screen& page)
{
    RECT area;
    page.GetClientRect(&area);
    for (CMyStatusBar* strip : {&page.KeyStrip1(), &page.KeyStrip2()}) {
        // A strip without a window takes no room, and asking for its rectangle would fail.
        if (!strip->m_hWnd)
            continue;
        // GetWindowRect answers in screen coordinates, hence the conversion. Taking the maximum
        // makes the order of the strips irrelevant: bottoms at 30 and 60 give a top of 60.
        RECT r;
        strip->GetWindowRect(&r);
        page.ScreenToClient(&r);
        area.top = std::max(area.top, r.bottom);
    }
    return area;
}

// ------------------------------------------------------------ TestScreen

TestScreen::~TestScreen()
{
    // The window goes first, while plain_ still exists, because plain_ was created as its child;
    // the object is released afterwards. The derived parts are already gone here, so virtual calls
    // made meanwhile reach the versions of this class.
    if (m_hWnd)
        DestroyWindow();
    plain_.reset();
}

int TestScreen::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // The choice is made at creation: setting usesPlain_ later creates no plain_, so a screen that
    // wants it must say so before its window exists.
    if (usesPlain_) {
        plain_ = std::make_unique<CGraphPlain>();
        RECT client{};
        GetClientRect(&client);
        plain_->Create(this, client, static_cast<UINT>(-1));
    }
    return 0;
}

void TestScreen::OnSize(UINT, int cx, int cy)
{
    if (plain_ && plain_->m_hWnd) {
        // Moved without a repaint, since RedrawPlain draws the whole content for the new size
        // right after.
        plain_->MoveWindow(0, 0, cx, cy, FALSE);
        RedrawPlain();
    }
}

void TestScreen::SetLines(std::vector<CString> lines, std::vector<bool> alarms, CString corner)
{
    // Callers may pass fewer alarm flags than lines, or none. Padding with false keeps both lists
    // the same length, which DrawLines relies on when it indexes them together.
    alarms.resize(lines.size(), false);
    // Ticks deliver the same text again and again; leaving here when nothing changed saves the
    // redraw and its flicker.
    if (lines == lines_ && alarms == alarms_ && corner == corner_)
        return;
    lines_ = std::move(lines);
    alarms_ = std::move(alarms);
    corner_ = std::move(corner);
    // With plain_ the lines are drawn at once, otherwise a paint message is requested. Before the
    // window exists the lines are only stored, and the first paint shows them.
    if (plain_ && plain_->m_hWnd)
        RedrawPlain();
    else if (m_hWnd)
        Invalidate();
}

void TestScreen::RedrawPlain()
{
    // The drawing has to stay between BeginDraw and EndDraw, and the size comes from the inner
    // rectangle of plain_, not from this window.
    CDC& dc = plain_->BeginDraw();
    DrawLines(dc, plain_->InnerRect());
    plain_->EndDraw();
}

void TestScreen::OnPaint()
{
    // Needed even when plain_ shows the lines: constructing it validates the window, and without
    // that Windows would keep sending paint messages.
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillRect(&client, theme().Brush(16));
    if (!plain_)
        DrawLines(dc, client);
}

void TestScreen::DrawLines(CDC& dc, const RECT& client)
{
    dc.SetBkMode(TRANSPARENT);
    // Six pixels of margin on each side, the same as the bands below use.
    const int width = client.right - client.left - 12;
    const int height = client.bottom - client.top;
    if (lines_.empty() || width <= 0)
        return;
    // The largest font in which the widest line fits and all lines fit.
    const FontTable& fonts = theme().normalFonts;
    // Searched from the largest font down. If none fits, the loop ends with font 0 and with
    // lineHeight measured for font 0, so the two still belong together. Four lines in a height of
    // 200 need a line height of 50 or less.
    int font = 0;
    int lineHeight = 0;
    for (int f = FontTable::kCount - 1; f >= 0; --f) {
        CFont* before = dc.SelectObject(fonts.Get(f));
        int widest = 0;
        for (const CString& line : lines_)
            widest = std::max<int>(widest, dc.GetTextExtent(line).cx);
        lineHeight = dc.GetTextExtent(L"0").cy;
        // The old font goes back after each trial, so no font of the table stays selected in the
        // device context.
        dc.SelectObject(before);
        if (widest <= width && lineHeight * static_cast<int>(lines_.size()) <= height) {
            font = f;
            break;
        }
    }
    CFont* before = dc.SelectObject(fonts.Get(font));
    // Centres the block of lines: in an area from 0 to 200, four lines of 40 start at 100 - 80 =
    // 20.
    int top = (client.top + client.bottom) / 2 - lineHeight * static_cast<int>(lines_.size()) / 2;
    for (size_t i = 0; i < lines_.size(); ++i) {
        dc.SetTextColor(alarms_[i] ? theme().graph.textError : theme().graph.textNotSelected);
        RECT band{client.left + 6, top, client.right - 6, top + lineHeight};
        dc.DrawText(lines_[i], &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        top += lineHeight;
    }
    dc.SelectObject(before);
    // The corner text has a fixed font and is drawn last, over the lines; it takes no part in the
    // search for the font size.
    if (!corner_.IsEmpty()) {
        before = dc.SelectObject(fonts.Get(4));
        dc.SetTextColor(theme().graph.textNotSelected);
        RECT r{client.left, client.top + 2, client.right - 6, client.bottom};
        dc.DrawText(corner_, &r, DT_RIGHT | DT_TOP | DT_SINGLELINE);
        dc.SelectObject(before);
    }
}

// ------------------------------------------------------------ TestScreenStat

TestScreenStat::TestScreenStat(ScreenModul* page) : TestScreen(page), run_(GlobalInstrument().GetModul(0)) {}

void TestScreenStat::Tick()
{
    // Polled first, so that the values shown are those of this tick.
    run_.Tick();
    ShowValues();
}

void TestScreenStat::SetParams(const StatParams& params)
{
    // Kept here as well as in run_: the stroboscope reads params_ back to step the frequency and
    // to choose its legends.
    params_ = params;
    run_.SetParams(params);
    ShowValues();
}

// ------------------------------------------------------------ temperature and battery

TestKeys TestScreenTmprAndBat::Keys()
{
    return TestKeys{};
}

void TestScreenTmprAndBat::ShowValues()
{
    const StatValues& v = Values();
    SetLines({CString(L"Tin: ") + TemperatureText(v.c).c_str(),
              CString(L"Tout: ") + TemperatureText(v.d).c_str(),
              CString(L"Vbat: ") + BatteryText(v.b).c_str()});
}

// ------------------------------------------------------------ stroboscope

TestScreenStrobo::TestScreenStrobo(ScreenModul* page) : TestScreenStat(page)
{
    // Starts in the user mode at 1 Hz. The run gets the parameters directly instead of through
    // SetParams, so nothing is shown yet.
    params_ = StatParams{0, 1.0f};
    run_.SetParams(params_);
}

double TestScreenStrobo::ShownFrequency() const
{
    // The low byte of the mode decides: zero means the frequency set by the user, anything else
    // the one converted from the tacho reading.
    return (params_.mode & 0xFF) != 0 ? TachoFrequency(Values().a) : params_.value;
}

TestKeys TestScreenStrobo::Keys()
{
    // The places in the array match the handlers: the first is F10 (RPM), the second Tab (Hz), the
    // third Escape (TACHO).
    TestKeys k;
    k.keys[0] = {L"RPM", true};
    k.keys[1] = {L"Hz", true};
    k.keys[2] = {L"TACHO", true};
    // The arrows step the frequency the user sets, Up and Down by one RPM,
    // Left and Right by one hertz, in either mode; following the tacho
    // their legend is off.
    k.hasArrows = true;
    k.arrowsEnabled = true;
    k.arrowLegend = (params_.mode & 0xFF) == 0;
    k.upDownLegend = L"RPM";
    k.leftRightLegend = L"Hz";
    return k;
}

void TestScreenStrobo::ShowValues()
{
    const double hz = ShownFrequency();
    SetLines({(params_.mode & 0xFF) != 0 ? CString(L"TACHO") : CString(L"USER"), Format(L"%.3g Hz", hz),
              Format(L"%.3g RPM", hz * 60.0)});
}

void TestScreenStrobo::SetUser(double hz)
{
    // Mode 0 ends following the tacho, so typing a frequency also switches back to the user mode.
    SetParams(StatParams{0, static_cast<float>(ClampStrobo(hz))});
}

// perHz is the number of units in one hertz, 60 for RPM and 1 for Hz, and direction the signed
// step in that unit. From 1 Hz, one RPM up gives (1 * 60 + 1) / 60 = 1.0167 Hz, which is 61 RPM.
// The result is clamped after the step.
void TestScreenStrobo::Step(double perHz, double direction)
{
    // In either mode: the set frequency moves, the mode stays.
    SetParams(StatParams{params_.mode,
                         static_cast<float>(ClampStrobo((params_.value * perHz + direction) / perHz))});
}

void TestScreenStrobo::Enter(const CString& title, double perHz)
{
    // The set frequency is offered in the unit of the key and the typed number is divided back, so
    // 1500 RPM becomes 25 Hz. Cancelling changes neither frequency nor mode. Text that does not
    // start with a number reads as 0 and goes through the clamp like any other value.
    CString typed;
    if (!EnterText(title, Format(L"%.3g", params_.value * perHz), 7, typed))
        return;
    SetUser(std::wcstod(typed.GetString(), nullptr) / perHz);
}

void TestScreenStrobo::OnKeyF10()
{
    Enter(L"RPM", 60.0);
}

void TestScreenStrobo::OnKeyTab()
{
    Enter(L"Hz", 1.0);
}

void TestScreenStrobo::OnKeyEscape()
{
    // The set frequency is passed along, so it survives the tacho mode and the arrows go on from
    // it.
    SetParams(StatParams{1, params_.value});
}

// ------------------------------------------------------------ measuring screens

TestScreenMeas::TestScreenMeas(ScreenModul* page) : TestScreen(page)
{
    // One wideband RMS value in millivolts per channel, of the whole band up
    // to 25600 Hz, one reading of a second at 65536 Hz.
    MakeBuffers(k7700::DT_WIDEBAND, L"AC", k7700::Unit{k7700::UNIT_VOLT, 5}, 1,
                wideband_rms(0.0f, 25600.0f, 65536));
}

// Builds one buffer per channel, with ids 1 to 4 and names such as AC1 to AC4. Constructors of
// derived screens call it again to replace the set made by TestScreenMeas, so pointers taken from
// the old buffers are void afterwards.
void TestScreenMeas::MakeBuffers(k7700::DataType type, const wchar_t* name, const k7700::Unit& unit,
                                 uint32_t averages,
                                 const std::function<void(k7700::DataCellTypeParam&)>& fields)
{
    buffers_.clear();
    for (uint8_t channel = 0; channel < 4; ++channel) {
        k7700::MeasItem item;
        item.id = 1 + channel;
        item.name = name + std::to_wstring(channel + 1);
        k7700::DataCellTypeParam& record = item.typeParam;
        // The type comes first, since the fields filled in next belong to the record of that type.
        record.SetType(type, 0, true);
        record.SetChannel(&channel);
        record.SetUnit(&unit);
        if (fields)
            fields(record);
        // A type without an averaging count answers null, and then averages is ignored.
        if (uint32_t* target = record.GetAvgnum())
            *target = averages;
        buffers_.emplace_back(k7700::DataBuffer::Create(&item, nullptr));
    }
}

TestScreenMeas::~TestScreenMeas() = default;

void TestScreenMeas::SetupInstrument()
{
    GlobalInstrument().SetStartMode(GetStartMode());
}

bool TestScreenMeas::IsRunning()
{
    // The engine belongs to the page, so its presence is the only sign of a run; the screen keeps
    // no flag of its own.
    return page_->Engine() != nullptr;
}

void TestScreenMeas::Start()
{
    // Plain pointers: buffers_ stays the owner and must not be rebuilt while a run uses them.
    std::vector<k7700::DataBuffer*> buffers;
    for (auto& b : buffers_)
        if (b)
            buffers.push_back(b.get());
    std::vector<CString> errors;
    // The reasons for a failed start are gathered by the page and shown together in one dialog.
    if (!page_->StartEngine(buffers, errors)) {
        MsgDlgOkJoined(L"Error", errors);
        return;
    }
    if (IsContinuous())
        if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance())
            gui->icpStopMode = false;
}

void TestScreenMeas::Stop()
{
    page_->StopEngine();
}

// DBL_MAX stands for no value, either because the buffer is of another kind or because it holds no
// record. Callers must test for it before they calculate or print. The channel counts from 0 to 3
// and is not checked here.
double TestScreenMeas::Value(int channel) const
{
    auto* buffer = dynamic_cast<k7700::DataBufferStatic*>(buffers_[static_cast<size_t>(channel)].get());
    if (buffer == nullptr)
        return DBL_MAX;
    // Held for flag and value together, so that the number returned belongs to the record that was
    // found.
    std::lock_guard guard(buffer->GetLock());
    return buffer->hasRecord ? buffer->value : DBL_MAX;
}

void TestScreenMeas::ClearBuffers()
{
    for (auto& b : buffers_) {
        if (!b)
            continue;
        std::lock_guard guard(b->GetLock());
        // Clearing the flag is enough for Value to report no value. The count of readings stays as
        // it was, which is why Complete and AveragesDone test the flag too.
        b->hasRecord = 0;
    }
}

void TestScreenMeas::SetAverages(uint32_t averages)
{
    for (auto& b : buffers_) {
        if (!b)
            continue;
        // Works on a copy and hands it back through SetTypeParam instead of changing the item of
        // the buffer in place.
        k7700::DataCellTypeParam record = b->item.typeParam;
        if (uint32_t* target = record.GetAvgnum())
            *target = averages;
        b->SetTypeParam(record, false);
    }
}

// True only when the averaging has run to its end: stopped at 5 of 8 readings, a channel has a
// value but is not complete, and no calibration is taken from it.
bool TestScreenMeas::Complete(int channel) const
{
    k7700::DataBuffer* b = buffers_[static_cast<size_t>(channel)].get();
    if (b == nullptr)
        return false;
    std::lock_guard guard(b->GetLock());
    // GetAvgnum points into the record, so the local copy has to live as long as target is used.
    k7700::DataCellTypeParam record = b->item.typeParam;
    const uint32_t* target = record.GetAvgnum();
    return b->hasRecord && target != nullptr && b->header.readingsDone == *target;
}

CString TestScreenMeas::AveragesDone() const
{
    CString corner;
    // The last channel speaks for all four. The text reads like 5 / 8 and stays empty until its
    // first reading is in.
    if (k7700::DataBuffer* last = buffers_[3].get(); last != nullptr) {
        std::lock_guard guard(last->GetLock());
        k7700::DataCellTypeParam record = last->item.typeParam;
        const uint32_t* target = record.GetAvgnum();
        if (last->hasRecord && last->header.readingsDone > 0 && target != nullptr)
            corner.Format(L"%d / %d", static_cast<int>(last->header.readingsDone), static_cast<int>(*target));
    }
    return corner;
}

void TestScreenMeas::ShowChannelValues(const wchar_t* name, const wchar_t* unit)
{
    std::vector<CString> lines;
    // A channel without a value is shown as 0 here, while the ICP screen shows a dash.
    for (int c = 0; c < 4; ++c) {
        CString line;
        line.Format(L"%s %d: %.6g %s", name, c + 1, Value(c) == DBL_MAX ? 0.0 : Value(c), unit);
        lines.push_back(line);
    }
    SetLines(std::move(lines), {}, AveragesDone());
}

TestScreenIcp::TestScreenIcp(ScreenModul* page) : TestScreenMeas(page)
{
    DrawOnPlain();
}

void TestScreenMeas::ApplyMillivoltSensors(const std::array<bool, 4>& icp)
{
    // One sensor description serves all channels: a sensitivity of 1 in millivolts, so that
    // readings come out as millivolts at the input. Only the ICP supply differs from channel to
    // channel.
    k7700::Sensor sensor = k7700::Sensor::Default();
    sensor.sensitivity = 1.0f;
    sensor.unit = k7700::Unit{k7700::UNIT_VOLT, 5};
    Instrument& instrument = GlobalInstrument();
    // An instrument may have fewer than four AC channels; the surplus switches are then skipped.
    for (uint32_t c = 0; c < 4 && c < instrument.GetAcChannelCount(); ++c) {
        sensor.icp = icp[c];
        instrument.SetChannel(c, sensor);
    }
    // Called once after the loop, when the channels have all been set.
    page_->ApplyBoardChannels();
}

void TestScreenIcp::Activate()
{
    ApplyMillivoltSensors(icp_);
}

TestKeys TestScreenIcp::Keys()
{
    // The supply must not change under a running measurement, so the keys are disabled meanwhile;
    // Toggle and OnKeyF3 refuse as well.
    const bool idle = !IsRunning();
    TestKeys k;
    for (int c = 0; c < 4; ++c) {
        CString text;
        text.Format(L"%s %d", L"AC", c + 1);
        k.keys[static_cast<size_t>(c)] = {text, idle, icp_[static_cast<size_t>(c)]};
    }
    const bool all = std::all_of(icp_.begin(), icp_.end(), [](bool on) { return on; });
    k.keys[4] = {L"ALL", idle, all};
    return k;
}

void TestScreenIcp::Toggle(int channel)
{
    if (IsRunning())
        return;
    // Activate must follow the change, since it is what carries the switches to the instrument.
    icp_[static_cast<size_t>(channel)] = !icp_[static_cast<size_t>(channel)];
    Activate();
    ShowValues();
}

void TestScreenIcp::OnKeyF3()
{
    if (IsRunning())
        return;
    // One switch that is off is enough to turn all on; only when all four are on does the key turn
    // them off.
    const bool anyOff = std::any_of(icp_.begin(), icp_.end(), [](bool on) { return !on; });
    icp_.fill(anyOff);
    Activate();
    ShowValues();
}

bool TestScreenIcp::CanStart()
{
    // The present limits are passed as defaults, so a key missing from the settings leaves its
    // limit as it is.
    onLow_ = test_limit(L"icp on low limit", onLow_);
    onHigh_ = test_limit(L"icp on high limit", onHigh_);
    offLow_ = test_limit(L"icp off low limit", offLow_);
    offHigh_ = test_limit(L"icp off high limit", offHigh_);
    // Remembered for ShowValues, because OnStopped changes icp_ while the results of this run are
    // still on show.
    measuredIcp_ = icp_;
    return true;
}

void TestScreenIcp::ShowValues()
{
    std::vector<CString> lines;
    std::vector<bool> alarms;
    for (int c = 0; c < 4; ++c) {
        const double value = Value(c);
        CString line;
        if (value == DBL_MAX)
            line.Format(L"%s %d: - mV", L"AC", c + 1);
        else
            line.Format(L"%s %d: %.6g mV", L"AC", c + 1, value);
        // Judged by the supply it was measured with: the end of a run moves
        // the switches on to the next pattern.
        const bool on = measuredIcp_[static_cast<size_t>(c)];
        const double low = on ? onLow_ : offLow_;
        const double high = on ? onHigh_ : offHigh_;
        // A value outside its limits is drawn in the alarm colour.
        const bool inside = value == DBL_MAX || !OutsideLimits(value, low, high);
        lines.push_back(line);
        alarms.push_back(!inside);
    }
    SetLines(std::move(lines), std::move(alarms));
}

void TestScreenIcp::OnStopped()
{
    // Steps through the supply patterns from run to run: none, channel 1 alone, then 2, 3 and 4
    // alone, then all. With all on, or with two or three chosen by hand, the pattern stays.
    const auto on = static_cast<int>(std::count(icp_.begin(), icp_.end(), true));
    if (on == 0) {
        icp_[0] = true;
    } else if (on == 1) {
        const auto k = static_cast<size_t>(std::find(icp_.begin(), icp_.end(), true) - icp_.begin());
        if (k == 3) {
            icp_.fill(true);
        } else {
            icp_[k] = false;
            icp_[k + 1] = true;
        }
    }
    Activate();
}

// ------------------------------------------------------------ AC calibration

TestKeys TestScreenCalibMeas::Keys()
{
    // The place of a key is the number of its phase, so phaseKeys_ must list the legends in phase
    // order.
    const bool idle = !IsRunning();
    TestKeys k;
    for (size_t key = 0; key < phaseKeys_.size() && key < k.keys.size(); ++key)
        k.keys[key] = {phaseKeys_[key], idle, phase_ == static_cast<int32_t>(key)};
    return k;
}

void TestScreenCalibMeas::SetPhase(int32_t phase)
{
    if (IsRunning())
        return;
    phase_ = phase;
    // Drops the readings of the phase being left, so that they are neither shown nor evaluated as
    // results of the new one.
    ClearBuffers();
    Tick();
}

// Computes a constant for each channel from the reference and the measured value, then asks once
// for all four. The block comes by value, so leaving early keeps block_ and the flash as they
// were.
void TestScreenCalibMeas::WriteConstants(const wchar_t* name, const wchar_t* unit, const CString& question,
                                         const CString& noConstant, CalibBlock block,
                                         const std::function<void(CalibBlock&, int, float)>& set,
                                         int32_t nextPhase)
{
    // The name also picks the settings keys: AC reads "ac cal min" and "ac cal max", any other
    // name the dc ones.
    const std::wstring lower = std::wstring(name) == L"AC" ? L"ac" : L"dc";
    const double minimum = test_limit(lower + L" cal min", 0.5);
    const double maximum = test_limit(lower + L" cal max", 1.5);
    const bool extended = GlobalConfig().GetBool(L"TESTS", L"extended tests", false);
    CString lines;
    for (int c = 0; c < 4; ++c) {
        // An incomplete channel ends the evaluation: nothing is asked or written.
        if (!Complete(c))
            return;
        // With the extended tests the fourth channel keeps this 1.0 instead of a computed
        // constant, though it still has to be complete.
        float constant = 1.0f;
        if (!(extended && c == 3) && !CalibConstant(reference_, Value(c), constant)) {
            CString value;
            value.Format(L"%g %s", Value(c), unit);
            MsgDlgOk(noConstant, value);
            return;
        }
        set(block, c, constant);
        CString line;
        line.Format(L"%s %d: %g ", name, c + 1, static_cast<double>(constant));
        // Limits only add a warning to the line; the user may still choose to write the constant.
        if (OutsideLimits(constant, minimum, maximum))
            line += L"WARNING";
        lines += line + L"\n";
    }
    AskAndWrite(question, lines, block, nextPhase);
}

bool TestScreenCalibMeas::WriteDefaults(const CString& question, const CString& lines)
{
    // The caller has already put the defaults into block_; the lines show the values found before.
    // After a No the flash keeps its old values, and the next start in phase 0 reads them again.
    return MsgDlgYesNo(question, lines) == msgbtn::Yes && WriteCalibBlockShown(block_);
}

void TestScreenCalibMeas::PrepareRun(const std::wstring& kind, int averages, int32_t measuringPhase)
{
    // The kind is the prefix of the settings keys, for example "ac cal avgs" and "ac cal meas
    // delay". The measuring phase takes the averages but leaves the delay untouched.
    SetAverages(static_cast<uint32_t>(test_count(kind + L" cal avgs", averages)));
    if (phase_ != measuringPhase)
        device_loop_settings().measurementDelay = test_count(kind + L" cal meas delay", 0);
}

void TestScreenCalibMeas::AskAndWrite(const CString& question, const CString& lines, const CalibBlock& block,
                                      int32_t nextPhase)
{
    if (MsgDlgYesNo(question, lines) != msgbtn::Yes)
        return;
    // block_ and the phase change only after a successful write. After a No or an error the same
    // phase can be run again.
    if (WriteCalibBlockShown(block)) {
        block_ = block;
        phase_ = nextPhase;
    }
}

TestScreenCalibAc::TestScreenCalibAc(ScreenModul* page) : TestScreenCalibMeas(page, {L"Cals", L"Meas"}, 100.0)
{
    // One wideband RMS value in millivolts per channel, 10 Hz to 12800 Hz,
    // each reading a second at 32768 Hz; 8 averages (the settings may ask
    // for others).
    MakeBuffers(k7700::DT_WIDEBAND, L"AC", k7700::Unit{k7700::UNIT_VOLT, 5}, 8,
                wideband_rms(10.0f, 12800.0f, 32768));
}

bool TestScreenCalibAc::CanStart()
{
    // Only the calibrating phase prepares the flash: the constants there are brought to 1.0 before
    // the run, so the new ones are not measured on top of old ones.
    if (phase_ == 0) {
        if (!ReadCalibBlockShown(block_))
            return false;
        bool defaults = true;
        CString lines;
        for (int c = 0; c < 4; ++c) {
            // Read before the reset, so the question lists what the flash held.
            const float constant = block_.Ac(c);
            if (constant != 1.0f) {
                block_.SetAc(c, 1.0f);
                defaults = false;
            }
            CString line;
            line.Format(L"%s %d: cal = %g\n", L"AC", c + 1, static_cast<double>(constant));
            lines += line;
        }
        if (!defaults &&
            !WriteDefaults(L"AC calibration constants are not default!!!\nWrite defaults?", lines))
            return false;
        if (!AskReference(reference_, L"mV", L"ac ref"))
            return false;
    }
    PrepareRun(L"ac", 8, 1);
    return true;
}

void TestScreenCalibAc::OnStopped()
{
    // Runs in the Meas phase only show values; nothing is computed or written after them.
    if (phase_ != 0)
        return;
    WriteConstants(
        L"AC", L"mV", L"Write ac calibration constants?", L"No AC calibration constant", block_,
        [](CalibBlock& block, int c, float constant) { block.SetAc(c, constant); }, 1);
}

// ------------------------------------------------------------ DC calibration

TestScreenCalibDc::TestScreenCalibDc(ScreenModul* page)
    : TestScreenCalibMeas(page, {L"Offs", L"Cals", L"Meas"}, 24.0)
{
    // One DC value in volts per DC channel, 32 averages.
    MakeBuffers(k7700::DT_DC, L"DC", k7700::Unit{k7700::UNIT_VOLT, 4}, 32);
}

bool TestScreenCalibDc::CanStart()
{
    // Phase 0 measures the offsets with the inputs shorted, phase 1 the constants against a
    // reference, phase 2 only measures. The defaults are restored in phase 0 alone, because phase
    // 1 builds on the offsets just written.
    if (phase_ == 0) {
        if (!ReadCalibBlockShown(block_))
            return false;
        bool defaults = true;
        CString lines;
        for (int c = 0; c < 4; ++c) {
            const float constant = block_.Dc(c);
            const int16_t offset = block_.DcZero(c);
            // Either a constant or an offset off its default is enough to reset both for that
            // channel.
            if (constant != 1.0f || offset != 0) {
                block_.SetDc(c, 1.0f);
                block_.SetDcZero(c, 0);
                defaults = false;
            }
            CString line;
            line.Format(L"%s %d: cal = %g, off = %g\n", L"DC", c + 1, static_cast<double>(constant),
                        offset * CalibBlock::kDcOffsetStepMv);
            lines += line;
        }
        if (!defaults &&
            !WriteDefaults(L"DC calibration constants are not default!!!\nWrite defaults?", lines))
            return false;
        if (!Confirm(L"SHORT ALL DC CHANNELS !!!"))
            return false;
    } else if (phase_ == 1) {
        if (!AskReference(reference_, L"V", L"dc ref"))
            return false;
    }
    PrepareRun(L"dc", 32, 2);
    return true;
}

void TestScreenCalibDc::OnStopped()
{
    if (phase_ == 0) {
        WriteOffsets();
    } else if (phase_ == 1) {
        // The offsets the previous phase wrote are in the flash: start from it.
        CalibBlock block;
        // If the block cannot be read, the message has been shown and the phase stays, so the run
        // can be repeated.
        if (ReadCalibBlockShown(block))
            WriteConstants(
                L"DC", L"V", L"Write dc calibration constants?", L"No DC calibration constant", block,
                [](CalibBlock& b, int c, float constant) { b.SetDc(c, constant); }, 2);
    }
}

void TestScreenCalibDc::WriteOffsets()
{
    const double minimum = test_limit(L"dc off min", -1.0);
    const double maximum = test_limit(L"dc off max", 1.0);
    const bool extended = GlobalConfig().GetBool(L"TESTS", L"extended tests", false);
    // Worked on as a copy; AskAndWrite takes it over into block_ once it is in the flash.
    CalibBlock block = block_;
    CString lines;
    for (int c = 0; c < 4; ++c) {
        // An incomplete channel ends the evaluation: nothing is asked or written.
        if (!Complete(c))
            return;
        const double volts = Value(c);
        // With the extended tests the fourth channel is stored with offset 0. The others are
        // converted from volts into the counts the block holds.
        block.SetDcZero(c, extended && c == 3 ? int16_t{0} : DcOffsetCount(volts));
        CString line;
        line.Format(L"%s %d: %g ", L"DC", c + 1, volts);
        // The limits apply to the measured volts, not to the stored count, and only warn.
        if (OutsideLimits(volts, minimum, maximum))
            line += L"WARNING";
        lines += line + L"\n";
    }
    AskAndWrite(L"Write dc offsets?", lines, block, 1);
}

// ------------------------------------------------------------ battery calibration

bool ReadCalibBlockShown(CalibBlock& block)
{
    if (ReadCalibBlock(block) == FlashResult::Ok)
        return true;
    MsgDlgOk(L"Error while reading flash!");
    return false;
}

bool WriteCalibBlockShown(const CalibBlock& block)
{
    ShowStatusText(L"Writing");
    const FlashResult result = WriteCalibBlock(block);
    // Taken down before the result is reported, so the status text does not stay up behind the
    // message box.
    HideStatusPopup();
    switch (result) {
    case FlashResult::Ok:
        MsgDlgOk(L"Writing successful");
        return true;
    case FlashResult::Failed:
        MsgDlgOk(L"Error while reading flash!");
        return false;
    case FlashResult::VerifyFailed:
        MsgDlgOk(L"Error while verification!");
        return false;
    }
    return false;
}

bool Confirm(const CString& text)
{
    // Any other way of closing the box counts as a refusal.
    CMsgDlg box(text, msgbtn::Ok | msgbtn::Cancel, 0, CString());
    return static_cast<uint32_t>(box.DoModal()) == msgbtn::Ok;
}

bool AskReference(double& reference, const CString& unit, const wchar_t* key)
{
    // The value held so far is the default, and the result replaces it even if the user then
    // cancels. A reference of 100 with the unit mV asks "SET 100 mV !!!".
    reference = GlobalConfig().GetDouble(L"TESTS", key, reference);
    CString text;
    text.Format(L"SET %g %s !!!", reference, unit.GetString());
    return Confirm(text);
}

TestScreenCalibBat::TestScreenCalibBat(ScreenModul* page) : TestScreenStat(page)
{
    DrawOnPlain();
}

TestKeys TestScreenCalibBat::Keys()
{
    const bool idle = !IsRunning();
    TestKeys k;
    k.keys[0] = {L"Cals", idle, phase_ == 0};
    k.keys[1] = {L"Meas", idle, phase_ == 1};
    return k;
}

void TestScreenCalibBat::SetPhase(int32_t phase)
{
    // The phase is fixed during a run, since ShowValues and OnStopped decide by it.
    if (IsRunning())
        return;
    phase_ = phase;
    run_.ClearValues();
    ShowValues();
}

bool TestScreenCalibBat::CanStart()
{
    // The measuring phase needs neither defaults nor a reference.
    if (phase_ != 0)
        return true;
    if (!ReadCalibBlockShown(block_))
        return false;
    const float constant = block_.Battery();
    if (constant != 1.0f) {
        CString line;
        line.Format(L"battery: cal = %g\n", static_cast<double>(constant));
        if (MsgDlgYesNo(L"Battery calibration constants is not default!!!\nWrite default?", line) !=
            msgbtn::Yes)
            return false;
        // The default must reach the flash before the run starts; if the write fails, there is no
        // run.
        block_.SetBattery(1.0f);
        if (!WriteCalibBlockShown(block_))
            return false;
    }
    return AskReference(reference_, L"V", L"battery ref");
}

void TestScreenCalibBat::ShowValues()
{
    // Runs at each tick, so in phase 0 the first tick with a reading ends the run. The text is set
    // before the stop, which leaves the reading on the screen while OnStopped asks its question.
    const StatValues& v = Values();
    SetLines({CString(L"Vbat: ") + Format(L"%g V", BatteryVolts(v.b))});
    // One reading is enough to calibrate.
    if (phase_ == 0 && v.count >= 1 && IsRunning())
        Stop();
}

void TestScreenCalibBat::OnStopped()
{
    const StatValues& v = Values();
    // A run stopped before its first reading leaves nothing to evaluate, and no question is asked.
    if (phase_ != 0 || v.count < 1)
        return;
    const double minimum = test_limit(L"battery cal min", 0.5);
    const double maximum = test_limit(L"battery cal max", 1.5);
    float constant = 0.0f;
    const double volts = BatteryVolts(v.b);
    if (!CalibConstant(reference_, volts, constant)) {
        // Nothing sensible to store: 0 V or no reading.
        MsgDlgOk(L"No battery calibration constant", Format(L"Vbat: %g V", volts));
        return;
    }
    CString line;
    line.Format(L"battery: %g ", static_cast<double>(constant));
    if (OutsideLimits(constant, minimum, maximum))
        line += L"WARNING";
    if (MsgDlgYesNo(L"Write battery calibration constant?", line) != msgbtn::Yes)
        return;
    // Starts from the block CanStart read, so the other constants are written back unchanged.
    CalibBlock block = block_;
    block.SetBattery(constant);
    if (WriteCalibBlockShown(block)) {
        block_ = block;
        phase_ = 1;
    }
}
