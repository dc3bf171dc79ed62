/*
 * Runs the recorder page: it lists the stored records, opens one, records into it from the boards,
 * shows what was recorded and saves, exports or alters records. record_ is the open record,
 * buffer_ carries the live data and points at record_ while recording, and reader_ feeds the
 * preview. A recording goes from StartRecording through RefreshGraph to OnMeasStopped, which
 * reopens the record and builds the preview. The live graph actual_ and preview_ take the same
 * area and are not kept together. Teardown goes from user to source: engine, views, reader,
 * buffer, then record.
 */
#include "modules/recorder/gui/screenmodulrecorder.h"

#include "app/iniconfig.h"
#include "core/base/datatype.h"
#include "core/fs/apppaths.h"
#include "core/fs/exportstage.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "engine/measengine.h"
#include "files/datadisc.h"
#include "files/encodercsv.h"
#include "files/moduleglobals.h"
#include "files/recordconvert.h"
#include "files/recordtableconverter.h"
#include "files/utilserror.h"
#include "graphs/gui/graphrecactual.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/recordplayer.h"
#include "modules/recorder/gui/layerwndrecpreviewall.h"
#include "modules/recorder/gui/recordparamsdlg.h"
#include "modules/recorder/gui/wavexportdlg.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/winerror.h"
#include "text/datetexts.h"
#include "text/errortexts.h"
#include "text/formatsettings.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/settingstexts.h"
#include "text/triggertexts.h"
#include "ui/dialogs/itemnotes.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/recpropertiesdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>
#include <functional>
#include <set>

namespace
{

// Folds case one wchar_t at a time by the current C locale. Only the sort order of the record list
// rests on it; the names themselves keep their case.
std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The last-write time (local) of dir/name/file, or false.
bool local_write_time(const std::wstring& path, sys::FILETIME& time)
{
    sys::WIN32_FILE_ATTRIBUTE_DATA data;
    // On failure time is left as the caller set it. FillRecordList relies on this: it passes in a
    // zeroed value and tries a second file with the same variable.
    if (!sys::GetFileAttributesExW(path, data))
        return false;
    return sys::FileTimeToLocalFileTime(data.ftLastWriteTime, time);
}

} // namespace

// ---- construction and lifecycle ------------------------------------------------------

ScreenModulRecorder::ScreenModulRecorder(std::wstring recordsDir)
    : recordsDir_(recordsDir.empty() ? k7700::app_paths().recorder_dir : std::move(recordsDir)),
      reader_(std::make_unique<k7700::RecordPlayer>()),
      zoomModeKey(this, &ScreenModulRecorder::ToggleZoomKeys),
      saveSelectionKey(this, &ScreenModulRecorder::SaveSelectionByKey),
      propertiesKey(this, &ScreenModulRecorder::PropertiesByKey)
{
    Instrument& instrument = GlobalInstrument();
    const ModulSettings* modul = instrument.GetModul(0);
    // The name is read before TakeOverSignalSources changes what the modules play. Initialize
    // later selects this record in the list; when the first module plays no record the name is
    // left alone, and SelectInList ignores an empty one.
    if (modul != nullptr && modul->sourceKind == SOURCE_RECORD)
        savedSourceName_ = CString(instrument.GetSourceName().c_str());
    // No module keeps a record open while the page works on records; the
    // user's sources come back when the page is left.
    TakeOverSignalSources();
    ApplyBoardChannels();
    RebuildBuffer(false);
}

// The engine goes first because it was started on buffer_, then the views, which draw from reader_
// and buffer_, and only then the reader and the record. The window is destroyed last, after its
// child views. After a Cleanup engine_ is already null and its block is skipped.
ScreenModulRecorder::~ScreenModulRecorder()
{
    if (engine_) {
        engine_->StopAll();
        engine_->Close();
        engine_.reset();
        MeasEngineGuiUtils::Destroy();
    }
    preview_.reset();
    actual_.reset();
    reader_->Close();
    record_.Close();
    if (m_hWnd)
        DestroyWindow();
}

// The folder has to exist before SettleRecordDirs goes through it, and both steps come before a
// record is opened or listed. A start argument that opens goes straight to the record; otherwise,
// also when OpenRecord fails, the page begins with the list and the record the first module was
// playing.
void ScreenModulRecorder::Initialize()
{
    ScreenModul::Initialize();
    k7700::ensure_dir(recordsDir_);
    // Records whose making was cut before their header are settled first.
    k7700::ProjectRecorder::SettleRecordDirs(recordsDir_);
    if (!startArgument.IsEmpty() && OpenRecord(startArgument)) {
        CreatePreview();
        // CreatePreview leaves preview_ null for a record without data or one whose data the
        // reader cannot open. In both cases the settings dialog comes up instead of an empty page.
        if (!preview_) {
            EditRecordSettings();
            UpdateTitle();
            RefreshKeys();
        }
    } else {
        FillRecordList();
        SelectInList(savedSourceName_);
        SetFocus();
    }
    RefreshKeys();
    UpdateTitle();
}

// The buffer is rebuilt without a recorder before record_ is closed, so that no buffer points at a
// closed record. Only code 0 gives the signal sources back to the user's modules; with another
// code they stay taken over.
void ScreenModulRecorder::Cleanup(int code)
{
    DeleteCountDown();
    MeasEngineGuiUtils::Destroy();
    if (engine_) {
        engine_->StopAll();
        engine_->Close();
        engine_.reset();
    }
    preview_.reset();
    reader_->Close();
    actual_.reset();
    RebuildBuffer(false);
    record_.Close();
    if (code == 0)
        GiveBackSignalSources();
}

CString ScreenModulRecorder::GetName()
{
    return record_.IsOpen() ? CString(record_.Name().c_str()) : CString();
}

// Gives null when there is no buffer or when it is of another kind, so a caller that reads through
// the pointer has to test it first.
k7700::DataBufferRecord* ScreenModulRecorder::RecordBuffer() const
{
    return dynamic_cast<k7700::DataBufferRecord*>(buffer_.get());
}

// Replaces buffer_ with a fresh one. With recording set it takes over the source and settings of
// the open record and lets the buffer write to record_, so the record must be open by then.
// Otherwise it has default settings and no recorder. Pointers to the old buffer die here, which is
// why actual_ must be reset before the call.
void ScreenModulRecorder::RebuildBuffer(bool recording)
{
    k7700::MeasItem item;
    item.id = 1;
    item.name = L"record";
    item.typeParam.SetType(k7700::DT_RECORD, 0, true);
    if (recording) {
        item.typeParam.params.recorder.signalSource = record_.GetInfo().source;
        item.typeParam.params.recorder.recordSettings = record_.GetInfo().settings;
    }
    buffer_.reset(k7700::DataBuffer::Create(&item, nullptr));
    if (k7700::DataBufferRecord* buffer = RecordBuffer())
        buffer->recorder = recording ? &record_ : nullptr;
}

// The client area, cut at the top so that a graph does not cover the part above ScreenContentTop.
// The page's corner is first brought into the parent's coordinates. With the page at 40 and the
// content top at 100, the top becomes 60; with the content top at 30 the difference is -10 and the
// top stays 0.
RECT ScreenModulRecorder::GraphArea()
{
    RECT r{0, 0, 0, 0};
    GetClientRect(&r);
    RECT window{0, 0, 0, 0};
    GetWindowRect(&window);
    POINT topLeft{window.left, window.top};
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&topLeft);
    r.top = std::max<LONG>(r.top, ScreenContentTop() - topLeft.y);
    return r;
}

// ---- records -------------------------------------------------------------------------

bool ScreenModulRecorder::OpenRecord(const CString& name)
{
    // The note stands while the record opens. On success it ends with its scope, on failure it is
    // closed by hand so that it does not stand over the boxes that follow.
    BusyNote note(lang::Messages::Loading());
    const int32_t code = record_.Open(recordsDir_, name.str());
    if (code == 0) {
        MainLog.LogFormat(0, L"project \"%s\" opened", name.GetString());
        return true;
    }
    note.Close();
    if (code == k7700::kRecordIsFile) {
        if (MsgDlgYesNo(lang::Messages::Convert()) == msgbtn::Yes) {
            GuiLongProcessDlg dialog(false);
            k7700::RecConverter converter(recordsDir_, name.str(), &dialog);
            dialog.SetProcess(lang::Messages::Converting(), &converter);
            dialog.DoModal();
            FillRecordList();
            SelectInList(name);
        }
        // This returns false even after a conversion that worked: the caller does not go on with
        // the record, and the user opens it from the refilled list, where it is selected.
        return false;
    }
    MsgDlgOk(lang::Messages::CannotOpen(), ErrorCodeText(code));
    return false;
}

// Leaves the page without an open record but does not touch the list, so OnDialog2Result can use
// it while the list is still up. The preview goes before the reader it draws from, the live graph
// before the buffer, and the buffer's link to record_ before the record is closed. Clearing
// zoomKeys_ makes the next preview begin with the normal keys.
void ScreenModulRecorder::CloseRecordAndViews()
{
    if (engine_) {
        engine_->StopAll();
        EndEngine();
    }
    preview_.reset();
    reader_->Close();
    actual_.reset();
    zoomKeys_ = false;
    RebuildBuffer(false);
    record_.Close();
}

void ScreenModulRecorder::CloseRecord()
{
    if (!record_.IsOpen())
        return;
    // The name is copied first, because the list can select the row only after the record has been
    // closed.
    const CString name(record_.Name().c_str());
    CloseRecordAndViews();
    FillRecordList();
    SelectInList(name);
}

// Callers come here without a preview and learn from preview_ still being null that there is
// nothing to show, either because the record has no data or because the reader could not open it.
// On success the live graph is dropped, since both fill GraphArea.
void ScreenModulRecorder::CreatePreview()
{
    if (!record_.IsOpen() || !record_.HasData())
        return;
    const std::wstring folder = k7700::join_path(recordsDir_, record_.Name());
    reader_->Close();
    if (!reader_->Open(folder, record_.GetInfo().header, true))
        return;
    actual_.reset();
    preview_.reset();
    preview_ = std::make_unique<LayerWndRecPreviewAll>();
    preview_->Create(reader_.get(), record_.GetStartTime(), this, GraphArea(), kPreviewId);
    preview_->Refresh();
}

// The dialog works on copies, so a cancel changes nothing in the record. After a confirmation both
// halves, settings and source, are handed over before Create is called, and a code other than 0
// from it is shown as an error.
void ScreenModulRecorder::EditRecordSettings()
{
    if (!record_.IsOpen())
        return;
    ShowStatusText(lang::RecordDlg::EditRecord());
    RecordParamsDlg dialog(record_.GetInfo().source, record_.GetInfo().settings);
    if (dialog.DoModal(false)) {
        record_.SetRecordSettings(&dialog.GetRecordSettings());
        record_.SetSignalSourceSettings(&dialog.GetSignalSourceSettings());
        const int32_t code = record_.Create();
        if (code != 0)
            MsgDlgOk(lang::Messages::Error(), ErrorCodeText(code));
    }
    HideStatusPopup();
    ShowTopWindow();
}

// Returns true only when the engine runs. Up to the overwrite question nothing on the page is
// given up, so a refusal leaves the preview as it was. Past that point the old views are gone, and
// a failed start goes through OnMeasStopped to bring the page back.
bool ScreenModulRecorder::StartRecording()
{
    if (!record_.IsOpen() || IsMeasuring())
        return false;
    UpdateTitle();
    // The page records from the boards alone: without one that is said
    // first, before the battery or an overwrite is asked about.
    if (RefuseStartWithoutBoard())
        return false;
    if (CheckBattery(true))
        return false;
    std::vector<CString> messages;
    // Held in a local until Check has returned, because the limits point into the sensors of these
    // conditions.
    const auto conditions = InstrumentRecorderConditions();
    if (!k7700::RecorderParams::Check(record_.GetInfo().source, record_.GetInfo().settings,
                                      InstrumentRecorderLimits(*conditions), true, &messages)) {
        LogStartRefused(CString(), messages);
        MsgDlgOkJoined(lang::Messages::RecordError(), messages);
        return false;
    }
    if (record_.HasData() && MsgDlgYesNo(lang::Messages::RecordContainsDataRewrite()) != msgbtn::Yes)
        return false;
    // The preview is dropped before the reader it draws from, and the live graph before
    // RebuildBuffer replaces the buffer it shows. The flags and the text of the previous recording
    // are cleared too, so that OnMeasStopped judges this one alone.
    preview_.reset();
    actual_.reset();
    reader_->Close();
    writeFailed_ = false;
    stoppedByUser_ = false;
    endedEarly_ = false;
    recordingText_.Empty();
    RebuildBuffer(true);
    // Takes the pointer of the buffer just made, so this has to stay after RebuildBuffer.
    actual_ = std::make_unique<CGraphRecActual>(RecordBuffer(), this, GraphArea(), kActualId);
    Instrument& instrument = GlobalInstrument();
    instrument.SetStartMode(0);
    instrument.SetTriggerSlope(0);
    std::vector<CString> errors;
    // recordingStarted_ is still false here, so OnMeasStopped takes the wanted length as 0 and
    // does not report an early end on top of these errors.
    if (!StartEngine({buffer_.get()}, errors)) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        OnMeasStopped();
        return false;
    }
    recordingStarted_ = true;
    RefreshKeys();
    UpdateTitle();
    return true;
}

// Brings the live state of the recording onto the page. The buffer's lock is held from the first
// read to the last line, the redraw included, so the time, the values and the changed mark belong
// together.
void ScreenModulRecorder::RefreshGraph()
{
    k7700::DataBufferRecord* buffer = RecordBuffer();
    if (buffer == nullptr)
        return;
    std::lock_guard guard(buffer->GetLock());
    // Noted before the test of changed, so that a write error counts even when no new data came
    // with it.
    if (buffer->live.writeError)
        writeFailed_ = true;
    if (!buffer->changed)
        return;
    const int64_t elapsed = buffer->live.recordedTime;
    // The text is the elapsed time with the limit in brackets behind it; a limit of 0 stands for a
    // recording without a set length and shows the elapsed time alone.
    const int64_t total = buffer->live.lengthLimit;
    if (total > 0)
        recordingText_.Format(L"%s (%s)", DurationHmsText(&elapsed).GetString(),
                              DurationHmsText(&total).GetString());
    else
        recordingText_ = DurationHmsText(&elapsed);
    if (buffer->live.waitingForTrigger)
        recordingText_ += L" " + CString(lang::DeviceMsg::WaitingTrig().c_str());
    KeyStrip1().SetText(recordingText_, 1, CMyStatusBar::kLeft);
    // The live values are the buffer's record while the recording runs.
    if (buffer->live.hasData)
        buffer->hasRecord = 1;
    if (actual_)
        actual_->Redraw();
    // Cleared under the same lock that guarded the reading, so a change made under the lock after
    // this drawing sets the mark again and is not lost.
    buffer->changed = 0;
}

void ScreenModulRecorder::StopMeas()
{
    StopEngine();
}

// Follows the end of a recording and also a start that failed. It takes the outcome from the
// buffer, ends the engine, reopens the record and builds the preview. The message boxes come last,
// when the page already shows its final state.
void ScreenModulRecorder::OnMeasStopped()
{
    int64_t recorded = 0;
    uint32_t cause = sys::ERROR_SUCCESS;
    if (k7700::DataBufferRecord* buffer = RecordBuffer()) {
        // The guard ends with this block, so EndEngine and the reopening below run without the
        // buffer's lock. What they need later is kept in recorded, cause and writeFailed_.
        std::lock_guard guard(buffer->GetLock());
        if (buffer->live.writeError)
            writeFailed_ = true;
        recorded = buffer->live.recordedTime;
        cause = buffer->live.writeErrorCause;
    }
    // The length the recording was to reach (0: until stopped); a start
    // that failed recorded nothing and has said why.
    const int64_t length =
        recordingStarted_ && record_.IsOpen() ? record_.GetInfo().settings.GetDurationTicks() : 0;
    // Cleared only now, because the wanted length above depends on it. The length is also read
    // before the record is closed and opened again.
    recordingStarted_ = false;
    EndEngine();
    KeyStrip1().SetText(CString(), KeyStrip1().GetLastItem(), CMyStatusBar::kRight);
    // The record holds what was written; the file sizes say how much.
    if (record_.IsOpen()) {
        const CString name(record_.Name().c_str());
        record_.Close();
        record_.Open(recordsDir_, name.str());
    }
    CreatePreview();
    UpdateTitle();
    RefreshKeys();
    LogMeasStopped();
    // A recording with a length that stopped short of it is no success,
    // whatever stopped it; what was recorded stays in the record.
    endedEarly_ = length > 0 && recorded < length;
    // A write error is told in place of the short length it leads to, so one box appears and not
    // two. With a length of 600 and 450 recorded, endedEarly_ is set and ReportEarlyEnd speaks;
    // with a length of 0 any stop counts as complete.
    if (writeFailed_)
        ShowWriteFailure(cause);
    else if (endedEarly_)
        ReportEarlyEnd(recorded, length);
}

void ScreenModulRecorder::ReportEarlyEnd(int64_t recorded, int64_t length)
{
    const CString times = DurationHmsText(&recorded) + L" (" + DurationHmsText(&length) + L")";
    MainLog.LogFormat(0, L"record \"%s\" ended before its length: %s%s", record_.Name().c_str(),
                      times.GetString(), stoppedByUser_ ? L", stopped by the user" : L"");
    // The log line is already written at this point. A stop by the user is only logged; the box is
    // for a recording that ended by itself. OnKeyEscape sets the flag and StartRecording clears
    // it.
    if (stoppedByUser_)
        return;
    CString detail;
    detail.Format(L"%s: %s\n%s", record_.Name().c_str(), lang::DeviceMsg::MeasNotComplet().c_str(),
                  times.GetString());
    MsgDlgOk(lang::Messages::RecordError(), detail);
}

namespace
{

// A failure's detail: the record's name, what failed (when known) and below
// them the system's text of the cause (when it gave one).
CString FailureDetail(const CString& name, const CString& what, const std::wstring& cause)
{
    // With name R1, what "Writing error" and cause "Disc full" the result is "R1: Writing error"
    // and "Disc full" on the line below. With what and cause empty it is just the name, without a
    // colon or a line break.
    CString detail = name;
    if (!what.IsEmpty())
        detail += CString(L": ") + what;
    if (!cause.empty())
        detail += CString(L"\n") + CString(cause.c_str());
    return detail;
}

} // namespace

void ScreenModulRecorder::ShowWriteFailure(uint32_t cause)
{
    // The record's name with "Writing error", and below it what the write
    // met (a full disc, a file grown to its limit), when the system said.
    const std::wstring text = CauseText(cause);
    const CString detail =
        FailureDetail(CString(record_.Name().c_str()), ErrorCodeText(k7700::kConvertWriteError), text);
    MainLog.LogFormat(0, L"record \"%s\" cut by a write error%s%s", record_.Name().c_str(),
                      text.empty() ? L"" : L": ", text.c_str());
    MsgDlgOk(lang::Messages::RecordError(), detail);
}

// ---- title and keys ------------------------------------------------------------------

void ScreenModulRecorder::UpdateTitle()
{
    // The item a list hint took, or -1.
    const int hint = ShowListHint();
    // Item 0 of the strip is the title and item 1 the line beside it. A hint of 0 means the
    // title's place is taken, 1 that the line's is, and -1 leaves both to this method.
    if (hint != 0) {
        CString title;
        // The start time and the length are given only with a preview, that is for a record whose
        // data could be opened; an empty record shows its name alone.
        if (record_.IsOpen() && preview_) {
            const sys::FILETIME start = record_.GetStartTime();
            const int64_t length = static_cast<int64_t>(record_.GetLength());
            title.Format(L"%s - %s (%s)", record_.Name().c_str(), FileTimeToText(&start).GetString(),
                         DurationHmsText(&length).GetString());
        } else if (record_.IsOpen()) {
            title = CString(record_.Name().c_str());
        }
        KeyStrip1().SetText(title, 0, CMyStatusBar::kLeft);
    }
    // While a recording runs, item 1 belongs to RefreshGraph, which writes the elapsed time there.
    // Without this return the empty line below would wipe it.
    if (hint == 1 || IsMeasuring())
        return;
    // An open record without data shows nothing else: the line says what
    // to do with it, or, without a board to record from, why it stays empty.
    CString line;
    if (record_.IsOpen() && !record_.HasData())
        line = KR7Device::BoardsPresent() ? lang::Recorder::EmptyRecordHint()
                                          : lang::Recorder::EmptyRecordNoBoard();
    KeyStrip1().SetText(line, 1, CMyStatusBar::kLeft);
}

// Sets the end of the key panel that the menu, the lists and the normal page share. FillKeys calls
// it after its own keys in these cases; the zoom keys do without it, because they need the room.
// F9, F10 and F11 are off while a recording runs.
void ScreenModulRecorder::BuildKeyStrip()
{
    const bool measuring = IsMeasuring();
    // The panel keeps pointers to the texts; the language texts are set anew
    // at every key update, so that a change of language shows on the keys.
    static CString recorder;
    recorder = CString(lang::Moduls::Recorder());
    static const CString menu(L"MENU");
    // Key 6 is free unless a list or dialog uses it; 8 the record's
    // settings, 9 the system menu.
    if (OpenList() == nullptr && MenuList() == nullptr)
        SoftKeys::DisableKey(softkey::kF8);
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), IsShortcutUsable(7) && !measuring, nullptr,
                         shortcutKeys[7].get());
    SoftKeys::SetKeyTextRef(softkey::kF10, &recorder, record_.IsOpen() && !measuring, nullptr, &menuKey3);
    SoftKeys::SetKeyTextRef(softkey::kF11, &menu, !measuring, nullptr, &menuKey4);
}

void ScreenModulRecorder::ToggleZoomKeys()
{
    zoomKeys_ = !zoomKeys_;
    RefreshKeys();
}

bool ScreenModulRecorder::SaveSelectionByKey()
{
    return OnKeyF2();
}

// Chooses one key set from the state of the page, and the first match wins: a notice of the
// measurement, the menu, an open list, the preview, and last the page with only a record or a
// running recording. A new state has to be put in at the right rank, since each branch returns.
void ScreenModulRecorder::FillKeys()
{
    // Open notices of the measurement take the keys.
    if (SetEngineNoteKeys())
        return;
    if (MenuList()) {
        SetMenuKeys();
        BuildKeyStrip();
        return;
    }
    if (OpenList()) {
        SetDialogKeys(true);
        BuildKeyStrip();
        return;
    }
    const bool measuring = IsMeasuring();
    static const CString start(L"START"), stop(L"STOP");
    if (LayerWndRecPreviewAll* p = preview_.get()) {
        // Static because the panel is given the addresses of these texts; with plain locals it
        // would be left with pointers to texts that ended with this call. The texts are assigned
        // anew below on each call.
        static CString length, zoom, zoomX, zoomY, moveX, moveY, saveAs, properties;
        length = CString(lang::Graph::Length());
        zoom = CString(lang::OWX::Zoom());
        zoomX = CString(lang::Graph::ZoomX());
        zoomY = CString(lang::Graph::ZoomY());
        moveX = CString(lang::Graph::MoveX());
        moveY = CString(lang::Graph::MoveY());
        saveAs = CString(lang::Buttons::SaveSelectionAs());
        properties = CString(lang::Buttons::Properties());
        SoftKeys::SetKeyTextRef(softkey::kEnter, &start, !measuring, nullptr, &enterKey);
        SoftKeys::SetKeyTextRef(softkey::kEscape, nullptr, true, nullptr, &escapeKey);
        SoftKeys::MapKeyIndex(softkey::kTab, true, &tabKey);
        SoftKeys::MapKeyIndex(softkey::kLeft, true, &leftKey);
        SoftKeys::MapKeyIndex(softkey::kRight, true, &rightKey);
        SoftKeys::MapKeyIndex(softkey::kUp, true, &upKey);
        SoftKeys::MapKeyIndex(softkey::kDown, true, &downKey);
        if (!zoomKeys_) {
            // Each half is lit only while the window can still change that way. With a minimum of
            // 100 samples and the start at 200, shrinking is off at an end of 300, as 200 + 100 <
            // 300 is false, and on from 301.
            SoftKeys::SetKeyPairIconsA(0, &length, p->CanShrink(), &p->shrinkWindowKey, p->CanGrow(),
                                       &p->growWindowKey);
            SoftKeys::SetKeyTextRef(softkey::kF4, &zoom, true, nullptr, &zoomModeKey);
            // START is on Enter; where the panel has no right column, Enter
            // shows nothing on the screen, and the free F5 says START.
            if (layout_metrics().rightButtonsWidth <= 0)
                SoftKeys::SetKeyTextRef(softkey::kF5, &start, !measuring, nullptr, &enterKey);
            else
                SoftKeys::SetKeyTextRef(softkey::kF5, nullptr, false, nullptr, nullptr);
            // Lit only when the window leaves out some part of the record, at its start or its
            // end.
            SoftKeys::SetKeyTextRef(softkey::kF6, &saveAs, p->IsSubSelection(), nullptr, &saveSelectionKey);
            SoftKeys::SetKeyTextRef(softkey::kF7, &properties, true, nullptr, &propertiesKey);
            BuildKeyStrip();
        } else {
            // Four pairs take the place of the normal keys. No key of this set leads back; Escape
            // does, through OnKeyEscape. F10 and F11 are switched off here because BuildKeyStrip,
            // which sets them otherwise, is not called.
            SoftKeys::SetKeyPairIconsA(0, &zoomX, p->CanZoomInX(), &p->zoomInXKey, p->CanZoomOutX(),
                                       &p->zoomOutXKey);
            SoftKeys::SetKeyPairIconsB(1, &zoomY, p->CanZoomInY(), &p->zoomInYKey, p->CanZoomOutY(),
                                       &p->zoomOutYKey);
            SoftKeys::SetKeyPairIconsB(2, &moveY, p->CanMoveUpY(), &p->moveUpYKey, p->CanMoveDownY(),
                                       &p->moveDownYKey);
            SoftKeys::SetKeyPairIconsA(3, &moveX, p->CanPanLeft(), &p->panLeftKey, p->CanPanRight(),
                                       &p->panRightKey);
            SoftKeys::DisableKey(softkey::kF10);
            SoftKeys::DisableKey(softkey::kF11);
        }
        return;
    }
    // STOP uses the callback of the Escape key and START that of the Enter key, so the soft key
    // and the real key go the same way and the same conditions hold for both.
    if (measuring)
        SoftKeys::SetKeyTextRef(softkey::kF2, &stop, true, nullptr, &escapeKey);
    else
        SoftKeys::SetKeyTextRef(softkey::kF2, &start, record_.IsOpen(), nullptr, &enterKey);
    // The other keys the record list bound say nothing here.
    for (int key : {softkey::kF3, softkey::kF4, softkey::kF5, softkey::kF6, softkey::kF7})
        SoftKeys::DisableKey(key);
    SoftKeys::SetKeyTextRef(softkey::kEnter, nullptr, !measuring && record_.IsOpen(), nullptr, &enterKey);
    SoftKeys::SetKeyTextRef(softkey::kEscape, nullptr, true, nullptr, &escapeKey);
    BuildKeyStrip();
}

// Fills the key legend from the same state as FillKeys. Keys 7 and 9 are set before an open list
// is asked about, so they hold for the list, the preview and the plain page alike; what follows
// depends on which of these returns first.
void ScreenModulRecorder::FillKeysOld()
{
    if (SetEngineNoteKeys())
        return;
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = IsMeasuring();
    if (measuring) {
        for (int key = 5; key <= 9; ++key)
            legend.SetKeyEnabled(key, 0, 0);
    } else {
        legend.SetKeyText(7, nullptr, lang::Moduls::Recorder(), record_.IsOpen() ? 1 : 0, 0);
        legend.SetKeyText(9, nullptr,
                          record_.IsOpen() ? lang::Menu::CloseProject() : lang::Menu::MainScreen(), 1, 0);
    }
    if (SetOpenListKeysOld())
        return;
    if (preview_) {
        preview_->UpdateKeysOld();
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Menu::CloseProject(), 1, 0);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, L"START", 1, 0);
        legend.SetKeyText(KeyLegend::kF3Key, nullptr, lang::Buttons::Properties(), 1, 0);
        legend.SetKeyEnabled(KeyLegend::kTabKey, 1, 0);
        return;
    }
    ShowBtnLabels(false);
    for (int key : {0, 1, 3, 4, 10, 11, 13, 14})
        legend.SetKeyEnabled(key, 0, 0);
    if (measuring) {
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, L"STOP", 1, 0);
        legend.SetKeyEnabled(KeyLegend::kEnterKey, 0, 0);
    } else {
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Menu::CloseProject(), 1, 0);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, L"START", record_.IsOpen() ? 1 : 0, 0);
    }
}

bool ScreenModulRecorder::OnKeyMenu3()
{
    if (!record_.IsOpen())
        return ScreenModul::OnKeyMenu3();
    EditRecordSettings();
    return true;
}

// With a record open the key closes it and goes back to the list. Only without one does it do what
// ScreenModul makes of it.
bool ScreenModulRecorder::OnKeyBack()
{
    if (!record_.IsOpen())
        return ScreenModul::OnKeyBack();
    CloseRecord();
    return true;
}

// Enter starts a recording only if nobody else wants the key: a remote connection swallows it, and
// ScreenModul gets it next for what it has open. StartRecording itself refuses during a running
// recording, so pressing Enter again does no harm there.
bool ScreenModulRecorder::OnKeyEnter()
{
    // An open notice of the measurement takes Enter: it closes.
    if (IsRemoteConnected())
        return true;
    if (ScreenModul::OnKeyEnter())
        return true;
    if (record_.IsOpen())
        StartRecording();
    return true;
}

// Escape undoes one step at a time: it stops a running recording, else leaves the zoom keys, else
// lets ScreenModul use the key, else closes the record. The order matters, because a press meant
// to stop a recording must not close the record as well.
bool ScreenModulRecorder::OnKeyEscape()
{
    if (IsMeasuring()) {
        // Set before StopMeas so that it stands by the time ReportEarlyEnd reads it; set later, a
        // stop by the user could be reported as a failure.
        stoppedByUser_ = true;
        StopMeas();
        return true;
    }
    // The zoom keys give the panel's normal keys back first.
    if (zoomKeys_ && preview_) {
        zoomKeys_ = false;
        RefreshKeys();
        return true;
    }
    if (!ScreenModul::OnKeyEscape())
        CloseRecord();
    return true;
}

bool ScreenModulRecorder::OnKeyTab()
{
    if (!preview_)
        return false;
    preview_->NextMode();
    return true;
}

bool ScreenModulRecorder::OnKeyF2()
{
    if (!preview_)
        return false;
    SaveSelection();
    return true;
}

bool ScreenModulRecorder::OnKeyF3()
{
    if (!record_.IsOpen())
        return false;
    ShowStatusText(CString(record_.Name().c_str()));
    RecPropertiesDlg dialog;
    dialog.Init(&record_.GetInfo().header, record_.GetLength(), record_.GetTail().record != 0);
    dialog.DoModal(true);
    HideStatusPopup();
    return true;
}

// Shows the properties of the current row without opening the record on the page. With the record
// list up the key counts as used even when no row is selected.
bool ScreenModulRecorder::OnDialog2KeyRight()
{
    if (!RecordListShown())
        return ScreenModul::OnDialog2KeyRight();
    const CString name = SecondList()->GetCurText();
    if (!name.IsEmpty())
        ShowRecordProperties(name.str());
    return true;
}

// Reads the record through a ProjectRecorder of its own, so record_ is not disturbed. The dialog
// gets a pointer to the header inside it, so record has to live until DoModal returns. A record
// that does not open shows nothing.
void ScreenModulRecorder::ShowRecordProperties(const std::wstring& name)
{
    k7700::ProjectRecorder record;
    if (record.Open(recordsDir_, name) != 0)
        return;
    ShowStatusText(CString(name.c_str()));
    RecPropertiesDlg dialog;
    dialog.Init(&record.GetInfo().header, record.GetLength(), record.GetTail().record != 0);
    dialog.DoModal(true);
    HideStatusPopup();
}

// With a preview up the page takes every key that arrives here, also those without an action;
// without one it returns false and leaves the key to others.
bool ScreenModulRecorder::OnKey(UINT vk)
{
    if (!preview_)
        return false;
    const int repeat = RepeatCount();
    switch (vk) {
    case VK_LEFT:
        preview_->OnKeyLeft(repeat);
        break;
    case VK_RIGHT:
        preview_->OnKeyRight(repeat);
        break;
    case VK_UP:
        preview_->OnKeyUp(repeat);
        break;
    case VK_DOWN:
        preview_->OnKeyDown(repeat);
        break;
    default:
        break;
    }
    return true;
}

void ScreenModulRecorder::RefreshAll()
{
    if (actual_)
        actual_->Redraw();
    if (preview_)
        preview_->Refresh();
}

// Results of other lists belong to ScreenModul. For the record list, codes 1 and 4 open the chosen
// record and 2 leaves the page.
void ScreenModulRecorder::OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text)
{
    if (id != kRecordList) {
        ScreenModul::OnDialog2Result(code, id, value, index, text);
        return;
    }
    if (code == 1 || code == 4) {
        // record_ holds one record at a time, so the old one is closed before the new one is
        // opened. If that fails the list stays up for another choice, since it is closed only
        // after OpenRecord has succeeded.
        CloseRecordAndViews();
        if (!OpenRecord(text))
            return;
        CloseSecondDialog(true);
        if (record_.IsOpen()) {
            CreatePreview();
            if (!preview_)
                EditRecordSettings();
        }
        UpdateTitle();
        RefreshKeys();
    } else if (code == 2) {
        Leave();
    }
}

// ---- the record list ---------------------------------------------------------------

bool ScreenModulRecorder::RecordListShown() const
{
    return SecondList() != nullptr && SecondList()->GetDlgCtrlID() == kRecordList;
}

// Does nothing when another list or none is shown, when the name is empty or when no row bears it.
// Callers can therefore pass a name that may have gone in the meantime.
void ScreenModulRecorder::SelectInList(const CString& name)
{
    if (!RecordListShown() || name.IsEmpty())
        return;
    const int row = SecondList()->FindByText(name);
    if (row >= 0)
        SecondList()->SetCurSel(row, true);
}

// Builds the list anew from the folder, so it is called after whatever may have changed a record's
// name, date or notices mark. The old dialogs are closed first; row numbers and list pointers
// taken before the call must not be used as if they still held.
void ScreenModulRecorder::FillRecordList()
{
    BusyNote note(lang::Messages::Loading());
    CloseDialogs();
    MySelectDlg* list = OpenProjectList(kRecordList);
    if (list == nullptr)
        return;
    list->rightEnabled = 1;
    list->rightToPage = 1;
    k7700::DirEntries entries;
    k7700::list_entries(entries, recordsDir_, L"*");
    std::vector<std::wstring> names;
    // Records whose making has not been finished are left out, so that they cannot be picked.
    for (const sys::WIN32_FIND_DATAW& entry : entries)
        if (!k7700::ProjectRecorder::IsHalfMade(recordsDir_, entry.cFileName))
            names.emplace_back(entry.cFileName);
    // Names that differ only in case count as equal here, and std::sort promises no order between
    // such a pair.
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return lower(a) < lower(b); });
    const CString mark = NoticesMarkText(true);
    int id = 0;
    for (const std::wstring& name : names) {
        const std::wstring folder = k7700::join_path(recordsDir_, name);
        sys::FILETIME time{};
        // The date is that of the data file, or of the header when nothing has been recorded yet.
        // An entry with neither keeps the zeroed time.
        if (!local_write_time(k7700::join_path(folder, L"data"), time))
            local_write_time(k7700::join_path(folder, L"header"), time);
        list->AddRowFromFlagged(CString(name.c_str()), &time, ++id);
        if (k7700::ProjectRecorder::HasNotices(recordsDir_, name))
            list->SetCornerTextByLabel(CString(name.c_str()), mark);
    }
    ShowOpenList();
}

// Returns the names in the order the list gives them and, if asked, the row of the first. Without
// the record list the result is empty and the row is -1.
std::vector<std::wstring> ScreenModulRecorder::GetCheckedRecords(int* firstIndex) const
{
    std::vector<std::wstring> names;
    int first = -1;
    if (RecordListShown())
        SecondList()->GetCheckedTexts(names, first);
    if (firstIndex != nullptr)
        *firstIndex = first;
    return names;
}

bool ScreenModulRecorder::HasRecordRows() const
{
    return RecordListShown() && SecondList()->Count() > 0;
}

// Single means that no row is checked. Copy, rename and notices are offered only then, because
// they work on the current row and would pass over the checked ones.
bool ScreenModulRecorder::IsSingleRecordSelected() const
{
    return HasRecordRows() && !SecondList()->HasChecked();
}

bool ScreenModulRecorder::AnyCheckedRecordHasData() const
{
    const std::vector<std::wstring> names = GetCheckedRecords();
    // Stops at the first record with data, and gives false for an empty selection. The rows for
    // clearing and for the WAV and CSV exports depend on it.
    return std::any_of(names.begin(), names.end(), [this](const std::wstring& name) {
        return k7700::ProjectRecorder::HasData(recordsDir_, name);
    });
}

// The value given with each row is what OnMenu1Item switches on, so a new row needs a case there
// too. The three flags tell whether a command fits the current row, needs at least one row, or
// needs recorded data.
void ScreenModulRecorder::FillMenu1(MyListBox* list)
{
    if (!RecordListShown())
        return;
    const bool single = IsSingleRecordSelected();
    const bool rows = HasRecordRows();
    const bool data = AnyCheckedRecordHasData();
    list->AddTextRow(lang::MenuProject::New(), kNew, true);
    list->AddTextRow(lang::MenuProject::Copy(), kCopy, single);
    list->AddTextRow(lang::MenuProject::Rename(), kRename, single);
    list->AddTextRow(lang::MenuProject::Delete(), kDelete, rows);
    list->AddTextRow(lang::MenuProject::ClearData(), kClearData, data);
    list->AddTextRow(lang::MenuProject::Notices(), kNotices, single);
    if (UseFlashDisc())
        list->AddTextRow(lang::MenuProject::Export(), kExportDisc, rows);
    // The WAV and CSV files go where every export goes: the data disc, or
    // the work folder's data folder on a machine without one.
    list->AddTextRow(lang::MenuMeas::ExportToWav(), kExportWav, data);
    list->AddTextRow(lang::Recorder::ExportToWavSettings(), kWavSettings, true);
    list->AddTextRow(lang::MenuMeas::ExportToCsv(), kExportCsv, data);
    if (GlobalSettings().enableChangeSpeed)
        list->AddTextRow(CString(L"Change speed"), kChangeSpeed, true);
}

void ScreenModulRecorder::OnMenu1Item(int, int value, CString&)
{
    if (!RecordListShown())
        return;
    switch (value) {
    case kNew:
        NewRecord();
        break;
    case kCopy:
        CopyRecord();
        break;
    case kRename:
        RenameRecord();
        break;
    case kDelete:
        DeleteRecords();
        break;
    case kClearData:
        ClearRecords();
        break;
    case kNotices:
        EditRecordNotices();
        break;
    case kExportDisc:
        ExportRecordsToDisc();
        break;
    case kExportWav:
        ExportRecordsToWav();
        break;
    case kWavSettings:
        EditWavExportSettings();
        break;
    case kExportCsv:
        ExportRecordsToCsv();
        break;
    case kChangeSpeed:
        ChangeRecordSpeed();
        break;
    default:
        break;
    }
}

// The callback makes the record under the name the user entered and hands its code to AskName. The
// list is filled again only after AskName has returned true, and the name in made then finds the
// new row.
void ScreenModulRecorder::NewRecord()
{
    const CString proposal = FormatIndexedName(recordsDir_, CString(lang::Moduls::Recorder().c_str()));
    CString made;
    if (!AskName(
            proposal,
            [this](const std::wstring& name) {
                return k7700::ProjectRecorder::CreateRecordDir(recordsDir_, name);
            },
            made))
        return;
    FillRecordList();
    SelectInList(made);
}

void ScreenModulRecorder::CopyRecord()
{
    const CString current = SecondList()->GetCurText();
    if (current.IsEmpty())
        return;
    const CString proposal = FormatIndexedName(recordsDir_, CString(k7700::copy_name(current.str()).c_str()));
    CString made;
    if (!AskName(
            proposal,
            [&](const std::wstring& name) {
                return k7700::ProjectRecorder::CreateRecordLike(recordsDir_, current.str(), name);
            },
            made))
        return;
    FillRecordList();
    SelectInList(made);
}

void ScreenModulRecorder::RenameRecord()
{
    const CString current = SecondList()->GetCurText();
    if (current.IsEmpty())
        return;
    CString renamed;
    if (!AskName(
            current,
            [&](const std::wstring& name) {
                // An unchanged name counts as done without touching the disc. Otherwise RenameDir
                // takes the new name before the old one; swapping the two would look for a record
                // that does not exist.
                return name == current.str() ? 0
                                             : k7700::Project::RenameDir(recordsDir_, name, current.str());
            },
            renamed))
        return;
    FillRecordList();
    SelectInList(renamed);
}

void ScreenModulRecorder::DeleteRecords()
{
    int first = -1;
    const std::vector<std::wstring> names = GetCheckedRecords(&first);
    if (names.empty())
        return;
    if (MsgDlgYesNo(NamesQuestion(lang::Messages::Delete(), lang::Messages::DeleteItems(), names)) !=
        msgbtn::Yes)
        return;
    DeletePathsWithDialog(nullptr, recordsDir_, names);
    FillRecordList();
    // Keeps the cursor near the place of the deleted rows. After deleting row 4, the last of five,
    // four rows are left and the clamp gives 3; a first of -1 becomes 0. The test for rows is
    // needed, because with none the upper bound would be -1, below the lower one, which std::clamp
    // does not allow.
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(first, 0, list->Count() - 1), true);
}

void ScreenModulRecorder::ClearRecords()
{
    int first = -1;
    const std::vector<std::wstring> names = GetCheckedRecords(&first);
    if (names.empty())
        return;
    if (MsgDlgYesNo(NamesQuestion(lang::Messages::Clear(), lang::Messages::ClearItems(), names)) !=
        msgbtn::Yes)
        return;
    {
        BusyNote note(lang::Messages::Clearing());
        for (const std::wstring& name : names) {
            const int32_t code = k7700::ProjectRecorder::ClearRecordData(recordsDir_, name);
            // The first failure ends the loop; records cleared before it stay cleared, and those
            // after it are not touched. The note is closed before the box opens.
            if (code != 0) {
                note.Close();
                MsgDlgOk(lang::Messages::CannotClearItem(), ErrorCodeText(code));
                break;
            }
        }
    }
    FillRecordList();
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(first, 0, list->Count() - 1), true);
}

void ScreenModulRecorder::EditRecordNotices()
{
    const CString current = SecondList()->GetCurText();
    if (current.IsEmpty())
        return;
    // The row is remembered because the list is built anew below, so that the mark for notices
    // follows what was just written or removed.
    const int index = SecondList()->CurIndex();
    EditNoticesFile(k7700::ProjectRecorder::GetNoticesPath(recordsDir_, current.str()), current);
    FillRecordList();
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(index, 0, list->Count() - 1), true);
}

void ScreenModulRecorder::ExportRecordsToDisc()
{
    const std::vector<std::wstring> names = GetCheckedRecords();
    if (!names.empty())
        CopyDirToFlashDisc(L"KR7recorder", recordsDir_, names);
}

// ---- exports -----------------------------------------------------------------------

namespace
{

// Runs `process` on the progress dialog's worker and keeps its result code.
class CodeKeeper : public k7700::LongProcess
{
  public:
    // Holds the inner process by reference, so that one must outlive the keeper; the caller
    // declares it first.
    CodeKeeper(k7700::LongProcess& inner, k7700::ILongProcessListener* listener)
        : LongProcess(listener), inner_(inner)
    {
    }
    int Run() override
    {
        code = inner_.Run();
        return code;
    }
    // Stays -1 until Run has returned. The callers take only values above 0 as a failure, so a run
    // that never finished is not shown as an error.
    int code = -1;

  private:
    k7700::LongProcess& inner_;
};

// The encoding does not come from the argument but from the program's settings, where it is kept
// apart from the other WAV values.
k7700::WavExportSettings wav_settings_of(const WavExportSettings& global)
{
    k7700::WavExportSettings settings;
    settings.mode = global.rangeType;
    settings.value = global.rangeValue;
    settings.sum = global.mixer;
    settings.tacho = global.tacho;
    settings.factors = global.channels;
    // The global "Wav Encoding": 1 PCM 16 bit, otherwise PCM 24 bit.
    settings.encoding = GlobalSettings().wavEncoding;
    return settings;
}

// Asks, for each record whose export file stands in `folder`, whether it is
// to be replaced: "Overwrite %s?" (Yes, No) for a file, with `shown` the
// name the question gives; a folder, a link or a device under the name is
// never replaced and is named with "Item exists". The names agreed.
std::set<std::wstring> ask_overwrites(const std::wstring& folder, const std::vector<std::wstring>& names,
                                      const std::wstring& extension, bool askByFileName)
{
    // The questions are put before the progress dialog starts, and the converters later look up
    // the answers here. Only names whose file exists and may be replaced get in. A free name is
    // missing from the set too, so a missing name alone does not mean that the user refused.
    std::set<std::wstring> agreed;
    for (const std::wstring& name : names) {
        const std::wstring path = k7700::join_path(folder, name + extension);
        switch (k7700::export_name_use(path)) {
        case k7700::ExportNameUse::Free:
            break;
        case k7700::ExportNameUse::File: {
            CString question;
            question.Format(lang::Messages::OverwriteQuestion().c_str(),
                            (askByFileName ? name + extension : name).c_str());
            if (MsgDlgYesNo(question) == msgbtn::Yes)
                agreed.insert(name);
            break;
        }
        default:
            MsgDlgOk(CString(utils::InterfaceErrorText(k7700::kResultExists)), CString(path));
            break;
        }
    }
    return agreed;
}

// What an export ended with, in words: a cancel, a failure (the progress
// dialog showed its box) and the records whose files the user kept.
void report_export_end(const std::wstring& folder, bool cancelled, int code, const std::wstring& extension,
                       const std::vector<std::wstring>& kept)
{
    // A cancel is reported alone, without the kept files. A failure is only logged here, and the
    // kept files are then still listed, with one log line for each and one box for all.
    if (cancelled) {
        ReportExportCancelled(folder);
        return;
    }
    if (code > 0)
        MainLog.LogFormat(0, L"Export failed: %s: %s", folder.c_str(),
                          utils::InterfaceErrorText(code).c_str());
    if (kept.empty())
        return;
    std::vector<CString> lines;
    for (const std::wstring& name : kept) {
        const std::wstring path = k7700::join_path(folder, name + extension);
        MainLog.LogFormat(0, L"Export: %s kept, the record %s not exported", path.c_str(), name.c_str());
        lines.emplace_back(path);
    }
    MsgDlgOkJoined(CString(utils::InterfaceErrorText(k7700::kResultExists)), lines);
}

} // namespace

void ScreenModulRecorder::ExportRecordsToWav()
{
    const std::vector<std::wstring> names = GetCheckedRecords();
    RefreshKeys();
    UpdateTitle();
    if (names.empty())
        return;
    const std::wstring output = GetExportDir(L"wav");
    if (output.empty())
        return;
    std::vector<std::wstring> withData;
    // Records without data are not asked about, though the converter still gets the full list of
    // names.
    for (const std::wstring& name : names)
        if (k7700::ProjectRecorder::HasData(recordsDir_, name))
            withData.push_back(name);
    const std::set<std::wstring> agreed = ask_overwrites(output, withData, L".wav", false);
    GuiLongProcessDlg dialog(false);
    k7700::RecordConverter converter(recordsDir_, output, &names,
                                     wav_settings_of(GlobalModuleSettings().wavExport), &dialog);
    // The converter holds references to agreed and to names, so both must live until DoModal has
    // returned.
    converter.askOverwrite = [&agreed](const std::wstring& name) { return agreed.count(name) > 0; };
    CodeKeeper keeper(converter, &dialog);
    dialog.SetProcess(lang::Messages::SavingToQLx(), &keeper);
    // DoModal returns 2 for a cancel. After a cancel neither box below is shown, and an error
    // takes precedence over the warning that values were clipped.
    const bool cancelled = dialog.DoModal() == 2;
    if (!cancelled && keeper.code > 0)
        MsgDlgOk(lang::Messages::Error(), ErrorCodeText(keeper.code));
    else if (!cancelled && converter.IsClipped())
        MsgDlgOk(lang::Messages::Warning(), lang::Recorder::WavOverload());
    report_export_end(output, cancelled, keeper.code, L".wav", converter.Kept());
}

void ScreenModulRecorder::EditWavExportSettings()
{
    ShowStatusText(lang::Recorder::ExportToWavSettings());
    WavExportDlg dialog;
    // The dialog works on a copy. Only a confirmed one goes into the module settings, where the
    // next WAV export reads it, and is then saved to the configuration.
    dialog.settings = GlobalModuleSettings().wavExport;
    if (dialog.DoModal(false)) {
        GlobalModuleSettings().wavExport = dialog.settings;
        GlobalConfig().SaveWavExport();
    }
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
}

void ScreenModulRecorder::ExportRecordsToCsv()
{
    const std::vector<std::wstring> names = GetCheckedRecords();
    RefreshKeys();
    UpdateTitle();
    if (names.empty())
        return;
    const std::wstring output = GetExportDir(L"csv");
    if (output.empty())
        return;
    const std::set<std::wstring> agreed = ask_overwrites(output, names, L".csv", true);
    std::vector<std::wstring> kept;
    // Worked out before the export runs, as afterwards the files just written would also exist. A
    // record is kept when its file's name is taken and the user did not agree to replace it.
    for (const std::wstring& name : names)
        if (!agreed.count(name) &&
            k7700::export_name_use(k7700::join_path(output, name + L".csv")) != k7700::ExportNameUse::Free)
            kept.push_back(name);
    Tools::RecordConverterCreator creator(std::make_shared<Tools::EcoderCsvCreator>());
    creator.askOverwrite = [&agreed](const std::wstring& file) {
        // The CSV converter asks with the file's name, while agreed holds record names: "R1.csv"
        // has 6 characters, the first 2 give "R1". The WAV converter's question is looked up as it
        // comes.
        return agreed.count(file.substr(0, file.size() - 4)) > 0; // without ".csv"
    };
    const int code = ConvertForExport(recordsDir_, L"csv", names, creator);
    report_export_end(output, code == k7700::kResultCancelled, code, L".csv", kept);
}

void ScreenModulRecorder::ChangeRecordSpeed()
{
    const CString name = RecordListShown() ? SecondList()->GetCurText() : CString();
    if (name.IsEmpty())
        return;
    const CString prompt =
        CString(L"Enter the speed [") + CString(SpeedUnitLabel().c_str()) + L"] for " + name;
    CTextEditDlg dialog(prompt, CString(), kNameLength, nullptr, true);
    if (dialog.DoModal() != 1)
        return;
    // A minus sign is dropped, so -50 is taken as 50. The speed shown at the end is not this value
    // but actual, which ChangeSpeed fills in.
    const double speed = std::fabs(SpeedFromText(dialog.GetText().str().c_str()));
    double actual = 0.0;
    int32_t code = 0;
    CString title;
    {
        // The block ends the note and lets go of the record before one of the boxes below opens.
        // If Open fails ChangeSpeed is not tried, and the title tells which of the two steps
        // failed.
        BusyNote note(lang::Common::Wait(), false, true, 0, 100);
        k7700::ProjectRecorder record;
        code = record.Open(recordsDir_, name.str());
        if (code != 0)
            title = L"Error while opening project";
        else if ((code = record.ChangeSpeed(speed, actual)) != 0)
            title = L"Error while changing speed";
    }
    if (code != 0) {
        MsgDlgOk(title, ErrorCodeText(code));
        return;
    }
    CString detail;
    detail.Format(L"Speed = %s %s", FormatInUserUnitB(actual, 3, true).GetString(), SpeedUnitLabel().c_str());
    MsgDlgOk(CString(L"Done"), detail);
}

// ---- saving a selection --------------------------------------------------------------

void ScreenModulRecorder::SaveSelection()
{
    // Asks for a name until a new record can be made, copies the blocks under the window into it
    // and removes it again if the copy fails. The open record and its preview stay as they are.
    if (!preview_ || !record_.IsOpen())
        return;
    int64_t first = 0, last = 0;
    if (!preview_->GetSelection(&first, &last))
        return;
    CString proposal(record_.Name().c_str());
    proposal += L"_";
    bool saved = false;
    for (;;) {
        CTextEditDlg dialog(lang::Messages::EnterNewName(), proposal, kNameLength, &ExcludedNameCharacters(),
                            false);
        if (dialog.DoModal() != 1)
            return;
        // Kept as the next proposal, so after a refused name the user goes on from what was typed
        // and does not start over.
        proposal = dialog.GetText();
        // Only a name that exists or that no folder can have is asked for
        // again; any other failure (a full disc) is told with its cause.
        sys::SetLastError(sys::ERROR_SUCCESS);
        const int32_t code = k7700::ProjectRecorder::CreateRecordDir(recordsDir_, proposal.str());
        if (code == k7700::kRecordExists || code == k7700::kRecordEmptyName ||
            code == k7700::kResultInvalidName) {
            MsgDlgOk(lang::Messages::InvalidName());
            continue;
        }
        if (code != 0) {
            ShowSelectionNotSaved(proposal, ErrorCodeText(code), sys::GetLastError());
            return;
        }
        k7700::ProjectRecorder target;
        uint32_t cause = sys::ERROR_SUCCESS;
        if (target.Open(recordsDir_, proposal.str()) == 0) {
            // The bar runs over the blocks of the selection.
            const int span = static_cast<int>(std::min<int64_t>(std::max<int64_t>(last - first, 0), INT_MAX));
            // The span fits the bar's int range: a negative difference becomes 0 and one beyond
            // INT_MAX is cut to it.
            BusyNote note(lang::Recorder::RecSavingSelection(), false, true, 0, span);
            sys::SetLastError(sys::ERROR_SUCCESS);
            saved = CopyRecordBlocks(record_, target, first, last, &note);
            // The system's error is read at once, because Close and DeleteRecord make system calls
            // of their own that could replace it.
            cause = saved ? sys::ERROR_SUCCESS : sys::GetLastError();
            target.Close();
        }
        // Also reached when the new record could not be opened after its folder was made; cause is
        // then still ERROR_SUCCESS. The target is closed by now, so its folder can be removed and
        // no partial record is left in the list.
        if (!saved) {
            k7700::ProjectRecorder::DeleteRecord(recordsDir_, proposal.str());
            ShowSelectionNotSaved(proposal, CString(), cause);
            return;
        }
        break;
    }
    MsgDlgOk(lang::Messages::RecSelSaved());
}

void ScreenModulRecorder::ShowSelectionNotSaved(const CString& name, const CString& what, uint32_t cause)
{
    // "Selection not saved", and below it the new record's name with what
    // failed and the cause the system gave, as far as known.
    const std::wstring text = CauseText(cause);
    const CString detail = FailureDetail(name, what, text);
    MainLog.LogFormat(0, L"Recorder: selection not saved as \"%s\"%s%s%s%s", name.GetString(),
                      what.IsEmpty() ? L"" : L": ", what.GetString(), text.empty() ? L"" : L": ",
                      text.c_str());
    MsgDlgOk(lang::Messages::RecSelNotSaved(), detail);
}

// Copies the blocks first to last, both included, with their preview values: 3 to 5 gives three
// blocks. Both records must be open, and target must be one whose content may be replaced. The
// result is true only if everything was read, written and finished; removing a partial copy is
// left to the caller.
bool CopyRecordBlocks(k7700::ProjectRecorder& source, k7700::ProjectRecorder& target, int64_t first,
                      int64_t last, BusyNote* progress)
{
    if (!source.IsOpen() || !target.IsOpen())
        return false;
    // An empty range is a success and leaves the target untouched.
    if (first > last)
        return true;
    const k7700::RecordHeader header = source.GetInfo().header;
    target.SetInfo(&source.GetInfo());
    // The copy begins at the time of its own first block: a selection from block 20 on bears the
    // time of block 20, not the start of the source.
    const sys::FILETIME start = source.GetBlockTime(static_cast<uint64_t>(std::max<int64_t>(first, 0)));
    if (target.BeginWrite(header, start, source.GetInfo().header.bias) != 0)
        return false;
    // Data and preview are both placed at the same block, so that the loop reads them in step. If
    // one of these calls fails the rest are skipped and the loop does not begin.
    bool ok = source.OpenData() == 0 && source.OpenPreview() == 0 &&
              source.SeekBlock(static_cast<uint64_t>(first)) &&
              source.SeekPreview(static_cast<uint64_t>(first));
    const uint32_t blockSize = static_cast<uint32_t>(header.GetBlockSize());
    // The point size is in bytes and the preview is handled in floats: 48 bytes make 12 values. A
    // negative size counts as 0, so the conversion to unsigned cannot turn it into a huge count.
    const uint32_t values = static_cast<uint32_t>(std::max(0, source.GetPreviewPointSize())) / sizeof(float);
    std::vector<uint8_t> block(blockSize);
    std::vector<float> preview(values);
    for (int64_t b = first; ok && b <= last; ++b) {
        // Both parts of a block are read before either is written, and the loop ends with the
        // first step that fails.
        ok = source.ReadData(block.data(), blockSize) == 0 && source.ReadPreview(preview.data(), values) &&
             target.WriteData(block.data(), blockSize) && target.WritePreview(preview.data(), values);
        if (ok && progress != nullptr)
            progress->Step();
    }
    source.CloseData();
    source.ClosePreview();
    // EndWrite stands before ok in the condition so that it runs after a failed copy too; the
    // other way round the target would stay in the middle of writing. The new record takes over
    // the tail of the source.
    return target.EndWrite(source.GetTail()) == 0 && ok;
}

// ---- the record settings dialog ------------------------------------------------------

std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> InstrumentRecorderConditions()
{
    return GlobalInstrument().GetParamsConditions(false, &GlobalSettings());
}

k7700::RecorderLimits InstrumentRecorderLimits(const k7700::DataCellTypeParam::ParamsConditions& conditions)
{
    k7700::RecorderLimits limits;
    return conditions.GetRecorderLimits(limits);
}

// Members are initialised in the order of their declaration, not of this list, so conditions must
// stay declared before limits, which is made from it. The shared pointer is kept as a member
// because the limits point into its sensors, and CollectParams uses them as long as the dialog
// lives.
RecordParamsDlg::RecordParamsDlg(const k7700::SignalSourceSettings& source,
                                 const k7700::RecordSettings& settings)
    : conditions(InstrumentRecorderConditions()), limits(InstrumentRecorderLimits(*conditions))
{
    record.signalSource = source;
    record.recordSettings = settings;
}
