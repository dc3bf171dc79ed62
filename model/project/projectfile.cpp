// The project's files: the script with its safe saving and the rescue from
// the backup, the summary "info" and the lock.

#include <cerrno>
#include <cstring>

#include "core/base/json.h"
#include "core/fs/filesystem.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "model/project/project.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wholefile.h"

namespace k7700
{

namespace
{

constexpr char kInfoSignature[4] = {'I', 'N', 'F', 'O'};
constexpr uint32_t kInfoVersion = 1;
constexpr size_t kInfoSize = 25;

std::wstring with(const std::wstring& path, const wchar_t* suffix)
{
    return path + suffix;
}

void put_u32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t get_u32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

// Whether the bytes are a script written to its end: a version this program
// reads, then items whose own sizes chain exactly to the end of the file. A
// save cut short leaves the header alone or an item reaching past the end.
bool is_complete_script(const std::string& bytes)
{
    if (bytes.size() < 8 || ProjectAnalyser::ClassifyScriptVersion(get_u32(bytes, 0)) != kProjectOk)
        return false;
    size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4)
            return false;
        const uint32_t size = get_u32(bytes, at);
        if (size < 4 || size > bytes.size() - at)
            return false;
        at += size;
    }
    return at > 8;
}

// A "script.tmp" (the temporary copy of a save that wrote through it) that
// holds a complete script may be the only copy of the newest save: it stays
// where it is for the user to recover. One cut short is removed.
void remove_partial_script_tmp(const std::wstring& tmp)
{
    if (!exists(tmp))
        return;
    std::string bytes;
    if (sys::read_whole_file(tmp, bytes) != 0)
        return; // unreadable now, but perhaps whole
    if (is_complete_script(bytes)) {
        MainLog.Log(0, L"Project: a complete \"script.tmp\" is kept: " + tmp);
        return;
    }
    delete_file(nullptr, tmp);
}

// The first word (the version) of the script `path`; 0 when it cannot be
// read.
uint32_t script_version_word(const std::wstring& path)
{
    StreamFileBuffered stream;
    uint32_t version = 0;
    if (!stream.OpenRead(path) || !stream.Read(&version, sizeof version))
        return 0;
    return version;
}

sys::FILETIME local_now()
{
    sys::SYSTEMTIME st{};
    sys::GetLocalTime(st);
    sys::FILETIME ft{};
    sys::SystemTimeToFileTime(st, ft);
    return ft;
}

} // namespace

bool ProjectAnalyser::IsNewerScriptVersion(uint32_t version)
{
    return version > 6 && version <= kNewestPossibleScriptVersion;
}

int32_t ProjectAnalyser::ClassifyScriptVersion(uint32_t version)
{
    if (version == 5 || version == 6)
        return kProjectOk;
    if (version == 3 || version == 4)
        return kProjectOldVersion;
    return kProjectOtherVersion;
}

std::wstring ProjectAnalyser::GetScriptPath() const
{
    return join_path(Folder(), kScriptName);
}

int32_t ProjectAnalyser::WriteItems(Stream& stream) const
{
    for (const auto& item : items_) {
        if (!IsKept(*item))
            continue;
        if (!item->Write(stream))
            return stream.error != 0 ? stream.error : STREAM_WRITE_FAILURE;
    }
    return kProjectOk;
}

int32_t ProjectAnalyser::ReadItems(Stream& stream)
{
    const int64_t length = stream.Size();
    for (;;) {
        auto item = std::make_unique<k7700_item>();
        stream.error = STREAM_OK;
        const int64_t start = stream.Tell();
        if (start == length)
            return kProjectOk;
        if (!item->Read(stream)) {
            if (stream.error != STREAM_OK) {
                // A damaged item whose own size lies wholly inside the file is
                // skipped: the items after it are intact and are kept. A size
                // reaching past the end is a script cut short; it ends here.
                uint32_t size = 0;
                const int32_t error = stream.error;
                if (start < 0 || start >= length || !stream.SeekBegin(start) || !stream.Read(&size, 4) ||
                    size < 4 || start + int64_t(size) > length || !stream.SeekBegin(start + int64_t(size)))
                    return error;
                items_dropped_ = true;
                continue;
            }
            if (stream.Tell() <= start)
                return STREAM_READ_FAILURE;
            items_dropped_ = true;
            continue; // unreadable, but the next item starts where it ended
        }
        // An item read whole whose own size reaches past the end is the
        // last item of a script cut short (its last bytes were optional).
        uint32_t size = 0;
        const int64_t end = stream.Tell();
        if (!stream.SeekBegin(start) || !stream.Read(&size, 4) || start + int64_t(size) > length ||
            !stream.SeekBegin(end))
            return STREAM_END_OF_DATA;
        if (IsKept(*item))
            PushBack(std::move(item));
    }
}

int32_t ProjectAnalyser::ReadScript(const std::wstring& path)
{
    items_dropped_ = false;
    script_cut_ = false;
    dropped_from_script_.clear();
    std::string bytes;
    // One beyond the size limit is set aside unread.
    if (sys::read_bounded_file(path, bytes) != 0)
        return STREAM_OPEN_FAILURE;
    if (bytes.size() < 8)
        return STREAM_END_OF_DATA;
    const int32_t version = ClassifyScriptVersion(get_u32(bytes, 0));
    if (version != kProjectOk)
        return version;
    std::vector<uint8_t> data(bytes.begin() + 8, bytes.end());
    if (data.empty())
        return CheckTree();
    StreamMem stream;
    stream.Attach(data.data(), static_cast<uint32_t>(data.size()));
    script_cut_ = ReadItems(stream) != kProjectOk;
    const int32_t tree = CheckTree();
    dropped_from_script_ = items_dropped_ || script_cut_ ? path : std::wstring();
    return tree;
}

int32_t ProjectAnalyser::Save()
{
    if (root_.empty() || name_.empty())
        return kProjectEmptyName;
    flags_[3] = 1;

    // The whole script is built in memory and written in one piece.
    std::vector<uint8_t> data;
    data.reserve(4096);
    StreamMem stream;
    stream.AttachVector(&data);
    const uint32_t header[2] = {kScriptVersion, 0};
    if (!stream.Write(header, sizeof header))
        return stream.error;
    MeasuredTally tally;
    for (const auto& item : items_) {
        if (!IsKept(*item))
            continue;
        if (!item->Write(stream))
            return stream.error != 0 ? stream.error : STREAM_WRITE_FAILURE;
        if (item->data.kind == ItemKind::Meas)
            tally.Add(item->data.definition.state);
    }

    // A script that held damaged items the tree no longer has is kept whole
    // as the ".damaged" copy before anything replaces it.
    // (A copy kept before with the same bytes is that copy; none is
    // overwritten.)
    const std::wstring script = GetScriptPath();
    if (!dropped_from_script_.empty() && dropped_from_script_ == script && is_file(script)) {
        std::string old;
        if (sys::read_whole_file(script, old) != 0 || sys::keep_damaged_copy(script, old) != 0)
            return kProjectRenameFailed;
        dropped_from_script_.clear();
    }
    // The fresh script must read back as written before it replaces the
    // previous one, which stays as the backup.
    const std::string bytes(data.begin(), data.end());
    sys::SaveOptions options;
    options.verify = [&bytes](const std::wstring& fresh) {
        std::string back;
        return sys::read_whole_file(fresh, back) == 0 && back == bytes;
    };
    const sys::SaveResult saved = sys::safe_save(script, bytes, options);
    switch (saved.step) {
    case sys::SaveStep::None:
        break;
    case sys::SaveStep::Create:
        return STREAM_OPEN_FAILURE;
    case sys::SaveStep::Write:
    case sys::SaveStep::Verify:
        return STREAM_WRITE_FAILURE;
    case sys::SaveStep::Keep:
    case sys::SaveStep::Rename:
        return kProjectRenameFailed;
    }

    ProjectInfo info;
    info.status = tally.Status(5);
    info.root_kind = GetRootKind();
    WriteInfo(Folder(), info);
    flags_[0] = 0;
    flags_[1] = 0;
    return kProjectOk;
}

void ProjectAnalyser::PlaceAt(const std::wstring& rootDir, const std::wstring& name)
{
    flags_[2] = 1;
    root_ = rootDir;
    name_ = name;
}

int32_t ProjectAnalyser::SaveAs(const std::wstring& rootDir, const std::wstring& name)
{
    const bool moved = rootDir != root_ || name != name_;
    PlaceAt(rootDir, name);
    // The references of the folder left behind are not this project's.
    if (moved)
        references_.Close();
    const int32_t result = Save();
    if (moved && result == kProjectOk)
        references_.Open(join_path(Folder(), kReferencesName));
    return result;
}

void ProjectAnalyser::Close()
{
    references_.Close();
    FreeItems();
    dropped_from_script_.clear();
    flags_[0] = 0;
    flags_[1] = 0;
    flags_[2] = 0;
    extension_modified_ = false;
    root_.clear();
    name_.clear();
}

void ProjectAnalyser::Reset()
{
    Close();
    flags_[2] = 1;
}

int32_t ProjectAnalyser::NewInMemory(const k7700_item* root)
{
    Close();
    if (root != nullptr) {
        auto copy = std::make_unique<k7700_item>(*root);
        copy->parent = 0;
        PushBack(std::move(copy));
    }
    flags_[2] = 1;
    return kProjectOk;
}

int32_t ProjectAnalyser::NewFromPoint(const std::vector<const k7700_item*>& items)
{
    const k7700_item* first = items.at(0);
    Close();
    if (first != nullptr && first->data.kind == ItemKind::MeasPlace) {
        auto root = std::make_unique<k7700_item>(*first);
        root->id = 0;
        root->parent = 0;
        root->link_id = 0;
        root->cell_id = 0;
        root->link_data = 0;
        const int32_t rootId = root->id;
        PushBack(std::move(root));
        for (size_t i = 1; i < items.size(); ++i) {
            const k7700_item* item = items[i];
            if (item == nullptr || item->data.kind != ItemKind::Meas || item->parent != first->id)
                continue;
            auto copy = std::make_unique<k7700_item>(*item);
            copy->link_id = 0;
            copy->cell_id = 0;
            copy->link_data = 0;
            copy->id = static_cast<int32_t>(i) + rootId;
            copy->parent = rootId;
            PushBack(std::move(copy));
        }
    }
    flags_[2] = 1;
    return kProjectOk;
}

int32_t ProjectAnalyser::SaveAsNew(const std::wstring& rootDir, const std::wstring& name)
{
    PlaceAt(rootDir, name);
    const std::wstring folder = Folder();
    if (!is_dir(folder)) {
        const int created = create_dirs(folder);
        if (created != 0)
            return created;
    }
    ClearMeasurements(true, true);
    const int32_t result = Save();
    if (result == kProjectOk)
        SaveExtension();
    return result;
}

int32_t ProjectAnalyser::Load(const std::wstring& rootDir, const std::wstring& name, bool readOnly)
{
    Close();
    flags_[3] = 0;
    kept_damaged_.clear();
    if (!readOnly && IsLocked(rootDir, name))
        return kProjectLocked;
    root_ = rootDir;
    name_ = name;
    // Saves that were cut short left their fresh files here (and saves that
    // wrote through "script.tmp" that copy).
    sys::remove_stale_saves(Folder());
    remove_partial_script_tmp(with(GetScriptPath(), kScriptTmpSuffix));

    std::string errors;
    Json::Value extension;
    if (json_load_file(errors, GetExtensionPath(), extension, true) == 0)
        extension_ = std::move(extension);
    extension_modified_ = false;

    const std::wstring script = GetScriptPath();
    last_load_ = ScriptLoad::Whole;
    const int32_t first = ReadScript(script);
    const std::wstring backup = with(script, kScriptBackupSuffix);
    // A script of the older format goes to the converter. One of a newer
    // format than this program reads is whole for the program that wrote it:
    // refused as it stands, nothing moved. A version word that no script can
    // have is a damaged first word as much as a damaged item is: a whole
    // previous version takes its place, and without one nothing is moved.
    if (first == kProjectOldVersion)
        return first;
    if (const uint32_t version = first == kProjectOtherVersion ? script_version_word(script) : 0;
        IsNewerScriptVersion(version)) {
        MainLog.LogFormat(0, L"%s is of a newer version (%u) than this program reads; it is left as it is",
                          script.c_str(), version);
        return first;
    }
    if (first == kProjectOtherVersion && !IsWholeScript(backup)) {
        MainLog.LogFormat(0,
                          L"%s begins with a version no script is written with (damaged, or of another "
                          L"program) and has no whole previous version; it is left as it is",
                          script.c_str());
        return first;
    }
    if (first == STREAM_OPEN_FAILURE && exists(script)) {
        // The script is there but cannot be opened now (rights, a failing
        // disc): it may well be whole, so it is not set aside.
        return first;
    }
    if (first == kProjectOk && !items_dropped_ && !script_cut_)
        return Opened();

    // A script that ends inside an item or holds an item that cannot be
    // read is damaged as much as one that cannot be read at all. One whose
    // items can be read gives way only to a whole previous version; without
    // one, the items that can be read are loaded from it as it stands.
    if (first == kProjectOk && !IsWholeScript(backup)) {
        KeepDamagedScript(script);
        MainLog.LogFormat(0,
                          L"%s is damaged and has no whole previous version: %d items read, the rest are "
                          L"lost; the damaged script is kept as %s",
                          script.c_str(), static_cast<int>(items_.size()), kept_damaged_.c_str());
        last_load_ = ScriptLoad::ItemsLost;
        return Opened();
    }

    // The rescue: the damaged script is set aside under a name of its own
    // (never over a damaged copy kept before), the previous version takes
    // its place and is read. Where the rescue cannot start, the items of
    // the first reading stay, and the project is not open. Without a
    // previous version there is nothing to put back: the script stays where
    // it is, so the project keeps its place in the list and its result.
    if (!is_file(backup))
        return first;
    // The damaged script takes its damaged name while "script" still holds
    // it, and the previous version is renamed over it: "script" holds a file
    // at every moment, so a rescue cut short leaves the project in the list.
    if (sys::restore_previous(script, false, &kept_damaged_) != 0)
        return first;
    sys::announce_fallback(script, kept_damaged_);
    FreeItems();
    const int32_t second = ReadScript(script);
    if (second != kProjectOk) {
        Close();
        return second;
    }
    last_load_ = ScriptLoad::FromBackup;
    if (items_dropped_ || script_cut_) {
        // The previous version is damaged too, but its items before the
        // damage are read: it is kept aside as well before a save replaces
        // it.
        const std::wstring setAside = kept_damaged_;
        KeepDamagedScript(script);
        MainLog.LogFormat(
            0,
            L"%s is damaged and so is its previous version: %d items read from that version, the "
            L"rest are lost; the damaged script is kept as %s and the previous version as %s",
            script.c_str(), static_cast<int>(items_.size()), setAside.c_str(), kept_damaged_.c_str());
        kept_damaged_ = setAside;
    }
    return Opened();
}

int32_t ProjectAnalyser::Opened()
{
    flags_[0] = 0;
    flags_[1] = 0;
    flags_[2] = 1;
    // A project without indexed references simply has none.
    references_.Open(join_path(Folder(), kReferencesName));
    return kProjectOk;
}

bool ProjectAnalyser::IsWholeScript(const std::wstring& path) const
{
    if (!exists(path))
        return false;
    // Read into an object of its own: the items read so far stay.
    ProjectAnalyser probe;
    probe.root_ = root_;
    probe.name_ = name_;
    return probe.ReadScript(path) == kProjectOk && !probe.items_dropped_ && !probe.script_cut_;
}

void ProjectAnalyser::KeepDamagedScript(const std::wstring& script)
{
    std::string bytes;
    std::wstring kept;
    if (sys::read_whole_file(script, bytes) == 0 && sys::keep_damaged_copy(script, bytes, &kept) == 0)
        kept_damaged_ = kept;
}

// ------------------------------------------------------------------ summary

namespace
{

// Whether the bytes are a summary this program reads: signature, version,
// and a block that counts its own size field and lies inside them.
bool is_info(const std::string& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kInfoSignature, 4) != 0 ||
        get_u32(bytes, 4) != kInfoVersion)
        return false;
    const uint32_t block = get_u32(bytes, 8);
    return block >= 4 && bytes.size() - 8 >= block;
}

// Whether the bytes are a whole summary file: one of another version is
// whole (and refused), one cut short or overwritten is not.
bool is_whole_info(const std::string& bytes)
{
    return is_info(bytes) || (bytes.size() >= 8 && std::memcmp(bytes.data(), kInfoSignature, 4) == 0 &&
                              get_u32(bytes, 4) != kInfoVersion);
}

} // namespace

bool ProjectAnalyser::ReadInfo(const std::wstring& folder, ProjectInfo& info)
{
    std::string bytes;
    // A damaged summary gives way to its previous version.
    if (sys::read_kept_file(join_path(folder, kInfoName), bytes, is_whole_info) != 0 || !is_info(bytes))
        return false;
    ProjectInfo read;
    read.block_size = get_u32(bytes, 8);
    const size_t end = 8 + read.block_size;
    if (end >= 13)
        read.status = static_cast<uint8_t>(bytes[12]);
    if (end >= 17)
        read.root_kind = get_u32(bytes, 13);
    if (end >= 25)
        read.time = sys::u64_to_filetime(static_cast<uint64_t>(get_u32(bytes, 17)) |
                                         (static_cast<uint64_t>(get_u32(bytes, 21)) << 32));
    info = read;
    return true;
}

bool ProjectAnalyser::WriteInfo(const std::wstring& folder, ProjectInfo& info)
{
    info.time = local_now();
    std::string bytes(kInfoSignature, 4);
    put_u32(bytes, kInfoVersion);
    put_u32(bytes, 17);
    bytes.push_back(static_cast<char>(info.status));
    put_u32(bytes, info.root_kind);
    const uint64_t ticks = sys::filetime_to_u64(info.time);
    put_u32(bytes, static_cast<uint32_t>(ticks));
    put_u32(bytes, static_cast<uint32_t>(ticks >> 32));
    static_assert(kInfoSize == 25);
    return sys::replace_kept_file(join_path(folder, kInfoName), bytes) == 0;
}

// ------------------------------------------------------------------ lock

bool ProjectAnalyser::IsLocked(const std::wstring& rootDir, const std::wstring& name)
{
    return exists(join_path3(rootDir, name, kLockName));
}

int32_t ProjectAnalyser::CreateLock(const std::wstring& rootDir, const std::wstring& name)
{
    if (IsLocked(rootDir, name))
        return kProjectLocked;
    std::FILE* file = open_write(join_path3(rootDir, name, kLockName));
    if (file == nullptr)
        return STREAM_OPEN_FAILURE;
    close_file(file);
    return kProjectOk;
}

int32_t ProjectAnalyser::RemoveLock(const std::wstring& rootDir, const std::wstring& name)
{
    const std::wstring lock = join_path3(rootDir, name, kLockName);
    if (exists(lock))
        delete_file(nullptr, lock);
    return exists(lock) ? kProjectLockRemains : kProjectOk;
}

} // namespace k7700
