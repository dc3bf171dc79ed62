/*
 * Runs a listening engine for a derived page. StartListener builds the engine, attaches the status
 * display and starts the timer; ListenerTick then refreshes the display and watches for stop
 * requests and audio errors. Ending takes two steps: StopMeas stops the engine but keeps it, and
 * the engine's notice arrives as a posted message that WindowProc passes to OnMeasStopped, from
 * where the derived page calls EndListener. Until then listener_ stays set and the page counts as
 * measuring.
 */
#include "modules/stethoscope/gui/listeningpage.h"

#include "core/log/logger.h"
#include "device/links/alsaaudio.h"
#include "device/links/audioplayer.h"
#include "graphs/gui/layerwnd.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"

ListeningPage::ListeningPage() = default;

ListeningPage::~ListeningPage()
{
    // Clearing the notice first keeps the stopping engine from posting to a page that is going
    // away. Unlike EndListener, this shows no error box and repaints nothing.
    if (listener_) {
        listener_->SetStoppedNotice(nullptr);
        listener_->Stop();
        listener_.reset();
        MeasEngineGuiUtils::Destroy();
    }
    bufferingNote_.reset();
}

bool ListeningPage::CanRaiseVolume()
{
    return AudioVolume::Instance().GetVolume() < 100;
}

bool ListeningPage::CanLowerVolume()
{
    // At -49 one more step down is still offered, at -50 none.
    return AudioVolume::Instance().GetVolume() >= -49;
}

bool ListeningPage::SpeakersMuted()
{
    bool muted = false;
    GetSpeakersMute(muted);
    return muted;
}

RECT ListeningPage::GraphArea()
{
    RECT area{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&area);
    // Turns the content top into page coordinates: a content top of 80 with the page at 30 gives
    // 50. The limit at the bottom edge makes a page that is too small yield an empty area, not an
    // inverted one.
    area.top = std::min(area.bottom, static_cast<LONG>(ScreenContentTop() - layout_metrics().pageRect.top));
    return area;
}

RECT ListeningPage::ContentArea()
{
    RECT area = GraphArea();
    if (GetRecordPreview() != nullptr)
        area.top = std::min<LONG>(area.bottom, area.top + RecordPreviewHeight());
    return area;
}

void ListeningPage::AddRecordPreview()
{
    RECT area = GraphArea();
    CreateRecordPreview(&area);
}

bool ListeningPage::OnKey(UINT vk)
{
    // While the preview shows all, the arrows are its own and no other
    // key changes the volume.
    if (PreviewArrowKey(vk) || IsPreviewShowingAll())
        return true;
    if (vk == VK_RIGHT)
        VolumeStepDown();
    else if (vk == VK_LEFT)
        VolumeStepUp();
    else if (vk == VK_UP)
        ToggleMute();
    return true;
}

bool ListeningPage::OnKeyF3()
{
    TogglePreviewShowingAll();
    return true;
}

void ListeningPage::RefreshData()
{
    RefreshPreview();
}

bool ListeningPage::OnKeyEnter()
{
    // An open notice of the measurement takes Enter: it closes.
    if (IsRemoteConnected())
        return true;
    // The page counts as measuring until the end message has been handled, so Enter in between
    // stops again instead of starting a second engine.
    if (IsMeasuring())
        StopMeas();
    else
        StartMeas(false);
    return true;
}

void ListeningPage::StopMeas()
{
    if (listener_)
        listener_->Stop();
}

bool ListeningPage::StartListener(bool ultrasound, const std::vector<uint8_t>& routing, bool fast)
{
    if (listener_)
        return false;
    auto listener = std::make_unique<MeasEngineStethoscope>(ultrasound);
    std::vector<CString> errors;
    // listener_ is set only after a successful Init, so a refusal leaves the page idle and the
    // local pointer frees the engine.
    if (!listener->Init(errors, routing)) {
        RefuseStart(errors);
        return false;
    }
    // The loop thread posts the end; the window may be gone by then, and a
    // message to a window that no longer exists is dropped.
    const HWND page = m_hWnd;
    listener->SetStoppedNotice([page] { ::PostMessage(page, kMsgStopped, 0, 1); });
    // ListenerTick asks for an error only while this text is empty, so one left from before would
    // hide a new one.
    audioError_.Empty();
    listener_ = std::move(listener);
    MeasEngineGuiUtils* gui =
        MeasEngineGuiUtils::Create(&KeyStrip1(), {listener_->StatusShare()}, false, false);
    LogMeasStarting();
    // A failed start is undone with the notice cleared first, so that the Stop below posts no end
    // message.
    if (!listener_->Start()) {
        listener_->SetStoppedNotice(nullptr);
        listener_->Stop();
        listener_.reset();
        MeasEngineGuiUtils::Destroy();
        LogMeasStopped();
        return false;
    }
    gui->StartTimer(this, fast);
    return true;
}

void ListeningPage::EndListener()
{
    // The error box below runs its own message loop, in which ticks would otherwise go on
    // arriving.
    KillTimer(kMeasTimer);
    if (MeasEngineGuiUtils::Instance()) {
        MeasEngineGuiUtils::Instance()->OnMeasEnd();
        MeasEngineGuiUtils::Destroy();
    }
    if (listener_) {
        listener_->SetStoppedNotice(nullptr);
        listener_->Stop();
        listener_.reset();
    }
    bufferingNote_.reset();
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
    if (!audioError_.IsEmpty()) {
        // The text is taken out before the box opens, because messages handled meanwhile could
        // lead here again and show it twice.
        const CString text = CString(L"Audio Error:\n") + audioError_;
        audioError_.Empty();
        CMsgDlg box(text, msgbtn::Ok | msgbtn::Cancel, 0, CString());
        box.DoModal(); // either answer only closes it
    }
    LogMeasStopped();
}

void ListeningPage::ListenerTick()
{
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
    // A preview showing all keeps the side labels of its own keys.
    if (!SoftKeyPanelActive() && !IsPreviewShowingAll()) {
        volumeText_ = VolumeValueText();
        ShowBtnLabelPairA(lang::Stethoscope::Volume().c_str(), volumeText_.GetString());
    }
    if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance()) {
        gui->OnTimer();
        if (gui->stopRequested) {
            // Cleared at once so that one request stops only once.
            gui->stopRequested = false;
            StopMeas();
        }
    }
    if (!listener_)
        return;
    // A failed audio output ends the listening; its end tells why.
    if (audioError_.IsEmpty()) {
        audioError_ = listener_->GetAudioError();
        if (!audioError_.IsEmpty()) {
            StopMeas();
            return;
        }
    }
    // The preset -1 stands for not buffering; values from 0 up are the progress to show.
    int32_t buffering = -1;
    listener_->GetPlayState(buffering);
    if (buffering < 0) {
        bufferingNote_.reset();
        return;
    }
    if (!bufferingNote_)
        bufferingNote_ = std::make_unique<CNotifyWnd>(CString(lang::Stethoscope::Buffering()), true, true);
    bufferingNote_->SetProgressText(buffering);
}

void ListeningPage::SetVolumeKeysOld(KeyLegend& legend)
{
    if (IsPreviewShowingAll()) {
        GetRecordPreview()->UpdateKeys();
        return;
    }
    ShowBtnLabels(true);
    legend.SetKeyText(KeyLegend::kLeftKey, nullptr, L"+", CanRaiseVolume() ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kRightKey, nullptr, L"-", CanLowerVolume() ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kDownKey, nullptr, CString(), 0, 0);
    legend.SetKeyText(KeyLegend::kUpKey, nullptr,
                      CString(SpeakersMuted() ? lang::Stethoscope::Unmute() : lang::Stethoscope::Mute()), 1,
                      0);
    volumeText_ = VolumeValueText();
    ShowBtnLabelPairA(lang::Stethoscope::Volume().c_str(), volumeText_.GetString());
    ShowBtnLabelB(L"");
}

bool ListeningPage::FillListKeys()
{
    if (SetOpenListKeys()) {
        BuildKeyStrip();
        return true;
    }
    return SetEngineNoteKeys();
}

void ListeningPage::SetStripKeys(const CString& settings, bool settingsEnabled)
{
    const bool listening = IsMeasuring();
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), IsShortcutUsable(7) && !listening, nullptr,
                         shortcutKeys[7].get());
    SoftKeys::SetKeyText(softkey::kF10, settings, settingsEnabled, nullptr, &menuKey3);
    SoftKeys::SetKeyText(softkey::kF11, CString(lang::MenuGlobals::MENU()), !listening, nullptr, &menuKey4);
}

LRESULT ListeningPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgStopped) {
        // The message may still be queued when the engine has already been ended, as in a page's
        // Cleanup; it is then dropped, so the end does not run twice.
        if (listener_)
            OnMeasStopped();
        return 0;
    }
    return ScreenModul::WindowProc(message, wParam, lParam);
}
