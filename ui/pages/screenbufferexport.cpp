// The measuring pages' export of measured buffers as a new analyser
// project: the name asked for here, the project written by the job the
// analyser module installs, behind the progress dialog.

#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "files/datadisc.h"
#include "files/fsutils.h"
#include "files/gui/processorsdlg.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/meastexts.h"
#include "model/project/measpoint.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/screenmodul.h"

#include <mutex>

namespace
{

ScreenModul::BufferExportJob& buffer_export_job()
{
    static ScreenModul::BufferExportJob job;
    return job;
}

// The analyser module's folder, in the data folder and on the data volume.
constexpr wchar_t kAnalyserProjects[] = L"KR7analyser";
// The core's result code "Item exists".
constexpr int32_t kExportNameTaken = 9;

} // namespace

void ScreenModul::InstallBufferExport(BufferExportJob job)
{
    buffer_export_job() = std::move(job);
}

bool ScreenModul::ExportBuffers(const std::wstring& folder, const CString& title,
                                const k7700::MeasPointSettings& point,
                                const std::vector<k7700::DataBuffer*>& buffers, const CString& nameBase)
{
    if (buffers.empty())
        return false;
    if (!buffer_export_job()) {
        MainLog.Log(0, L"buffer export: no exporter installed");
        return false;
    }
    if (!CreateDirOrShowError(folder))
        return false;
    CString name = FormatIndexedName(folder, nameBase);
    for (;;) {
        CTextEditDlg dialog(CString(lang::Messages::EnterName().c_str()), name, 49, &ExcludedNameCharacters(),
                            false);
        if (dialog.DoModal() != 1)
            return false;
        name = dialog.GetText();
        if (!k7700::is_valid_file_name(name.str()))
            MsgDlgOk(CString(lang::Messages::InvalidName().c_str()));
        else if (k7700::exists(k7700::join_path(folder, name.str())))
            MsgDlgOk(ErrorCodeText(kExportNameTaken));
        else
            break;
    }
    // Each exported measurement is named by its one-line description.
    for (k7700::DataBuffer* buffer : buffers) {
        std::lock_guard guard(buffer->GetLock());
        buffer->item.name = MeasDescriptionText(buffer->item.typeParam, true, true).str();
    }
    std::unique_ptr<Processor> job = buffer_export_job()(folder, name.str(), point, buffers);
    if (!job)
        return false;
    ProcessorsDlg progress(title, job.get());
    progress.DoModal();
    return k7700::exists(k7700::join_path(folder, name.str()));
}

bool ScreenModul::ExportToFlash(const k7700::MeasPointSettings& point,
                                const std::vector<k7700::DataBuffer*>& buffers, const CString& nameBase)
{
    if (buffers.empty() || GetFlashDiscPathPrompt().empty())
        return false;
    const std::wstring folder = GetFlashDiscDir(kAnalyserProjects);
    return !folder.empty() &&
           ExportBuffers(folder, CString(lang::Messages::SavingToQLx().c_str()), point, buffers, nameBase);
}
