#pragma once
// Physical units. A Unit names a row of the static unit table (118 rows) with
// an SI prefix, or, for a unit the user typed in, carries its own text. The
// table gives each unit's symbols, quantity, measuring system, its linear
// relation to the quantity's reference unit, the units reached by
// differentiating or integrating it over time, its dB reference and the
// prefixes offered with it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class BlockReader;
class Stream;

// Rows of the unit table.
enum UnitTypeIdEnum : int32_t {
    UNIT_NONE = 0,
    UNIT_USER = 1,
    UNIT_M = 2,
    UNIT_IN = 3,
    UNIT_MIL = 4,
    UNIT_M_S = 5,
    UNIT_IPS = 6,
    UNIT_M_S2 = 7,
    UNIT_G = 8, // standard gravity, an acceleration
    UNIT_IPS2 = 9,
    UNIT_DEG_C = 10,
    UNIT_KELVIN = 11,
    UNIT_VOLT = 12,
    UNIT_HZ = 13,
    UNIT_RPM = 14,
    UNIT_RPS = 15,
    UNIT_OT_S = 16,
    UNIT_OT_MIN = 17,
    UNIT_GRAM = 18,
    UNIT_SECOND = 19,
    UNIT_PASCAL = 20,
    UNIT_NEWTON = 21,
    UNIT_WATT = 22,
    UNIT_AMPERE = 23,
    UNIT_CPM = 24,
    UNIT_CPS = 25,
    UNIT_OUNCE = 26,
    UNIT_DEG_F = 27,
    UNIT_BAR = 28,
    UNIT_ATM = 29,
    UNIT_PSI = 30,
    UNIT_DEGREE = 31,
    UNIT_PERCENT = 32,
    UNIT_MINUTE = 33,
    UNIT_HOUR = 34,
    UNIT_DAY = 35,
    UNIT_FOOT = 36,
    UNIT_FPS = 37,
    UNIT_FPS2 = 38,
    UNIT_YARD = 39,
    UNIT_MILE = 40,
    UNIT_RADIAN = 41,
    UNIT_GRADIAN = 42,
    UNIT_M_H = 43,
    UNIT_MPH = 44,
    UNIT_CARAT_METRIC = 45,
    UNIT_CARAT = 46,
    UNIT_POUND = 47,
    UNIT_STONE = 48,
    UNIT_TONNE = 49,
    UNIT_SHORT_TON = 50,
    UNIT_LONG_TON = 51,
    UNIT_MM3 = 52,
    UNIT_CM3 = 53,
    UNIT_DM3 = 54,
    UNIT_M3 = 55,
    UNIT_KM3 = 56,
    UNIT_LITER = 57,
    UNIT_IN3 = 58,
    UNIT_PINT_UK = 59,
    UNIT_PINT_US = 60,
    UNIT_GALLON_US = 61,
    UNIT_GALLON_UK = 62,
    UNIT_FT3 = 63,
    UNIT_YD3 = 64,
    UNIT_BARREL_UK = 65,
    UNIT_BARREL_US = 66,
    UNIT_FLOZ_UK = 67,
    UNIT_FLOZ_US = 68,
    UNIT_QUART_UK = 69,
    UNIT_QUART_US = 70,
    UNIT_TBSP_UK = 71,
    UNIT_TBSP_US = 72,
    UNIT_TSP_UK = 73,
    UNIT_TSP_US = 74,
    UNIT_CUP_US = 75,
    UNIT_MM2 = 76,
    UNIT_CM2 = 77,
    UNIT_DM2 = 78,
    UNIT_M2 = 79,
    UNIT_KM2 = 80,
    UNIT_ACRE = 81,
    UNIT_ARE = 82,
    UNIT_HECTARE = 83,
    UNIT_MI2 = 84,
    UNIT_IN2 = 85,
    UNIT_FT2 = 86,
    UNIT_YD2 = 87,
    UNIT_NEWTON_METER = 88,
    UNIT_GRAM_FORCE_METER = 89,
    UNIT_POUND_FORCE_FOOT = 90,
    UNIT_HORSEPOWER = 91,
    UNIT_FOOT_POUND_PER_MINUTE = 92,
    UNIT_BTU_PER_MINUTE = 93,
    UNIT_METER_OF_MERCURY = 94,
    UNIT_KNOT = 95,
    UNIT_MACH = 96,
    UNIT_WEEK = 97,
    UNIT_YEAR = 98,
    UNIT_JOULE = 99,
    UNIT_WATT_HOUR = 100,
    UNIT_WATT_SECOND = 101,
    UNIT_ELECTRONVOLT = 102,
    UNIT_CALORIE = 103,
    UNIT_BTU = 104,
    UNIT_FOOT_POUND = 105,
    UNIT_KILOPOND = 106,
    UNIT_GRAM_FORCE = 107,
    UNIT_POUND_FORCE = 108,
    UNIT_OUNCE_FORCE = 109,
    UNIT_GRAM_METER = 110,
    UNIT_GRAM_MILLIMETER = 111,
    UNIT_OUNCE_METER = 112,
    UNIT_M_MIN = 113,
    UNIT_FPM = 114,
    UNIT_FT_HR = 115,
    UNIT_MI_MIN = 116,
    UNIT_TESLA = 117,
};

constexpr int32_t kUnitCount = 118;

// Quantities of the unit table (18 is not used; 7 and 21 do not convert into
// each other).
enum UnitQuantity : int32_t {
    QUANTITY_NONE = 0,
    QUANTITY_USER = 1,
    QUANTITY_DISPLACEMENT = 2,
    QUANTITY_VELOCITY = 3,
    QUANTITY_ACCELERATION = 4,
    QUANTITY_TEMPERATURE = 5,
    QUANTITY_VOLTAGE = 6,
    QUANTITY_FREQUENCY = 7,
    QUANTITY_MASS = 8,
    QUANTITY_TIME = 9,
    QUANTITY_PRESSURE = 10,
    QUANTITY_FORCE = 11,
    QUANTITY_POWER = 12,
    QUANTITY_CURRENT = 13,
    QUANTITY_ANGLE = 14,
    QUANTITY_RATIO = 15,
    QUANTITY_AREA = 16,
    QUANTITY_VOLUME = 17,
    QUANTITY_TORQUE = 19,
    QUANTITY_ENERGY = 20,
    QUANTITY_REVOLUTIONS = 21,
    QUANTITY_UNBALANCE = 22,
    QUANTITY_FLUX_DENSITY = 23,
};

// Measuring systems: a request for SYSTEM_BOTH accepts every unit, and a unit
// of SYSTEM_BOTH is accepted by every request.
enum UnitSystem : int32_t { SYSTEM_METRIC = 0, SYSTEM_IMPERIAL = 1, SYSTEM_BOTH = 2 };

constexpr int32_t kNoPrefix = 4;
constexpr int32_t kPrefixCount = 13;

// One row of the prefix table.
struct PrefixInfo {
    char letter;           // narrow letter (0xB5 for micro in the ANSI code page)
    const wchar_t* symbol; // wide symbol ("da" for deka)
    const wchar_t* name;   // English name, a language text of section "Common"
    double factor;
};

// The row of a prefix index; an index outside 0 to 12 gives the row
// {'?', "?", "", 1}.
const PrefixInfo& prefix_info(int32_t prefix);
double prefix_factor(int32_t prefix);
// The narrow letters "TGMk m\xB5npdcDh", indexed by prefix.
const char* prefix_letters();

// One row of the unit table. A value in this unit equals the value in the
// reference unit of its quantity x factor + offset.
struct UnitInfo {
    const char* ascii;      // narrow symbol; the degree sign is the ANSI byte 0xB0
    const wchar_t* display; // wide symbol with the superscripts and the dot operator
    const wchar_t* name;    // English full name
    int32_t quantity;       // UnitQuantity
    int32_t system;         // UnitSystem
    double factor;
    double offset;
    int32_t derivative;   // unit id reached by d/dt, 0 for none
    int32_t integral;     // unit id reached by integration over time, 0 for none
    double dbReference;   // the value of the unprefixed unit that counts as 0 dB
    const char* prefixes; // prefix letters offered, in order; blank = no prefix
};

// The row of an id; ids outside 0 to 117 give row 0.
const UnitInfo& unit_info(int32_t id);
// Unit ids in the order the selection lists offer them (118 entries).
const std::vector<int32_t>& unit_offer_order();

class Unit
{
  public:
    static constexpr uint32_t kNameSize = 20; // 19 bytes and the terminator

    constexpr Unit() = default;
    constexpr Unit(int32_t unitId, int32_t unitPrefix) : id(unitId), prefix(unitPrefix) {}

    // A user-defined unit {1, 4} named by the text in the ANSI code page, cut
    // to 19 bytes.
    void SetUser(const std::wstring& text);
    // A user-defined unit named by UTF-8 bytes (cut to 19 bytes, possibly in
    // the middle of a character), code page 65001.
    void SetUserUtf8(const std::string& text);

    bool IsNone() const { return id == UNIT_NONE; }
    bool IsUser() const { return id == UNIT_USER; }
    bool Is(int32_t unitId, int32_t unitPrefix) const { return id == unitId && prefix == unitPrefix; }

    // Two user-defined units are equal when their names (bytes) and code
    // pages are; any other two when id and prefix are, whatever the names.
    bool operator==(const Unit& other) const;
    bool operator!=(const Unit& other) const { return !(*this == other); }

    int32_t GetQuantityClass() const { return unit_info(id).quantity; }
    bool IsClass2or6() const; // displacement or voltage
    bool IsKind3() const { return GetQuantityClass() == QUANTITY_VELOCITY; }
    bool IsKind7() const { return GetQuantityClass() == QUANTITY_FREQUENCY; }
    bool IsInSystem(int32_t system) const;

    // Wide text: a user unit's name (from its code page); otherwise the
    // prefix symbol ("?" for a bad index) and the display symbol.
    std::wstring ToString() const;
    CString ToCString() const { return CString(ToString()); }
    // Narrow text: a user unit's name bytes; otherwise the prefix letter and
    // the ASCII symbol (deka is "D" here, "da" in the wide text).
    std::string ToStringA() const;

    // The 36-byte block: size, id, prefix, 20 name bytes, code page.
    bool Save(Stream& stream) const;
    bool Load(Stream& stream);
    static constexpr uint32_t StoredSize() { return 36; }

    // {"id", "prefix", "user"}; "user" is the name in UTF-8, empty for a unit
    // that is not user-defined.
    void ToJson(Json::Value& value) const;
    // True only when "user" was present as a string.
    bool FromJson(const Json::Value& value);

    // The 0 dB value in this unit as prefixed (the settings' table of dB
    // references first, then the row's reference), divided by the prefix.
    double GetScale() const;

    int32_t id = UNIT_NONE;
    int32_t prefix = kNoPrefix;
    char name[kNameSize] = {};
    int32_t codePage = 0;
};

// Appends the units of a quantity offered in a measuring system: the ids in
// offer order, each once per letter of its prefixes column.
void units_of_quantity(std::vector<Unit>& units, int32_t quantity, int32_t system);
// The first candidate whose wide text equals `text`; otherwise a new
// user-defined unit named by the text (UTF-8, 19 bytes, code page 65001).
Unit parse_unit(const std::wstring& text, const Unit* candidates, size_t count);

// Reads a unit as the next field of an open block by BlockReader::ReadNested:
// read only when the position lies before the block's end (otherwise
// unchanged and true).
bool read_unit_in_block(BlockReader& reader, Unit& unit);

// The settings' table of dB references: unit text -> 0 dB value. Filled when
// the settings load; only entries above 0 count. Written only then, from the
// thread that loads the settings.
std::map<std::wstring, double>& db_reference_table();

// Ready-made units.
namespace units
{
inline constexpr Unit None{UNIT_NONE, kNoPrefix};
inline constexpr Unit User{UNIT_USER, kNoPrefix};
inline constexpr Unit Hz{UNIT_HZ, kNoPrefix};
inline constexpr Unit RPM{UNIT_RPM, kNoPrefix};
inline constexpr Unit CPM{UNIT_CPM, kNoPrefix};
inline constexpr Unit CPS{UNIT_CPS, kNoPrefix};
inline constexpr Unit gAcc{UNIT_G, kNoPrefix};
inline constexpr Unit s{UNIT_SECOND, kNoPrefix};
inline constexpr Unit ms{UNIT_SECOND, 5};
inline constexpr Unit gram{UNIT_GRAM, kNoPrefix};
inline constexpr Unit kg{UNIT_GRAM, 3};
inline constexpr Unit oz{UNIT_OUNCE, kNoPrefix};
inline constexpr Unit lb{UNIT_POUND, kNoPrefix};
inline constexpr Unit mm_s{UNIT_M_S, 5};
inline constexpr Unit m_s{UNIT_M_S, kNoPrefix};
inline constexpr Unit ips{UNIT_IPS, kNoPrefix};
inline constexpr Unit ips2{UNIT_IPS2, kNoPrefix};
inline constexpr Unit um{UNIT_M, 6};
inline constexpr Unit m{UNIT_M, kNoPrefix};
inline constexpr Unit mm{UNIT_M, 5};
inline constexpr Unit in{UNIT_IN, kNoPrefix};
inline constexpr Unit m_s2{UNIT_M_S2, kNoPrefix};
inline constexpr Unit mV{UNIT_VOLT, 5};
inline constexpr Unit V{UNIT_VOLT, kNoPrefix};
inline constexpr Unit mil{UNIT_MIL, kNoPrefix};
inline constexpr Unit degC{UNIT_DEG_C, kNoPrefix};
inline constexpr Unit degF{UNIT_DEG_F, kNoPrefix};
inline constexpr Unit K{UNIT_KELVIN, kNoPrefix};
inline constexpr Unit N{UNIT_NEWTON, kNoPrefix};
inline constexpr Unit Pa{UNIT_PASCAL, kNoPrefix};
inline constexpr Unit kPa{UNIT_PASCAL, 3};
inline constexpr Unit MPa{UNIT_PASCAL, 2};
inline constexpr Unit bar{UNIT_BAR, kNoPrefix};
inline constexpr Unit atm{UNIT_ATM, kNoPrefix};
inline constexpr Unit psi{UNIT_PSI, kNoPrefix};
inline constexpr Unit A{UNIT_AMPERE, kNoPrefix};
inline constexpr Unit mA{UNIT_AMPERE, 5};
inline constexpr Unit W{UNIT_WATT, kNoPrefix};
inline constexpr Unit kW{UNIT_WATT, 3};
inline constexpr Unit MW{UNIT_WATT, 2};
inline constexpr Unit degree{UNIT_DEGREE, kNoPrefix};
inline constexpr Unit percent{UNIT_PERCENT, kNoPrefix};
inline constexpr Unit min{UNIT_MINUTE, kNoPrefix};
inline constexpr Unit h{UNIT_HOUR, kNoPrefix};
inline constexpr Unit d{UNIT_DAY, kNoPrefix};
inline constexpr Unit g_m{UNIT_GRAM_METER, kNoPrefix};
inline constexpr Unit g_mm{UNIT_GRAM_MILLIMETER, kNoPrefix};
inline constexpr Unit oz_m{UNIT_OUNCE_METER, kNoPrefix};
inline constexpr Unit m_min{UNIT_M_MIN, kNoPrefix};
inline constexpr Unit fpm{UNIT_FPM, kNoPrefix};
inline constexpr Unit T{UNIT_TESLA, kNoPrefix};
inline constexpr Unit Invalid{-1, kNoPrefix};
} // namespace units

} // namespace k7700
