#include "modules/conditions/bearingdb.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "app/datavolume.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/io/block.h"
#include "core/io/stream.h"
#include "files/csvfieldreader.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "text/errortexts.h"
#include "text/langtexts.h"

namespace k7700
{

namespace
{

constexpr char kMagic[4] = {'B', 'E', 'A', 'R'};
constexpr uint32_t kCountBlockSize = 8;
// A designation in quotes is shorter than this.
constexpr size_t kMaxQuotedLength = 511;

bool less_ignoring_case(const BearingData& a, const BearingData& b)
{
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
        [](wchar_t x, wchar_t y) { return std::towlower(x) < std::towlower(y); });
}

bool equal_ignoring_case(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

bool parse_line(const std::string& line, BearingData& entry)
{
    // One byte per character, as the table is read in text mode.
    std::wstring text;
    text.reserve(line.size());
    for (char c : line)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    CsvFieldReader fields;
    fields.Init(text);
    int ident = 0;
    wchar_t designation[kMaxQuotedLength] = {};
    if (!fields.ReadInt(ident) || !fields.ReadQuoted(designation, kMaxQuotedLength))
        return false;
    entry.number = static_cast<uint32_t>(ident);
    std::wstring name;
    for (const wchar_t* c = designation; *c != L'\0'; ++c) {
        if (*c != L' ')
            name.push_back(*c);
    }
    entry.SetName(name);
    double* reals[] = {&entry.balls, &entry.ball_diameter, &entry.pitch_diameter, &entry.contact_angle,
                       &entry.ftf,   &entry.bsf,           &entry.bpfo,           &entry.bpfi};
    for (double* real : reals) {
        if (!fields.ReadDouble(*real) || !std::isfinite(*real))
            return false;
    }
    int flags = 0;
    if (!fields.ReadInt(flags))
        return false;
    entry.flags = static_cast<uint32_t>(flags);
    return true;
}

void append_error(CString& message, int32_t code)
{
    CString line;
    line.Format(L"Bearing database error (%d): %s\n", code, BearingDbErrorText(code).c_str());
    message += line;
}

bool all_finite(const BearingData& entry)
{
    for (double real : {entry.balls, entry.ball_diameter, entry.pitch_diameter, entry.contact_angle,
                        entry.ftf, entry.bsf, entry.bpfo, entry.bpfi}) {
        if (!std::isfinite(real))
            return false;
    }
    return true;
}

// A line of a table as the words of a message: its bytes one character
// each, control bytes as '?', at most 80 of them.
std::wstring line_words(const std::string& line)
{
    std::wstring words;
    for (char c : line.substr(0, 80)) {
        const auto byte = static_cast<unsigned char>(c);
        words.push_back(byte < 0x20 || byte == 0x7F ? L'?' : static_cast<wchar_t>(byte));
    }
    return line.size() > 80 ? words + L"..." : words;
}

// "Could not read database", the code with its text and, for a broken
// line, its number and text: why a table was not converted.
CString read_failure(const BearingDatabase& database)
{
    CString message = L"Could not read database\n";
    append_error(message, database.error);
    if (database.error == BEARDB_DAMAGED) {
        CString line;
        line.Format(L"Broken line %d: %s\n", static_cast<int>(database.records.size() + 1),
                    line_words(database.brokenLine).c_str());
        message += line;
    }
    return message;
}

} // namespace

bool BearingDatabase::CheckHeader(Stream& stream)
{
    char magic[4] = {};
    if (!stream.Read(magic, 4)) {
        error = BEARDB_CANNOT_READ;
        return false;
    }
    if (std::memcmp(magic, kMagic, 4) != 0) {
        error = BEARDB_BAD_MAGIC;
        return false;
    }
    if (!stream.Read(&version, 4)) {
        error = BEARDB_CANNOT_READ;
        return false;
    }
    if (version != kVersion) {
        error = BEARDB_BAD_VERSION;
        return false;
    }
    return true;
}

bool BearingDatabase::Load(Stream& stream)
{
    records.clear();
    if (!CheckHeader(stream))
        return false;
    uint32_t count = 0;
    BlockReader block;
    if (!block.Begin(stream) || !block.ReadInt32(count) || !block.End()) {
        error = BEARDB_CANNOT_READ;
        return false;
    }
    const int64_t size = stream.Size();
    while (stream.Tell() < size) {
        BearingData entry;
        const int64_t start = stream.Tell();
        if (!entry.Read(stream)) {
            stream.SeekBegin(start);
            break;
        }
        records.push_back(std::move(entry));
    }
    if (stream.Tell() != size) {
        error = BEARDB_CANNOT_READ;
        return false;
    }
    if (records.size() != count) {
        error = BEARDB_DAMAGED;
        return false;
    }
    Sort();
    return true;
}

bool BearingDatabase::ReadText(std::FILE* file)
{
    std::string line;
    while (k7700::read_text_line(file, line)) {
        BearingData entry;
        if (!parse_line(line, entry)) {
            error = BEARDB_DAMAGED;
            brokenLine = line;
            return false;
        }
        records.push_back(std::move(entry));
    }
    Sort();
    return true;
}

bool BearingDatabase::ReadTable(const std::string& bytes)
{
    if (bytes.empty()) {
        Sort();
        return true;
    }
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (file == nullptr) {
        error = BEARDB_CANNOT_READ;
        return false;
    }
    const bool read = ReadText(file);
    std::fclose(file);
    return read;
}

bool BearingDatabase::LoadWhole(const std::string& bytes)
{
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    StreamMem memory;
    if (copy.empty() || !memory.Attach(copy.data(), static_cast<uint32_t>(copy.size()))) {
        error = BEARDB_CANNOT_READ;
        return false;
    }
    if (!Load(memory))
        return false;
    if (!std::all_of(records.begin(), records.end(), all_finite)) {
        error = BEARDB_DAMAGED;
        return false;
    }
    return true;
}

std::string BearingDatabase::Bytes() const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(16 + 128 * records.size()); // a vector that has storage grows as it is written
    StreamMem memory;
    const uint32_t count = static_cast<uint32_t>(records.size());
    bool ok = memory.AttachVector(&bytes) && memory.Write(kMagic, 4) && memory.Write(&kVersion, 4) &&
              memory.Write(&kCountBlockSize, 4) && memory.Write(&count, 4);
    for (size_t i = 0; ok && i < records.size(); ++i)
        ok = records[i].Write(memory);
    memory.Detach();
    return ok ? std::string(bytes.begin(), bytes.end()) : std::string();
}

bool BearingDatabase::Write(const std::wstring& target)
{
    const std::string bytes = Bytes();
    if (bytes.empty()) {
        error = BEARDB_CANNOT_WRITE;
        return false;
    }
    // Through the save protocol: the fresh file must read back into the same
    // entries before it replaces the database, so a failure or a kill
    // leaves the previous database whole and nothing beside it.
    sys::SaveOptions options;
    options.keepPrevious = false;
    bool readBack = true;
    options.verify = [this, &readBack](const std::wstring& fresh) {
        StreamFile file;
        BearingDatabase written;
        readBack = file.OpenRead(fresh) && written.Load(file) && written.records == records;
        return readBack;
    };
    const sys::SaveResult saved = sys::safe_save(target, bytes, options);
    if (!saved.Ok()) {
        error = !readBack                             ? BEARDB_VERIFY_READING
                : saved.step == sys::SaveStep::Create ? BEARDB_CANNOT_OPEN
                                                      : BEARDB_CANNOT_WRITE;
        return false;
    }
    return true;
}

const BearingData* BearingDatabase::FindByName(const std::wstring& designation) const
{
    for (const BearingData& entry : records) {
        if (equal_ignoring_case(entry.name, designation))
            return &entry;
    }
    return nullptr;
}

void BearingDatabase::Sort()
{
    // Stable, so that equal designations keep their order and a written
    // database reads back in the same order.
    std::stable_sort(records.begin(), records.end(), less_ignoring_case);
}

bool ConvertBearingTable(const std::wstring& source, const std::wstring& target, CString& message)
{
    message.Empty();
    BearingDatabase database;
    std::string bytes;
    if (const int err = sys::read_whole_file(source, bytes); err != 0)
        database.error = err == EFBIG ? BEARDB_CANNOT_READ : BEARDB_CANNOT_OPEN;
    else
        database.ReadTable(bytes);
    if (database.error != BEARDB_OK) {
        message = read_failure(database);
        return false;
    }

    // The live database is replaced only by a written and verified copy.
    if (!database.Write(target)) {
        message = L"Could not write database\n";
        append_error(message, database.error);
        return false;
    }

    BearingDatabase loaded;
    StreamFile written;
    if (!written.OpenRead(target))
        loaded.error = BEARDB_CANNOT_OPEN;
    else
        loaded.Load(written);
    if (loaded.error != BEARDB_OK) {
        append_error(message, loaded.error);
        return false;
    }
    message.Format(L"Conversion succesful (%d items)\n", static_cast<int>(loaded.records.size()));
    return true;
}

namespace
{

// A table's whole bytes as the bytes of the database they convert into;
// empty, or why the table is refused (and `message`, the box's words).
std::wstring table_check(const std::string& bytes, std::string& stored, CString& message)
{
    BearingDatabase database;
    if (!database.ReadTable(bytes)) {
        message = read_failure(database);
        if (database.error != BEARDB_DAMAGED)
            return BearingDbErrorText(database.error);
        return sys::wformat(L"broken line %d: %s", static_cast<int>(database.records.size() + 1),
                            line_words(database.brokenLine).c_str());
    }
    stored = database.Bytes();
    if (stored.empty()) {
        message = L"Could not write database\n";
        append_error(message, BEARDB_CANNOT_WRITE);
        return BearingDbErrorText(BEARDB_CANNOT_WRITE);
    }
    return {};
}

} // namespace

void ImportBearingDatabase(const std::wstring& importDir, const std::wstring& databaseDir,
                           BearingImportUi& ui)
{
    if (importDir.empty() || databaseDir.empty())
        return;
    create_dirs(databaseDir);
    const std::wstring target = join_path(databaseDir, L"bdx01.kr7");

    // Whatever stands under a name is taken up: what is no file (a folder,
    // a named pipe, a link that leads nowhere) is refused in words. The
    // table is converted first, then a ready database beside it replaces
    // what the table gave. A file refused stays on the volume; the box says
    // why and then which file stays.
    const std::wstring table = join_path(importDir, L"BearTable.csv");
    if (sys::file_kind(table) != sys::FileKind::Missing) {
        ui.ShowBusy(lang::BearingSettingsDlg::Import());
        CString message;
        const ImportOutcome outcome =
            ImportChecked(table, target, [&message](const std::string& bytes, std::string& stored) {
                return table_check(bytes, stored, message);
            });
        ui.CloseBusy();
        if (!outcome.imported && !outcome.before) {
            // A copy that failed is a failed write; a file refused before
            // its check (empty, beyond the size limit, unreadable) could
            // not be read.
            if (!outcome.refused) {
                message = L"Could not write database\n";
                append_error(message, BEARDB_CANNOT_WRITE);
            } else if (message.IsEmpty()) {
                message = L"Could not read database\n";
                append_error(message, BEARDB_CANNOT_READ);
            }
            ui.MsgOk(L"Could not convert bearing database", message.str() + outcome.words);
        }
    }

    const std::wstring ready = join_path(importDir, L"bdx01.kr7");
    if (sys::file_kind(ready) != sys::FileKind::Missing) {
        ui.ShowBusy(lang::BearingSettingsDlg::Import());
        int32_t error = BEARDB_OK;
        const ImportOutcome outcome =
            ImportChecked(ready, target, [&error](const std::string& bytes, std::string& stored) {
                BearingDatabase database;
                if (!database.LoadWhole(bytes)) {
                    error = database.error;
                    return BearingDbErrorText(database.error);
                }
                stored = bytes;
                return std::wstring();
            });
        ui.CloseBusy();
        if (!outcome.imported && !outcome.before) {
            if (!outcome.refused)
                error = BEARDB_CANNOT_WRITE;
            else if (error == BEARDB_OK)
                error = BEARDB_CANNOT_READ;
            CString text;
            text.Format(L"%s (%d)", lang::BearingSettingsDlg::Error().c_str(), error);
            ui.MsgOk(std::wstring(text.GetString()), BearingDbErrorText(error) + L"\n" + outcome.words);
        }
    }
}

namespace
{

// The volume host's busy note and message boxes, as the import shows them.
class VolumeImportUi final : public BearingImportUi
{
  public:
    explicit VolumeImportUi(DataVolumeHost& host) : host_(host) {}
    void ShowBusy(const std::wstring& text) override { host_.ShowBusy(text); }
    void CloseBusy() override { host_.CloseBusy(); }
    void MsgOk(const std::wstring& text, const std::wstring& detail) override { host_.MsgOk(text, detail); }

  private:
    DataVolumeHost& host_;
};

} // namespace

void ImportVolumeBearings(const std::wstring& root, const std::wstring& databaseDir, DataVolumeHost& host)
{
    VolumeImportUi ui(host);
    ImportBearingDatabase(root, databaseDir, ui);
}

void InstallVolumeBearingImport()
{
    DataVolumeStartup::InstallBearingImport([](const std::wstring& root, DataVolumeHost& host) {
        ImportVolumeBearings(root, app_paths().bearing_dir, host);
    });
}

const BearingDatabase& BearDtbReader::GetDatabase()
{
    if (database_)
        return *database_;
    database_ = std::make_unique<BearingDatabase>();
    StreamFile file;
    if (!file.OpenRead(path_))
        database_->error = BEARDB_CANNOT_OPEN;
    else
        database_->Load(file);
    return *database_;
}

} // namespace k7700
