/*
 * Expands a compact table of predefined measurements into complete data-cell records and keeps the
 * editable template list in step with its file. make_record fills a record from one table row, and
 * MakeDefaultMeasTemplates numbers the rows, so a row's position decides its subtype. Load empties
 * the list, reads the file through TemplateListFile and falls back to the table when no template
 * was read. Save runs Write into memory first and then replaces the file. Read and Write must
 * agree on the block layout, and GlobalMeasTemplates hands every caller the same list.
 */
#include "modules/analyzer/meastemplates.h"

#include <cstring>
#include <iterator>

#include "core/base/units.h"
#include "core/io/block.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "files/seriallist.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"
#include "text/langtexts.h"
#include "text/valuetexts.h"

using k7700::DataCellTypeParam;
using k7700::Unit;

namespace
{

// The size word of the header block: an empty block.
constexpr uint32_t kHeaderBlock = 4;

// One predefined template: where a field does not apply it is 0.
struct DefaultRow {
    const char* name;
    k7700::DataType type;
    int32_t detection; // wideband: 0 RMS, 1 0-P
    float fmin;        // Hz
    float fmax;        // Hz
    uint32_t samples;  // samples, or lines of a spectrum
    Unit unit;
    uint32_t averages; // spectra
};

const Unit kMmS{k7700::UNIT_M_S, 5};
const Unit kG{k7700::UNIT_G, k7700::kNoPrefix};
const Unit kHz{k7700::UNIT_HZ, k7700::kNoPrefix};

// In subtype order, from 1.
const DefaultRow kDefaults[] = {
    {"SPEED", k7700::DT_SPEED, 0, 0, 0, 0, kHz, 1},
    {"ISO RMS", k7700::DT_WIDEBAND, 0, 10, 1000, 4096, kMmS, 1},
    {"BEARING RMS", k7700::DT_WIDEBAND, 0, 5000, 25600, 65536, kG, 1},
    {"LBEARING RMS", k7700::DT_WIDEBAND, 0, 500, 25600, 65536, kG, 1},
    {"OVERALL RMS", k7700::DT_WIDEBAND, 0, 0, 25600, 65536, kG, 1},
    {"ISO 0P", k7700::DT_WIDEBAND, 1, 10, 1000, 4096, kMmS, 1},
    {"BEARING 0P", k7700::DT_WIDEBAND, 1, 5000, 25600, 65536, kG, 1},
    {"LBEARING 0P", k7700::DT_WIDEBAND, 1, 500, 25600, 65536, kG, 1},
    {"OVERALL 0P", k7700::DT_WIDEBAND, 1, 0, 25600, 65536, kG, 1},
    {"SUBTYPE_ISO_TIME", k7700::DT_TIME, 0, 10, 1000, 4096, kMmS, 1},
    {"BEARING TIME", k7700::DT_TIME, 0, 5000, 25600, 32768, kG, 1},
    {"LBEARING TIME", k7700::DT_TIME, 0, 500, 25600, 32768, kG, 1},
    {"OVERALL TIME", k7700::DT_TIME, 0, 0, 25600, 65536, kG, 1},
    {"ISO SPEC", k7700::DT_SPEC, 0, 10, 1600, 1600, kMmS, 4},
    {"OVERALL SPEC", k7700::DT_SPEC, 0, 0, 25600, 1600, kG, 16},
};

// The stored sizes of the parameter blocks the defaults carry.
constexpr uint32_t kSpeedBlock = 56;
constexpr uint32_t kWidebandBlock = 88;
constexpr uint32_t kTimeBlock = 76;
constexpr uint32_t kSpecBlock = 124;
constexpr uint32_t kUnitBlock = 36;

// Serves both windows of a spectrum record, so the two channels start with identical settings.
k7700::SpecWindowParams default_window()
{
    k7700::SpecWindowParams window;
    window.size = 20;
    window.type = static_cast<k7700::SpecWindows>(0);
    window.reserved = 0;
    window.shift_ms = 0.0f;
    window.length_ms = 100.0f;
    return window;
}

// The static default record with the row's parameters; every byte of the
// parameter block that the row does not set is zero.
DataCellTypeParam make_record(const DefaultRow& row, int32_t subtype)
{
    DataCellTypeParam record = DataCellTypeParam::Default();
    record.dataType = row.type;
    record.subtype = static_cast<k7700::KR7_Subtype>(subtype);
    record.reserved = 0;
    // Clearing has to come before the switch below, which fills the same storage through the typed
    // members.
    std::memset(record.params.raw, 0, sizeof record.params.raw);
    // The fields the blocks of every kind share, and the band of the
    // kinds that have one.
    auto common = [&row](auto& p, auto size) {
        p.size = size;
        // The legacy count stays 1 whatever the row says; the row's own count goes into avgnum,
        // for example 16 for "OVERALL SPEC".
        p.avgnumLegacy = 1;
        p.unitSize = kUnitBlock;
        p.unit = row.unit;
        p.avgnum = row.averages;
    };
    auto band = [&row](auto& p) {
        p.fmin = row.fmin;
        p.fmax = row.fmax;
    };
    switch (row.type) {
    case k7700::DT_SPEED:
        // A speed record has no band, so the row's zero limits are not copied.
        common(record.params.speed, kSpeedBlock);
        break;
    case k7700::DT_WIDEBAND: {
        k7700::WidebandParams& p = record.params.wideband;
        common(p, kWidebandBlock);
        band(p);
        p.detectType = static_cast<k7700::DetectTypes>(row.detection);
        p.samples = row.samples;
        break;
    }
    case k7700::DT_TIME: {
        k7700::TimeParams& p = record.params.time;
        common(p, kTimeBlock);
        band(p);
        p.samples = row.samples;
        break;
    }
    // Takes the DT_SPEC rows, the only type in the table without a case of its own. A row of a
    // further type needs its own case, or it would be filled in as a spectrum.
    default: {
        k7700::SpecParams& p = record.params.spec;
        common(p, kSpecBlock);
        band(p);
        // The samples column holds the line count here: 1600 for both spectrum rows.
        p.lines = row.samples;
        p.window = default_window();
        p.fcenter = 6400.0f;
        p.full = false;
        p.channel2 = 1;
        p.window2 = default_window();
        break;
    }
    }
    return record;
}

} // namespace

// ------------------------------------------------------------ MeasTemplate

DataCellTypeParam& MeasTemplate::GetTypeParam(DataCellTypeParam& out, const Unit& speedUnit,
                                              bool imperial) const
{
    // The caller's record is overwritten whole, and the changes below touch only that copy; the
    // template keeps its stored unit.
    out = definition;
    if (IsCustom())
        return out;
    // Points into `out`, so assigning through it changes the returned record. A record without a
    // unit gives null and is returned as copied.
    Unit* unit = out.GetUnit();
    if (unit == nullptr)
        return out;
    // The two replacements exclude each other. "SPEED" takes the speed unit whatever `imperial`
    // says, "ISO RMS" changes to ips only when it is set, and templates in g pass through
    // unchanged.
    if (unit->IsKind7())
        *unit = speedUnit;
    else if (imperial && unit->IsKind3())
        *unit = Unit(k7700::UNIT_IPS, k7700::kNoPrefix);
    return out;
}

CString MeasTemplate::GetDisplayName() const
{
    return TypeOrCustomNameText(definition.subtype, name);
}

// ------------------------------------------------------------ the list

MeasTemplateList MakeDefaultMeasTemplates()
{
    MeasTemplateList list;
    int32_t subtype = 1;
    for (const DefaultRow& row : kDefaults) {
        MeasTemplate templ;
        templ.name = row.name;
        // The subtype is the row's position counted from 1: "ISO RMS", the second row, gets 2.
        // Written lists carry the subtype inside the record, so a row inserted in the middle of
        // the table would give later rows numbers that existing files use for other templates.
        templ.definition = make_record(row, subtype++);
        list.templates.push_back(templ);
    }
    return list;
}

void MeasTemplateList::ResetToDefaults()
{
    templates = MakeDefaultMeasTemplates().templates;
}

bool MeasTemplateList::Read(k7700::Stream& stream)
{
    k7700::BlockReader header;
    // The header block carries nothing to interpret, but it must be present and well formed before
    // any template is read.
    if (!header.Begin(stream) || !header.End())
        return false;
    while (stream.Tell() < stream.Size()) {
        MeasTemplate templ;
        k7700::BlockReader block;
        if (!block.Begin(stream) || !block.ReadString(templ.name))
            return false;
        // A block may end after the name; the template then keeps its default-constructed
        // definition.
        if (block.HasMore() && !templ.definition.Read(stream))
            return false;
        if (!block.End())
            return false;
        // Reached only once the whole block has been read and closed, so a damaged template is not
        // added while the ones before it remain.
        templates.push_back(templ);
    }
    return true;
}

bool MeasTemplateList::Write(k7700::Stream& stream) const
{
    if (!stream.Write(&kHeaderBlock, sizeof kHeaderBlock))
        return false;
    for (const MeasTemplate& templ : templates) {
        // The record writer refreshes legacy fields: it works on a copy.
        DataCellTypeParam record = templ.definition;
        // The size counts its own word (4 bytes), the name's byte count (4), the name and the
        // record. "SPEED" gives 4 + 4 + 5 = 13 bytes plus the stored record. It is needed before
        // anything is written, because Begin puts it at the front of the block; a field added to
        // the block must be added here too.
        const auto size = static_cast<uint32_t>(4 + 4 + templ.name.size() + record.StoredSize());
        k7700::BlockWriter block;
        if (!block.Begin(stream, size) || !block.WriteString(templ.name) || !record.Write(stream) ||
            !block.End())
            return false;
    }
    return true;
}

void MeasTemplateList::Insert(const MeasTemplate& templ, size_t index)
{
    templates.insert(index < templates.size() ? templates.begin() + static_cast<std::ptrdiff_t>(index)
                                              : templates.end(),
                     templ);
}

// An index at or past the end changes nothing. Erasing moves the later templates down by one, so
// indexes held elsewhere have to be adjusted.
void MeasTemplateList::Erase(size_t index)
{
    if (index < templates.size())
        templates.erase(templates.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace
{

// The list as the list files read it: a file read after a damaged one (its
// backup) replaces what the damaged one gave.
class TemplateListFile : public utils::SerializableList
{
  public:
    // Keeps a reference only: the list must outlive this adapter, as it does in Load.
    explicit TemplateListFile(MeasTemplateList& list) : list_(list) {}
    bool Read(k7700::Stream& stream) override
    {
        // MeasTemplateList::Read appends, so without this the templates read from a damaged file
        // would appear again beside those of its backup.
        list_.templates.clear();
        return list_.Read(stream);
    }
    bool Write(k7700::Stream& stream) override { return list_.Write(stream); }

  private:
    MeasTemplateList& list_;
};

} // namespace

void MeasTemplateList::Load(const std::wstring& path)
{
    // Cleared here as well as in the adapter: if no file can be opened and Read is not reached,
    // old templates would otherwise remain and keep the defaults from being set.
    templates.clear();
    // A damaged file is reported; a missing or damaged one comes back from
    // the backup that an interrupted safe save leaves.
    TemplateListFile file(*this);
    utils::LoadSerializableList(file, path, lang::Messages::BasicMeasurements(), true, false);
    // A list saved with no templates also ends here, so it comes back as the predefined set on the
    // next load.
    if (templates.empty())
        ResetToDefaults();
}

bool MeasTemplateList::Save(const std::wstring& path) const
{
    MainLog.LogFormat(-1, L"Saving %s...", path.c_str());
    std::vector<uint8_t> bytes;
    bytes.reserve(4096);
    k7700::StreamMem stream;
    // The stream writes into `bytes`, which is declared before it and therefore outlives it.
    stream.AttachVector(&bytes);
    // Everything is serialised before the file is touched, so a failure here leaves the existing
    // file as it is.
    if (!Write(stream))
        return false;
    // Takes the bytes up to the stream's position, which is the end of what Write produced.
    const std::string content(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(stream.Tell()));
    if (sys::replace_whole_file(path, content) != 0) {
        MainLog.LogFormat(0, L"Error while saving %s", path.c_str());
        return false;
    }
    return true;
}

MeasTemplateList& GlobalMeasTemplates(const std::wstring& path)
{
    // The path counts only on the first call; later calls return the list already in memory,
    // whatever path they pass. The reference is to the shared list itself, so a change made
    // through it is seen by the other callers, but reaches the file only through Save.
    static MeasTemplateList list;
    static bool loaded = false;
    if (!loaded) {
        list.Load(path);
        loaded = true;
    }
    return list;
}
