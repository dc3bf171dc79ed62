#include "app/datavolume.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/base/json.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "files/fsutils.h"
#include "files/sensorsfiles.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/objectname.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"

namespace
{

// The year of a build date "Aug 31 2026": its third blank-separated part;
// 0 when there is none.
int build_year(const std::string& date)
{
    return std::atoi(NthToken(date, " ", 2).c_str());
}

DataVolumeStartup::BearingImport& bearing_import()
{
    static DataVolumeStartup::BearingImport import;
    return import;
}

std::wstring template_dir(const std::wstring& dataDir)
{
    return k7700::join_path(dataDir, L"KR7template");
}

// Why the bytes of an imported file are not what its name says; empty when
// they are. JSON files (".json", the models' ".model") must parse; the
// sensor library must be one, as its reader takes it. The other kinds are
// taken as they are.
std::wstring kind_fault(const std::wstring& name, const std::string& bytes)
{
    if (!name.ends_with(L".json") && !name.ends_with(L".model"))
        return {};
    std::string errors;
    Json::Value root;
    if (!k7700::json_parse_stored(errors, bytes, root))
        return kNotOfItsKind;
    if (name == L"sensors.json") {
        if (const std::string fault = utils::SensorLibraryFault(root); !fault.empty())
            return sys::wformat(L"%s (%s)", kNotOfItsKind, sys::utf8_to_wide(fault).c_str());
    }
    return {};
}

// The check of a file imported as it is: the bytes are stored unchanged.
ImportCheck as_it_is(const std::wstring& name)
{
    return [name](const std::string& bytes, std::string& stored) {
        std::wstring fault = kind_fault(name, bytes);
        if (fault.empty())
            stored = bytes;
        return fault;
    };
}

std::wstring not_copied_text(const std::wstring& source, const std::wstring& destination)
{
    return sys::wformat(L"Could not copy file\n%s\nto\n%s", source.c_str(), destination.c_str());
}

// Replaces `destination` with the checked bytes the safe way, keeping the
// file it replaces as its previous version; 0 or the errno (EIO when the
// bytes read back differ: nothing was replaced).
int put_import(const std::wstring& destination, const std::string& bytes)
{
    sys::SaveOptions options;
    // The instrument's file is replaced, never one a link leads to.
    options.replaceLink = true;
    options.verify = [&bytes](const std::wstring& fresh) {
        std::string back;
        return sys::read_whole_file(fresh, back) == 0 && back == bytes;
    };
    return sys::safe_save(destination, bytes, options).Errno();
}

// ------------------------------------------------ imports done before

// "data/imports.done" of the work folder; empty before the paths are set.
std::wstring import_memory_path()
{
    const std::wstring& data = k7700::app_paths().data_dir;
    return data.empty() ? std::wstring() : k7700::join_path(data, L"imports.done");
}

// The memory's key of an import: the destination and the source's name
// (two disc files may feed one destination: "KR7.cfg" and "kr7ex.cfg").
std::string import_key(const std::wstring& source, const std::wstring& destination)
{
    return sys::wide_to_utf8(destination) + "\t" + sys::wide_to_utf8(k7700::file_name(source));
}

// What the memory says of the bytes: their hash and their length.
std::string content_mark(const std::string& bytes)
{
    char mark[48];
    std::snprintf(mark, sizeof mark, "%016llx\t%llu", static_cast<unsigned long long>(sys::fnv1a(bytes)),
                  static_cast<unsigned long long>(bytes.size()));
    return mark;
}

// The memory's lines: "<hash>\t<length>\t<destination>\t<source name>",
// by key. A memory that cannot be read is empty: the imports then act as
// on a first start.
std::map<std::string, std::string> read_import_memory(const std::wstring& path)
{
    std::map<std::string, std::string> marks;
    std::string text;
    if (path.empty() || sys::read_whole_file(path, text) != 0)
        return marks;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The mark is the first two fields, the key the rest.
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second != std::string::npos)
            marks[line.substr(second + 1)] = line.substr(0, second);
    }
    return marks;
}

void write_import_memory(const std::wstring& path, const std::map<std::string, std::string>& marks)
{
    std::string text;
    for (const auto& [key, mark] : marks)
        text += mark + "\t" + key + "\r\n";
    sys::SaveOptions options;
    options.keepPrevious = false;
    if (const int err = sys::safe_save(path, text, options).Errno(); err != 0)
        MainLog.LogFormat(0, L"%s cannot be written (%s)", path.c_str(),
                          GetWinErrorText(sys::win32_from_errno(err)).c_str());
}

// Puts or removes the memory's line of one import.
void set_import_mark(const std::wstring& source, const std::wstring& destination, const std::string* bytes)
{
    const std::wstring path = import_memory_path();
    if (path.empty())
        return;
    std::map<std::string, std::string> marks = read_import_memory(path);
    const std::string key = import_key(source, destination);
    const auto found = marks.find(key);
    if (bytes == nullptr) {
        if (found == marks.end())
            return;
        marks.erase(found);
    } else {
        const std::string mark = content_mark(*bytes);
        if (found != marks.end() && found->second == mark)
            return;
        marks[key] = mark;
    }
    write_import_memory(path, marks);
}

// A volume that refuses the delete of a file for being write-protected or
// mounted read-only (a FAT volume the kernel remounted after an error).
bool read_only_refusal(uint32_t error)
{
    return error == sys::ERROR_WRITE_PROTECT || error == sys::ERROR_ACCESS_DENIED;
}

// Deletes an imported source from the volume; false with the system's code.
bool delete_source(const std::wstring& source, uint32_t& error)
{
    k7700::FsError err;
    if (k7700::delete_file(&err, source))
        return true;
    error = err.error;
    return false;
}

} // namespace

bool ImportDoneBefore(const std::wstring& source, const std::wstring& destination, const std::string& bytes)
{
    const std::wstring path = import_memory_path();
    if (path.empty())
        return false;
    const std::map<std::string, std::string> marks = read_import_memory(path);
    const auto found = marks.find(import_key(source, destination));
    if (found == marks.end() || found->second != content_mark(bytes))
        return false;
    // The volume may be writable again: the move is then completed.
    if (uint32_t error = 0; !delete_source(source, error)) {
        if (read_only_refusal(error))
            MainLog.LogFormat(-1, L"KR7_DISC is read-only: %s was imported before and is not imported again",
                              source.c_str());
        else
            MainLog.LogFormat(0,
                              L"%s was imported before and is not imported again; it stays on KR7_DISC (%s)",
                              source.c_str(), GetWinErrorText(error).c_str());
        return true;
    }
    MainLog.LogFormat(-1, L"%s was imported before and has left KR7_DISC", source.c_str());
    set_import_mark(source, destination, nullptr);
    return true;
}

std::wstring ImportLeavesDisc(const std::wstring& source, const std::wstring& destination,
                              const std::string& bytes)
{
    uint32_t error = 0;
    if (delete_source(source, error)) {
        set_import_mark(source, destination, nullptr);
        return {};
    }
    set_import_mark(source, destination, &bytes);
    if (read_only_refusal(error))
        MainLog.LogFormat(-1, L"KR7_DISC is read-only: %s stays on it and is not imported again",
                          source.c_str());
    else
        MainLog.LogFormat(0, L"%s cannot be deleted from KR7_DISC (%s); it is not imported again",
                          source.c_str(), GetWinErrorText(error).c_str());
    return GetWinErrorText(error);
}

std::wstring ImportReadCause(int err, const std::wstring& source)
{
    if (err != 0 && !source.empty()) {
        const sys::FileKind kind = sys::file_kind(source);
        if (kind != sys::FileKind::Missing && kind != sys::FileKind::Regular)
            return sys::wformat(L"it is %s, not a file", sys::file_kind_words(kind).c_str());
    }
    if (err == EFBIG)
        return sys::wformat(L"larger than %llu bytes", static_cast<unsigned long long>(sys::kWholeFileLimit));
    if (err != 0)
        return sys::wformat(L"cannot be read (%s)", GetWinErrorText(sys::win32_from_errno(err)).c_str());
    return {};
}

std::wstring ImportRefusedText(const std::wstring& source, const std::wstring& cause, bool onDisc)
{
    return sys::wformat(onDisc ? L"%s was not imported: %s. It stays on KR7_DISC."
                               : L"%s was not imported: %s.",
                        source.c_str(), cause.c_str());
}

std::wstring CheckImport(const std::wstring& source, const ImportCheck& check, std::string& stored,
                         bool onDisc, std::string* bytesRead)
{
    std::string own;
    std::string& bytes = bytesRead != nullptr ? *bytesRead : own;
    std::wstring cause = ImportReadCause(sys::read_whole_file(source, bytes), source);
    if (cause.empty() && bytes.empty())
        cause = kEmptyImport;
    if (cause.empty())
        cause = check(bytes, stored);
    if (cause.empty())
        return {};
    const std::wstring words = ImportRefusedText(source, cause, onDisc);
    MainLog.Log(0, words);
    return words;
}

ImportOutcome ImportChecked(const std::wstring& source, const std::wstring& destination,
                            const ImportCheck& check)
{
    ImportOutcome outcome;
    std::string stored;
    std::string bytes;
    outcome.words = CheckImport(source, check, stored, true, &bytes);
    if (!outcome.words.empty()) {
        outcome.refused = true;
        return outcome;
    }
    if (ImportDoneBefore(source, destination, bytes)) {
        outcome.before = true;
        return outcome;
    }
    if (const int err = put_import(destination, stored); err != 0) {
        outcome.words = not_copied_text(source, destination);
        MainLog.LogFormat(0, L"%s (%s)", outcome.words.c_str(),
                          GetWinErrorText(sys::win32_from_errno(err)).c_str());
        return outcome;
    }
    MainLog.LogFormat(-1, L"%s imported", source.c_str());
    outcome.sourceKept = ImportLeavesDisc(source, destination, bytes);
    outcome.imported = true;
    return outcome;
}

DataVolumeStartup::DataVolumeStartup(DataVolumeHost& host, std::wstring dataDir, std::string buildDate)
    : host_(host), dataDir_(std::move(dataDir)), buildDate_(std::move(buildDate))
{
}

void DataVolumeStartup::InstallBearingImport(BearingImport import)
{
    bearing_import() = std::move(import);
}

bool DataVolumeStartup::ProcessDataVolume()
{
    const std::wstring root = host_.GetVolumeRoot();
    if (root.empty())
        return false;
    host_.ShowBusy(lang::Messages::CheckingDisk());
    MainLog.Log(-1, L"Checking KR7_DISC...");
    host_.CheckVolume(root);
    MainLog.Log(-1, L"Writing version...");
    k7700::WriteVersionFile(root);
    MainLog.Log(-1, L"Creating KR7_DISC dirs...");
    for (const wchar_t* name : {L"KR7analyser", L"KR7balancer", L"KR7route", L"KR7runup"})
        k7700::create_dirs(k7700::join_path(root, name));
    MainLog.Log(-1, L"Clearing KR7_DISC...");
    host_.ClearVolume(root);
    host_.CloseBusy();
    CheckDate();
    MainLog.Log(-1, L"Imports from KR7_DISC...");
    RunStartupScripts(root);
    return k7700::exists(k7700::join_path(root, L"kr7calibrationon"));
}

void DataVolumeStartup::CheckDate()
{
    sys::SYSTEMTIME now;
    sys::GetSystemTime(now);
    if (now.wYear >= build_year(buildDate_))
        return;
    MainLog.LogFormat(-1, L"date/time not set correctly %d/%d/%d", now.wYear, now.wMonth, now.wDay);
    host_.MsgOk(lang::Messages::EnterDateTime(), std::wstring());
    host_.AskDateTime();
}

void DataVolumeStartup::RunStartupScripts(const std::wstring& root)
{
    if (root.empty())
        return;
    ImportBackground(root);
    host_.SetRemoteFlag(k7700::exists(k7700::join_path(root, L"remote.bat")));
    if (const BearingImport& import = bearing_import())
        import(root, host_);
    ImportFile(root, L"icons.json", dataDir_);
    ImportFile(root, L"bal1_templ.rtf", template_dir(dataDir_));
    ImportFile(root, L"bal2_templ.rtf", template_dir(dataDir_));
    ImportFiles(root, L".col", k7700::join_path(dataDir_, L"KR7colors"));
    ImportFiles(root, L".model", k7700::GetModelsDir());
    ImportFiles(root, L".lin", k7700::GetSensorsDir());
    ImportFile(root, L"sensors.json", k7700::GetSensorsDir());
    ImportFile(root, L"meas_templates", template_dir(dataDir_));
    ImportFile(root, L"calibration.txt", dataDir_);
    host_.RunVolumeCommands(root, L"OnStartup*.bat");
    host_.RunVolumeCommands(root, L"OnStartup*.cmd");
}

void DataVolumeStartup::ImportBackground(const std::wstring& root)
{
    const std::wstring source = k7700::join_path(root, L"bg.jpg");
    if (sys::file_kind(source) == sys::FileKind::Missing)
        return;
    MainLog.Log(-1, L"Importing bg");
    // The system's own logon picture has no counterpart on this system:
    // only the instrument's desktop picture is replaced.
    const ImportOutcome outcome =
        ImportChecked(source, k7700::join_path(dataDir_, L"KR7-desktop.jpg"), as_it_is(L"bg.jpg"));
    if (outcome.before)
        return;
    if (!outcome.imported) {
        host_.MsgOk(L"Copy bg1 error", outcome.words);
        return;
    }
    if (!outcome.sourceKept.empty()) {
        host_.MsgOk(L"Delete bg error", outcome.sourceKept);
        return;
    }
    MainLog.Log(-1, L"Bg imported");
    host_.MsgOk(L"Bg imported", L"");
}

void DataVolumeStartup::ImportFile(const std::wstring& sourceDir, const std::wstring& name,
                                   const std::wstring& destinationDir)
{
    if (sourceDir.empty() || name.empty() || destinationDir.empty())
        return;
    const std::wstring source = k7700::join_path(sourceDir, name);
    // Whatever stands under the name is taken up: what is no file (a
    // folder, a named pipe, a link that leads nowhere) is refused in words.
    if (sys::file_kind(source) == sys::FileKind::Missing)
        return;
    try {
        utils::CreateDirectory(destinationDir);
    } catch (const utils::UtilsError& e) {
        host_.MsgOk(lang::Messages::Error(), e.GetText(L"\n"));
        return;
    }
    const ImportOutcome outcome =
        ImportChecked(source, k7700::join_path(destinationDir, name), as_it_is(name));
    if (outcome.before)
        return;
    if (!outcome.imported) {
        host_.MsgOk(lang::Messages::Error(), outcome.words);
        return;
    }
    host_.MsgOk(lang::Messages::ImportOk(), name);
}

void DataVolumeStartup::ImportFiles(const std::wstring& sourceDir, const std::wstring& pattern,
                                    const std::wstring& destinationDir)
{
    if (sourceDir.empty() || destinationDir.empty())
        return;
    k7700::DirEntries entries;
    k7700::list_dir(entries, sourceDir, L"*" + pattern);
    // Every entry of the name, as for a single name: what is no file is
    // refused in words, not passed over.
    std::vector<std::wstring> files;
    for (const auto& entry : entries)
        files.emplace_back(entry.cFileName);
    if (files.empty())
        return;
    try {
        utils::CreateDirectory(destinationDir);
    } catch (const utils::UtilsError& e) {
        host_.MsgOk(lang::Messages::Error(), e.GetText(L"\n"));
        return;
    }
    std::vector<std::wstring> imported;
    for (const std::wstring& name : files) {
        const ImportOutcome outcome = ImportChecked(k7700::join_path(sourceDir, name),
                                                    k7700::join_path(destinationDir, name), as_it_is(name));
        if (outcome.imported)
            imported.push_back(name);
        else if (!outcome.before)
            host_.MsgOk(sys::wformat(L"Error while importing file %s", name.c_str()), outcome.words);
    }
    if (!imported.empty())
        host_.MsgOkList(lang::Messages::ImportOk(), imported);
}
