#include "model/project/scriptconverter.h"

#include <cstring>
#include <memory>

#include "core/base/recordinfo.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "core/io/packed.h"
#include "core/io/stream.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/databufferold.h"
#include "model/buffer/datafile.h"
#include "model/celltype/datacelltype.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"

namespace k7700
{

namespace
{

constexpr uint32_t kOldHeaderSize = sizeof(DataRecordHeader); // 131, as the older files have it
constexpr uint32_t kNewScriptVersion = 5;

uint32_t u32_at(const uint8_t* p, uint32_t at)
{
    return packed::load<uint32_t>(p + at);
}

float float_at(const uint8_t* p, uint32_t at)
{
    return packed::load<float>(p + at);
}

// A narrow text field of `size` bytes, cut to size - 1 bytes and terminated.
std::string stored_text_at(const uint8_t* p, uint32_t at, uint32_t size)
{
    std::string text(reinterpret_cast<const char*>(p + at), size - 1);
    return text.substr(0, text.find('\0'));
}

// ------------------------------------------- older measurement definitions

// What one field of the older definition becomes in the 408-byte record.
enum class Move : uint8_t {
    Word,      // u32 from `from`
    Byte,      // one byte from `from`
    Byte6,     // the older byte at 6, widened to u32
    Detection, // ConvertOldDetection of the u32 at 15
    Speed,     // the 20-byte speed-mode record of the u32 at `from`
    Unit,      // the 36-byte unit record of the pair at 7 and the name at 159
};

struct FieldMove {
    uint16_t to;
    Move move;
    uint16_t from = 0;
};

struct TypeMoves {
    uint32_t oldType;
    std::vector<FieldMove> fields;
};

// Older types 1 to 16; 5 and 8 have no current form. Offsets on the left in
// the 408-byte record, on the right in the older definition.
const std::vector<TypeMoves>& type_moves()
{
    using M = Move;
    static const std::vector<TypeMoves> table = {
        {1,
         {{20, M::Detection},
          {24, M::Word, 27},
          {100, M::Word, 31},
          {32, M::Byte, 35},
          {36, M::Word, 36},
          {92, M::Byte6},
          {44, M::Unit}}},
        {2,
         {{20, M::Word, 27},
          {88, M::Word, 31},
          {28, M::Byte, 35},
          {32, M::Word, 36},
          {80, M::Byte6},
          {40, M::Unit}}},
        {3,
         {{88, M::Word, 31},
          {24, M::Byte, 35},
          {25, M::Byte, 36},
          {28, M::Word, 37},
          {80, M::Byte6},
          {36, M::Unit}}},
        {4,
         {{20, M::Word, 27},
          {24, M::Word, 31},
          {28, M::Byte, 35},
          {32, M::Word, 36},
          {132, M::Byte6},
          {37, M::Byte, 48},
          {40, M::Speed, 49},
          {60, M::Unit}}},
        {6, {{20, M::Byte, 35}, {68, M::Byte6}, {24, M::Unit}}},
        {7, {{20, M::Word, 27}, {24, M::Word, 31}, {28, M::Byte, 35}, {32, M::Word, 36}, {36, M::Unit}}},
        {9, {{24, M::Byte, 27}, {32, M::Byte, 28}, {33, M::Byte, 41}, {76, M::Byte6}, {36, M::Unit}}},
        {10, {{24, M::Byte, 27}, {72, M::Byte6}, {28, M::Unit}}},
        {11,
         {{20, M::Byte, 27},
          {21, M::Byte, 28},
          {24, M::Word, 29},
          {28, M::Word, 33},
          {33, M::Byte, 37},
          {36, M::Word, 38},
          {80, M::Byte6},
          {40, M::Speed, 42},
          {60, M::Speed, 46}}},
        {12,
         {{20, M::Detection},
          {24, M::Word, 27},
          {28, M::Word, 31},
          {32, M::Byte, 35},
          {36, M::Word, 36},
          {88, M::Byte6},
          {40, M::Unit}}},
        {13,
         {{20, M::Word, 27},
          {24, M::Word, 31},
          {28, M::Word, 35},
          {32, M::Word, 39},
          {36, M::Byte, 43},
          {40, M::Word, 44},
          {108, M::Byte6},
          {44, M::Speed, 57},
          {64, M::Unit}}},
        {14, {{20, M::Word, 27}, {24, M::Word, 31}, {28, M::Byte, 35}, {32, M::Word, 36}, {36, M::Unit}}},
        {15, {{20, M::Byte, 27}, {68, M::Byte6}, {24, M::Unit}}},
        {16, {{20, M::Byte, 27}, {21, M::Byte, 28}, {60, M::Byte6}, {24, M::Unit}}},
    };
    return table;
}

void apply_move(const FieldMove& f, const uint8_t* definition, uint8_t* record)
{
    uint8_t* to = record + f.to;
    switch (f.move) {
    case Move::Word:
        std::memcpy(to, definition + f.from, 4);
        break;
    case Move::Byte:
        *to = definition[f.from];
        break;
    case Move::Byte6:
        packed::store<uint32_t>(to, definition[6]);
        break;
    case Move::Detection:
        packed::store<int32_t>(to, ConvertOldDetection(u32_at(definition, 15)));
        break;
    case Move::Speed:
        ConvertOldSpeedMode(u32_at(definition, f.from), to);
        break;
    case Move::Unit: {
        Unit unit;
        const std::string name = stored_text_at(definition, 159, Unit::kNameSize);
        ConvertOldUnit(definition + 7, unit, name.c_str());
        uint8_t stored[Unit::StoredSize()] = {};
        StreamMem stream;
        stream.Attach(stored, sizeof stored);
        if (unit.Save(stream))
            std::memcpy(to, stored, sizeof stored);
        break;
    }
    }
}

// The version word of a folder's script; 0 when it cannot be read.
bool is_older_script(uint32_t version)
{
    return version == 3 || version == 4;
}

} // namespace

// ---------------------------------------------------- small conversions

bool ConvertOldUnit(const uint8_t* pair, Unit& unit, const char* name)
{
    unit = Unit();
    unit.id = packed::load<int32_t>(pair);
    unit.prefix = packed::load<int32_t>(pair + 4);
    if (name != nullptr)
        std::strncpy(unit.name, name, Unit::kNameSize - 1);
    unit.name[Unit::kNameSize - 1] = '\0';
    unit.codePage = 0;
    return true;
}

bool ToOldUnit(const Unit& unit, uint32_t triple[3], uint32_t extra)
{
    triple[0] = static_cast<uint32_t>(unit.id);
    triple[1] = static_cast<uint32_t>(unit.prefix);
    triple[2] = extra;
    return true;
}

int32_t ConvertOldDetection(uint32_t code)
{
    switch (code) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 0;
    }
}

uint32_t ConvertOldCode(uint32_t code)
{
    return code == 2 ? 1 : code == 3 ? 2 : 3;
}

uint32_t ToOldCode(uint32_t code)
{
    return code == 1 ? 2 : code == 2 ? 3 : 1;
}

bool ConvertOldSpeedMode(uint32_t mode, uint8_t record[20])
{
    packed::store<uint32_t>(record, 20);
    packed::store<uint32_t>(record + 4, 0);
    packed::store<uint32_t>(record + 8, 0);
    packed::store<uint32_t>(record + 12, 0);
    packed::store<float>(record + 16, 100.0f);
    if (mode >= 1 && mode <= 3)
        packed::store<uint32_t>(record + 4, mode);
    if (mode == 2 || mode == 3) {
        packed::store<uint32_t>(record + 12, 0);
        packed::store<float>(record + 16, 0.0f);
    }
    return true;
}

// ------------------------------------------------------ ScriptConverter

ScriptConverter::ScriptConverter(const std::wstring& rootDir, const std::wstring& name,
                                 ILongProcessListener* listener)
    : LongProcess(listener), rootDir_(rootDir), name_(name)
{
}

void ScriptConverter::Progress(uint64_t bytes)
{
    if (listener_ != nullptr)
        listener_->AddDone(bytes);
}

int ScriptConverter::Run()
{
    unconverted_.clear();
    const std::wstring source = join_path(rootDir_, name_);
    const std::wstring target = source + L"_tmp";
    const std::wstring back = source + L"_back";

    // An existing "_tmp" (a run that stopped) is refused, never reused.
    if (create_dirs(target) != 0)
        return kConvertNoTarget;
    if (create_file_new(join_path(target, kMarkerName)) != 0) {
        delete_dir_code(target, nullptr);
        return kConvertNoTarget;
    }
    if (listener_ != nullptr) {
        uint64_t total = 0;
        sum_dir_size(nullptr, source, total);
        listener_->Reset(total);
        listener_->OnProgress();
    }

    incomplete_ = false;
    ConvertFolder(source, target);
    // Without the project's own script there is no converted project.
    if (!is_file(join_path(target, kScriptName)))
        incomplete_ = true;
    // The direct subfolders (sub-projects, and the project's own folders)
    // are converted the same way; a folder without an older script comes
    // over empty. Other files stay behind in the older folder.
    DirIterator it(source);
    while (!Cancelled() && it.Next()) {
        if (!it.IsDirectory() || it.IsLink() || it.GetName() == kDataFolder)
            continue;
        const std::wstring to = join_path(target, it.GetName());
        if (create_dir(&error_, to))
            ConvertFolder(it.GetPath(), to);
        else
            incomplete_ = true;
    }
    if (it.Failed())
        incomplete_ = true;
    if (Cancelled()) {
        delete_dir_code(target, nullptr);
        return 0;
    }
    // An item without a current form is expected to be missing (Unconverted
    // names it); anything that could not be written means the copy is not
    // whole, and the older project stays as it is.
    if (incomplete_) {
        delete_dir_code(target, nullptr);
        return kConvertStepFailed;
    }
    if (!delete_file(&error_, join_path(target, kMarkerName)))
        return kConvertMarkerRemains; // still marked: the next listing removes it
    // On a failed rename the older project keeps its name; the copy is dropped.
    return swap_in_copy(&error_, source, target, back) ? 0 : kConvertRenameFailed;
}

bool ScriptConverter::ConvertFolder(const std::wstring& source, const std::wstring& target)
{
    const std::wstring oldData = join_path(source, kDataFolder);
    const std::wstring newData = join_path(target, kDataFolder);
    const bool hasData = is_dir(oldData);
    if (hasData && !create_dir(&error_, newData)) {
        incomplete_ = true;
        return false;
    }

    StreamFileBuffered in;
    uint32_t head[2] = {0, 0};
    if (!in.OpenRead(join_path(source, kScriptName)) || !in.Read(head, sizeof head) ||
        !is_older_script(head[0]))
        return false;
    StreamFileBuffered out;
    const uint32_t newHead[2] = {kNewScriptVersion, 0};
    if (!out.OpenWrite(join_path(target, kScriptName)) || !out.Write(newHead, sizeof newHead)) {
        incomplete_ = true;
        return false;
    }
    Progress(sizeof head);
    itemStep_ = head[0] == 3 && head[1] <= 1 ? 274 : kOldItemSize;

    std::vector<uint8_t> record(kOldItemSize);
    bool first = true;
    bool all = true;
    while (!Cancelled() && in.Read(record.data(), kOldItemSize)) {
        const uint32_t kind = u32_at(record.data(), 58);
        const bool furtherRoot = !first && kind == 0;
        first = false;
        if (furtherRoot) {
            Progress(itemStep_);
            continue;
        }
        // A record of an unknown kind, or a measurement of a type without a
        // current form, is kept as the default item with the older id,
        // parent, links and name; its older data stay in the older folder.
        k7700_item item;
        const bool converted = ConvertItem(record.data(), item);
        if (!converted) {
            unconverted_.push_back(item.id);
            all = false;
        }
        bool written = item.Write(out);
        if (written && converted && kind == 3 && hasData)
            written = ConvertDataFile(record.data(), item, oldData, newData);
        if (!written) {
            incomplete_ = true;
            all = false;
        }
        Progress(itemStep_);
    }
    if (out.Flush() != 0 || !out.Close()) {
        incomplete_ = true;
        return false;
    }
    return all;
}

bool ScriptConverter::ConvertItem(const uint8_t* record, k7700_item& item)
{
    const uint32_t kind = u32_at(record, 58);
    item = k7700_item::Default();
    bool result = true;
    switch (kind) {
    case 0:
        item.data.kind = ItemKind::Root;
        break;
    case 1:
        item.data.kind = ItemKind::Machine;
        break;
    case 2:
        k7700_item::MakeDefaultMeasPlace(item);
        ConvertPointSettings(record + kOldKindPart, item.data.point);
        break;
    case 3: {
        k7700_item::MakeDefaultMeas(item);
        const uint8_t* definition = record + kOldKindPart;
        MeasDefinition& d = item.data.definition;
        d = MeasDefinition::Default();
        d.active = definition[0] != 0;
        d.state = definition[1] != 0 ? 1 : 0;
        result = ConvertMeasDefinition(definition, d.cell_type);
        break;
    }
    default:
        result = false;
        break;
    }
    item.id = packed::load<int32_t>(record);
    item.SetName(stored_text_at(record, 4, k7700_item::kNameSize).c_str(), item.code_page);
    item.parent = packed::load<int32_t>(record + 54);
    item.link_id = packed::load<int32_t>(record + 62);
    item.cell_id = packed::load<int32_t>(record + 66);
    item.link_data = packed::load<int32_t>(record + 70);
    return result;
}

bool ScriptConverter::ConvertPointSettings(const uint8_t* part, MeasPointSettings& settings)
{
    settings = MeasPointSettings::Default();
    settings.sensor_count = MeasPointSettings::kSlots;
    settings.sensor_type_count = MeasPointSettings::kSlots;
    for (uint32_t i = 0; i < MeasPointSettings::kSlots; ++i) {
        ConvertOldSensor(part + kOldSensorEntrySize * i, float_at(part, 142 + 4 * i), settings.sensors[i]);
        const uint8_t* entry = part + 158 + 48 * i;
        SensorType& type = settings.sensor_types[i];
        type = SensorType::Default();
        type.sensitivity = float_at(entry, 12);
        type.offset = float_at(entry, 16);
        type.angle = float_at(entry, 40); // the mounting angle
        ConvertOldUnit(entry, type.unit, stored_text_at(entry, 20, Unit::kNameSize).c_str());
    }
    settings.calib_count = 1;
    ConvertOldCalib(packed::load<double>(part + 84), settings.calib);
    PointMeasSettings& m = settings.meas_settings;
    m = PointMeasSettings();
    m.trig_mode = u32_at(part, 92);
    m.trig = u32_at(part, 96);
    m.pretrig = u32_at(part, 100);
    m.threshold_level = float_at(part, 104);
    m.threshold_channel = part[108];
    m.runup_mode = u32_at(part, 109);
    m.runup_speed = float_at(part, 113);
    m.runup_time = float_at(part, 117);
    return true;
}

bool ScriptConverter::ConvertMeasDefinition(const uint8_t* definition, DataCellTypeParam& type)
{
    type = DataCellTypeParam::Default();
    const uint32_t oldSubtype = u32_at(definition, 155);
    const bool keep = oldSubtype == 1000 || static_cast<int32_t>(oldSubtype) < 16;
    type.subtype = static_cast<KR7_Subtype>(keep ? oldSubtype : 0);

    const uint32_t oldType = u32_at(definition, 2);
    for (const TypeMoves& row : type_moves()) {
        if (row.oldType != oldType)
            continue;
        type.dataType = static_cast<DataType>(oldType);
        type.params = default_params(static_cast<int32_t>(oldType));
        auto* bytes = reinterpret_cast<uint8_t*>(&type);
        for (const FieldMove& f : row.fields)
            apply_move(f, definition, bytes);
        return true;
    }
    return false;
}

bool ScriptConverter::ConvertDataFile(const uint8_t* record, const k7700_item& item,
                                      const std::wstring& oldDataDir, const std::wstring& newDataDir)
{
    StreamFileBuffered in;
    if (!in.OpenRead(join_indexed_name(kDataFilePattern, packed::load<int32_t>(record), oldDataDir)))
        return true; // a measurement without records
    const DataCellTypeParam& type = item.data.definition.cell_type;
    const uint32_t n = type.GetValueCount();
    // Every layout stores at least a byte per value: a value count beyond the
    // file's length (a damaged definition) has no whole record to convert,
    // and nothing is sized by it.
    if (static_cast<int64_t>(n) > in.Size())
        return true;
    StreamFileBuffered out;
    if (!out.OpenWrite(data_file_in(newDataDir, item.id)))
        return false;

    const MeasItem copy = ProjectBufferLink::ToMeasItem(item);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&copy, nullptr));
    std::unique_ptr<DataBufferOld> old = DataBufferOld::Create(type.dataType, type.innerType);
    if (!buffer || !old)
        return false;

    // Two channel records in the cell's unit (the older files have none),
    // mounted at -90 and 180 degrees.
    const Unit cellUnit = type.GetUnitOrNone();
    auto sensors = std::make_shared<Sensors>();
    for (int i = 0; i < 2; ++i) {
        const float angle = i == 0 ? -90.0f : 180.0f;
        if (stores_dc_channels(type)) {
            SensorType s = SensorType::Default();
            s.sensitivity = 1.0f;
            s.offset = 0.0f;
            s.unit = cellUnit;
            s.angle = angle;
            sensors->sensorTypes.push_back(s);
        } else {
            Sensor s = Sensor::Default();
            s.sensitivity = 1.0f;
            s.unit = cellUnit;
            s.angle = angle;
            sensors->sensors.push_back(s);
        }
    }
    DirectoryEntry previous;
    bool firstWritten = false;
    auto* values = dynamic_cast<DataBufferStatic*>(buffer.get());

    uint8_t raw[kOldHeaderSize];
    for (;;) {
        if (Cancelled() || !in.Read(raw, kOldHeaderSize) || in.Size() - in.Tell() < static_cast<int64_t>(n))
            break;
        old->Allocate(n);
        if (!old->Read(in))
            break; // the file ends with its last whole record

        DataRecordHeader h;
        auto* bytes = reinterpret_cast<uint8_t*>(&h);
        std::memcpy(bytes, raw, 24); // cell id, times, proc20
        h.readingsDoneByte = raw[24];
        h.readingsDone = raw[24];
        std::memcpy(bytes + 41, raw + 41, 8); // speed
        std::memcpy(bytes + 49, raw + 49, 4);
        std::memcpy(bytes + 61, raw + 61, 4); // status
        h.valueCount = n;
        h.payloadSize = static_cast<uint32_t>(buffer->PayloadSize(n));

        buffer->FromOldBuffer(*old);
        if (type.dataType == DT_SPEED && values != nullptr) {
            // An older speed record holds its value in the header (the
            // double at 41), in the unit of the pair at 49 and 53.
            const Unit oldUnit(packed::load<int32_t>(raw + 49), packed::load<int32_t>(raw + 53));
            double v = packed::load<double>(raw + 41);
            values->value = v;
            if (convert_in_place(v, &oldUnit, &cellUnit, nullptr, nullptr))
                values->value = v;
        }
        if (RecordDirectory::WriteRecord(out, h, type, *sensors, firstWritten ? &previous : nullptr) == 0 ||
            buffer->WritePayload(out) == 0)
            return false;
        if (!firstWritten) {
            previous.typeRecord = std::make_shared<const DataCellTypeParam>(type);
            previous.sensors = sensors;
            firstWritten = true;
        }
        Progress(kOldHeaderSize + static_cast<uint64_t>(old->ByteSize()));
    }
    return out.Flush() == 0 && out.Close();
}

} // namespace k7700
