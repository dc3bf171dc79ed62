/*
 * Copies, compares, stores and reloads the settings of a speed source, with one class for each
 * kind of source. There are two outside forms: a binary field, whose block holds a size word, the
 * kind and the set's own fields, and a JSON object whose "type" member names the kind. Both
 * readers find the kind first, let SpeedSourceParam::Create make the matching class and then have
 * that set read its own fields. The line-frequency set owns another set, so its methods call back
 * into the same field and JSON functions, and a depth counter per thread bounds that recursion
 * while reading.
 */
#include "model/param/speedsource.h"

#include <cfloat>
#include <new>
#include <string>
#include <typeinfo>

#include "core/base/json.h"
#include "core/base/numeric.h"
#include "core/io/block.h"

namespace k7700
{

namespace
{

// The size of a block that holds nothing but its own size word. The reader recognises an absent
// set by this size.
constexpr uint32_t kEmptyBlock = 4;
// Size word and kind.
constexpr uint32_t kNestedHeader = 8;
// Sets nest only through the line-frequency set; a damaged block could
// otherwise nest them until the stack runs out.
constexpr int kMaxNesting = 16;

// The JSON "type" of each kind, indexed by SpeedSourceKind.
constexpr const char* kTypeNames[] = {
    "common", "no speed", "dc", "value", "ac signal", "spectrum", "spectrum with line freq",
    "tacho",  "server",
};
constexpr int kKindCount = static_cast<int>(sizeof kTypeNames / sizeof kTypeNames[0]);
// Stops the build when a kind is added after the last one without a name in the table above.
static_assert(kKindCount == SPEED_SOURCE_SERVER + 1, "one JSON type per kind");

// Uses the copy constructor of the concrete class. The nothrow form gives null when the object
// cannot be allocated, so a caller has to be ready for null.
template <class T> std::unique_ptr<SpeedSourceParam> copy_of(const T& set)
{
    return std::unique_ptr<SpeedSourceParam>(new (std::nothrow) T(set));
}

template <class T> std::unique_ptr<SpeedSourceParam> made()
{
    return std::unique_ptr<SpeedSourceParam>(new (std::nothrow) T());
}

// The other set as this class, or null for another class or kind.
template <class T> const T* same_class(const T& self, const SpeedSourceParam& other)
{
    // The exact class must match before the cast below is valid; a class derived from T does not
    // count as T. The kind is compared too, because equal classes alone do not prove equal kinds.
    if (typeid(other) != typeid(self) || other.GetKind() != self.GetKind())
        return nullptr;
    return static_cast<const T*>(&other);
}

template <class T> void write_member(Json::Value& value, const char* key, T field)
{
    json_set(value[key], field);
}

// One counter per thread, so reads running in parallel do not use up each other's depth. It is
// returned by reference for the guard to change.
int& nesting_depth()
{
    thread_local int depth = 0;
    return depth;
}

// Counts, on this thread, the sets being read inside other sets. The binary
// and the JSON readers share the one limit, so whatever one form accepts the
// other can store and read back.
class NestingGuard
{
  public:
    // A guard made at depth 15 enters and raises the counter to 16; the next one finds 16 and is
    // refused. Refusal is only recorded here, so the caller must ask Entered() before it reads on.
    NestingGuard() : depth(nesting_depth()), entered(depth < kMaxNesting)
    {
        if (entered)
            ++depth;
    }
    // Undoes only what this guard added. A refused guard that also counted down would let later
    // reads nest deeper than the limit.
    ~NestingGuard()
    {
        if (entered)
            --depth;
    }
    // A copy would count down a second time for a single entry.
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool Entered() const { return entered; }

  private:
    // Must stay declared before `entered`: members are initialised in declaration order, and
    // `entered` is computed from this reference.
    int& depth;
    bool entered;
};

} // namespace

// A kind without a case of its own yields a common set, not an error. Null therefore means that
// the allocation failed.
std::unique_ptr<SpeedSourceParam> SpeedSourceParam::Create(int kind)
{
    switch (kind) {
    case SPEED_SOURCE_NO_SPEED:
        return made<SpeedSourceNoSpeedParam>();
    case SPEED_SOURCE_DC:
        return made<SpeedSourceDcParam>();
    case SPEED_SOURCE_VALUE:
        return made<SpeedSourceValueParam>();
    case SPEED_SOURCE_AC_SIGNAL:
        return made<SpeedSourceAcSignalParam>();
    case SPEED_SOURCE_SPECTRUM:
        return made<SpeedSourceSpectrumParam>();
    case SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ:
        return made<SpeedSourceSpectrumWithLineFreqParam>();
    case SPEED_SOURCE_TACHO:
        return made<SpeedSourceTachoParam>();
    case SPEED_SOURCE_SERVER:
        return made<SpeedSourceServerParam>();
    default:
        return made<SpeedSourceCommonParam>();
    }
}

// The range check protects the table, since a kind may come from outside the enumeration; such a
// kind has no name and gives null.
const char* speed_source_type_name(int kind)
{
    return kind >= 0 && kind < kKindCount ? kTypeNames[kind] : nullptr;
}

// ---------------------------------------------------------------- SPEED_SOURCE_COMMON, SPEED_SOURCE_NO_SPEED

std::unique_ptr<SpeedSourceParam> SpeedSourceCommonParam::Clone() const
{
    return copy_of(*this);
}

bool SpeedSourceCommonParam::Equals(const SpeedSourceParam& other) const
{
    // There are no fields to compare here: the same class and kind make two sets equal.
    return same_class(*this, other) != nullptr;
}

std::unique_ptr<SpeedSourceParam> SpeedSourceNoSpeedParam::Clone() const
{
    return copy_of(*this);
}

bool SpeedSourceNoSpeedParam::Equals(const SpeedSourceParam& other) const
{
    return same_class(*this, other) != nullptr;
}

// ---------------------------------------------------------------- SPEED_SOURCE_DC

std::unique_ptr<SpeedSourceParam> SpeedSourceDcParam::Clone() const
{
    return copy_of(*this);
}

// The kind and the block around it are written by write_speed_source_field; a set writes only its
// own fields.
bool SpeedSourceDcParam::Write(BlockWriter& writer) const
{
    return writer.WriteInt32(channel);
}

bool SpeedSourceDcParam::Read(BlockReader& reader)
{
    return reader.ReadInt32(channel);
}

// The key is part of the saved form and has to match the one in ToJson.
void SpeedSourceDcParam::FromJson(const Json::Value& value)
{
    json_take(value, "channel", channel);
}

void SpeedSourceDcParam::ToJson(Json::Value& value) const
{
    write_member(value, "channel", channel);
}

bool SpeedSourceDcParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    // The null test comes first because `o` is null for a set of another class or kind.
    return o != nullptr && o->channel == channel;
}

// ---------------------------------------------------------------- SPEED_SOURCE_VALUE

std::unique_ptr<SpeedSourceParam> SpeedSourceValueParam::Clone() const
{
    return copy_of(*this);
}

bool SpeedSourceValueParam::Write(BlockWriter& writer) const
{
    return writer.WriteInt64(value);
}

bool SpeedSourceValueParam::Read(BlockReader& reader)
{
    return reader.ReadInt64(value);
}

void SpeedSourceValueParam::FromJson(const Json::Value& json)
{
    json_take(json, "value", value);
}

void SpeedSourceValueParam::ToJson(Json::Value& json) const
{
    write_member(json, "value", value);
}

bool SpeedSourceValueParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    // With plain == a set holding NaN would differ from its own clone, since NaN is not equal to
    // itself.
    return o != nullptr && is_equal_or_nan(o->value, value);
}

// ---------------------------------------------------------------- SPEED_SOURCE_AC_SIGNAL

std::unique_ptr<SpeedSourceParam> SpeedSourceAcSignalParam::Clone() const
{
    return copy_of(*this);
}

bool SpeedSourceAcSignalParam::Write(BlockWriter& writer) const
{
    return writer.WriteInt32(channel);
}

bool SpeedSourceAcSignalParam::Read(BlockReader& reader)
{
    return reader.ReadInt32(channel);
}

void SpeedSourceAcSignalParam::FromJson(const Json::Value& value)
{
    json_take(value, "channel", channel);
}

void SpeedSourceAcSignalParam::ToJson(Json::Value& value) const
{
    write_member(value, "channel", channel);
}

bool SpeedSourceAcSignalParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    return o != nullptr && o->channel == channel;
}

// ---------------------------------------------------------------- SPEED_SOURCE_SPECTRUM

SpeedSourceSpectrumParam::SpeedSourceSpectrumParam() : maximumSpeed(DBL_MAX) {}

std::unique_ptr<SpeedSourceParam> SpeedSourceSpectrumParam::Clone() const
{
    return copy_of(*this);
}

// The fields carry no tags, so their order is the format and Read must take them in the same
// order. The chain stops at the first write that fails.
bool SpeedSourceSpectrumParam::Write(BlockWriter& writer) const
{
    return writer.WriteInt32(channel) && writer.WriteInt64(minimumSpeed) && writer.WriteInt64(maximumSpeed) &&
           writer.WriteInt64(minimumPeakRms);
}

// After a failure the fields read so far keep their new values. read_speed_source_field copes with
// this by discarding the whole set.
bool SpeedSourceSpectrumParam::Read(BlockReader& reader)
{
    return reader.ReadInt32(channel) && reader.ReadInt64(minimumSpeed) && reader.ReadInt64(maximumSpeed) &&
           reader.ReadInt64(minimumPeakRms);
}

void SpeedSourceSpectrumParam::FromJson(const Json::Value& value)
{
    json_take(value, "channel", channel);
    json_take(value, "minimum_speed", minimumSpeed);
    json_take(value, "maximum_speed", maximumSpeed);
    json_take(value, "minimum_peak_rms", minimumPeakRms);
}

void SpeedSourceSpectrumParam::ToJson(Json::Value& value) const
{
    write_member(value, "channel", channel);
    write_member(value, "minimum_speed", minimumSpeed);
    write_member(value, "maximum_speed", maximumSpeed);
    write_member(value, "minimum_peak_rms", minimumPeakRms);
}

bool SpeedSourceSpectrumParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    return o != nullptr && o->channel == channel && is_equal_or_nan(o->minimumSpeed, minimumSpeed) &&
           is_equal_or_nan(o->maximumSpeed, maximumSpeed) &&
           is_equal_or_nan(o->minimumPeakRms, minimumPeakRms);
}

// ---------------------------------------------------------------- SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ

SpeedSourceSpectrumWithLineFreqParam::SpeedSourceSpectrumWithLineFreqParam(
    const SpeedSourceSpectrumWithLineFreqParam& other)
    : SpeedSourceParam(other), channel(other.channel), minimumPeakRms(other.minimumPeakRms),
      lineFreqSource(other.lineFreqSource ? other.lineFreqSource->Clone() : nullptr),
      lineFreqCoef(other.lineFreqCoef)
{
}

// Makes a deep copy: each object owns its nested set, so later changes to one do not reach the
// other. A missing nested set stays missing.
SpeedSourceSpectrumWithLineFreqParam&
SpeedSourceSpectrumWithLineFreqParam::operator=(const SpeedSourceSpectrumWithLineFreqParam& other)
{
    if (this == &other)
        return *this;
    channel = other.channel;
    minimumPeakRms = other.minimumPeakRms;
    lineFreqSource = other.lineFreqSource ? other.lineFreqSource->Clone() : nullptr;
    lineFreqCoef = other.lineFreqCoef;
    return *this;
}

std::unique_ptr<SpeedSourceParam> SpeedSourceSpectrumWithLineFreqParam::Clone() const
{
    return copy_of(*this);
}

// Channel, peak limit, nested field and coefficient, in the order Write emits them. Without a
// nested set this is 4 + 8 + 4 + 8 = 24 bytes. The size is handed to the block writer before the
// contents, so a field added to Write must be added here as well.
uint32_t SpeedSourceSpectrumWithLineFreqParam::GetStoredSize() const
{
    return 4 + 8 + speed_source_field_size(lineFreqSource.get()) + 8;
}

// The nested set goes in the middle as a block of its own, even when it is absent, so that the
// coefficient after it can be found again.
bool SpeedSourceSpectrumWithLineFreqParam::Write(BlockWriter& writer) const
{
    return writer.WriteInt32(channel) && writer.WriteInt64(minimumPeakRms) &&
           write_speed_source_field(writer, lineFreqSource.get()) && writer.WriteInt64(lineFreqCoef);
}

// The coefficient lies behind the nested block, so it is read only once that block has been read
// and closed.
bool SpeedSourceSpectrumWithLineFreqParam::Read(BlockReader& reader)
{
    // The nested field drops the old nested set first.
    return reader.ReadInt32(channel) && reader.ReadInt64(minimumPeakRms) &&
           read_speed_source_field(reader, lineFreqSource) && reader.ReadInt64(lineFreqCoef);
}

void SpeedSourceSpectrumWithLineFreqParam::FromJson(const Json::Value& value)
{
    json_take(value, "channel", channel);
    json_take(value, "minimum_peak_rms", minimumPeakRms);
    // If the key is absent, the present nested set is kept. The result of the nested read is not
    // passed on, so an unreadable nested set does not stop the coefficient from being taken.
    if (const Json::Value* nested = json_find(value, "line_freq_speed_source"))
        ReadTypedJson(*nested, lineFreqSource);
    json_take(value, "line_freq_coef", lineFreqCoef);
}

void SpeedSourceSpectrumWithLineFreqParam::ToJson(Json::Value& value) const
{
    write_member(value, "channel", channel);
    write_member(value, "minimum_peak_rms", minimumPeakRms);
    // The key is written even without a nested set; its value is then null.
    WriteTypedJson(value["line_freq_speed_source"], lineFreqSource.get());
    write_member(value, "line_freq_coef", lineFreqCoef);
}

bool SpeedSourceSpectrumWithLineFreqParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    if (o == nullptr || o->channel != channel || !is_equal_or_nan(o->minimumPeakRms, minimumPeakRms) ||
        !is_equal_or_nan(o->lineFreqCoef, lineFreqCoef))
        return false;
    // If either nested set is missing, the two are equal only when both are. Past this point both
    // exist and can be dereferenced.
    if (!lineFreqSource || !o->lineFreqSource)
        return !lineFreqSource && !o->lineFreqSource;
    return lineFreqSource->Equals(*o->lineFreqSource);
}

// ---------------------------------------------------------------- SPEED_SOURCE_TACHO

std::unique_ptr<SpeedSourceParam> SpeedSourceTachoParam::Clone() const
{
    return copy_of(*this);
}

bool SpeedSourceTachoParam::Write(BlockWriter& writer) const
{
    // The board number is the only field; the set holds no channel.
    return writer.WriteInt32(board);
}

bool SpeedSourceTachoParam::Read(BlockReader& reader)
{
    return reader.ReadInt32(board);
}

void SpeedSourceTachoParam::FromJson(const Json::Value& value)
{
    json_take(value, "board", board);
}

void SpeedSourceTachoParam::ToJson(Json::Value& value) const
{
    write_member(value, "board", board);
}

bool SpeedSourceTachoParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    // Sets of this class differ only by their board number.
    return o != nullptr && o->board == board;
}

// ---------------------------------------------------------------- SPEED_SOURCE_SERVER

std::unique_ptr<SpeedSourceParam> SpeedSourceServerParam::Clone() const
{
    return copy_of(*this);
}

bool SpeedSourceServerParam::Write(BlockWriter& writer) const
{
    // The set stores just the identifier; its block and kind come from the enclosing field.
    return writer.WriteInt32(id);
}

bool SpeedSourceServerParam::Read(BlockReader& reader)
{
    return reader.ReadInt32(id);
}

void SpeedSourceServerParam::FromJson(const Json::Value& value)
{
    json_take(value, "id", id);
}

void SpeedSourceServerParam::ToJson(Json::Value& value) const
{
    write_member(value, "id", id);
}

bool SpeedSourceServerParam::Equals(const SpeedSourceParam& other) const
{
    const auto* o = same_class(*this, other);
    return o != nullptr && o->id == id;
}

// ---------------------------------------------------------------- stored field

uint32_t speed_source_field_size(const SpeedSourceParam* set)
{
    // Covers the whole block, header included. A line-frequency set without a nested set takes 24
    // + 8 = 32 bytes, and no set at all takes 4.
    return set == nullptr ? kEmptyBlock : set->GetStoredSize() + kNestedHeader;
}

// Opens a nested block on the stream of the enclosing writer. The kind goes first because the
// reader needs it to choose the class that reads the remaining fields.
bool write_speed_source_field(BlockWriter& writer, const SpeedSourceParam* set)
{
    if (set == nullptr)
        return writer.WriteEmptyBlock();
    BlockWriter nested;
    // The full size is given before anything is written, so GetStoredSize of the set has to agree
    // with what its Write produces.
    return nested.Begin(*writer.stream(), speed_source_field_size(set)) &&
           nested.WriteInt32(static_cast<uint32_t>(set->GetKind())) && set->Write(nested) && nested.End();
}

// On failure `set` is left null. Null together with true means that the field is absent or empty,
// so a caller must look at the result to tell damage from a missing set.
bool read_speed_source_field(BlockReader& enclosing, std::unique_ptr<SpeedSourceParam>& set)
{
    set.reset();
    if (!enclosing.HasMore())
        return true; // written before the field existed
    Stream& stream = *enclosing.stream();
    BlockReader nested;
    if (!nested.Begin(stream))
        return false;
    // Tested before the guard, so a set at the deepest permitted level can still carry an empty
    // nested field.
    if (nested.size() == kEmptyBlock)
        return nested.End(); // no set: nothing nests
    // Lives until the function returns and so also covers the call to Read below, which comes back
    // here for a line-frequency set.
    NestingGuard nest;
    if (!nest.Entered()) {
        // No stream operation has failed at this point, so the error has to be set by hand for the
        // stream to report one.
        stream.error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    uint32_t kind = 0;
    if (!nested.ReadInt32(kind))
        return false;
    std::unique_ptr<SpeedSourceParam> read = SpeedSourceParam::Create(static_cast<int>(kind));
    if (!read)
        return false;
    // The set is read into a local pointer and handed over only after its block has closed, so a
    // half-read set does not reach the caller.
    if (!read->Read(nested) || !nested.End())
        return false;
    set = std::move(read);
    return true;
}

// ---------------------------------------------------------------- typed JSON

void WriteTypedJson(Json::Value& value, const SpeedSourceParam* set)
{
    // An explicit null replaces whatever the value held before.
    if (set == nullptr) {
        value = Json::Value(Json::nullValue);
        return;
    }
    json_make_object(value);
    const char* name = speed_source_type_name(set->GetKind());
    // The placeholder matches no name in the table, so ReadTypedJson refuses such an object
    // instead of taking it for another kind.
    value["type"] = name != nullptr ? name : "???";
    set->ToJson(value);
}

Json::Value WriteTypedJson(const SpeedSourceParam* set)
{
    Json::Value value;
    WriteTypedJson(value, set);
    return value;
}

// True means that `set` holds a new, fully read set. False covers too deep nesting, a value that
// is no object, an unknown type and a failed allocation.
bool ReadTypedJson(const Json::Value& value, std::unique_ptr<SpeedSourceParam>& set)
{
    // Beyond the nesting limit the set is left out: the stored form could
    // not be read back with it.
    NestingGuard nest;
    if (!nest.Entered()) {
        set.reset();
        return false;
    }
    // Checked before the reset: a value that is no object, such as the null written for a missing
    // set, leaves `set` as it was.
    if (!value.isObject())
        return false;
    set.reset();
    std::string type;
    if (const Json::Value* member = json_find(value, "type"))
        json_get(*member, type);
    // The position of the matching name is the kind: "tacho" is found at index 7. The comparison
    // is exact, including case and spaces.
    for (int kind = SPEED_SOURCE_COMMON; kind < kKindCount; ++kind) {
        if (type != kTypeNames[kind])
            continue;
        std::unique_ptr<SpeedSourceParam> made = SpeedSourceParam::Create(kind);
        if (!made)
            return false;
        // For a line-frequency set this calls ReadTypedJson again while the guard above still
        // counts this level.
        made->FromJson(value);
        set = std::move(made);
        return true;
    }
    return false;
}

// Judges the settings alone and reads no signal. Null, the common kind and the no-speed kind give
// false.
bool gives_speed(const SpeedSourceParam* set)
{
    if (set == nullptr)
        return false;
    switch (set->GetKind()) {
    case SPEED_SOURCE_DC:
    case SPEED_SOURCE_AC_SIGNAL:
    case SPEED_SOURCE_SPECTRUM:
    case SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ:
    case SPEED_SOURCE_TACHO:
    case SPEED_SOURCE_SERVER:
        return true;
    case SPEED_SOURCE_VALUE: {
        const auto* value = dynamic_cast<const SpeedSourceValueParam*>(set);
        // A fixed value counts only when it is above zero; 0, negative values and NaN all fail the
        // comparison. The null test covers a set that reports this kind but is of another class.
        return value != nullptr && value->value > 0.0;
    }
    default:
        return false;
    }
}

} // namespace k7700
