#pragma once
// The recorder module's page. With no record open it shows the records of
// the recorder folder as its second list (control ID 2, check marks) and
// menu 1 creates, copies, renames, deletes, clears, annotates and exports
// them. Choosing a row opens the record: a record without data opens its
// settings, one with data its preview of all channels. Enter records into
// the open record through the measurement engine (data type 25); the
// recording's processor writes the blocks through the record writer, so a
// recording cut by a stop, a full disc or a crash keeps every whole block
// written before it. The end of a recording shows the new data at once;
// Back or Escape closes the record and shows the list again.
//
// Long record operations (conversion, deletion, exports) run as background
// processes behind the progress dialog.

#include "model/project/projectrecorder.h"
#include "ui/pages/screenmodul.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BusyNote;

class CGraphRecActual;
class LayerWndRecPreviewAll;
namespace k7700
{
class DataBuffer;
class DataBufferRecord;
class RecordPlayer;
} // namespace k7700

class ScreenModulRecorder : public ScreenModul
{
  public:
    static constexpr int kRecordList = 2;
    // Menu 1 row values.
    static constexpr int kNew = 1, kCopy = 5, kRename = 6, kDelete = 7, kClearData = 8, kNotices = 10,
                         kExportDisc = 11, kExportWav = 16, kWavSettings = 19, kExportCsv = 20,
                         kChangeSpeed = 52;
    static constexpr UINT kPreviewId = 101;
    static constexpr UINT kActualId = 102;
    static constexpr int kNameLength = 49;

    // `recordsDir`: the folder of the records (the application's recorder
    // folder when empty).
    explicit ScreenModulRecorder(std::wstring recordsDir = {});
    ~ScreenModulRecorder() override;

    // ---- page slots
    void Initialize() override;
    void Cleanup(int code) override;
    CString GetName() override;
    bool IsMeasuring() override { return engine_ != nullptr; }
    bool IsShortcut11Available() override { return false; }
    void BuildKeyStrip() override;
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    bool OnKeyMenu3() override;
    bool OnKeyBack() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override;
    bool OnKeyF3() override;
    bool OnDialog2KeyRight() override;
    bool OnKey(UINT vk) override;
    void OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text) override;
    void RefreshData() override {}
    void RefreshAll() override;
    void RefreshGraph() override;
    void StopMeas() override;
    void OnMeasStopped() override;

    // ---- records
    bool OpenRecord(const CString& name);
    void CloseRecordAndViews();
    void CloseRecord();
    void CreatePreview();
    void EditRecordSettings();
    bool StartRecording();

    // ---- the record list and its operations
    void FillRecordList();
    // The marked names in row order and the first one's row; without marks
    // the current row alone; nothing without a current row.
    std::vector<std::wstring> GetCheckedRecords(int* firstIndex = nullptr) const;
    bool HasRecordRows() const;
    bool IsSingleRecordSelected() const;
    bool AnyCheckedRecordHasData() const;
    void NewRecord();
    void CopyRecord();
    void RenameRecord();
    void DeleteRecords();
    void ClearRecords();
    void EditRecordNotices();
    void ExportRecordsToDisc();
    void ExportRecordsToWav();
    void EditWavExportSettings();
    void ExportRecordsToCsv();
    void ChangeRecordSpeed();
    void SaveSelection();
    // "Selection not saved" with the new record's name, what failed (may be
    // empty) and the system's text of `cause` (none for 0).
    void ShowSelectionNotSaved(const CString& name, const CString& what, uint32_t cause);
    void ShowRecordProperties(const std::wstring& name);

    // ---- state, for the keys and for whoever checks the page
    const std::wstring& RecordsDir() const { return recordsDir_; }
    k7700::ProjectRecorder& Record() { return record_; }
    LayerWndRecPreviewAll* Preview() const { return preview_.get(); }
    CGraphRecActual* Actual() const { return actual_.get(); }
    k7700::DataBufferRecord* RecordBuffer() const;
    // The status text of the last timer tick of a recording.
    const CString& RecordingText() const { return recordingText_; }
    // Set when the last recording ended because the record could not be
    // written.
    bool WriteFailed() const { return writeFailed_; }
    // Set when the last recording ended before its length was reached (by
    // the user's STOP, a device that stopped, a failed write).
    bool EndedEarly() const { return endedEarly_; }

  private:
    // Rebuilds the record buffer: with `recording` for the open record.
    void RebuildBuffer(bool recording);
    bool RecordListShown() const;
    void SelectInList(const CString& name);
    RECT GraphArea();
    // The write failure's box; `cause` the Win32 code of what the write
    // met (0: not known).
    void ShowWriteFailure(uint32_t cause);
    // Logs a recording that ended before its length and, unless the user
    // stopped it, says so in a box.
    void ReportEarlyEnd(int64_t recorded, int64_t length);

    std::wstring recordsDir_;
    k7700::ProjectRecorder record_;
    std::unique_ptr<k7700::DataBuffer> buffer_;
    std::unique_ptr<k7700::RecordPlayer> reader_;
    std::unique_ptr<CGraphRecActual> actual_;
    std::unique_ptr<LayerWndRecPreviewAll> preview_;
    CString savedSourceName_;
    CString recordingText_;
    bool writeFailed_ = false;
    bool recordingStarted_ = false;
    bool stoppedByUser_ = false;
    bool endedEarly_ = false;
    bool zoomKeys_ = false;

  public:
    FtionVoid<ScreenModulRecorder> zoomModeKey;
    FtionBool<ScreenModulRecorder> saveSelectionKey, propertiesKey;

  private:
    void ToggleZoomKeys();
    bool SaveSelectionByKey();
    bool PropertiesByKey() { return OnKeyF3(); }
};

// Copies the blocks first .. last (both included) of the open record
// `source` into the open record `target`, which is started with the
// source's header and the time of the first block and finished with the
// source's tail. False when a record is not open or a block cannot be
// read or written. A first block after the last copies nothing (true).
// Each block copied is one step of `progress` (a busy note whose range is
// first .. last), when one is given.
bool CopyRecordBlocks(k7700::ProjectRecorder& source, k7700::ProjectRecorder& target, int64_t first,
                      int64_t last, BusyNote* progress = nullptr);
