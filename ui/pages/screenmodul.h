#pragma once
// The base of the measuring pages (analyser, recorder, balancer and the
// other modules). It owns the page's measurement engine while it runs:
// start (through the page's StartMeas), pause and resume on Space, stop,
// the count-down in key strip 1, and the status display (state line,
// device boxes, progress, notices) on the page's timer 2, which also locks
// the engine's modules while the page redraws from the buffers. A page
// fills five virtual operations: StartMeas, StopMeas, OnMeasStopped,
// SetupInstrument and ApplyDetectedSpeed; the engine runs on its own worker
// and no call of the page waits for it while it measures.

#include "core/base/unitconv.h"
#include "platform/sys/cstring.h"
#include "ui/dialogs/speedentry.h"
#include "ui/pages/screen.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/progresbar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGraphWnd;
class CWndDoubleBuffer;
class MeasEngine;
class Processor;
class MeasEngineGuiUtils;
class MySelectDlg;
namespace k7700
{
class DataBuffer;
struct MeasPointSettings;
struct Sensor;
} // namespace k7700

// The count-down of a running measurement in the last row of key strip 1:
// "<remaining>s/<total>s" over a bar filled by the remaining part.
class MeasCountDownWnd : public ProgresBar
{
  public:
    // The seconds that remain of the longest measurement and its whole
    // duration, from the engine's count-down model: InitCountDown shows the
    // whole (at least 1 s) as remaining, UpdateCountDown the remaining
    // seconds once the model counts and when they changed.
    void InitCountDown();
    void UpdateCountDown();
    int32_t Total() const { return total_; }
    int32_t Shown() const { return shown_; }

  private:
    void Show();

    int32_t total_ = 1;
    int32_t shown_ = 0;
    bool counted_ = false; // the model has given a remaining time
};

class ScreenModul : public Screen
{
  public:
    static constexpr UINT_PTR kMeasTimer = 2;

    ScreenModul();
    ~ScreenModul() override;

    // ---- the page's measurement
    virtual void StartMeas(bool /*automatic*/) {}
    virtual void StopMeas() = 0;
    virtual void OnMeasStopped() = 0;
    // Resets the trigger state of every module of the instrument.
    virtual void SetupInstrument();
    virtual void ApplyDetectedSpeed(bool /*detected*/) {}
    // The top of the boxes that tell how a measurement ended, in the main
    // window's client coordinates, for a page whose middle holds what the
    // user reads next; 0 centres them on the page.
    virtual int MeasEndMessageTop() const { return 0; }

    void Initialize() override;
    bool IsMeasuring() override { return engine_ != nullptr; }
    bool IsIdle() override { return engine_ == nullptr; }
    // Pauses a running engine and resumes a paused one; the key is never
    // consumed.
    bool OnKeySpace() override;

    // ---- the engine, for the pages' operations
    // Builds the engine for the buffers (each with the whole set), starts
    // it, shows the status display and starts timer 2 (25 ms when fast,
    // else 125 ms). False with the reasons in `errors`; no engine then.
    bool StartEngine(const std::vector<k7700::DataBuffer*>& buffers, std::vector<CString>& errors,
                     bool fast = false);
    // What a page may do between the buffers' adding and the engine's start.
    struct EngineStartSteps {
        // After each buffer added with warnings, while no add has failed:
        // false cancels the start. With it, a failed add does not stop the
        // adding: every buffer's errors are collected.
        std::function<bool(const std::vector<CString>& warnings)> askWarnings;
        // Once every buffer is added and the start goes on.
        std::function<void()> afterAdds;
        // Once the engine's initialisation ended, before its status display
        // and its start.
        std::function<void()> afterInit;
    };
    // As above, with the page's steps; `cancelled` tells a start that the
    // user stopped at a warning (no error then).
    bool StartEngine(const std::vector<k7700::DataBuffer*>& buffers, std::vector<CString>& errors, bool fast,
                     const EngineStartSteps& steps, bool& cancelled);
    // Asks the engine to stop; returns at once.
    void StopEngine();
    // After the engine stopped: the end messages, the status display gone,
    // the engine closed and deleted. True when a message was shown.
    bool EndEngine();
    MeasEngine* Engine() const { return engine_.get(); }
    // One tick of timer 2: the page redraws from the buffers under the
    // engine's module lock (RefreshGraph), the status display updates, a
    // stop it asks for reaches StopMeas, and a stopped engine
    // OnMeasStopped.
    void MeasTick();
    // Lets the engine's end bring timer 2's tick at once, so that the end of
    // a run is taken up without waiting for the rest of the period. Called
    // before the engine starts.
    void TickAtEngineEnd(MeasEngine& engine);

    // ---- speed and line frequency before a start
    // Finds what the buffers need (a Merol cell, or the page itself, needs
    // the running speed), asks for it when `enterByHand`, and hands the
    // result to ApplyDetectedSpeed. True when the caller must not start.
    // When a value is to be measured, the detection measurement starts on
    // the page's engine (true too: the caller must not start now);
    // FinishDetection, called when that engine stops, takes its results and
    // starts the real measurement through StartMeas(true) when every value
    // needed is known. A detection measurement that cannot start says why
    // and leaves no engine.
    // A refused start writes "Start refused: <what>: <reason>" to the main
    // log for each reason ("Start refused: <reason>" without `what`, and
    // the line without its reason when there is none).
    static void LogStartRefused(const CString& what, const std::vector<CString>& reasons);
    // A START refused before anything runs: the reasons in the main log
    // (LogStartRefused) and in an OK box titled "Error".
    static void RefuseStart(const std::vector<CString>& reasons);
    // For the pages that measure from the boards alone: where the program
    // found no board, START is refused at once (no connection is tried and
    // nothing is asked first) with "Signal board is not connected. This
    // page measures from the signal board only." (the advice to choose a
    // record as the signal source cannot help there); true then.
    static bool RefuseStartWithoutBoard();
    // For the pages that can also measure a record: where the signal
    // source is the board and the program found none, START is refused at
    // once with the reason the board's start would give ("Signal board is
    // not connected. …"), before a speed or line-frequency detection looks
    // for sensors that are not there; true then.
    static bool RefuseStartOnAbsentBoard();
    // The main log's pair of lines around a measurement: "Starting meas"
    // once a start has passed every check that can refuse it, just before
    // its engine starts; "Meas stopped" when a measurement so started has
    // ended. A START refused before that writes only its "Start refused"
    // lines. Each is written once however often it is called.
    void LogMeasStarting();
    void LogMeasStopped();
    bool StartWithDetection(const std::vector<k7700::DataBuffer*>& buffers, bool pageNeedsSpeed,
                            bool enterByHand, bool linear, const k7700::ValueWithUnit& currentSpeed,
                            const SpeedSetting& setting);
    void FinishDetection();
    bool IsDetectionRunning() const { return detection_ != nullptr; }
    const SpeedDetection* Detection() const { return detection_.get(); }

    // ---- the page's main content window
    // Places the page's content window (a graph container or a result
    // window; the page keeps it) in `rect`, or in the page's graph area
    // when `rect` is empty, and forgets the one placed before. While a
    // module plays a record (and previewOff is clear) the record preview,
    // made anew, takes a strip at the top and keeps the active state of
    // the one before; a graph container draws its own preview, so it gets
    // the whole rectangle. A null window only removes the preview. A page
    // calls DeleteGraphWindow (or places another window) before it
    // destroys the one placed.
    void SetGraphWindow(CWnd* window, RECT rect = RECT{0, 0, 0, 0});
    // The same, then the double-buffered window paints at once.
    void PlaceGraphWindow(CWndDoubleBuffer* window, RECT rect = RECT{0, 0, 0, 0});
    // Deletes the record preview and forgets the placed window.
    void DeleteGraphWindow();
    CWnd* GetGraphWindow() const { return graphWindow_; }
    // Removes the content window and lays the record preview (when a
    // record plays) across the top of `rect` (the graph area when empty);
    // `rect` becomes what is left for the page's content.
    void CreateRecordPreview(RECT* rect);
    // The preview over the content window, or the graph container's own.
    LayerWndRecPreview* GetRecordPreview() override;
    bool IsPreviewShowingAll();
    void RefreshPreview();
    // While the record preview shows all, the arrows are its own: Up and
    // Down the channel, Left and Right the cursor. False (the key is the
    // page's) otherwise.
    bool PreviewArrowKey(UINT vk);
    // The record preview shows all its content, or goes back to its strip,
    // and the keys follow; false (nothing done) without a preview.
    bool TogglePreviewShowingAll();
    // The client area below key strip 1.
    RECT GraphArea();
    // The page never lays the record preview over its content window.
    bool previewOff = false;

    // ---- before a start
    // When a played record stopped part-way: where its next reading
    // begins, from the record-analysis-start setting (asked when it says
    // so); with `keep` where it stopped.
    void CheckStartMode(bool keep);
    // False (do not start) after saying so when a tacho input's pulses per
    // rotation are invalid.
    bool CheckBoardsBeforeStart();

    // ---- sensors of one measurement
    // Puts records[0 .. n-1] on channels 0 .. n-1 for the coming
    // measurement (shown and sent to the boards as any change of the used
    // sensors is); the channels' own records are kept for RestoreSensors.
    void ApplyTemporarySensors(const k7700::Sensor* records, int n);
    // Copies the channels' current records 0 .. n-1 to `out` (may be null)
    // and gives the channels back the records kept by
    // ApplyTemporarySensors; nothing without kept records.
    void RestoreSensors(k7700::Sensor* out, int n);
    bool HasSavedSensors() const { return !savedSensors_.empty(); }

    // ---- measured buffers stored as an analyser project
    // Makes the job that writes the buffers as the new project folder/name
    // with the point's settings (the buffers are not owned).
    using BufferExportJob = std::function<std::unique_ptr<Processor>(
        const std::wstring& folder, const std::wstring& name, const k7700::MeasPointSettings& point,
        const std::vector<k7700::DataBuffer*>& buffers)>;
    // The analyser module installs its exporter when the program starts;
    // an empty job removes it.
    static void InstallBufferExport(BufferExportJob job);
    // Creates the folder when missing, asks for a free, valid name in it
    // (proposed: `nameBase` with a number; an invalid or taken name is said
    // and asked again), names each buffer's item by its measurement's
    // one-line description (cut to 49 characters) and writes the buffers
    // as a project there behind the progress dialog titled `title`. False
    // when nothing was written: no buffers, no folder, cancelled, or no
    // exporter installed.
    bool ExportBuffers(const std::wstring& folder, const CString& title,
                       const k7700::MeasPointSettings& point, const std::vector<k7700::DataBuffer*>& buffers,
                       const CString& nameBase);
    // The same into the analyser folder of the data volume (asked for when
    // missing), titled "Exporting to KR7_DISC...".
    bool ExportToFlash(const k7700::MeasPointSettings& point, const std::vector<k7700::DataBuffer*>& buffers,
                       const CString& nameBase);

    // ---- count-down
    void CreateCountDown();
    void DeleteCountDown();
    MeasCountDownWnd* CountDown() const { return countDown_.get(); }

    // ---- the engine's notices
    // Whether notices of the measurement are open; closes them when they
    // are (Enter then does nothing else).
    bool IsRemoteConnected();
    bool CloseEngineNotesAndStop();
    bool SetEngineNoteKeys();
    void CloseEngineNotesWnd();

    // ---- services
    // The first name "<base>01", "<base>02", ... that names nothing in the
    // folder; numbers above 99 take three digits and more.
    static CString FormatIndexedName(const std::wstring& folder, const CString& base);
    // ---- the project lists of the module pages (second list, check marks)
    // Opens the second list `id` as a multi-select project list with OK and
    // "Main Screen" on its keys; null when it could not be made.
    MySelectDlg* OpenProjectList(int id);
    // Asks for a name (at most 49 characters, none of the characters a
    // folder name cannot hold) until `operation` gives 0 or the user
    // cancels; a refused name shows the code's text. False on cancel.
    static bool AskName(CString proposal, const std::function<int32_t(const std::wstring&)>& operation,
                        CString& done);
    // The same with its own prompt and length limit. An operation that
    // fails with `stopped` set (the user cancelled a question of its own)
    // ends the asking at once, as a cancel does. A refusal is headed by
    // `errorHeading` when one is given.
    static bool AskName(const CString& prompt, CString proposal, int maxLength,
                        const std::function<int32_t(const std::wstring&)>& operation, CString& done,
                        const bool* stopped = nullptr, const CString& errorHeading = CString());
    // The characters a project, record or item name cannot hold.
    static const CString& ExcludedNameCharacters();
    // "<word> <name>?" for one name, else `itemsFormat` with the count.
    static CString NamesQuestion(const std::wstring& word, const std::wstring& itemsFormat,
                                 const std::vector<std::wstring>& names);
    void VolumeDown() { VolumeStepDown(); }
    void VolumeUp() { VolumeStepUp(); }
    void PushMeasKeys();
    void PopMeasKeys();

    CString startArgument;
    k7700::ValueWithUnit detectedSpeed;
    uint8_t detectedSpeedSet = 0;
    k7700::ValueWithUnit detectedLineFrequency;
    uint8_t detectedLineFrequencySet = 0;

  protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    // Stops and closes the engine without telling the page (the page is
    // going away).
    void CloseEngineForGood();

    std::unique_ptr<MeasEngine> engine_;
    std::unique_ptr<SpeedDetection> detection_;
    std::vector<k7700::Sensor> savedSensors_;
    // The page's content window last placed and, when it is a graph
    // container, the same as such (both the page's own).
    CWnd* graphWindow_ = nullptr;
    CGraphWnd* container_ = nullptr;
    std::unique_ptr<LayerWndRecPreview> preview_;
    std::unique_ptr<MeasCountDownWnd> countDown_;
    bool keysPushed_ = false;
    // "Starting meas" written and its "Meas stopped" not yet.
    bool measLogged_ = false;
    BtnKeyboardSwitcher keyboardSwitcher_;

  public:
    FtionVoid<ScreenModul> startKey;
    FtionBool<ScreenModul> notesKey;

  private:
    void StartByKey() { StartMeas(false); }
};
