// Export of measured data from the set and trend views of the analyser
// page: the selected graph (or every measured graph) to CSV, UFF or WAV
// files in the data disc's "csv", "uff" and "wav" folders, each writer run
// behind the progress dialog. The writers write into a stage inside the
// target folder; only a complete export is moved into place, so a cancelled
// or failed one leaves the folder as it was.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/fs/filesystem.h"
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
#include "modules/analyzer/measexport.h"
#include "text/datatypetexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/listbox.h"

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

// The disc root joined with `folder`, made when missing; empty (after the
// user was told) when there is none.
std::wstring disc_folder(const wchar_t* folder)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return root;
    const std::wstring path = k7700::join_path(root, folder);
    return CreateDirOrShowError(path) ? path : std::wstring();
}

// A stage in `folder`; false (after the user was told, as for a folder that
// cannot be made) when the folder takes nothing.
bool open_stage(ExportStage& stage, const std::wstring& folder)
{
    const int code = stage.Open(folder);
    if (code == 0)
        return true;
    MsgDlgOk(CString(utils::InterfaceErrorText(14)),
             CString(folder + L"\n" + utils::InterfaceErrorText(code)));
    return false;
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

bool ScreenModulAnalyser::RunExport(Processor& job, ExportStage& stage)
{
    {
        ProcessorsDlg dialog(CString(lang::Messages::Saving()), &job);
        dialog.DoModal();
    }
    // The dialog had the keys.
    RefreshKeys();
    // A cancel clears the job's keep-going flag; a job that failed stops
    // before its last step and never reaches 100 %.
    if (!job.KeepGoing() || job.GetPercent() < 100) {
        stage.Abandon();
        return false;
    }
    if (const int code = stage.Commit(); code != 0) {
        MsgDlgOk(CString(lang::Messages::ErrMoveFile() + L" (" + stage.FailedName() + L")"),
                 CString(utils::InterfaceErrorText(code)));
        return false;
    }
    return true;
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
    const std::wstring folder = disc_folder(L"csv");
    ExportStage stage;
    if (folder.empty() || !open_stage(stage, folder))
        return;
    CsvConvertor writer(actual, std::string());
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
    CString name = analyzer_.GetProjectName();
    if (!AskExportName(lang::Messages::EnterName(), name, false, false))
        return;
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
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
    // The folder of the entered name is written whole inside the stage and
    // replaces the one of that name when it is complete.
    const std::wstring folder = k7700::join_path(root, L"csv");
    ExportStage stage;
    if (!CreateDirOrShowError(folder) || !open_stage(stage, folder))
        return;
    const std::wstring staged = stage.In(name.str());
    if (!CreateDirOrShowError(staged))
        return;
    CsvConvertor writer(actual, std::string());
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
    const std::wstring folder = disc_folder(L"uff");
    ExportStage stage;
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
    const std::wstring folder = disc_folder(L"wav");
    if (folder.empty())
        return;
    k7700::Unit unit;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        unit = buffer->GetItem().typeParam.GetUnitOrNone();
    }
    CString prompt;
    prompt.Format(L"%s [%s]", lang::Messages::EnterWavFullscaleValue().c_str(), UnitText(&unit).GetString());
    CString value = GraphNumberText(RoundUpToNiceValue(WavConvertor::GetDefaultFullScale(buffer)));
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
    ExportStage stage;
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
    default:
        return false;
    }
}
