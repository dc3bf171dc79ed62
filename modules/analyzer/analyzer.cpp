/*
 * Holds the analyser's open project, the set of measurements on screen and an optional reference
 * set, and keeps their lifetimes in step. Opening a project loads its tree and picks the first
 * item. Opening a set then looks up a measuring point in that tree and fills an AnalyzerSet from
 * it, and the buffer functions mostly forward to this set. Before a measurement, the point's
 * settings are refreshed from the instrument and the engine receives the speed source and record
 * folder. Sets refer to items inside the projects, so every closing path ends continuous saving or
 * the reference before the actual set, and the sets before the trees.
 */
#include "modules/analyzer/analyzer.h"

#include <exception>
#include <functional>
#include <mutex>

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/pointsettings.h"
#include "engine/dataprocessorrecord.h"
#include "engine/measengine.h"
#include "files/moduleglobals.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/param/speedsource.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzerset.h"
#include "platform/sys/winerror.h"
#include "text/langtexts.h"

using k7700::DataBuffer;
using k7700::ItemKind;
using k7700::k7700_item;
using k7700::ProjectAnalyser;

namespace
{

// The result of OpenProject when a directory or a name is missing.
constexpr int kNotOpen = 13;

// The busy note for the run of one operation; nothing without a page.
class BusyNote
{
  public:
    // Notes can nest: CloseProject holds one while CloseReference may open a second, so ShowBusy
    // can be called twice before the first CloseBusy.
    BusyNote(AnalyzerUi* ui, const std::wstring& text) : ui_(ui)
    {
        if (ui_ != nullptr)
            ui_->ShowBusy(text);
    }
    // Closing in the destructor covers early returns and exceptions from the guarded steps as
    // well.
    ~BusyNote()
    {
        if (ui_ != nullptr)
            ui_->CloseBusy();
    }
    // A copy would close the same note a second time.
    BusyNote(const BusyNote&) = delete;
    BusyNote& operator=(const BusyNote&) = delete;

  private:
    AnalyzerUi* ui_;
};

// Runs one save step of a closing project: its code becomes an error of the
// utility layer, wrapped in the headline "Error while saving project" with
// the step's detail (a user abort passes unchanged).
void save_step(const wchar_t* detail, const std::function<int32_t()>& save)
{
    utils::WithContext(lang::Messages::ErrSavingProject(), detail, [&] { utils::ThrowOnError(save()); });
}

} // namespace

Analyzer::Analyzer() = default;

Analyzer::~Analyzer()
{
    // Nothing is saved here. An owner that wants to keep project changes calls CloseProject before
    // the model goes.
    Close();
}

// ------------------------------------------------------------ projects

bool Analyzer::OpenProject(const wchar_t* directory, const wchar_t* name, int* error,
                           std::vector<CString>* errors)
{
    // The previous project goes even when an argument is missing, and its unsaved changes go with
    // it, because Close does not save.
    Close();
    int code = kNotOpen;
    if (directory != nullptr && name != nullptr) {
        treeActual_ = std::make_unique<ProjectAnalyser>();
        code = treeActual_->Load(directory, name, false);
        // The text is added for every non-zero code, so a project opened from its backup copy
        // returns true and still leaves an entry in the caller's list.
        if (code != k7700::kProjectOk && errors != nullptr) {
            if (const auto failure = utils::MakeError(code))
                errors->push_back(CString(failure->GetText(L"\n")));
        }
        // Reset after Close, because DropActualSet may just have raised the flag for the previous
        // project.
        projectChanged_ = false;
        currentItem_ = nullptr;
        // A script read back from its backup copy reports a code but leaves
        // the project open.
        k7700_item* first = treeActual_->IsOpen() ? treeActual_->ItemAt(0) : nullptr;
        // A project without a first item counts as not opened: the page needs a current item to
        // stand on.
        if (first != nullptr) {
            currentItem_ = first;
            topLevelNotAPoint_ = first->data.kind != ItemKind::MeasPlace;
        } else {
            Close();
        }
    }
    // An open project outweighs the load's code. With missing arguments there is no tree, so the
    // 13 set at the start reaches the caller.
    if (treeActual_ != nullptr)
        code = k7700::kProjectOk;
    if (error != nullptr)
        *error = code;
    return treeActual_ != nullptr;
}

void Analyzer::CloseProject()
{
    // Without an open project there is nothing to write, so no busy note is shown.
    if (treeActual_ == nullptr || !treeActual_->IsOpen()) {
        Close();
        return;
    }
    {
        BusyNote busy(ui_, lang::Messages::Closing());
        try {
            // The order matters: CloseReference copies cell changes from the reference into the
            // actual set, so that set must still exist. The project is written last, after the
            // sets have been closed. An exception in one step skips those after it, and control
            // goes on to Close below.
            StopContinuousSaving();
            CloseReference();
            DropActualSet();
            SaveProjectChanges(*treeActual_, L"Error while saving analyzer project script",
                               L"Error while saving analyzer project extras");
        } catch (const utils::UtilsError& error) {
            error.Show();
        } catch (const std::exception&) {
            // Closing goes on whatever went wrong; the project stays as it
            // was on disc.
        }
    }
    Close();
}

void Analyzer::SaveProjectChanges(ProjectAnalyser& project, const wchar_t* scriptDetail,
                                  const wchar_t* extrasDetail)
{
    // Structure and content share the script file, while the extension has a file of its own. A
    // failed script save leaves by exception, so the extras are then not tried and the changed
    // flag is not raised here.
    if (project.IsStructureModified() || project.IsContentModified()) {
        save_step(scriptDetail, [&] { return project.Save(); });
        projectChanged_ = true;
    }
    if (project.IsExtensionModified()) {
        save_step(extrasDetail, [&] { return project.SaveExtension(); });
        projectChanged_ = true;
    }
}

void Analyzer::Close()
{
    // This pointer refers to an item inside treeActual_ and would dangle once the tree is deleted.
    currentItem_ = nullptr;
    // The sets point into the projects: they go first.
    DropActualSet();
    setReference_.reset();
    treeActual_.reset();
    treeReference_.reset();
    treeTrend_.reset();
    trendList_.clear();
}

// ------------------------------------------------------------ sets

void Analyzer::DropActualSet()
{
    if (setActual_ == nullptr)
        return;
    // The saved flag ends with the set, so it is carried over to the project's flag before the
    // reset. Unsaved records are not written here; callers that care ask through QuerySaveSet
    // first.
    if (setActual_->IsSaved())
        projectChanged_ = true;
    setActual_.reset();
}

bool Analyzer::OpenSet(int32_t pointId)
{
    // -1 selects the whole point; OpenActualSet treats any negative cell id that way.
    return OpenActualSet(pointId, -1);
}

bool Analyzer::OpenSetCell(int32_t pointId, int32_t cellId)
{
    return OpenActualSet(pointId, cellId);
}

bool Analyzer::OpenActualSet(int32_t pointId, int32_t cellId)
{
    // The old set is taken down before the new id is checked, so a false result leaves no actual
    // set on screen. As in CloseProject, the reference must close while the actual set still
    // exists.
    StopContinuousSaving();
    CloseReference();
    DropActualSet();
    if (treeActual_ == nullptr)
        return false;
    k7700_item* point = treeActual_->GetItem(pointId);
    if (point == nullptr || point->data.kind != ItemKind::MeasPlace)
        return false;
    // The new set stays local until it has opened, so a failure leaves setActual_ null instead of
    // half filled.
    auto set = std::make_unique<AnalyzerSet>();
    const bool opened = cellId < 0 ? set->Open(treeActual_.get(), point, true)
                                   : set->OpenCell(treeActual_.get(), point, cellId);
    if (!opened)
        return false;
    setActual_ = std::move(set);
    // The point shows what was measured on it last.
    setActual_->ShowNewestRecords();
    setActual_->LoadReferences(*treeActual_);
    return true;
}

void Analyzer::CloseSet()
{
    StopContinuousSaving();
    CloseReference();
    DropActualSet();
}

bool Analyzer::OpenReference()
{
    CloseReference();
    if (treeActual_ == nullptr || setActual_ == nullptr || setActual_->GetPoint() == nullptr)
        return false;
    // The reference is a second AnalyzerSet on the same point of the same project. treeReference_
    // stays null, which is how other functions tell it from a reference with its own project.
    k7700_item* point = treeActual_->GetItem(setActual_->GetPoint()->id);
    if (point == nullptr || point->data.kind != ItemKind::MeasPlace)
        return false;
    setReference_ = std::make_unique<AnalyzerSet>();
    bool opened;
    // A one-cell actual set gets a one-cell reference with the same cell id; an empty one has no
    // id to open and fails.
    if (setActual_->IsSingleCell()) {
        const auto& cells = setActual_->Cells();
        opened = !cells.empty() &&
                 setReference_->OpenCell(treeActual_.get(), point, AnalyzerSet::CellId(cells.front()));
    } else {
        opened = setReference_->Open(treeActual_.get(), point, false);
    }
    if (!opened) {
        CloseReference();
        return false;
    }
    const bool loaded = setReference_->LoadData();
    setReference_->LoadReferences(*treeActual_);
    setReference_->MatchTo(*setActual_);
    // False here means only that the data did not load: the reference set stays open. After the
    // earlier false results there is none.
    return loaded;
}

void Analyzer::CloseReference()
{
    // Many paths call this as a precaution; leaving early spares them a busy note when no
    // reference is open.
    if (setReference_ == nullptr && treeReference_ == nullptr)
        return;
    // Changes made to the cells while the reference was shown stay.
    if (setActual_ != nullptr && setReference_ != nullptr)
        setActual_->MatchTo(*setReference_);
    BusyNote busy(ui_, lang::Messages::Closing());
    // Only a reference with its own project is saved here. One taken from the actual project is
    // covered when that project closes.
    if (treeReference_ != nullptr && treeReference_->IsOpen()) {
        try {
            SaveProjectChanges(*treeReference_, L"Error while saving history project script",
                               L"Error while saving history project extras");
        } catch (const utils::UtilsError& error) {
            error.Show();
        } catch (const std::exception&) {
            // The reference closes whatever went wrong.
        }
    }
    // The set goes before the project it points into.
    setReference_.reset();
    treeReference_.reset();
}

bool Analyzer::LoadReferenceData()
{
    return setReference_ != nullptr && setReference_->LoadData();
}

bool Analyzer::SaveSet()
{
    if (setActual_ == nullptr) {
        sys::SetLastError(sys::ERROR_SUCCESS); // nothing failed on the disc
        return false;
    }
    return setActual_->Save();
}

bool Analyzer::QuerySaveSet(bool withCancel)
{
    // True means the caller may go on, not that the data were saved: with the question switched
    // off, a modified set also passes unsaved.
    if (!GlobalSettings().askSaveData || setActual_ == nullptr || !setActual_->IsModified())
        return true;
    // With no page to ask, the data are kept.
    const uint32_t answer =
        ui_ != nullptr
            ? ui_->Ask(lang::Messages::SaveData(), (withCancel ? kAnswerCancel : 0) | kAnswerYes | kAnswerNo)
            : kAnswerYes;
    if (answer == kAnswerNo)
        return true;
    // Cancel ends here, as does any other answer than Yes or No. With cancel allowed the buttons
    // are 0x200000 | 0x8 | 0x4 = 0x20000C, otherwise 0xC.
    if (answer != kAnswerYes)
        return false;
    // A failed save is reported: the caller must not drop the records that
    // are still only in memory.
    return setActual_->Save();
}

void Analyzer::PrepareMeasurement()
{
    // GetSetPoint gives null without a set, so this one check also covers the use of setActual_
    // below.
    const k7700_item* point = GetSetPoint();
    if (point == nullptr || point->data.kind != ItemKind::MeasPlace)
        return;
    // The instrument's values go into a copy, and the set takes them over through its own
    // SetPointSettings, unforced.
    k7700::MeasPointSettings settings = point->data.point;
    GetCurrentPointSettings(GlobalInstrument(), settings);
    setActual_->SetPointSettings(settings, false);
}

void Analyzer::PrepareEngine(MeasEngine& engine) const
{
    engine.SetDefaultLineFrequency(GlobalModuleSettings().mca.lineFreq);
    // The point's speed cells (and every cell that reads the module's
    // speed) follow the speed the point names; a point that names none
    // leaves each module its settings' own.
    const k7700_item* point = GetSetPoint();
    const k7700::SpeedSourceParam* speed = point != nullptr && point->data.kind == ItemKind::MeasPlace
                                               ? point->data.point.speed_source.get()
                                               : nullptr;
    // The call is made with null too, so the engine is told explicitly when the point gives no
    // speed.
    engine.SetPointSpeedSource(k7700::gives_speed(speed) ? speed : nullptr);
    // The set's recording cells make their records in the open project's
    // record folders.
    RecordPaths paths = RecordPaths::Get();
    // Only the directory is replaced; the other record paths are read first and written back as
    // they were.
    paths.directory = std::wstring(GetProjectPath());
    RecordPaths::Set(paths);
}

void Analyzer::SetPointSettings(const k7700::MeasPointSettings& settings, bool force)
{
    if (setActual_ != nullptr)
        setActual_->SetPointSettings(settings, force);
}

bool Analyzer::IsModified() const
{
    return setActual_ != nullptr && setActual_->IsModified();
}

// ------------------------------------------------------------ buffers

std::vector<DataBuffer*>& Analyzer::GetBuffers(std::vector<DataBuffer*>& buffers)
{
    // CollectMeasuredBuffers only appends, so the clearing has to happen here.
    buffers.clear();
    CollectMeasuredBuffers(buffers);
    return buffers;
}

void Analyzer::CollectMeasuredBuffers(std::vector<DataBuffer*>& buffers) const
{
    if (setActual_ == nullptr)
        return;
    for (DataBuffer* cell : setActual_->Cells()) {
        if (setActual_->IsMeasured(cell))
            buffers.push_back(cell);
    }
}

std::vector<DataBuffer*>* Analyzer::GetActualBuffers()
{
    // This is the set's own list, not a copy: the pointer is invalid once the set is closed or
    // replaced.
    return setActual_ != nullptr ? &setActual_->Cells() : nullptr;
}

std::vector<DataBuffer*>* Analyzer::GetReferenceBuffers()
{
    return setReference_ != nullptr ? &setReference_->Cells() : nullptr;
}

k7700_item* Analyzer::GetSetPoint() const
{
    return setActual_ != nullptr ? setActual_->GetPoint() : nullptr;
}

bool Analyzer::HasMeasuredCells() const
{
    if (setActual_ == nullptr)
        return false;
    for (const DataBuffer* cell : setActual_->Cells()) {
        if (setActual_->MeasuredState(cell) != 0)
            return true;
    }
    return false;
}

bool Analyzer::AllCellsHaveRecord() const
{
    // No set counts as complete, and so does a set without cells, since the loop then finds
    // nothing missing.
    if (setActual_ == nullptr)
        return true;
    for (const DataBuffer* cell : setActual_->Cells()) {
        if (!AnalyzerSet::HoldsRecord(cell))
            return false;
    }
    return true;
}

// ------------------------------------------------------------ the actual set

k7700::DataBuffer* Analyzer::CreateBuffer(k7700::MeasDefinition& definition, int32_t afterCellId,
                                          const CString& name, const k7700::MeasOptions* options)
{
    return setActual_ != nullptr ? setActual_->CreateBuffer(definition, afterCellId, name, options) : nullptr;
}

void Analyzer::RemoveBuffer(int32_t cellId)
{
    if (setActual_ != nullptr)
        setActual_->RemoveBuffer(cellId);
}

void Analyzer::RemoveAllBuffers()
{
    if (setActual_ == nullptr)
        return;
    while (!setActual_->Cells().empty()) {
        // Guards against an endless loop when a cell is not removed. Three cells normally go 3, 2,
        // 1, 0; if the count stays at 2 after a call, the loop stops with two left.
        const size_t before = setActual_->Cells().size();
        setActual_->RemoveBuffer(AnalyzerSet::CellId(setActual_->Cells().back()));
        if (setActual_->Cells().size() == before)
            break;
    }
}

k7700::DataBuffer* Analyzer::ChangeBufferDefinition(const k7700::DataCellTypeParam& record, int32_t cellId,
                                                    bool rename)
{
    return setActual_ != nullptr ? setActual_->ChangeDefinition(record, cellId, rename) : nullptr;
}

void Analyzer::MarkBuffersAtTime(const sys::FILETIME& t)
{
    if (setActual_ != nullptr)
        setActual_->MarkBuffersAtTime(t);
}

bool Analyzer::GetCurrentRecordTime(sys::FILETIME& time, bool modifiedOnly) const
{
    time = sys::FILETIME{};
    return setActual_ != nullptr && setActual_->GetCurrentRecordTime(time, modifiedOnly);
}

void Analyzer::CollectChannels(std::set<uint8_t>& channels, std::set<uint8_t>& acChannels,
                               std::set<uint8_t>& twoChannel, std::set<uint8_t>& twoChannelAc) const
{
    if (setActual_ != nullptr)
        setActual_->CollectChannels(channels, acChannels, twoChannel, twoChannelAc);
}

bool Analyzer::SetHasStoredData(bool deep) const
{
    return setActual_ != nullptr && setActual_->HasStoredData(deep);
}

void Analyzer::MoveBuffer(int32_t cellId, int32_t otherCellId)
{
    if (setActual_ != nullptr)
        setActual_->MoveBuffer(cellId, otherCellId, true);
    // A reference without its own project shares the actual one, where the call above has already
    // stored the swap.
    if (setReference_ != nullptr)
        setReference_->MoveBuffer(cellId, otherCellId, treeReference_ != nullptr);
}

void Analyzer::ClearSetData(bool markModified)
{
    if (treeActual_ == nullptr || setActual_ == nullptr || treeReference_ != nullptr ||
        setReference_ != nullptr || setActual_->IsSingleCell())
        return;
    setActual_->ClearData();
    if (markModified)
        setActual_->MarkRecordsModified();
}

void Analyzer::GetReferenceTimeRange(sys::FILETIME& first, sys::FILETIME& last) const
{
    // Without a reference both times keep what the caller put in, unlike GetCurrentRecordTime,
    // which zeroes its result first. The two functions below leave their result untouched in the
    // same way.
    if (setReference_ != nullptr)
        setReference_->GetTimeRange(first, last);
}

void Analyzer::GetReferenceNextTime(const sys::FILETIME& t, sys::FILETIME& out) const
{
    if (setReference_ != nullptr)
        setReference_->GetNextTime(t, out);
}

void Analyzer::GetReferencePrevTime(const sys::FILETIME& t, sys::FILETIME& out) const
{
    if (setReference_ != nullptr)
        setReference_->GetPrevTime(t, out);
}
