/*
 * Exports a buffer's current or stored records on the job's own run, with progress and cancelling
 * through the base class. SetJob fixes the source, the target and the number of files per record;
 * Run then picks the mode. Both modes end in WriteRecord, which fills one dataset from a buffer's
 * current record and writes one file. Stored mode feeds it a clone that loads the records in turn,
 * and gathers the files in a staging folder until the end.
 */
#include "files/uffexport.h"

#include <memory>
#include <mutex>
#include <vector>

#include "core/base/datatype.h"
#include "core/base/sensor.h"
#include "core/base/units.h"
#include "core/fs/stagedfile.h"
#include "core/log/logger.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"

namespace
{

bool is_spectrum(int32_t type)
{
    return type == k7700::DT_SPEC || type == k7700::DT_DEMOD_SPEC || type == k7700::DT_VFD_BEARING_SPEC;
}

} // namespace

UffConvertor::~UffConvertor()
{
    // The wait must happen here: once this body ends the members are destroyed, and a job still
    // running would use the path and the writer after that.
    WaitForEnd();
}

bool UffConvertor::SetJob(k7700::DataBuffer* buffer, const std::wstring& path)
{
    buffer_ = buffer;
    path_ = path;
    // Two kinds for a frequency response, 0 the response itself and 1 its coherence; otherwise
    // only kind 0.
    kinds_ = buffer && buffer->GetItem().typeParam.dataType == k7700::DT_FRESP ? 2 : 1;
    return true;
}

bool UffConvertor::CanExport(k7700::DataBuffer* buffer)
{
    if (!buffer)
        return false;
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    if (!buffer->hasRecord && buffer->GetRecordCount() == 0)
        return false;
    return is_uff_data_type(buffer->GetItem().typeParam.dataType);
}

std::wstring UffConvertor::CoherencePath(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.rfind(L'/');
    // A dot before the last slash belongs to a folder name: "out.d/run" becomes "out.d/run_coh",
    // while "out.d/run.uff" becomes "out.d/run_coh.uff".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return path + L"_coh";
    return path.substr(0, dot) + L"_coh" + path.substr(dot);
}

void UffConvertor::Run()
{
    if (buffer_) {
        if (storedMode)
            RunStored();
        else
            RunCurrent();
    }
    sys::Sleep(500);
    Finish();
}

void UffConvertor::Report(const std::wstring& text)
{
    MainLog.LogFormat(0, L"UFF export: %s", text.c_str());
    Ask(text, PROCESSOR_OK | PROCESSOR_CANCEL, std::wstring());
}

bool UffConvertor::WriteRecord(k7700::DataBuffer& source, int kind, const std::wstring& path)
{
    // Held until the file is written, because the dataset takes its values from the source's
    // arrays and they must still match the count and type read here.
    std::lock_guard<sys::CriticalSection> guard(source.GetLock());
    if (!source.currentType || !source.currentHeader) {
        Report(L"ti == NULL");
        return false;
    }
    const k7700::DataCellTypeParam type = *source.currentType;
    const uint32_t n = source.currentHeader->valueCount;
    UffDataset d;
    const k7700::Unit reference = source.GetSensor(0).GetUnit();
    const k7700::Unit response = source.GetSensor(1).GetUnit();
    if (!make_uff_dataset(type, kind, &reference, &response, d)) {
        Report(L"ti == NULL");
        return false;
    }
    d.time = source.currentHeader->time;
    d.count = n;
    if (is_spectrum(type.dataType))
        d.start = type.GetZoomStart();
    if (auto* fresp = dynamic_cast<k7700::DataBufferFresp*>(&source)) {
        d.re = kind == 0 ? fresp->GetReValues(0) : fresp->GetCohValues(0);
        d.im = fresp->GetImValues(0);
    } else {
        d.re = source.GetValueArray(0);
    }
    // A record without values passes even when its arrays are missing. The imaginary part is
    // required only for ordinate type 5.
    if (n > 0 && (!d.re || (d.ordinateType == 5 && !d.im))) {
        Report(L"Data not loaded");
        return false;
    }
    writer_.Open(path);
    write_uff_dataset(writer_, d);
    const int error = writer_.Commit();
    if (error != 0) {
        Report(utils::InterfaceErrorText(error));
        return false;
    }
    return true;
}

void UffConvertor::RunCurrent()
{
    SetDone(0);
    SetTotal(static_cast<uint64_t>(kinds_));
    for (int kind = 0; kind < kinds_; ++kind) {
        // Asked between files only, so a file already begun is still finished after a cancel.
        if (!KeepGoing())
            return;
        const std::wstring path = kind == 1 ? CoherencePath(path_) : path_;
        if (!WriteRecord(*buffer_, kind, path))
            return;
        SetDone(static_cast<uint64_t>(kind + 1));
    }
}

void UffConvertor::RunStored()
{
    const uint32_t count = buffer_->GetRecordCount();
    SetTotal(static_cast<uint64_t>(kinds_) * count);
    SetDone(0);

    // The records go into a folder beside the target, which replaces the
    // target (the files of an earlier export) only when all are written.
    k7700::StagedFolder staging;
    int code = staging.Open(path_);
    if (code != 0) {
        Report(utils::InterfaceErrorText(code));
        return;
    }

    // Stored records are loaded into a clone, so the buffer keeps its own current record during
    // the export.
    std::unique_ptr<k7700::DataBuffer> clone(buffer_->CloneEmpty());
    bool complete = clone != nullptr;
    for (uint32_t h = 0; complete && h < count; ++h) {
        // After a cancel no further record is loaded. The second question below tells a cancel
        // from a failed load, so only the failure brings a message.
        if (!KeepGoing() || !clone->LoadRecord(h)) {
            if (KeepGoing())
                Report(L"Data not loaded");
            complete = false;
            break;
        }
        const std::wstring base =
            staging.Path() + L"/" + std::wstring(FileTimeStampText(clone->currentHeader->time).GetString());
        for (int kind = 0; kind < kinds_ && KeepGoing(); ++kind) {
            const std::wstring file = base + (kind == 1 ? L"_coh" : L"") + L".uff";
            if (!WriteRecord(*clone, kind, file))
                break; // the next record is still written
            // Counts files over all records: with two kinds, the coherence of record index 3 gives
            // 3 * 2 + 1 + 1 = 8.
            SetDone(static_cast<uint64_t>(h) * kinds_ + kind + 1);
        }
        // Asked again after the files, so that a cancel during the last record also keeps the
        // staging folder from replacing the target.
        complete = KeepGoing();
    }
    clone.reset();

    if (!complete)
        return; // the staging folder goes with `staging`
    code = staging.Commit();
    if (code != 0)
        Report(utils::InterfaceErrorText(code));
}
