/*
 * Shows the state of a running measurement over the page: a box per device, a progress window,
 * notices and the status bar line. OnTimer drives it: it polls each InstrumentStatus under its
 * lock, has UpdateWindow choose the texts, and lets LayOut stack the boxes clear of the STOP keys.
 * Conditions that should end the measurement are raised as flags such as stopRequested. The
 * expected order is Create, StartTimer, timer ticks, OnMeasEnd, which shows the closing messages,
 * and then Destroy. One instance exists at a time, and its box, visibility and source lists share
 * the same index.
 */
#include "ui/pages/measenginegui.h"

#include "core/base/sensor.h"
#include "core/base/textconv.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrumentglobals.h"
#include "device/kr7device.h"
#include "device/links/powerscheme.h"
#include "device/status/instrumentstatus.h"
#include "files/datadisc.h"
#include "model/buffer/writebudget.h"
#include "model/project/triggerparam.h"
#include "platform/gui/app.h"
#include "platform/gui/wnd.h"
#include "text/errortexts.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/icon.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cfloat>
#include <mutex>
#include <utility>
#include <vector>

namespace
{

// Holds the one instance; it is null before Create and after Destroy.
std::unique_ptr<MeasEngineGuiUtils>& instance()
{
    static std::unique_ptr<MeasEngineGuiUtils> p;
    return p;
}

// Start modes of a module (retrigger kinds).
constexpr int32_t kStartTime = 3, kStartSpeed = 4, kStartManual = 5, kStartTimeOrSpeed = 7;
// Trigger sources.
constexpr int32_t kTriggerExternal = 1, kTriggerManual = 2, kTriggerAmplitude = 3, kTriggerTacho = 4,
                  kTriggerManual2 = 5;
constexpr int kBatteryHideMs = 3000;

bool data_volume_free_space(uint64_t& freeBytes)
{
    // An empty path counts as a failed query and is not passed on to the file system.
    const std::wstring root = GetFlashDiscPath();
    return !root.empty() && k7700::free_space(root, &freeBytes, nullptr);
}

CString seconds_text(int64_t hundredNs)
{
    CString s;
    // Ten million units of 100 ns make a second, and the rest is cut off: 29,999,999 gives "2".
    s.Format(L"%d", static_cast<int>(hundredNs / 10000000));
    return s;
}

} // namespace

MeasEngineGuiUtils* MeasEngineGuiUtils::Create(CMyStatusBar* statusBar,
                                               std::vector<std::shared_ptr<InstrumentStatus>> sources,
                                               bool showDisc, bool showLoops)
{
    // The old object has to go first: its destructor clears the status text and calls
    // AllowDisplayOff, which would otherwise run after the new constructor's KeepDisplayOn.
    // Pointers from an earlier Create or Instance are invalid from here on.
    instance().reset();
    instance().reset(new MeasEngineGuiUtils(statusBar, std::move(sources), showDisc, showLoops));
    return instance().get();
}

void MeasEngineGuiUtils::Destroy()
{
    // Cleanup runs here while Instance() still finds the object, and a second time from the
    // destructor during the reset.
    if (instance())
        instance()->Cleanup();
    instance().reset();
}

MeasEngineGuiUtils* MeasEngineGuiUtils::Instance()
{
    return instance().get();
}

MeasEngineGuiUtils::MeasEngineGuiUtils(CMyStatusBar* statusBar,
                                       std::vector<std::shared_ptr<InstrumentStatus>> sources, bool showDisc,
                                       bool showLoops)
    : statusBar_(statusBar), showDisc_(showDisc), showLoops_(showLoops),
      stateLine_(std::make_unique<MeasStateLine>(showDisc, showLoops, data_volume_free_space)),
      sources_(std::move(sources))
{
    // AllowDisplayOff in Cleanup is the counterpart.
    KeepDisplayOn();
    Theme& t = theme();
    // As wide as the widest text a box can show.
    const CString texts[] = {lang::DeviceMsg::Init(),
                             lang::DeviceMsg::WaitingSpeed(),
                             lang::DeviceMsg::NegativeAveragingInitialization(),
                             lang::DeviceMsg::WaitingTimeOrSpeedRetrig(),
                             lang::DeviceMsg::WaitingAmplitudeTrig(),
                             lang::DeviceMsg::PressEnterForRetrig(),
                             lang::DeviceMsg::FinishingAveraging(),
                             lang::DeviceMsg::WifiNotFound(),
                             lang::DeviceMsg::ReadingFromInput()};
    int widest = 0;
    for (const CString& text : texts)
        widest = std::max(widest, static_cast<int>(MeasureText(&t.fontText, text).cx));
    // The error texts for codes 0 to 20 take part in the width as well, since a box can show them
    // in place of a state.
    for (int code = 0; code <= 20; ++code)
        widest = std::max(widest, static_cast<int>(MeasureText(&t.fontText, DeviceErrorText(code)).cx));
    const int screenWidth = layout_metrics().clientWidth;
    // Two small-font W widths serve as margin: a widest text of 300 and a W of 10 give 320,
    // limited to the screen width. Both width_ and lineHeight_ must be set before the loop below,
    // because NewInfoWnd builds its rectangle from them.
    width_ = std::min(widest + 2 * MeasureText(&t.fontSmall, L"W").cx, screenWidth);
    lineHeight_ = 3 * GetFontHeight(&t.fontText);
    // A single device needs no name above its texts; with several, each box carries the display
    // name of its source.
    const bool oneWithoutCaption = sources_.size() == 1;
    for (const auto& source : sources_) {
        const CString caption = oneWithoutCaption ? CString() : CString(source->GetDisplayName().c_str());
        infoWnds_.push_back(NewInfoWnd(caption));
        visible_.push_back(false);
    }
}

MeasEngineGuiUtils::~MeasEngineGuiUtils()
{
    Cleanup();
}

std::unique_ptr<InfoWnd> MeasEngineGuiUtils::NewInfoWnd(const CString& caption)
{
    Theme& t = theme();
    auto wnd = std::make_unique<InfoWnd>();
    const int right = layout_metrics().clientWidth, bottom = layout_metrics().clientHeight;
    // The box starts in the bottom right corner of the client area; LayOut moves it when it is to
    // be shown.
    wnd->Create(RECT{right - width_, bottom - lineHeight_, right, bottom});
    wnd->SetMainFont(&t.fontText);
    wnd->SetSmallFont(&t.fontSmall);
    wnd->SetTitle(caption);
    return wnd;
}

void MeasEngineGuiUtils::SetFreeSpaceQuery(MeasStateLine::FreeSpaceQuery query)
{
    // The state line is built anew from the stored options, so whatever the previous one held is
    // gone.
    stateLine_ = std::make_unique<MeasStateLine>(showDisc_, showLoops_, std::move(query));
}

void MeasEngineGuiUtils::StartTimer(CWnd* page, bool fast)
{
    page_ = page;
    // The timer belongs to the page's window and ticks every 25 or 125 ms. OnTimer later sets the
    // same id again to slow it down, and OnMeasEnd kills it.
    if (page_ != nullptr && page_->m_hWnd)
        page_->SetTimer(kPageTimer, fast ? 25 : 125);
}

void MeasEngineGuiUtils::RetriggerTexts(InstrumentStatus& status)
{
    // The general waiting text stays in place when the start mode is missing or not one of the
    // cases below.
    retrigText_ = lang::DeviceMsg::WaitingRetrig();
    retrigDetail_.Empty();
    const int32_t* mode = status.GetStartMode();
    if (mode == nullptr)
        return;
    int64_t remaining = 0;
    // The result is ignored here, because UpdateWindow calls this method only after the same query
    // has succeeded.
    status.GetStartDelay(remaining);
    const k7700::TriggerParam* trigger = status.GetTrigger();
    const CString interval = trigger ? ShortNumberText(trigger->timeChange) : CString();
    const CString change = trigger ? ShortNumberText(trigger->speedChange) : CString();
    const CString unit(k7700::speed_unit_label().c_str());
    switch (*mode) {
    case kStartTime:
        retrigText_ = lang::DeviceMsg::WaitingTimeRetrig();
        // Remaining time comes first and the set interval second, as in "12 s / 60 s" for
        // 125,000,000 units left of a minute. Without a trigger the detail stays empty.
        if (trigger)
            retrigDetail_.Format(L"%s s / %s s", seconds_text(remaining).GetString(), interval.GetString());
        break;
    case kStartSpeed:
        retrigText_ = lang::DeviceMsg::WaitingSpeedRetrig();
        if (trigger)
            retrigDetail_.Format(L"%s %s", change.GetString(), unit.GetString());
        break;
    case kStartManual:
        retrigText_ = lang::DeviceMsg::WaitingManualRetrig();
        retrigDetail_ = lang::DeviceMsg::PressEnterForRetrig();
        break;
    case kStartTimeOrSpeed:
        retrigText_ = lang::DeviceMsg::WaitingTimeOrSpeedRetrig();
        if (trigger)
            retrigDetail_.Format(L"%s s / %s s %s %s %s", seconds_text(remaining).GetString(),
                                 interval.GetString(), L"or", change.GetString(), unit.GetString());
        break;
    default:
        break;
    }
}

void MeasEngineGuiUtils::TriggerTexts(InstrumentStatus& status)
{
    // The texts are built once and then reused for whichever source asks, as long as triggerText_
    // is filled. A later change of the trigger does not show.
    if (!triggerText_.IsEmpty())
        return;
    triggerText_ = lang::DeviceMsg::WaitingTrig();
    triggerDetail_.Empty();
    const k7700::TriggerParam* trigger = status.GetTrigger();
    if (trigger == nullptr)
        return;
    switch (trigger->source) {
    case kTriggerExternal:
        triggerText_ = lang::DeviceMsg::WaitingExternalTrig();
        break;
    case kTriggerManual:
    case kTriggerManual2:
        triggerText_ = lang::DeviceMsg::WaitingManualTrig();
        triggerDetail_ = lang::DeviceMsg::PressEnterForTrig();
        break;
    case kTriggerAmplitude:
        triggerText_ = lang::DeviceMsg::WaitingAmplitudeTrig();
        {
            const k7700::Sensor* sensor = status.GetTriggerSensor();
            const k7700::Unit unit = sensor != nullptr ? sensor->GetUnit() : k7700::Unit();
            // Channels count from 0 in the trigger but from 1 on the screen, so channel 0 reads
            // "Ac 1". Without a sensor the level is shown with no unit.
            triggerDetail_.Format(L"%s %s / %s %d", ShortNumberText(trigger->level).GetString(),
                                  sensor != nullptr ? UnitText(&unit).GetString() : L"", L"Ac",
                                  static_cast<int>(trigger->channel) + 1);
            break;
        }
    case kTriggerTacho:
        triggerText_ = lang::DeviceMsg::WaitingTachoTrig();
        break;
    default:
        break;
    }
}

// Picks the texts of one device's box; the caller holds the status lock. The chain below is a
// ranking in which the first match wins: stopping, then an error, then the connection states, then
// the various kinds of waiting, and the battery level last. With no match and no finishing state
// the box is marked hidden. Progress and anyProgress collect across the devices of one tick.
void MeasEngineGuiUtils::UpdateWindow(size_t i, InstrumentStatus& status, int& progress, bool& anyProgress)
{
    InfoWnd& wnd = *infoWnds_[i];
    bool show = false;
    CString header, line, detail;
    int32_t state = 0, drainingNow = 0, drainingInitial = 0;
    int64_t remaining = 0;
    status.GetTimes(state, drainingNow, drainingInitial, remaining);
    const bool cycling = device_loop_settings().multiplexerCycling;
    int64_t startDelay = 0;
    // This stands outside the chain, so the footer can appear together with a line chosen below.
    if (state == InstrumentStatus::STATE_FINISHED) {
        header = lang::DeviceMsg::FinishingAveraging();
        show = true;
    }
    const int32_t error = status.GetErrorCode();
    // While the multiplexer is cycling, a terminated device does not bring up the stopping text.
    if (state == InstrumentStatus::STATE_TERMINATED && cycling) {
        show = false;
    } else if (state == InstrumentStatus::STATE_TERMINATED) {
        line = lang::DeviceMsg::Stopping();
        show = true;
    } else if (error != 0) {
        line = DeviceErrorText(error);
        show = true;
        // Each new error of a device once in the main log.
        if (loggedErrors_.size() <= i)
            loggedErrors_.resize(i + 1, 0);
        // The last logged code is kept per device and not cleared when the error goes away: the
        // sequence 5, 5, 0, 5, 7 makes two entries, one for 5 and one for 7.
        if (loggedErrors_[i] != error) {
            loggedErrors_[i] = error;
            MainLog.LogFormat(0, L"Measurement error (device %d): %s", static_cast<int>(i + 1),
                              line.GetString());
        }
    } else if (state == InstrumentStatus::STATE_CONNECTING) {
        line = lang::DeviceMsg::Init();
        show = true;
    } else if (state == InstrumentStatus::STATE_SETTLING) {
        line = lang::DeviceMsg::Init();
        detail = seconds_text(remaining) + L"s";
        show = true;
    } else if (state == InstrumentStatus::STATE_WAITING_SIGNAL) {
        line = lang::DeviceMsg::Init();
        detail = lang::DeviceMsg::WaitingSpeed();
        show = true;
    } else if (state >= InstrumentStatus::STATE_ADAPTER_NOT_FOUND &&
               state <= InstrumentStatus::STATE_DISCONNECTED) {
        // The entries must stand in the order of the state constants, since the state minus
        // STATE_ADAPTER_NOT_FOUND is the index. The table holds functions, so the text is fetched
        // at the moment it is shown.
        static const std::wstring& (*const kTexts[])() = {
            lang::DeviceMsg::WifiNotFound,   lang::DeviceMsg::WifiNotAvailable,
            lang::DeviceMsg::DriverNotFound, lang::DeviceMsg::HotspotNotCreated,
            lang::DeviceMsg::DeviceNotFound, lang::DeviceMsg::Disconnected};
        line = kTexts[state - InstrumentStatus::STATE_ADAPTER_NOT_FOUND]();
        show = true;
    } else if (status.IsNegativeAveraging()) {
        line = lang::DeviceMsg::NegativeAveragingInitialization();
        detail = lang::DeviceMsg::DontHit();
        show = true;
    } else if (status.IsStartSpeedOutside()) {
        line = lang::DeviceMsg::WaitingRunupSpeed();
        if (const k7700::TriggerParam* t = status.GetTrigger()) {
            // A minimum of 0 and a maximum of FLT_MAX mean an open end and are shown with the
            // no-value text instead of a number.
            const CString low =
                t->runupMinSpeed == 0 ? k7700::no_value_text() : ShortNumberText(t->runupMinSpeed);
            const CString high =
                t->runupMaxSpeed == FLT_MAX ? k7700::no_value_text() : ShortNumberText(t->runupMaxSpeed);
            detail.Format(L"<%s;%s> %s", low.GetString(), high.GetString(),
                          k7700::speed_unit_label().c_str());
        }
        show = true;
    } else if (status.GetStartDelay(startDelay)) {
        RetriggerTexts(status);
        line = retrigText_;
        detail = retrigDetail_;
        show = true;
    } else if (status.GetRecord().flags != 0) {
        TriggerTexts(status);
        line = triggerText_;
        detail = triggerDetail_;
        show = true;
    } else if (const int32_t battery = status.GetBattery(); battery >= 0) {
        line.Format(L"%s %d%%", lang::AboutDlg::Battery().c_str(), static_cast<int>(battery));
        // Setting -1 marks the reading as shown, so the next update does not enter this branch
        // until a new level arrives.
        status.SetBattery(-1);
        show = true;
        wnd.SetLine1(line);
        // The box hides itself after three seconds without help from OnTimer. The callback finds
        // it through this object and its index, so the boxes must keep their places in the list.
        wnd.SetAutoCallback(kBatteryHideMs, [this, i] {
            visible_[i] = false;
            infoWnds_[i]->ShowWindow(SW_HIDE);
        });
        wnd.SetFooter(header);
        wnd.Draw();
        visible_[i] = show;
        return;
    }
    wnd.SetFooter(header);
    wnd.SetLine1(line);
    wnd.SetLine2(detail);
    visible_[i] = show;
    if (show)
        wnd.Draw();

    if (state == InstrumentStatus::STATE_DRAINING) {
        // With 200 of 800 left this gives 75. The product is formed in 64 bits so that a large
        // remainder cannot overflow, and an initial amount of 0 counts as complete instead of
        // dividing by zero.
        const int p = drainingInitial == 0
                          ? 100
                          : static_cast<int>(static_cast<unsigned>(100 - static_cast<int64_t>(drainingNow) *
                                                                             100 / drainingInitial));
        // With several devices draining, the one that is least far along sets the figure.
        progress = anyProgress ? std::min(progress, p) : p;
        anyProgress = true;
    }
    // Depending on the setting, a sensor supply error either asks for a stop or requests a notice,
    // which is not requested again once the user has closed it. anyIcpError_ stays set so that
    // OnMeasEnd can name the cause.
    if (status.HasIcpError() && !icpStopMode) {
        anyIcpError_ = true;
        if (GlobalSettings().stopIfIcpError)
            stopRequested = true;
        else if (!icpNoticeShown_)
            icpNoticeRequested_ = true;
    }
}

// One tick: read the sources, renew the windows if something changed, then the status line, the
// pending notice and the multiplexer box. The lock of a source is held for its own pass through
// the loop, so the layout and notices further down run without it.
void MeasEngineGuiUtils::OnTimer()
{
    bool anyNews = false, anyProgress = false;
    int progress = 100;
    for (size_t i = 0; i < sources_.size(); ++i) {
        InstrumentStatus& status = *sources_[i];
        std::lock_guard<sys::CriticalSection> lock(status.Lock());
        const bool news = status.TakeChanged();
        if (status.IsReadingCountValid())
            readings_ = status.GetReadingCount();
        // Once any source has fallen behind, the timer is slowed to one tick a second, a single
        // time. nonRealTime_ is not cleared in this method, and it also changes how the state line
        // is updated.
        if (status.IsBehindRealTime()) {
            nonRealTime_ = true;
            if (!slowTimer_ && page_ != nullptr && page_->m_hWnd) {
                slowTimer_ = true;
                page_->SetTimer(kPageTimer, 1000);
            }
        }
        // TakeChanged has already been called, so the reading count and the real-time check above
        // are served even for a source without news.
        if (!news)
            continue;
        anyNews = true;
        UpdateWindow(i, status, progress, anyProgress);
    }
    if (anyNews) {
        // The displayed figure does not go backwards: 40 followed by 35 still shows 40. News
        // without any draining device closes the window.
        if (anyProgress) {
            progressMax_ = std::max(progressMax_, progress);
            if (!progressWnd_)
                progressWnd_ = std::make_unique<CNotifyWnd>(lang::DeviceMsg::ReadingFromInput(), true, true);
            progressWnd_->SetProgressText(progressMax_);
        } else {
            progressWnd_.reset();
        }
        LayOut();
    }

    // This runs on ticks without news too, because the line also depends on the disc's free space.
    lineText_ = stateLine_->Update(!nonRealTime_, readings_);
    if (stateLine_->StopRequested()) {
        // The first flag asks for the stop; the second lets OnMeasEnd tell the user that space ran
        // out.
        stopRequested = true;
        discFull = true;
    }
    if (statusBar_ != nullptr && statusBar_->m_hWnd)
        statusBar_->SetText(lineText_, statusBar_->GetLastItem(), CMyStatusBar::kRight);

    // The request waits while another notice is open. It stays set until CloseNotifyWnds clears
    // it, and the check for open notices is what prevents a new window on each tick.
    if (icpNoticeRequested_ && !HasNotifyWnd()) {
        icpWnd_ = std::make_unique<CNotifyWnd>(lang::Error::Icp(), false, false);
        NoticeKeys();
    }

    if (device_loop_settings().multiplexerSwitching) {
        // The switching flag does not count as news from a source, so the box is created, laid out
        // and removed here, apart from the block above.
        if (!mpxWnd_) {
            mpxWnd_ = NewInfoWnd(CString());
            mpxWnd_->SetLine1(L"Opening mpx");
        }
        LayOut();
    } else if (mpxWnd_) {
        mpxWnd_.reset();
    }
}

namespace
{

// A window's rectangle in the main window's client area.
RECT client_rect_of(CWnd& wnd)
{
    RECT r;
    wnd.GetWindowRect(&r);
    // Without a main window the rectangle stays in screen coordinates.
    if (CWnd* main = AfxGetMainWnd())
        main->ScreenToClient(&r);
    return r;
}

// The rectangles of the keys on the screen that say STOP now: the key a
// user needs while the measurement runs.
std::vector<RECT> stop_key_rects()
{
    std::vector<RECT> out;
    const auto add = [&out](CWnd* button, const CString& text) {
        const std::wstring& t = text.str();
        // Only the first line of a key's text is compared, so a STOP key with a second line is
        // found too; without a line break, substr takes the whole text.
        if (button != nullptr && button->m_hWnd && button->IsWindowVisible() &&
            t.substr(0, t.find(L'\n')) == lang::Buttons::Stop())
            out.push_back(client_rect_of(*button));
    };
    if (SoftKeyPanelActive()) {
        for (int k = 0; k < SoftKeys::kKeyCount; ++k)
            if (SoftKeys::IsKeyEnabledAt(k))
                add(SoftKeys::Button(k), SoftKeys::GetKeyText(k));
    } else {
        const KeyLegend& legend = NormalKeyLegend();
        for (int k = 0; k < BtnWindows::kCount; ++k) {
            // Entry k of the current legend page belongs to button k, which is why one index
            // serves both.
            const SoftKeyEntry& e = legend.Entry(k, legend.currentPage);
            if (e.enabled)
                add(&btn_windows().buttons[k], e.DisplayText());
        }
    }
    return out;
}

bool rects_meet(const RECT& a, const RECT& b)
{
    // The comparisons are strict, so rectangles that merely touch do not meet. LayOut relies on
    // this: a box moved up until its bottom equals the key's top counts as clear.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// Places and draws the visible boxes. Placing comes first, because the position may have to be
// corrected for the STOP keys before anything is shown.
void MeasEngineGuiUtils::LayOut()
{
    int y = layout_metrics().clientHeight;
    int x = layout_metrics().clientWidth;
    // An open progress window raises the floor: the stack then starts at its top edge.
    if (progressWnd_ && progressWnd_->m_hWnd)
        y = client_rect_of(*progressWnd_).top;
    // The boxes stacked upwards from the corner at (x, y); the rectangle
    // they take together.
    const auto stack = [this](int right, int bottom) {
        RECT taken{right, bottom, right, bottom};
        const auto place = [&](InfoWnd& wnd) {
            wnd.Place(right, bottom);
            const RECT r = client_rect_of(wnd);
            taken.left = std::min(taken.left, r.left);
            taken.top = std::min(taken.top, r.top);
            bottom = r.top;
        };
        // Running backwards puts the last device lowest and the first one highest, with the
        // multiplexer box above them all. The decrement inside the condition lets the unsigned
        // index stop after 0.
        for (size_t k = infoWnds_.size(); k-- > 0;)
            if (visible_[k])
                place(*infoWnds_[k]);
        if (mpxWnd_)
            place(*mpxWnd_);
        return taken;
    };
    // The boxes stay in the corner unless they would cover a key that says
    // STOP: then they move up above it or to its left, whichever is the
    // shorter way.
    RECT taken = stack(x, y);
    for (const RECT& key : stop_key_rects()) {
        if (!rects_meet(taken, key))
            continue;
        // With the stack ending at 800 by 600 and a key whose corner is at (700, 560), the ways
        // are 40 up and 100 left, so y becomes 560. A tie goes up.
        const int up = taken.bottom - key.top, left = taken.right - key.left;
        if (up <= left)
            y -= up;
        else
            x -= left;
        // The boxes were really moved by the first call, so they have to be placed again from the
        // new corner, and the next key is checked against the new rectangle.
        taken = stack(x, y);
    }
    for (size_t k = infoWnds_.size(); k-- > 0;) {
        InfoWnd& wnd = *infoWnds_[k];
        if (!visible_[k]) {
            wnd.ShowWindow(SW_HIDE);
            continue;
        }
        // SW_SHOWNA shows the box without activating it, so the page keeps the keyboard focus.
        wnd.ShowWindow(SW_SHOWNA);
        wnd.Draw();
    }
    if (mpxWnd_) {
        mpxWnd_->ShowWindow(SW_SHOWNA);
        mpxWnd_->Draw();
    }
}

// Gives Enter and Escape the meanings continue and stop while a notice is open. With the soft-key
// panel a refresh is merely requested; otherwise the normal legend is overwritten here.
void MeasEngineGuiUtils::NoticeKeys()
{
    if (SoftKeyPanelActive()) {
        RequestKeyRefresh();
        return;
    }
    KeyLegend& legend = NormalKeyLegend();
    legend.Init(1);
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Continue(), 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Buttons::StopMeas(), 1, 0);
    legend.RefreshPage(false);
}

void MeasEngineGuiUtils::ShowNotice(const CString& text)
{
    // The first notice wins: while one is open, a further text is dropped, not queued.
    if (noticeWnd_ || icpWnd_)
        return;
    noticeWnd_ = std::make_unique<CNotifyWnd>(text, false, false);
    NoticeKeys();
}

bool MeasEngineGuiUtils::HasNotifyWnd() const
{
    return noticeWnd_ != nullptr || icpWnd_ != nullptr;
}

void MeasEngineGuiUtils::CloseNotifyWnds()
{
    noticeWnd_.reset();
    // Closing the sensor supply notice also records it as shown, so UpdateWindow does not request
    // it again. If just the other notice was open, a pending request survives and OnTimer opens it
    // on a later tick.
    if (icpWnd_) {
        icpWnd_.reset();
        icpNoticeRequested_ = false;
        icpNoticeShown_ = true;
    }
}

// Takes the running display down and shows the closing messages one after the other, each waiting
// for the user. Returns whether there were any. The flags and source states must still be intact,
// so this belongs before Destroy.
bool MeasEngineGuiUtils::OnMeasEnd(int messageTop)
{
    // The timer stops first, because the modal boxes below keep processing messages and a tick
    // would bring the windows back.
    if (page_ != nullptr && page_->m_hWnd)
        page_->KillTimer(kPageTimer);
    progressWnd_.reset();
    noticeWnd_.reset();
    for (auto& wnd : infoWnds_)
        wnd->ShowWindow(SW_HIDE);
    if (statusBar_ != nullptr && statusBar_->m_hWnd)
        statusBar_->SetText(CString(), statusBar_->GetLastItem(), CMyStatusBar::kRight);
    if (CWnd* main = AfxGetMainWnd())
        main->InvalidateRect(nullptr, TRUE);

    // Each message with its detail (the cause, where one is known).
    std::vector<std::pair<CString, CString>> messages;
    if (discFull)
        messages.emplace_back(lang::Error::NoSpace(), CString());
    bool finished = false, saveError = false;
    // These two states are merged over the devices, so several devices ending the same way give
    // one message.
    for (const auto& source : sources_) {
        finished = finished || source->IsSourceFinished();
        saveError = saveError || source->IsStoppedBySaveError();
    }
    if (finished && !externalMultiplexer)
        messages.emplace_back(lang::Error::EndOfRec(), CString());
    if (saveError) {
        // The cause comes from the shared write budget and not from a source, so it is read once
        // for all of them.
        const uint32_t cause = k7700::WriteBudget::Instance().FailureCause();
        messages.emplace_back(lang::InterfaceError::Write(), CString(CauseText(cause)));
    }
    for (const auto& source : sources_) {
        const int32_t code = source->GetErrorCode();
        // An error is listed per device, and only if the device asks for it to be reported.
        if (code == 0 || !source->GetReportFlag())
            continue;
        const CString text = code == InstrumentStatus::ERROR_NO_MEMORY
                                 ? CString(lang::Messages::MemNotAvail())
                                 : DeviceErrorText(code);
        // The place, where the device named one (a damaged block of a record).
        messages.emplace_back(CString(source->GetName().c_str()) + L": " + text,
                              CString(source->GetErrorText().c_str()));
    }
    // Without the stop setting the user was told by a notice during the measurement, so the
    // message is added only when the error could end it.
    if (GlobalSettings().stopIfIcpError && anyIcpError_)
        messages.emplace_back(lang::Error::Icp(), CString());
    for (const auto& [message, detail] : messages) {
        CMsgDlg box(message, 33, messageTop, detail);
        box.DoModal();
    }
    return !messages.empty();
}

// Must tolerate a second run, since Destroy calls it and the destructor calls it again. No OnTimer
// may follow: sources_ keeps its entries while the boxes they index are gone.
void MeasEngineGuiUtils::Cleanup()
{
    progressWnd_.reset();
    noticeWnd_.reset();
    icpWnd_.reset();
    mpxWnd_.reset();
    infoWnds_.clear();
    visible_.clear();
    if (statusBar_ != nullptr && statusBar_->m_hWnd)
        statusBar_->SetText(CString(), statusBar_->GetLastItem(), CMyStatusBar::kRight);
    AllowDisplayOff();
}
