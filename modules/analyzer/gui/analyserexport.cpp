// Export of measured data from the set and trend views of the analyser
// page: the selected graph (or every measured graph) to CSV, UFF or WAV
// files in the "csv", "uff" and "wav" folders of the export root (the data
// disc, or the work folder's data folder without one), each writer run
// behind the progress dialog. The writers write into a stage inside the
// target folder; only a complete export is moved into place, so a cancelled
// or failed one leaves the folder as it was, and a name the user keeps is
// asked about (replaced, joined or renamed), never deleted to make room.
//
// The records of a measurement that records time signals are copied to the
// recorder module's data folder or to the data disc's "KR7recorder" folder,
// under names that start with the measuring point's path, through the same
// kind of stage.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/base/datatype.h"
#include "core/fs/apppaths.h"
#include "core/fs/exportstage.h"
#include "core/fs/filesystem.h"
#include "core/fs/longprocess.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentname.h"
#include "files/csvconvertor.h"
#include "files/datadisc.h"
#include "files/fsutils.h"
#include "files/gui/processorsdlg.h"
#include "files/uffexport.h"
#include "files/utilserror.h"
#include "files/wavconvertor.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/measexport.h"
#include "online/notesfile.h"
#include "platform/sys/wintime.h"
#include "text/datatypetexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/listbox.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

constexpr int kExportNameLength = 49;

// The type text and the record time of a buffer's current record.
struct GraphNaming {
    std::wstring typeText;
    sys::FILETIME time{};
};

GraphNaming naming_of(k7700::DataBuffer& buffer)
{
    GraphNaming out;
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    out.typeText = DataTypeText(buffer.GetItem().typeParam.dataType).str();
    if (buffer.hasRecord != 0 && buffer.currentHeader != nullptr)
        out.time = buffer.currentHeader->time;
    return out;
}

// A stage in `folder`; false (after the user was told, as for a folder that
// cannot be made) when the folder takes nothing.
bool open_stage(k7700::ExportStage& stage, const std::wstring& folder)
{
    const int code = stage.Open(folder);
    if (code == 0)
        return true;
    ReportExportFailure(utils::InterfaceErrorText(14),
                        folder + L"\n" + ExportErrorText(code, stage.SystemError()));
    return false;
}

// Asks about every staged entry whose name is taken in the target folder:
// "Overwrite %s?" (Yes, Rename, Cancel) where the export can take the name
// without deleting anything of the user's (`mayJoin`: a file replaced, a
// folder joined file by file), else "Item exists" with the entry (Rename,
// Cancel). Rename asks for another name. False when the user cancelled;
// `replace` tells whether some name was agreed to be replaced.
bool resolve_taken_names(k7700::ExportStage& stage, bool mayJoin, bool& replace)
{
    replace = false;
    for (std::wstring name : stage.Entries()) {
        while (!stage.Blocker(name, false).empty()) {
            const bool joinable = mayJoin && stage.Blocker(name, true).empty();
            uint32_t answer = 0;
            if (joinable) {
                CString question;
                question.Format(lang::Messages::OverwriteQuestion().c_str(), name.c_str());
                answer =
                    CMsgDlg(question, msgbtn::Yes | msgbtn::Rename | msgbtn::Cancel, 0, CString()).DoModal();
            } else {
                answer = CMsgDlg(CString(utils::InterfaceErrorText(k7700::kResultExists)),
                                 msgbtn::Rename | msgbtn::Cancel, 0,
                                 CString(k7700::join_path(stage.Target(), name)))
                             .DoModal();
            }
            if (answer == msgbtn::Yes) {
                replace = true;
                break;
            }
            if (answer != msgbtn::Rename)
                return false;
            CString other(name);
            for (;;) {
                CTextEditDlg dialog(lang::Messages::EnterName(), other, kExportNameLength, nullptr,
                                    CTextEditDlg::kText);
                if (dialog.DoModal() != 1)
                    return false;
                other = dialog.GetText();
                if (k7700::is_valid_file_name(other.str()) && stage.Rename(name, other.str()) == 0)
                    break;
                MsgDlgOk(lang::Messages::InvalidName());
            }
            name = other.str();
        }
    }
    return true;
}

// Moves a complete export into place once every taken name was answered
// (telling the user when a move fails or the export was cancelled); an
// incomplete one is removed. True when the export stands.
bool settle_stage(k7700::ExportStage& stage, bool complete, bool mayJoin)
{
    const std::wstring target = stage.Target();
    if (!complete) {
        stage.Abandon();
        return false;
    }
    bool replace = false;
    if (!resolve_taken_names(stage, mayJoin, replace)) {
        stage.Abandon();
        ReportExportCancelled(target);
        return false;
    }
    if (const int code = stage.Commit(replace); code != 0) {
        ReportExportFailure(lang::Messages::ErrMoveFile() + L" (" + stage.FailedName() + L")",
                            ExportErrorText(code, stage.SystemError()));
        return false;
    }
    return true;
}

} // namespace

bool ScreenModulAnalyser::AskExportName(const CString& prompt, CString& name, bool baseName, bool numeric)
{
    for (;;) {
        CTextEditDlg dialog(prompt, name, kExportNameLength, nullptr,
                            numeric ? CTextEditDlg::kNumber : CTextEditDlg::kText);
        if (dialog.DoModal() != 1)
            return false;
        name = dialog.GetText();
        const bool valid =
            baseName ? k7700::is_valid_name(name.str()) : k7700::is_valid_file_name(name.str());
        if (valid)
            return true;
        MsgDlgOk(lang::Messages::InvalidName());
    }
}

bool ScreenModulAnalyser::RunExport(Processor& job, k7700::ExportStage& stage)
{
    {
        ProcessorsDlg dialog(CString(lang::Messages::Saving()), &job);
        dialog.DoModal();
    }
    // The dialog had the keys.
    RefreshKeys();
    // A cancel clears the job's keep-going flag; a job that failed stops
    // before its last step and never reaches 100 % (its dialog showed why).
    if (!job.KeepGoing()) {
        stage.Abandon();
        ReportExportCancelled(stage.Target());
        return false;
    }
    // A folder of files (all the graphs, a trend's records) may join a
    // folder of its name; a file replaces only a file.
    return settle_stage(stage, job.GetPercent() >= 100, true);
}

std::string ScreenModulAnalyser::GetCsvNotes() const
{
    const k7700::k7700_item* point = analyzer_.GetSetPoint();
    sys::FILETIME recorded{};
    if (IsTrendView() || point == nullptr || !analyzer_.GetCurrentRecordTime(recorded, false))
        return {};
    sys::SYSTEMTIME day{};
    if (!sys::FileTimeToSystemTime(recorded, day))
        return {};
    k7700::NoteList notes;
    k7700::NotesReader reader;
    reader.Read(k7700::project_notices_file(analyzer_.GetProjectPath().str(), point->id), notes);
    std::string joined;
    for (const k7700::Note& note : notes) {
        if (note.year != day.wYear || note.month != day.wMonth || note.day != day.wDay)
            continue;
        std::string text = note.text;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        joined += (joined.empty() ? "" : " ") + text;
    }
    std::replace(joined.begin(), joined.end(), '\r', ' ');
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    return joined;
}

void ScreenModulAnalyser::ExportCsv()
{
    if (!graphWnd_)
        return;
    k7700::DataBuffer* buffer = graphWnd_->GetSelectedBuffer();
    const bool actual = !IsTrendView();
    if (!CsvConvertor::HasExportData(buffer, actual))
        return;
    const GraphNaming naming = naming_of(*buffer);
    const int number = graphWnd_->GetSelectedIndex() + 1;
    CString name(actual ? TimedTypeName(naming.typeText, number, naming.time)
                        : IndexedTypeName(naming.typeText, number));
    if (!AskExportName(lang::Messages::EnterCsvName(), name, false, false))
        return;
    const std::wstring folder = GetExportDir(L"csv");
    k7700::ExportStage stage;
    if (folder.empty() || !open_stage(stage, folder))
        return;
    CsvConvertor writer(actual, GetCsvNotes());
    writer.AddJob(buffer, stage.In(name.str()));
    RunExport(writer, stage);
}

void ScreenModulAnalyser::ExportCsvAll()
{
    if (!graphWnd_)
        return;
    std::vector<CGraph*> graphs;
    graphWnd_->CollectGraphsWithFlag(graphs);
    if (graphs.empty())
        return;
    // The set's title: its point's name in a project with levels.
    CString name = analyzer_.GetProjectTitle();
    if (!AskExportName(lang::Messages::EnterName(), name, false, false))
        return;
    const bool actual = !IsTrendView();
    const std::wstring instrument = InstrumentName();
    std::vector<std::pair<k7700::DataBuffer*, std::wstring>> jobs;
    int position = 0;
    for (CGraph* graph : graphs) {
        ++position;
        k7700::DataBuffer* buffer = graph->buffer;
        if (!CsvConvertor::HasExportData(buffer, actual))
            continue;
        const GraphNaming naming = naming_of(*buffer);
        k7700::DataCellTypeParam type;
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            type = buffer->GetItem().typeParam;
        }
        jobs.emplace_back(buffer, instrument + L"_" + MeasChannelText(type) + L"_" +
                                      IndexedTypeName(naming.typeText, position));
    }
    if (jobs.empty())
        return;
    // The folder of the entered name is written whole inside the stage;
    // where the user keeps a folder of that name, its files join it only
    // when they agree.
    const std::wstring folder = GetExportDir(L"csv");
    k7700::ExportStage stage;
    if (folder.empty() || !open_stage(stage, folder))
        return;
    const std::wstring staged = stage.In(name.str());
    if (!CreateExportFolder(staged))
        return;
    CsvConvertor writer(actual, GetCsvNotes());
    for (const auto& [buffer, file] : jobs)
        writer.AddJob(buffer, k7700::join_path(staged, file));
    RunExport(writer, stage);
}

void ScreenModulAnalyser::ExportUff()
{
    if (!graphWnd_)
        return;
    k7700::DataBuffer* buffer = graphWnd_->GetSelectedBuffer();
    if (!UffConvertor::CanExport(buffer))
        return;
    bool all = false;
    if (IsTrendView()) {
        const uint32_t answer = CMsgDlg(lang::Messages::ExportAllOneQuestion(),
                                        msgbtn::ExportAll | msgbtn::Cancel | msgbtn::ExportOne, 0, CString())
                                    .DoModal();
        if (answer != msgbtn::ExportAll && answer != msgbtn::ExportOne)
            return;
        all = answer == msgbtn::ExportAll;
        bool present = false;
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            present = all ? buffer->GetRecordCount() > 0 : buffer->hasRecord != 0;
        }
        if (!present) {
            MsgDlgOk(lang::Messages::Error(), lang::Error::NoData());
            return;
        }
    }
    const GraphNaming naming = naming_of(*buffer);
    const int number = graphWnd_->GetSelectedIndex() + 1;
    CString name(all ? IndexedTypeName(naming.typeText, number)
                     : TimedTypeName(naming.typeText, number, naming.time) + L".uff");
    // The stored records go into a folder named after the base name, whose
    // file names the writer derives from it.
    if (!AskExportName(lang::Messages::EnterUffName(), name, all, false))
        return;
    const std::wstring folder = GetExportDir(L"uff");
    k7700::ExportStage stage;
    if (folder.empty() || !open_stage(stage, folder))
        return;
    UffConvertor writer;
    writer.storedMode = all;
    writer.SetJob(buffer, stage.In(name.str()));
    RunExport(writer, stage);
}

void ScreenModulAnalyser::ExportWav()
{
    if (!graphWnd_)
        return;
    k7700::DataBuffer* buffer = graphWnd_->GetSelectedBuffer();
    if (!WavConvertor::CanExport(buffer))
        return;
    const GraphNaming naming = naming_of(*buffer);
    CString name(TimedTypeName(naming.typeText, graphWnd_->GetSelectedIndex() + 1, naming.time) + L".wav");
    if (!AskExportName(lang::Messages::EnterWavName(), name, false, false))
        return;
    const std::wstring folder = GetExportDir(L"wav");
    if (folder.empty())
        return;
    k7700::Unit unit;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        unit = buffer->GetItem().typeParam.GetUnitOrNone();
    }
    CString prompt;
    prompt.Format(L"%s [%s]", lang::Messages::EnterWavFullscaleValue().c_str(), UnitText(&unit).GetString());
    // The proposal: the signal's largest size, to 10 significant digits.
    CString value;
    value.Format(L"%.10g", WavConvertor::GetDefaultFullScale(buffer));
    double fullScale = 0.0;
    for (;;) {
        CTextEditDlg dialog(prompt, value, kExportNameLength, nullptr, CTextEditDlg::kNumber);
        if (dialog.DoModal() != 1)
            return;
        value = dialog.GetText();
        fullScale = std::fabs(dialog.GetValue());
        // A full scale of zero (or none) would put every sample at the
        // largest count: it is asked again.
        if (std::isfinite(fullScale) && fullScale > 0.0)
            break;
        MsgDlgInvalidValue(prompt.GetString(), value.GetString());
    }
    k7700::ExportStage stage;
    if (!open_stage(stage, folder))
        return;
    WavConvertor writer;
    writer.Init(buffer, stage.In(name.str()), fullScale, GlobalSettings().wavEncoding == 1 ? 1 : 0);
    RunExport(writer, stage);
}

void ScreenModulAnalyser::AddExportRows(MyListBox* menu)
{
    k7700::DataBuffer* buffer = graphWnd_ ? graphWnd_->GetSelectedBuffer() : nullptr;
    const bool actual = !IsTrendView();
    bool someCsv = false;
    if (graphWnd_)
        for (CGraph* graph : graphWnd_->graphs)
            someCsv = someCsv || CsvConvertor::HasExportData(graph->buffer, actual);
    if (ShowsRecord()) {
        const bool selected = buffer != nullptr;
        menu->AddTextRow(lang::MenuMeas::ExportToRecords(), kMeasExportRecords,
                         selected && HasRecordsToExport());
        menu->AddTextRow(lang::MenuMeas::ExportToKR7_DISC(), kMeasExportRecordsDisc,
                         selected && HasRecordsToExport() && !GetFlashDiscPath().empty());
        return;
    }
    menu->AddTextRow(lang::MenuMeas::ExportToUff(), kMeasExportUff, UffConvertor::CanExport(buffer));
    menu->AddTextRow(lang::MenuMeas::ExportToWav(), kMeasExportWav, WavConvertor::CanExport(buffer));
    menu->AddTextRow(lang::MenuMeas::ExportToCsv(), kMeasExportCsv,
                     CsvConvertor::HasExportData(buffer, actual));
    menu->AddTextRow(lang::MenuMeas::ExportToCsvAll(), kMeasExportCsvAll, someCsv);
}

bool ScreenModulAnalyser::OnExportItem(int value)
{
    switch (value) {
    case kMeasExportUff:
        ExportUff();
        return true;
    case kMeasExportWav:
        ExportWav();
        return true;
    case kMeasExportCsv:
        ExportCsv();
        return true;
    case kMeasExportCsvAll:
        ExportCsvAll();
        return true;
    case kMeasExportRecords:
        ChooseRecordsToExport(kRecordsToRecorder);
        return true;
    case kMeasExportRecordsDisc:
        ChooseRecordsToExport(kRecordsToDisc);
        return true;
    default:
        return false;
    }
}

// ---- records of a measurement ----------------------------------------------------------------

namespace
{

constexpr int kRecordNameLength = 49;

// The selected graph's buffer when it shows a record; null otherwise.
k7700::DataBuffer* selected_record(CGraphWnd* graphs)
{
    k7700::DataBuffer* buffer = graphs != nullptr ? graphs->GetSelectedBuffer() : nullptr;
    if (buffer == nullptr)
        return nullptr;
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    return buffer->GetItem().typeParam.dataType == k7700::DT_RECORD ? buffer : nullptr;
}

// The names of the entries of `folder`, in listing order.
std::vector<std::wstring> entry_names(const std::wstring& folder, bool* onlyFolder)
{
    k7700::DirEntries entries;
    k7700::list_dir(entries, folder, L"*");
    std::vector<std::wstring> names;
    bool folders = true;
    for (const auto& entry : entries) {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        folders = folders && k7700::is_dir_entry(entry);
        names.push_back(name);
    }
    if (onlyFolder != nullptr)
        *onlyFolder = names.size() == 1 && folders;
    return names;
}

} // namespace

bool ScreenModulAnalyser::ShowsRecord() const
{
    return selected_record(graphWnd_.get()) != nullptr;
}

std::wstring ScreenModulAnalyser::GetRecordsFolder() const
{
    k7700::DataBuffer* buffer = graphWnd_ ? graphWnd_->GetSelectedBuffer() : nullptr;
    int32_t id = 0;
    if (buffer != nullptr) {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        id = buffer->GetItem().GetId();
    }
    return k7700::project_records_subdir(analyzer_.GetProjectPath().str(), id);
}

bool ScreenModulAnalyser::HasRecordsToExport() const
{
    return ShowsRecord() && !entry_names(GetRecordsFolder(), nullptr).empty();
}

void ScreenModulAnalyser::ChooseRecordsToExport(int listId)
{
    if (!graphWnd_)
        return;
    const bool toDisc = listId == kRecordsToDisc;
    bool onlyFolder = false;
    const std::vector<std::wstring> names = entry_names(GetRecordsFolder(), &onlyFolder);
    if (onlyFolder) {
        ExportRecords(toDisc, names);
        return;
    }
    if (!OpenDialogList(listId))
        return;
    MySelectDlg* list = DialogList();
    if (list == nullptr)
        return;
    recordListTitle_ = lang::Analyzer::RecordList();
    recordListOk_ = lang::Buttons::Ok();
    recordListCancel_ = lang::Buttons::Cancel();
    list->SetMultiSelect(true);
    list->hint = &recordListTitle_;
    list->okText = &recordListOk_;
    list->escapeText = &recordListCancel_;
    list->enterEnabled = 1;
    list->escapeEnabled = 1;
    list->paging = 1;
    for (size_t i = 0; i < names.size(); ++i)
        list->AddRowFrom(CString(names[i]), static_cast<int>(i));
    ShowOpenList();
    RefreshKeys();
}

void ScreenModulAnalyser::OnDialogResult(WPARAM code, LPARAM id, int value, int index, CString& text)
{
    if (id == kTrendList) {
        OnTrendListResult(code, value);
        return;
    }
    if (id == kBasicList) {
        CloseDialogList(true);
        if (code == listcode::Chosen || code == listcode::RightEdge)
            AddBasicMeasurement(value);
        return;
    }
    if (id != kRecordsToRecorder && id != kRecordsToDisc) {
        ScreenModulProject::OnDialogResult(code, id, value, index, text);
        return;
    }
    if (code == listcode::Chosen)
        ExportCheckedRecords(id == kRecordsToDisc);
    else if (code == listcode::Cancelled)
        CloseDialogList(true);
}

void ScreenModulAnalyser::ExportCheckedRecords(bool toDisc)
{
    std::vector<std::wstring> names;
    int first = -1;
    if (MySelectDlg* list = DialogList())
        list->GetCheckedTexts(names, first);
    CloseDialogList(true);
    if (!names.empty())
        ExportRecords(toDisc, names);
}

std::wstring ScreenModulAnalyser::RecordExportPrefix() const
{
    std::wstring prefix = analyzer_.GetSetPathText().str();
    std::replace(prefix.begin(), prefix.end(), L'/', L'_');
    const Instrument& instrument = GlobalInstrument();
    k7700::DataBuffer* record = selected_record(graphWnd_.get());
    if (instrument.GetModulCount() > 1 && record != nullptr) {
        uint8_t channel = 0;
        {
            std::lock_guard<sys::CriticalSection> guard(record->GetLock());
            record->GetItem().typeParam.GetChannelByIndex(0, channel);
        }
        const uint32_t perModule = std::max<uint32_t>(instrument.GetAcPerModul(), 1);
        prefix += L"_";
        prefix += static_cast<wchar_t>(L'A' + channel / perModule);
    }
    return prefix;
}

bool ScreenModulAnalyser::ExportRecords(bool toDisc, const std::vector<std::wstring>& names)
{
    if (names.empty())
        return false;
    const std::wstring source = GetRecordsFolder();
    std::wstring target;
    if (toDisc) {
        const std::wstring root = GetFlashDiscPathPrompt();
        if (root.empty())
            return false;
        target = k7700::join_path(root, L"KR7recorder");
        if (!k7700::exists(target))
            if (const int code = k7700::create_dirs(target); code != 0) {
                MsgDlgOk(lang::Messages::Error(), CString(utils::InterfaceErrorText(code)));
                return false;
            }
    } else {
        target = k7700::app_paths().recorder_dir;
        k7700::create_dirs(target);
    }
    const std::wstring prefix = RecordExportPrefix();
    std::vector<std::wstring> targets;
    for (const std::wstring& name : names)
        targets.push_back(prefix + L"_" + name);
    if (names.size() == 1) {
        CString name(targets[0]);
        for (;;) {
            CTextEditDlg dialog(lang::Messages::EnterName(), name, kRecordNameLength, nullptr,
                                CTextEditDlg::kText);
            if (dialog.DoModal() != 1)
                return false;
            name = dialog.GetText();
            // The name becomes a path in the target folder: one that could
            // leave it (a separator, "..") is refused like any invalid name.
            if (!k7700::is_valid_file_name(name.str())) {
                MsgDlgOk(lang::Messages::InvalidName());
                continue;
            }
            if (k7700::exists(k7700::join_path(target, name.str()))) {
                MsgDlgOk(lang::Messages::Error(), CString(utils::InterfaceErrorText(9)));
                continue;
            }
            break;
        }
        targets[0] = name.str();
    }
    k7700::ExportStage stage;
    if (!open_stage(stage, target))
        return false;
    k7700::CopierEx copier(nullptr);
    copier.checkFat32 = toDisc;
    for (size_t i = 0; i < names.size(); ++i)
        copier.items.emplace_back(k7700::join_path(source, names[i]), stage.In(targets[i]));
    int ended = 0;
    bool failed = false;
    const std::wstring title =
        toDisc ? lang::MenuMeas::ExportToKR7_DISC() : lang::MenuMeas::ExportToRecords();
    {
        GuiLongProcessDlg dialog(false);
        dialog.SetProcess(CString(title), &copier);
        ended = dialog.DoModal();
        failed = dialog.Error() != nullptr;
        // The dialog showed the cause; the main log keeps it beside the
        // other exports' failures.
        if (failed)
            LogExportFailure(title + L" (" + target + L")", dialog.Error()->GetText(L" "));
    }
    RefreshKeys();
    // 2: the user confirmed the cancel question. A record is a whole: a
    // name taken in the target folder is never joined, only renamed.
    if (ended == 2) {
        stage.Abandon();
        ReportExportCancelled(target);
        return false;
    }
    return settle_stage(stage, !failed, false);
}
