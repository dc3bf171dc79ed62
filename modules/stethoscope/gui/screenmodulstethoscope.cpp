/*
 * Plays one or two AC channels of the instrument and shows the channels' levels. routing_ holds
 * one channel index per audio output, and currentOutput_ says which output the next channel key
 * changes. SelectInput edits the routing and hands it to a running engine; a change of the stereo
 * setting rebuilds it through SetRouting. While playing, Tick copies the engine's values into
 * values_ and on to the level display, and OnMeasStopped clears both after the engine has ended.
 * The key methods read the same state, so they are refreshed after changes to it.
 */
#include "modules/stethoscope/gui/screenmodulstethoscope.h"

#include "app/iniconfig.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "files/moduleglobals.h"
#include "modules/stethoscope/gui/listeningdialogs.h"
#include "text/langtexts.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>

namespace
{

// Whether some module of the instrument plays from something other than
// the measuring boards (a record, a file, a generator): only then is the
// playback speed worth offering.
bool any_module_not_from_boards()
{
    Instrument& instrument = GlobalInstrument();
    // One module that does not play from the boards is enough. With no modules the answer is false
    // and the dialog leaves out its speed row.
    for (uint32_t m = 0; m < instrument.GetModulCount(); ++m)
        if (const ModulSettings* modul = instrument.GetModul(m); modul && modul->sourceKind != SOURCE_BOARD)
            return true;
    return false;
}

CString channel_text(int channel)
{
    CString text;
    text.Format(L"%s %d", lang::MenuSensors::Ac().c_str(), channel + 1);
    return text;
}

} // namespace

ScreenModulStethoscope::ScreenModulStethoscope()
    : playKey(this, &ScreenModulStethoscope::StartPlaying), stopKey(this, &ScreenModulStethoscope::StopKey),
      input1Key(this, &ScreenModulStethoscope::ChooseInput1),
      input2Key(this, &ScreenModulStethoscope::ChooseInput2),
      input3Key(this, &ScreenModulStethoscope::ChooseInput3),
      input4Key(this, &ScreenModulStethoscope::ChooseInput4),
      volumeModeKey(this, &ScreenModulStethoscope::ShowVolumeKeys),
      normalModeKey(this, &ScreenModulStethoscope::ShowNormalKeys)
{
}

ScreenModulStethoscope::~ScreenModulStethoscope()
{
    // The window goes while this class still exists; after this body its members and overrides are
    // gone, and messages sent by the destruction could no longer reach them.
    if (m_hWnd)
        DestroyWindow();
}

int ScreenModulStethoscope::ChannelCount()
{
    const Instrument& instrument = GlobalInstrument();
    // One module with two AC channels gives 2; larger products stop at the number of channels the
    // engine handles.
    return static_cast<int>(std::min<uint32_t>(instrument.GetModulCount() * instrument.GetAcPerModul(),
                                               MeasEngineStethoscope::kChannels));
}

void ScreenModulStethoscope::SetRouting(bool stereo)
{
    // Stereo gives {0, 1} and mono {0}, whatever was chosen before. currentOutput_ is not touched,
    // so it can lie past the end after a change to mono and is checked where it is used as an
    // index.
    routing_.clear();
    for (uint8_t k = 0; k < (stereo ? 2 : 1); ++k)
        routing_.push_back(k);
}

void ScreenModulStethoscope::Initialize()
{
    ScreenModul::Initialize();
    // The speed starts at 1 on every visit; the stereo choice is kept.
    StethoscopeSettings& settings = GlobalStethoscopeSettings();
    // This clears the stereo flag as well, which is why it is read back from the module settings
    // after the load.
    settings = StethoscopeSettings();
    GlobalConfig().LoadStethoscope(false);
    settings.stereo = GlobalModuleSettings().stethoscopeStereo ? 1 : 0;
    SetRouting(settings.stereo != 0);
    currentOutput_ = 0;

    levels_ = std::make_unique<CGraphValues>();
    levels_->SetCount(static_cast<unsigned>(ChannelCount()));
    levels_->Create(this, GraphArea(), 1);
    // The label is stored in the level display, so this does nothing before levels_ has been made.
    UpdateOutputLabel();
    PlaceLevelDisplay();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulStethoscope::OnOpened()
{
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulStethoscope::Cleanup(int)
{
    DeleteCountDown();
    // The engine ends here without waiting for its message, and before the level display that Tick
    // draws into is destroyed.
    if (listener_)
        EndListener();
    MeasEngineGuiUtils::Destroy();
    if (levels_ && levels_->m_hWnd)
        levels_->DestroyWindow();
    levels_.reset();
    DeleteGraphWindow();
    bufferingNote_.reset();
    ShowBtnLabels(false);
}

void ScreenModulStethoscope::PlaceLevelDisplay()
{
    // levels_ exists only between Initialize and Cleanup; a refresh outside that time does
    // nothing.
    if (!levels_ || !levels_->m_hWnd)
        return;
    // The page's window in the graph area, below the record preview while
    // a record plays.
    SetGraphWindow(levels_.get(), GraphArea());
    levels_->ShowWindow(SW_SHOW);
    levels_->Redraw();
}

void ScreenModulStethoscope::RefreshAll()
{
    PlaceLevelDisplay();
}

void ScreenModulStethoscope::RebuildGraph()
{
    PlaceLevelDisplay();
}

CString ScreenModulStethoscope::OutputsKeyText() const
{
    return CString((lang::Stethoscope::Left() + L" /\n" + lang::Stethoscope::Right()).c_str());
}

// ---- keys ----------------------------------------------------------------------------

void ScreenModulStethoscope::BuildKeyStrip()
{
    // An open list keeps this key for itself. With one output there is nothing to switch, so the
    // key is disabled.
    if (!DialogList() && !SecondList())
        SoftKeys::SetKeyText(softkey::kF8, OutputsKeyText(), routing_.size() > 1, nullptr, &menuKey1);
    SetStripKeys(CString(lang::Menu::PlaybackSettings()), true);
}

void ScreenModulStethoscope::FillKeys()
{
    if (FillListKeys())
        return;
    const bool playing = IsMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, CString(), !playing, nullptr, &playKey);
    SoftKeys::SetKeyText(softkey::kUp, CString(), CanRaiseVolume(), nullptr, &volumeUpKey);
    SoftKeys::DisableKey(softkey::kLeft);
    SoftKeys::DisableKey(softkey::kRight);
    SoftKeys::SetKeyText(softkey::kDown, CString(), CanLowerVolume(), nullptr, &volumeDownKey);
    // The volume panel fills the keys itself and returns, so the channel, settings and menu keys
    // cannot be reached from it. Escape brings the normal panel back, and so does a successful
    // start through StartPlaying.
    if (mode_ == PanelMode::Volume) {
        // Escape takes the panel back to its normal keys.
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &normalModeKey);
        for (int key = 0; key < 4; ++key)
            SoftKeys::DisableKey(key);
        volumeText_ = VolumeText();
        SoftKeys::SetKeyPairIconsB(2, &volumeText_, CanRaiseVolume(), &volumeUpKey, CanLowerVolume(),
                                   &volumeDownKey);
        SoftKeys::SetKeyText(
            softkey::kF8, CString(SpeakersMuted() ? lang::Stethoscope::Unmute() : lang::Stethoscope::Mute()),
            true, nullptr, &muteKey);
        for (int key = softkey::kF9; key <= softkey::kF11; ++key)
            SoftKeys::DisableKey(key);
        return;
    }
    if (playing)
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &stopKey);
    else
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &leaveKey);
    UpdateOutputLabel();
    BuildKeyStrip();
    if (playing)
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Stop()), true, nullptr, &stopKey);
    else
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Start()), true, nullptr, &enterKey);
    Ftion* inputs[] = {&input1Key, &input2Key, &input3Key, &input4Key};
    const int channels = ChannelCount();
    // Channels the instrument lacks keep their caption but are disabled. The array above has four
    // entries, so kChannels must not grow beyond 4 without more input keys.
    for (int c = 0; c < MeasEngineStethoscope::kChannels; ++c)
        SoftKeys::SetKeyText(softkey::kF3 + c, channel_text(c), c < channels, nullptr, inputs[c]);
    SoftKeys::SetKeyText(softkey::kF7, CString(lang::Stethoscope::Volume()), true, nullptr, &volumeModeKey);
}

void ScreenModulStethoscope::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool playing = IsMeasuring();
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, OutputsKeyText(), routing_.size() > 1 ? 1 : 0, 0);
    if (playing) {
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, CString(lang::Menu::PlaybackSettings()), 1, 0);
        legend.SetKeyText(8, nullptr, CString(), 0, 0);
        legend.SetKeyText(9, nullptr, CString(), 0, 0);
    } else {
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(lang::Menu::Sensors()), 1, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, CString(lang::Menu::PlaybackSettings()), 1, 0);
        legend.SetKeyText(8, nullptr, CString(lang::Menu::Global()), 1, 0);
        legend.SetKeyText(9, nullptr, CString(lang::Menu::MainScreen()), 1, 0);
    }
    // The keys of an open list go over those set so far, and the channel and volume keys below are
    // left out.
    if (SetOpenListKeysOld())
        return;
    legend.UpdateIcons();
    // The channel keys are F10, Tab, Escape and F2, in that order.
    const int channels = ChannelCount();
    // With routing {0, 2} and the second output current, the key of channel index 2 gets the
    // selected picture. The -1 matches no key, so none is marked when currentOutput_ is out of
    // range.
    const int routed = currentOutput_ < routing_.size() ? routing_[currentOutput_] : -1;
    // The order must match OnKeyF10, OnKeyTab, OnKeyEscape and OnKeyF2, which select channels 0 to
    // 3.
    for (int c = 0; c < 4; ++c) {
        MemoryPicture* icon = c == routed ? SharedKeyPicture(sharedkey::kEmptySelected) : nullptr;
        legend.SetKeyText(c, icon, c < channels ? channel_text(c) : CString(), c < channels ? 1 : 0, 0);
    }
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr,
                      CString(playing ? lang::Buttons::Stop() : lang::Buttons::Start()), 1, 0);
    SetVolumeKeysOld(legend);
    // F3 toggles the record preview's show-all mode.
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(), GetRecordPreview() != nullptr ? 1 : 0, 0);
}

void ScreenModulStethoscope::UpdateTitle()
{
    // 0: a list's hint took the strip.
    if (ShowListHint() == 0)
        return;
    KeyStrip1().SetTextAndPaint(CString(lang::Moduls::Stethoscope()), 0, CMyStatusBar::kLeft);
    CString routing;
    const std::wstring ac = lang::MenuSensors::Ac();
    // Indexes count from 0 and the captions from 1, so the routing {0, 2} names channels 1 and 3.
    if (routing_.size() > 1)
        routing.Format(L"L: %s %d, R: %s %d", ac.c_str(), routing_[0] + 1, ac.c_str(), routing_[1] + 1);
    else if (!routing_.empty())
        routing.Format(L"%s %d", ac.c_str(), routing_[0] + 1);
    if (KeyStrip1().GetLastItem() >= 1)
        KeyStrip1().SetText(routing, 1, CMyStatusBar::kLeft);
}

bool ScreenModulStethoscope::OnKeyMenu1()
{
    if (routing_.empty())
        return true;
    // Stereo steps from 0 to 1 and back to 0; mono stays at 0.
    currentOutput_ = currentOutput_ + 1 < routing_.size() ? currentOutput_ + 1 : 0;
    UpdateOutputLabel();
    RefreshKeys();
    UpdateTitle();
    return true;
}

bool ScreenModulStethoscope::OnKeyMenu3()
{
    ShowStatusText(CString(lang::Stethoscope::PlaybackSettings()));
    StethoscopeSettings& global = GlobalStethoscopeSettings();
    // A copy is needed because the shared record is overwritten before the comparisons below.
    const StethoscopeSettings before = global;
    StethoscopeDialog dialog;
    dialog.Init(global, any_module_not_from_boards());
    if (dialog.DoModal(false)) {
        global = dialog.Settings();
        GlobalModuleSettings().stethoscopeStereo = global.stereo != 0;
        GlobalConfig().SaveStethoscope();
        // Rebuilding drops the chosen channels, so it is done only when the stereo flag changed:
        // mono on channel index 3 becomes {0, 1}, while a new speed alone leaves the choice in
        // place.
        if (global.stereo != before.stereo) {
            SetRouting(global.stereo != 0);
            UpdateOutputLabel();
            if (listener_)
                listener_->SetSelection(routing_);
        }
        // An idle page needs no call here, since StartPlaying hands over the stored speed.
        if (global.playbackSpeed != before.playbackSpeed && listener_)
            listener_->SetSpeed(global.playbackSpeed, global.playbackSpeed);
    }
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
    return true;
}

bool ScreenModulStethoscope::OnKeyEscape()
{
    // Escape is also the third channel key, but closing a notice or stopping the engine comes
    // first; the channel is selected only when neither applied.
    if (CloseEngineNotesAndStop())
        return true;
    SelectInput(2);
    return true;
}

bool ScreenModulStethoscope::OnKeyTab()
{
    SelectInput(1);
    return true;
}

bool ScreenModulStethoscope::OnKeyF2()
{
    SelectInput(3);
    return true;
}

bool ScreenModulStethoscope::OnKeyF10()
{
    SelectInput(0);
    return true;
}

// ---- routing ---------------------------------------------------------------------------

void ScreenModulStethoscope::SelectInput(int channel)
{
    if (channel < 0 || channel >= ChannelCount() || routing_.empty())
        return;
    // After a change from stereo to mono the current output may still be 1 while the routing has
    // one entry. Going back to 0 must come before the label and the write, which both depend on
    // it.
    if (currentOutput_ >= routing_.size())
        currentOutput_ = 0;
    UpdateOutputLabel();
    routing_[currentOutput_] = static_cast<uint8_t>(channel);
    if (listener_)
        listener_->SetSelection(routing_);
}

void ScreenModulStethoscope::UpdateOutputLabel()
{
    if (!levels_)
        return;
    CString label;
    // With a single output the label stays empty, which also removes an earlier left or right
    // caption.
    if (routing_.size() > 1)
        label = CString(currentOutput_ == 0 ? lang::Stethoscope::Left() : lang::Stethoscope::Right());
    if (label == levels_->message)
        return;
    levels_->message = label;
    if (levels_->m_hWnd)
        levels_->Redraw();
}

// ---- playing ---------------------------------------------------------------------------

void ScreenModulStethoscope::StartMeas(bool)
{
    StartPlaying();
}

void ScreenModulStethoscope::StartPlaying()
{
    if (listener_)
        return;
    // After a failed start the panel mode, keys and title stay as they were.
    if (!StartListener(false, routing_, true))
        return;
    const StethoscopeSettings& settings = GlobalStethoscopeSettings();
    // The speed can be set only now, because StartListener creates the engine.
    listener_->SetSpeed(settings.playbackSpeed, settings.playbackSpeed);
    mode_ = PanelMode::Normal;
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulStethoscope::OnTimer(UINT_PTR id)
{
    // The measurement timer is handled here alone; other timers go on to the base class.
    if (id == kMeasTimer) {
        Tick();
        return;
    }
    ListeningPage::OnTimer(id);
}

void ScreenModulStethoscope::Tick()
{
    if (levels_ && listener_) {
        const int n = ChannelCount();
        listener_->GetChannelValues(values_, n);
        levels_->Update(values_, static_cast<unsigned>(n));
        levels_->Redraw();
    }
    ListenerTick();
}

void ScreenModulStethoscope::OnMeasStopped()
{
    // This has to come first: it stops the timer, so no tick refills the levels cleared below, and
    // it releases the engine, so the keys refreshed at the end are those of an idle page.
    EndListener();
    for (ValueBarData& v : values_)
        v.Reset();
    if (levels_) {
        levels_->ResetAll();
        if (levels_->m_hWnd)
            levels_->Redraw();
    }
    RefreshKeys();
    UpdateTitle();
}
