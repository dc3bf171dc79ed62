#include "modules/analyzer/recordrunner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/base/sensor.h"
#include "core/base/sensorcalib.h"
#include "core/base/textconv.h"
#include "core/fs/apppaths.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/status/instrumentstatus.h"
#include "engine/measengine.h"
#include "model/buffer/buffererrornames.h"
#include "model/buffer/databuffer.h"
#include "model/project/item.h"
#include "modules/analyzer/analyzer.h"
#include "platform/sys/codepage.h"
#include "platform/sys/namedlock.h"
#include "platform/sys/objectname.h"
#include "platform/sys/wintime.h"

namespace
{

// The texts joined with line breaks; the no-value text for none.
CString joined(const std::vector<CString>& texts)
{
    if (texts.empty())
        return k7700::no_value_text();
    CString all;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            all += L"\n";
        all += texts[i];
    }
    return all;
}

} // namespace

RecordRunner::RecordRunner(const CString& recordPath, const CString& projectPath, uint32_t id,
                           Instrument* instrument, const CString& recorderFolder)
    : recordPath_(recordPath), projectPath_(projectPath), id_(id),
      instrument_(instrument != nullptr ? instrument : &GlobalInstrument()), recorderFolder_(recorderFolder),
      analyzer_(std::make_unique<Analyzer>()), engine_(std::make_unique<MeasEngine>())
{
    if (recorderFolder_.IsEmpty())
        recorderFolder_ = k7700::app_paths().recorder_dir;
    engine_->SetInstrument(instrument_);
}

RecordRunner::~RecordRunner()
{
    engine_.reset();
    analyzer_.reset();
    projectLock_.reset();
}

std::string RecordRunner::ProjectLockName(const std::wstring& projectPath)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(sys::wide_to_utf8(projectPath), error);
    path = path.lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    // A path is longer than a file name may be: the lock is named by its
    // hash (FNV-1a, the same in every process).
    const uint64_t hash = sys::fnv1a(text);
    char name[64];
    std::snprintf(name, sizeof name, "KR7_RECORD_RUN_%016llx", static_cast<unsigned long long>(hash));
    return name;
}

const wchar_t* RecordRunner::ErrorText(int32_t code)
{
    switch (code) {
    case kNoError:
        return L"No error";
    case kRecordPathEmpty:
        return L"Record path empty";
    case kRecordNotOpened:
        return L"Record could not be opened";
    case kProjectPathEmpty:
        return L"Project path empty";
    case kProjectNotOpened:
        return L"Project could not be opened";
    case kSetNotLoaded:
        return L"Set could not be loaded";
    case kBeginInitFailed:
        return L"Meas engine begin init error";
    case kNothingToMeasure:
        return L"Nothing to measure";
    case kEndInitFailed:
        return L"Meas engine end init error";
    case kStartFailed:
        return L"Measuring could not be started";
    case kSaveFailed:
        return L"Data could not be saved";
    case kProjectInUse:
        return L"Project is used by another record run";
    case kRecordDamaged:
        return L"Record is damaged";
    case kRecordUnreadable:
        return L"Record could not be read";
    default:
        return L"Unknown error";
    }
}

void RecordRunner::SetError(int32_t code, const std::wstring& cause)
{
    error_ = code;
    // A damaged or unreadable record's message is the line that names the
    // record and the block.
    message_ = code == damageCode_ && !damage_.empty() ? damage_ : std::wstring(ErrorText(code));
    if (!cause.empty())
        message_ += L": " + cause;
    MainLog.LogFormat(0, L"Engine error: %s", message_.c_str());
}

void RecordRunner::Run()
{
    MainLog.LogFormat(0, L"Engine started (rec: %s; proj: %s; id: %u)", recordPath_.GetString(),
                      projectPath_.GetString(), id_);
    using Step = void (RecordRunner::*)();
    static constexpr Step kSteps[] = {
        &RecordRunner::OpenRecord,     &RecordRunner::OpenProject, &RecordRunner::LoadSet,
        &RecordRunner::SetEnvironment, &RecordRunner::InitEngine,  &RecordRunner::StartMeasuring,
        &RecordRunner::MeasLoop,       &RecordRunner::SaveData,    &RecordRunner::ReportDamage};
    for (Step step : kSteps) {
        (this->*step)();
        if (error_ != kNoError)
            return;
    }
}

void RecordRunner::OpenRecord()
{
    if (recordPath_.IsEmpty()) {
        SetError(kRecordPathEmpty);
        return;
    }
    // An instrument without boards still plays the record on one module.
    if (instrument_->GetModulCount() == 0)
        instrument_->InitCnt(1, 1);
    if (!instrument_->OpenRecSource(recorderFolder_.GetString(), recordPath_.GetString(), 1)) {
        SetError(kRecordNotOpened);
        return;
    }
    MainLog.Log(0, L"OpenRecord OK");
}

void RecordRunner::OpenProject()
{
    if (projectPath_.IsEmpty()) {
        SetError(kProjectPathEmpty);
        return;
    }
    // Folder and name at the last separator; both must be there. Separators
    // at the end (as completion writes a folder) name the same folder.
    CString path = projectPath_;
    while (!path.IsEmpty() && (path.Right(1) == L"/" || path.Right(1) == L"\\"))
        path = path.Left(path.GetLength() - 1);
    const int at = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    const CString folder = at < 0 ? CString() : path.Left(at);
    const CString name = at < 0 ? CString() : path.Mid(at + 1);
    if (folder.IsEmpty() || name.IsEmpty()) {
        SetError(kProjectPathEmpty);
        return;
    }
    // Two runs into one project would each save over the other's results.
    auto lock = std::make_unique<sys::SingleInstance>(ProjectLockName(projectPath_.GetString()));
    if (lock->AlreadyRunning()) {
        SetError(kProjectInUse);
        return;
    }
    projectLock_ = std::move(lock);
    int error = 0;
    std::vector<CString> errors;
    if (!analyzer_->OpenProject(folder.GetString(), name.GetString(), &error, &errors)) {
        // The cause the opening met, its lines joined.
        std::wstring cause;
        for (const CString& text : errors) {
            std::wstring line = text.str();
            for (size_t at = line.find(L'\n'); at != std::wstring::npos; at = line.find(L'\n', at))
                line.replace(at, 1, L": ");
            cause += (cause.empty() ? L"" : L": ") + line;
        }
        SetError(kProjectNotOpened, cause);
        return;
    }
    MainLog.Log(0, L"OpenProject OK");
}

void RecordRunner::LoadSet()
{
    if (!analyzer_->OpenSet(static_cast<int>(id_))) {
        SetError(kSetNotLoaded);
        return;
    }
    MainLog.Log(0, L"LoadSet OK");
}

void RecordRunner::SetEnvironment()
{
    const k7700::k7700_item* point = analyzer_->GetSetPoint();
    if (point == nullptr) {
        SetError(kSetNotLoaded);
        return;
    }
    const k7700::MeasPointSettings& settings = point->data.point;
    instrument_->SetModulPointSettings(0, settings);
    for (uint32_t c = 0; c < 4; ++c) {
        instrument_->SetChannel(c, settings.sensors[c]);
        instrument_->SetDcChannel(c, settings.sensor_types[c]);
    }
    instrument_->SetTacho(0, settings.calib.ToTacho());
    MainLog.Log(0, L"SetEnviroment OK");
}

void RecordRunner::InitEngine()
{
    std::vector<CString> errors;
    if (!engine_->BeginInit(errors, analyzer_->GetProjectName().GetString())) {
        SetError(kBeginInitFailed);
        return;
    }
    analyzer_->PrepareEngine(*engine_);
    // The record is measured free-running.
    instrument_->SetTriggerSource(0);
    instrument_->SetStartMode(0);
    std::vector<k7700::DataBuffer*> buffers;
    analyzer_->GetBuffers(buffers);
    for (k7700::DataBuffer* buffer : buffers) {
        int32_t code = 0;
        std::vector<CString> measErrors;
        std::vector<CString> warnings;
        const bool ok = engine_->AddMeas(buffer, buffers, code, measErrors, warnings);
        std::wstring name;
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            name = buffer->item.name;
        }
        if (!ok)
            MainLog.LogFormat(0, L"Error meas: %s (%s)\n%s", name.c_str(), k7700::buffer_error_name(code),
                              joined(measErrors).GetString());
        else if (!warnings.empty())
            MainLog.LogFormat(0, L"Warning meas: %s (%s)\n%s", name.c_str(), k7700::buffer_error_name(code),
                              joined(warnings).GetString());
        else
            MainLog.LogFormat(0, L"Meas OK: %s", name.c_str());
    }
    if (!engine_->HasData()) {
        SetError(kNothingToMeasure);
        return;
    }
    if (!engine_->EndInitialisation(errors)) {
        SetError(kEndInitFailed);
        return;
    }
    MainLog.Log(0, L"InitMeasEngine OK");
}

void RecordRunner::StartMeasuring()
{
    std::vector<CString> errors;
    if (!engine_->Start(errors)) {
        // A filter's coefficient file that cannot serve is found before
        // the start, in the words of a module's set-up error.
        for (const CString& error : errors)
            MainLog.LogFormat(0, L"set-up error: %s", error.GetString());
        SetError(kStartFailed);
        return;
    }
    MainLog.Log(0, L"StartMeasuring OK");
}

void RecordRunner::MeasLoop()
{
    // In steps of at most 200 ms, but woken as soon as the engine stops: the
    // run ends with its measurements, not at the next step.
    while (!engine_->WaitUntilStopped(200)) {
    }
    endOfRecord_ = engine_->IsEndOfRecord();
    // A module whose set-up failed (a filter's coefficient file missing or
    // damaged) measured nothing: the run fails rather than save empty cells.
    bool setupFailed = false;
    for (const std::shared_ptr<InstrumentStatus>& status : engine_->GetModuls()) {
        // A damaged block of the record, or one that could not be read,
        // ended the measuring: what came before it is saved, and the run
        // then fails naming the block.
        const int32_t error = status->GetErrorCode();
        if ((error == InstrumentStatus::ERROR_BLOCK_HEADER || error == InstrumentStatus::ERROR_READ) &&
            damage_.empty()) {
            damage_ = status->GetErrorText();
            damageCode_ = error == InstrumentStatus::ERROR_READ ? kRecordUnreadable : kRecordDamaged;
        }
        if (status->GetErrorCode() != InstrumentStatus::ERROR_UTILS)
            continue;
        MainLog.LogFormat(0, L"%s: set-up error: %s", status->GetName().c_str(),
                          status->GetErrorText().c_str());
        setupFailed = true;
    }
    engine_->Close();
    if (setupFailed) {
        SetError(kStartFailed);
        return;
    }
    MainLog.Log(0, L"MeasLoop OK");
    if (endOfRecord_)
        MainLog.Log(0, L"END OF RECORD!!!");
}

void RecordRunner::SaveData()
{
    if (!analyzer_->SaveSet()) {
        // The save leaves the cause its failed write met (a full disc) as
        // the thread's last error.
        SetError(kSaveFailed, GetLastErrorText());
        return;
    }
    MainLog.Log(0, L"SaveData OK");
}

void RecordRunner::ReportDamage()
{
    if (damage_.empty())
        return;
    SetError(damageCode_);
}
