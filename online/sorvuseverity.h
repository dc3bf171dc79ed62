#pragma once
// The severity scale of a Sorvu fault class: the warning and danger limits,
// the value that counts as 100 % and a multiplier. The same 40-byte record
// serves the point's value set and the measurement definition of a Sorvu
// point (its machine and bearing severity).

#include <cstdint>

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class Stream;

// Packed: it lies at 4-byte places in the measurement definition and at
// odd places inside the value set. Its doubles are read and written through
// aligned copies.
#pragma pack(push, 1)
struct SorvuSeverity {
    uint32_t size = 40;
    uint32_t type = 0; // 0 fixed limits, 1 limits computed from the speed
    double warning = 1.0;
    double danger = 2.0;
    double ref100 = 3.0; // the value that counts as 100 %
    double multiplier = 1.0;

    // Starts from the defaults; fields beyond the stored block keep them.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 40; }

    // `type`, then the four doubles (equal or both NaN); not `size`.
    bool operator==(const SorvuSeverity& other) const;
    bool operator!=(const SorvuSeverity& other) const { return !(*this == other); }

    // The speed rules of a scale of type 1 (other types stay as they are):
    // with the speed s, the factor is 0.22 below 10, 0.022 s below 50 and
    // 1.1 from 50 on; warning = multiplier x factor, danger = ref100 =
    // 2 x warning. ApplySpeedRange takes the mean of the range and then
    // fixes the limits (type 0); ApplySpeed keeps type 1, so that the limits
    // follow every new speed.
    void ApplySpeedRange(double minimum, double maximum);
    void ApplySpeed(double speed);

    // Optional keys "type", "warning", "danger", "ref100", "multiplier";
    // a key of the wrong kind leaves its field.
    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;
};
#pragma pack(pop)

static_assert(sizeof(SorvuSeverity) == 40, "the severity record is 40 bytes");
static_assert(alignof(SorvuSeverity) == 1, "the severity record may lie at any place");

// The name under which the measurement definition knows the record.
using SeverityParams = SorvuSeverity;

} // namespace k7700
