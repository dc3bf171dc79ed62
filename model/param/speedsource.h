#pragma once
// Where a measurement takes the machine's running speed from: the
// speed-source parameter sets, one small class per kind (SpeedSourceKind).
//
// A set is stored as a field of an enclosing versioned block: no set is the
// u32 4 (an empty nested block); a set is a nested block of
// GetStoredSize() + 8 bytes: its size, the kind as u32, then the fields as
// Write produces them. In JSON a set is an object whose "type" names its kind,
// followed by the kind's members; no set is null.

#include <cstdint>
#include <memory>

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class BlockReader;
class BlockWriter;

// The kind of a set: stored as a u32 in front of its fields, so the numbers
// are fixed. Each note gives the JSON "type" and what the set names.
enum SpeedSourceKind : int32_t {
    SPEED_SOURCE_COMMON = 0,                  // "common": no fields
    SPEED_SOURCE_NO_SPEED = 1,                // "no speed": no fields
    SPEED_SOURCE_DC = 2,                      // "dc": a global DC channel
    SPEED_SOURCE_VALUE = 3,                   // "value": a fixed speed
    SPEED_SOURCE_AC_SIGNAL = 4,               // "ac signal": a global AC channel
    SPEED_SOURCE_SPECTRUM = 5,                // "spectrum": a spectrum peak of a global AC channel
    SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ = 6, // "spectrum with line freq": a peak, line-frequency corrected
    SPEED_SOURCE_TACHO = 7,                   // "tacho": the tacho input of a board
    SPEED_SOURCE_SERVER = 8,                  // "server": a speed handed in by the monitoring server
};

class SpeedSourceParam
{
  public:
    virtual ~SpeedSourceParam() = default;

    // A set of the kind with its defaults; a kind outside
    // SPEED_SOURCE_NO_SPEED to SPEED_SOURCE_SERVER gives a SPEED_SOURCE_COMMON
    // set. Null only when memory runs out.
    static std::unique_ptr<SpeedSourceParam> Create(int kind);

    // An independent copy (a nested set is copied too); null only when
    // memory runs out.
    virtual std::unique_ptr<SpeedSourceParam> Clone() const = 0;
    virtual int GetKind() const = 0;
    // The bytes Write produces.
    virtual uint32_t GetStoredSize() const = 0;
    // The fields, in stored order, into the writer's open block.
    virtual bool Write(BlockWriter& writer) const = 0;
    // The fields from the reader's open block; a field beyond its end keeps
    // its value.
    virtual bool Read(BlockReader& reader) = 0;
    // Each member present with the right type sets its field; others leave
    // their fields. Never throws.
    virtual void FromJson(const Json::Value& value) = 0;
    // Every field under its key.
    virtual void ToJson(Json::Value& value) const = 0;
    // Same class, same kind, every field equal (doubles NaN-aware).
    virtual bool Equals(const SpeedSourceParam& other) const = 0;

  protected:
    SpeedSourceParam() = default;
    SpeedSourceParam(const SpeedSourceParam&) = default;
    SpeedSourceParam& operator=(const SpeedSourceParam&) = default;
};

// SPEED_SOURCE_COMMON and SPEED_SOURCE_NO_SPEED hold no fields.
class SpeedSourceCommonParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_COMMON; }
    uint32_t GetStoredSize() const override { return 0; }
    bool Write(BlockWriter&) const override { return true; }
    bool Read(BlockReader&) override { return true; }
    void FromJson(const Json::Value&) override {}
    void ToJson(Json::Value&) const override {}
    bool Equals(const SpeedSourceParam& other) const override;
};

class SpeedSourceNoSpeedParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_NO_SPEED; }
    uint32_t GetStoredSize() const override { return 0; }
    bool Write(BlockWriter&) const override { return true; }
    bool Read(BlockReader&) override { return true; }
    void FromJson(const Json::Value&) override {}
    void ToJson(Json::Value&) const override {}
    bool Equals(const SpeedSourceParam& other) const override;
};

// A global DC channel.
class SpeedSourceDcParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_DC; }
    uint32_t GetStoredSize() const override { return 4; }
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    int32_t channel = 0;
};

// A fixed speed.
class SpeedSourceValueParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_VALUE; }
    uint32_t GetStoredSize() const override { return 8; }
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    double value = 0.0;
};

// A global AC channel.
class SpeedSourceAcSignalParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_AC_SIGNAL; }
    uint32_t GetStoredSize() const override { return 4; }
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    int32_t channel = 0;
};

// A peak in the spectrum of a global AC channel.
class SpeedSourceSpectrumParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_SPECTRUM; }
    uint32_t GetStoredSize() const override { return 28; }
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    int32_t channel = 0;
    double minimumSpeed = 0.0;
    double maximumSpeed; // the largest double: no limit
    double minimumPeakRms = 0.0;

    SpeedSourceSpectrumParam();
};

// A spectrum peak corrected by the line frequency, which another set
// supplies.
class SpeedSourceSpectrumWithLineFreqParam : public SpeedSourceParam
{
  public:
    SpeedSourceSpectrumWithLineFreqParam() = default;
    // Deep copies: the nested set belongs to its holder.
    SpeedSourceSpectrumWithLineFreqParam(const SpeedSourceSpectrumWithLineFreqParam& other);
    SpeedSourceSpectrumWithLineFreqParam& operator=(const SpeedSourceSpectrumWithLineFreqParam& other);

    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ; }
    // 24 without a nested set, 28 + its stored size with one.
    uint32_t GetStoredSize() const override;
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    int32_t channel = 0;
    double minimumPeakRms = 0.0;
    std::unique_ptr<SpeedSourceParam> lineFreqSource; // may be empty
    // A fixed default, so that a set that was never filled writes and
    // compares the same every time.
    double lineFreqCoef = 1.0;
};

// The tacho input of a board (its module address).
class SpeedSourceTachoParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_TACHO; }
    uint32_t GetStoredSize() const override { return 4; }
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    int32_t board = 0;
};

// A speed handed in by the monitoring server under an id.
class SpeedSourceServerParam : public SpeedSourceParam
{
  public:
    std::unique_ptr<SpeedSourceParam> Clone() const override;
    int GetKind() const override { return SPEED_SOURCE_SERVER; }
    uint32_t GetStoredSize() const override { return 4; }
    bool Write(BlockWriter& writer) const override;
    bool Read(BlockReader& reader) override;
    void FromJson(const Json::Value& value) override;
    void ToJson(Json::Value& value) const override;
    bool Equals(const SpeedSourceParam& other) const override;

    int32_t id = 0;
};

// The JSON "type" of a kind; null for a kind without one.
const char* speed_source_type_name(int kind);

// Whether the set gives the machine's speed: a set that measures it (DC,
// AC signal, spectrum peak, tacho) or is handed it (server), or a fixed
// value above 0. No set, "common" (which names none of its own), "no
// speed" and a fixed value of 0 or less give none.
bool gives_speed(const SpeedSourceParam* set);

// ------------------------------------------------------------ stored field

// The bytes the field takes in its enclosing block: 4 without a set, else
// GetStoredSize() + 8.
uint32_t speed_source_field_size(const SpeedSourceParam* set);
// The field into the enclosing block open on `writer`'s stream.
bool write_speed_source_field(BlockWriter& writer, const SpeedSourceParam* set);
// Drops any set held, then reads the field: nothing when the enclosing block
// has ended or the nested block is empty. A nested block that does not end
// where its size says fails at its close (20).
bool read_speed_source_field(BlockReader& enclosing, std::unique_ptr<SpeedSourceParam>& set);

// ------------------------------------------------------------ typed JSON

// Null for no set; otherwise "type" and the set's members are written into
// `value` (made an object when it is not one).
void WriteTypedJson(Json::Value& value, const SpeedSourceParam* set);
Json::Value WriteTypedJson(const SpeedSourceParam* set);
// False, slot untouched, for a value that is not an object. For an object
// the slot is emptied, then filled with a set of the kind named by "type"
// (true); an unknown or missing type leaves it empty (false).
bool ReadTypedJson(const Json::Value& value, std::unique_ptr<SpeedSourceParam>& set);

} // namespace k7700
