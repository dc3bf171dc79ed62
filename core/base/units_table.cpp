// The unit table, the prefix table and the order in which selection lists
// offer the units. Columns of a unit row: ASCII symbol, display symbol,
// English name, quantity, system, factor, offset, derivative, integral,
// dB reference, prefix letters. A value in the unit equals the value in the
// quantity's reference unit x factor + offset; the reference units are m,
// m/s, m/s^2, K, V, Hz, g (gram), s, Pa, N, W, A, degree, %, m^2, m^3, N m,
// J, ot/s, g m and T.

#include "core/base/units.h"

#include <array>

namespace k7700
{

namespace
{

// clang-format off
const std::array<PrefixInfo, kPrefixCount> kPrefixes = {{
    {'T', L"T", L"tera", 1e12},
    {'G', L"G", L"giga", 1e9},
    {'M', L"M", L"mega", 1e6},
    {'k', L"k", L"kilo", 1e3},
    {' ', L"", L"", 1.0},
    {'m', L"m", L"mili", 1e-3},
    {'\xB5', L"\u00B5", L"micro", 1e-6},
    {'n', L"n", L"nano", 1e-9},
    {'p', L"p", L"pico", 1e-12},
    {'d', L"d", L"deci", 0.1},
    {'c', L"c", L"centi", 0.01},
    {'D', L"da", L"deka", 10.0},
    {'h', L"h", L"hecto", 100.0},
}};

// The row prefix_info hands out for an index outside the table. It is an object of its own because
// the function returns a reference, which must outlive the call. The question mark matches no
// letter in the prefix table, so a bad index stays visible in text, while the factor 1.0 leaves a
// number unchanged whether it is multiplied or divided by it.
const PrefixInfo kBadPrefix = {'?', L"?", L"", 1.0};

// The position of a row is its id, since unit_info indexes straight into the array; the numbers in
// the margin are only comments. Rows must therefore stay in the order of UnitTypeIdEnum. Too many
// rows fail to compile, but too few leave zeroed rows with null text pointers at the end. Factors
// count units per reference unit: 25 °C is (25 + 273.15) / 1 = 298.15 K, then 298.15 x 1.8 -
// 459.67 = 77 °F. The degree sign stands in a literal of its own because C and F are hex digits
// and would extend the escape.
const std::array<UnitInfo, kUnitCount> kUnits = {{
    /*   0 */ {"", L"", L"", 0, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*   1 */ {"user", L"user", L"user", 1, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*   2 */ {"m", L"m", L"meter", 2, 0, 1.0, 0.0, 5, 0, 1e-12, "n" "\xB5" "mcd k"},
    /*   3 */ {"in", L"in", L"inch", 2, 1, 39.37007874015748, 0.0, 5, 0, 1.0, ""},
    /*   4 */ {"mil", L"mil", L"mil", 2, 1, 39370.07874015748, 0.0, 5, 0, 1e-07, ""},
    /*   5 */ {"m/s", L"m/s", L"meters per second", 3, 0, 1.0, 0.0, 7, 2, 1e-09, "m "},
    /*   6 */ {"ips", L"ips", L"inches per second", 3, 1, 39.37007874015748, 0.0, 7, 2, 1e-06, ""},
    /*   7 */ {"m/s^2", L"m/s\u00B2", L"meters per second squared", 4, 0, 1.0, 0.0, 0, 5, 1e-06, ""},
    /*   8 */ {"g", L"g", L"g", 4, 2, 0.10197162129779283, 0.0, 0, 5, 1e-07, ""},
    /*   9 */ {"ips^2", L"ips\u00B2", L"inches per second squared", 4, 1, 39.37007874015748, 0.0, 0, 5, 1.0, ""},
    /*  10 */ {"\xB0" "C", L"\u00B0C", L"Celsius", 5, 2, 1.0, -273.15, 0, 0, 1.0, ""},
    /*  11 */ {"K", L"K", L"Kelvin", 5, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  12 */ {"V", L"V", L"Volt", 6, 2, 1.0, 0.0, 0, 0, 1.0, "m "},
    /*  13 */ {"Hz", L"Hz", L"Hertz", 7, 2, 1.0, 0.0, 0, 0, 1.0, " "},
    /*  14 */ {"RPM", L"RPM", L"RPM", 7, 2, 60.0, 0.0, 0, 0, 1.0, ""},
    /*  15 */ {"RPS", L"RPS", L"RPS", 7, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  16 */ {"ot/s", L"ot/s", L"ot/s", 21, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  17 */ {"ot/min", L"ot/min", L"ot/min", 21, 2, 60.0, 0.0, 0, 0, 1.0, ""},
    /*  18 */ {"g", L"g", L"gram", 8, 0, 1.0, 0.0, 0, 0, 1.0, "mcd Dhk"},
    /*  19 */ {"s", L"s", L"second", 9, 2, 1.0, 0.0, 0, 0, 1.0, "n" "\xB5" "m "},
    /*  20 */ {"Pa", L"Pa", L"Pascal", 10, 2, 1.0, 0.0, 0, 0, 2e-05, " hkM"},
    /*  21 */ {"N", L"N", L"Newton", 11, 2, 1.0, 0.0, 0, 0, 1e-06, " k"},
    /*  22 */ {"W", L"W", L"Watt", 12, 2, 1.0, 0.0, 0, 0, 1.0, "m kM"},
    /*  23 */ {"A", L"A", L"Amper", 13, 2, 1.0, 0.0, 0, 0, 1.0, "m k"},
    /*  24 */ {"CPM", L"CPM", L"CPM", 7, 2, 60.0, 0.0, 0, 0, 1.0, ""},
    /*  25 */ {"CPS", L"CPS", L"CPS", 7, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  26 */ {"oz", L"oz", L"ounce", 8, 1, 0.035273961949580414, 0.0, 0, 0, 1.0, ""},
    /*  27 */ {"\xB0" "F", L"\u00B0F", L"Fahrenheit", 5, 2, 1.8, -459.67, 0, 0, 1.0, ""},
    /*  28 */ {"bar", L"bar", L"bar", 10, 2, 1e-05, 0.0, 0, 0, 2.0, "m k"},
    /*  29 */ {"atm", L"atm", L"atmosphere", 10, 2, 9.869232667160129e-06, 0.0, 0, 0, 1.0, ""},
    /*  30 */ {"psi", L"psi", L"pound per square inch", 10, 1, 0.00014503774389728312, 0.0, 0, 0, 1.0, ""},
    /*  31 */ {"\xB0", L"\u00B0", L"degree", 14, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  32 */ {"%", L"%", L"percent", 15, 2, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  33 */ {"min", L"min", L"minute", 9, 2, 0.016666666666666666, 0.0, 0, 0, 1.0, ""},
    /*  34 */ {"h", L"h", L"hour", 9, 2, 0.0002777777777777778, 0.0, 0, 0, 1.0, ""},
    /*  35 */ {"d", L"d", L"day", 9, 2, 1.1574074074074073e-05, 0.0, 0, 0, 1.0, ""},
    /*  36 */ {"ft", L"ft", L"foot", 2, 1, 3.28084, 0.0, 5, 0, 1.0, ""},
    /*  37 */ {"fps", L"fps", L"feet per second", 3, 1, 3.28084, 0.0, 7, 2, 1.0, ""},
    /*  38 */ {"fps^2", L"fps\u00B2", L"feet per second squared", 4, 1, 3.28084, 0.0, 0, 5, 1.0, ""},
    /*  39 */ {"yd", L"yd", L"yard", 2, 1, 1.0936132983377078, 0.0, 5, 0, 1.0, ""},
    /*  40 */ {"mi", L"mi", L"mile", 2, 1, 0.0006213711922373339, 0.0, 5, 0, 1.0, ""},
    /*  41 */ {"rad", L"rad", L"radian", 14, 2, 0.017453292519943295, 0.0, 0, 0, 1.0, ""},
    /*  42 */ {"grad", L"grad", L"gradian", 14, 2, 1.1111111111111112, 0.0, 0, 0, 1.0, ""},
    /*  43 */ {"m/h", L"m/h", L"meters per hour", 3, 0, 3600.0, 0.0, 7, 2, 1.0, " k"},
    // 1 mph = 0.44704 m/s exactly (NIST SP 811)
    /*  44 */ {"mph", L"mph", L"miles per hour", 3, 1, 2.2369362920544025, 0.0, 7, 2, 1.0, ""},
    /*  45 */ {"ct", L"ct", L"carat (metric)", 8, 1, 5.0, 0.0, 0, 0, 1.0, ""},
    /*  46 */ {"kt", L"kt", L"carat", 8, 1, 4.873376321989421, 0.0, 0, 0, 1.0, ""},
    /*  47 */ {"lb", L"lb", L"pound", 8, 1, 0.002204622621848776, 0.0, 0, 0, 1.0, ""},
    /*  48 */ {"st", L"st", L"stone", 8, 1, 0.00015747304441776972, 0.0, 0, 0, 1.0, ""},
    /*  49 */ {"t", L"t", L"tonne", 8, 0, 1e-06, 0.0, 0, 0, 1.0, ""},
    /*  50 */ {"sh tn", L"sh tn", L"short ton", 8, 1, 1.102311310924388e-06, 0.0, 0, 0, 1.0, ""},
    /*  51 */ {"long tn", L"long tn", L"long ton", 8, 1, 9.842065276110607e-07, 0.0, 0, 0, 1.0, ""},
    /*  52 */ {"mm^3", L"mm\u00B3", L"cubic milimeter", 17, 0, 1000000000.0, 0.0, 0, 0, 1.0, ""},
    /*  53 */ {"cm^3", L"cm\u00B3", L"cubic centimeter", 17, 0, 1000000.0, 0.0, 0, 0, 1.0, ""},
    /*  54 */ {"dm^3", L"dm\u00B3", L"cubic decimeter", 17, 0, 1000.0, 0.0, 0, 0, 1.0, ""},
    /*  55 */ {"m^3", L"m\u00B3", L"cubic meter", 17, 0, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  56 */ {"km^3", L"km\u00B3", L"cubic kilometer", 17, 0, 1e-09, 0.0, 0, 0, 1.0, ""},
    /*  57 */ {"l", L"l", L"liter", 17, 0, 1000.0, 0.0, 0, 0, 1.0, "mcd h"},
    /*  58 */ {"in^3", L"in\u00B3", L"cubic inch", 17, 1, 61023.74409473229, 0.0, 0, 0, 1.0, ""},
    /*  59 */ {"pt (UK)", L"pt (UK)", L"pint (UK)", 17, 1, 1759.7539863927022, 0.0, 0, 0, 1.0, ""},
    /*  60 */ {"pt (US)", L"pt (US)", L"pint (US)", 17, 1, 2113.376418865187, 0.0, 0, 0, 1.0, ""},
    /*  61 */ {"gal (US)", L"gal (US)", L"gallon (US)", 17, 1, 264.1720523581484, 0.0, 0, 0, 1.0, ""},
    /*  62 */ {"gal (UK)", L"gal (UK)", L"gallon (UK)", 17, 1, 219.96924829908778, 0.0, 0, 0, 1.0, ""},
    /*  63 */ {"ft^3", L"ft\u00B3", L"cubic foot", 17, 1, 35.31466672148859, 0.0, 0, 0, 1.0, ""},
    /*  64 */ {"yd^3", L"yd\u00B3", L"cubic yard", 17, 1, 1.3079506193143922, 0.0, 0, 0, 1.0, ""},
    /*  65 */ {"bl (UK)", L"bl (UK)", L"barrel (UK)", 17, 1, 6.110256897196883, 0.0, 0, 0, 1.0, ""},
    /*  66 */ {"bl (US)", L"bl (US)", L"barrel (US)", 17, 1, 8.38641436057614, 0.0, 0, 0, 1.0, ""},
    /*  67 */ {"fl oz (UK)", L"fl oz (UK)", L"fluid ounce (UK)", 17, 1, 35195.07972785404, 0.0, 0, 0, 1.0, ""},
    /*  68 */ {"fl oz (US)", L"fl oz (US)", L"fluid ounce (US)", 17, 1, 33814.022701842994, 0.0, 0, 0, 1.0, ""},
    /*  69 */ {"qt (UK)", L"qt (UK)", L"quart (UK)", 17, 1, 879.8769931963511, 0.0, 0, 0, 1.0, ""},
    /*  70 */ {"qt (US)", L"qt (US)", L"quart (US)", 17, 1, 1056.6882094325936, 0.0, 0, 0, 1.0, ""},
    /*  71 */ {"tbsp (UK)", L"tbsp (UK)", L"table spoon (UK)", 17, 1, 56312.12756456647, 0.0, 0, 0, 1.0, ""},
    /*  72 */ {"tbsp (US)", L"tbsp (US)", L"table spoon (US)", 17, 1, 67628.04540368599, 0.0, 0, 0, 1.0, ""},
    /*  73 */ {"tsp (UK)", L"tsp (UK)", L"tea spoon (UK)", 17, 1, 168936.38269379456, 0.0, 0, 0, 1.0, ""},
    /*  74 */ {"tsp (US)", L"tsp (US)", L"tea spoon (US)", 17, 1, 202884.136211058, 0.0, 0, 0, 1.0, ""},
    /*  75 */ {"c (US)", L"c (US)", L"cup (US)", 17, 1, 4226.752837730374, 0.0, 0, 0, 1.0, ""},
    /*  76 */ {"mm^2", L"mm\u00B2", L"square milimeter", 16, 0, 1000000.0, 0.0, 0, 0, 1.0, ""},
    /*  77 */ {"cm^2", L"cm\u00B2", L"square centimeter", 16, 0, 10000.0, 0.0, 0, 0, 1.0, ""},
    /*  78 */ {"dm^2", L"dm\u00B2", L"square decimeter", 16, 0, 100.0, 0.0, 0, 0, 1.0, ""},
    /*  79 */ {"m^2", L"m\u00B2", L"square meter", 16, 0, 1.0, 0.0, 0, 0, 1.0, ""},
    /*  80 */ {"km^2", L"km\u00B2", L"square kilometer", 16, 0, 1e-06, 0.0, 0, 0, 1.0, ""},
    /*  81 */ {"ac", L"ac", L"acre", 16, 1, 0.0002471053814671653, 0.0, 0, 0, 1.0, ""},
    /*  82 */ {"a", L"a", L"are", 16, 0, 0.01, 0.0, 0, 0, 1.0, ""},
    /*  83 */ {"ha", L"ha", L"hectare", 16, 0, 0.0001, 0.0, 0, 0, 1.0, ""},
    /*  84 */ {"mi^2", L"mi\u00B2", L"square mile", 16, 1, 3.861021585424458e-07, 0.0, 0, 0, 1.0, ""},
    /*  85 */ {"in^2", L"in\u00B2", L"square inch", 16, 1, 1550.0031000062002, 0.0, 0, 0, 1.0, ""},
    /*  86 */ {"ft^2", L"ft\u00B2", L"square foot", 16, 1, 10.763910416709722, 0.0, 0, 0, 1.0, ""},
    /*  87 */ {"yd^2", L"yd\u00B2", L"square yard", 16, 1, 1.1959900463010802, 0.0, 0, 0, 1.0, ""},
    /*  88 */ {"Nm", L"N\u22C5m", L"Newton meter", 19, 0, 1.0, 0.0, 0, 0, 1.0, ""},
    // 1 gf = 9.80665e-3 N exactly (NIST SP 811)
    /*  89 */ {"gfm", L"gf\u22C5m", L"gram-force meter", 19, 0, 101.97162129779282, 0.0, 0, 0, 1.0, "k"},
    /*  90 */ {"lbfft", L"lbf\u22C5ft", L"pound-force foot", 19, 1, 0.7375621492772654, 0.0, 0, 0, 1.0, ""},
    /*  91 */ {"hp", L"hp", L"horse power", 12, 1, 0.0013410220895950279, 0.0, 0, 0, 1.0, ""},
    /*  92 */ {"ftlb/min", L"ft\u22C5lb/min", L"foot pound per minute", 12, 1, 44.253728956635925, 0.0, 0, 0, 1.0, ""},
    /*  93 */ {"BTU/min", L"BTU/min", L"BTU per minute", 12, 1, 0.05686902789903518, 0.0, 0, 0, 1.0, ""},
    // 1 mmHg (conventional) = 133.3224 Pa (NIST SP 811)
    /*  94 */ {"mHg", L"mHg", L"meter of mercury", 10, 1, 7.500615050434136e-06, 0.0, 0, 0, 1.0, ""},
    /*  95 */ {"kn", L"kn", L"knot", 3, 1, 1.9438446603753485, 0.0, 0, 0, 1.0, ""},
    /*  96 */ {"M", L"M", L"Mach", 3, 1, 0.0029385836027034967, 0.0, 0, 0, 1.0, ""},
    /*  97 */ {"wk", L"wk", L"week", 9, 2, 1.6534391534391535e-06, 0.0, 0, 0, 1.0, ""},
    /*  98 */ {"yr", L"yr", L"year", 9, 2, 3.168808781402895e-08, 0.0, 0, 0, 1.0, ""},
    /*  99 */ {"J", L"J", L"Joule", 20, 0, 1.0, 0.0, 0, 0, 1.0, " k"},
    /* 100 */ {"Wh", L"W\u22C5h", L"watt hour", 20, 0, 0.0002777777777777778, 0.0, 0, 0, 1.0, " kM"},
    /* 101 */ {"Ws", L"W\u22C5s", L"watt second", 20, 0, 1.0, 0.0, 0, 0, 1.0, " kM"},
    /* 102 */ {"eV", L"eV", L"electronvolt", 20, 2, 6.241509343260179e+18, 0.0, 0, 0, 1.0, ""},
    /* 103 */ {"cal", L"cal", L"calorie", 20, 1, 0.2390057361376673, 0.0, 0, 0, 1.0, " k"},
    /* 104 */ {"BTU", L"BTU", L"british thermal unit", 20, 1, 0.0009478171203133172, 0.0, 0, 0, 1.0, ""},
    /* 105 */ {"ft lb", L"ft lb", L"foot pound", 20, 1, 0.7375621492772654, 0.0, 0, 0, 1.0, ""},
    /* 106 */ {"kp", L"kp", L"kilopond", 11, 2, 0.10197162129779283, 0.0, 0, 0, 1.0, ""},
    /* 107 */ {"gf", L"gf", L"gram-force", 11, 2, 101.97162129779282, 0.0, 0, 0, 1.0, " k"},
    /* 108 */ {"lbf", L"lbf", L"pound-force", 11, 1, 0.2248089430997105, 0.0, 0, 0, 1.0, ""},
    /* 109 */ {"ozf", L"ozf", L"ounce-force", 11, 1, 3.596943089595368, 0.0, 0, 0, 1.0, ""},
    /* 110 */ {"gm", L"g\u22C5m", L"grammeter", 22, 0, 1.0, 0.0, 0, 0, 1.0, ""},
    /* 111 */ {"gmm", L"g\u22C5mm", L"grammilimeter", 22, 0, 1000.0, 0.0, 0, 0, 1.0, ""},
    /* 112 */ {"ozm", L"oz\u22C5m", L"ouncemeter", 22, 1, 0.035273961949580414, 0.0, 0, 0, 1.0, ""},
    /* 113 */ {"m/min", L"m/min", L"meters per minute", 3, 0, 60.0, 0.0, 0, 0, 1.0, " k"},
    /* 114 */ {"fpm", L"fpm", L"feet per minute", 3, 1, 196.8504, 0.0, 0, 0, 1.0, ""},
    /* 115 */ {"ft/hr", L"ft/hr", L"feet per hour", 3, 1, 11811.024, 0.0, 0, 0, 1.0, ""},
    // 1 mi/min = 26.8224 m/s exactly (NIST SP 811)
    /* 116 */ {"mi/min", L"mi/min", L"miles per minute", 3, 1, 0.03728227153424003, 0.0, 7, 2, 1.0, ""},
    /* 117 */ {"T", L"T", L"tesla", 23, 2, 1.0, 0.0, 0, 0, 1.0, "n" "\xB5" "m "},
}};
// clang-format on

} // namespace

// Looks up a prefix by its position in kPrefixes and never fails: index 5 gives milli with 1e-3,
// index 4 (kNoPrefix) gives the row with empty symbol and factor 1.0, and 13 gives kBadPrefix. The
// reference points to constant data that lives as long as the program, so callers may keep it.
const PrefixInfo& prefix_info(int32_t prefix)
{
    // Both ends need the test because the index is signed and std::array does not check its
    // subscript. Without the lower test, -1 would turn into a huge size_t in the cast below and
    // read far outside the table.
    if (prefix < 0 || prefix >= kPrefixCount)
        return kBadPrefix;
    return kPrefixes[static_cast<size_t>(prefix)];
}

// Maps between a letter and a prefix index by position, so the string must list the letters in the
// same order as kPrefixes; a change in one needs the same change in the other. Searching for 'k'
// gives 3, and the blank gives 4, the index for no prefix. Case matters: 'M' is 2 and 'm' is 5,
// 'D' is 11 and 'd' is 9. The letters in the last column of the unit table all occur here.
const char* prefix_letters()
{
    // The hex escape ends at 'n' because that is not a hex digit. If a digit or a letter from a to
    // f followed it, the compiler would read that as part of the escape. The literal has static
    // storage, so the caller must not free it.
    return "TGMk m\xB5npdcDh";
}

// Gives the table row of a unit id without ever failing, which lets Unit methods such as
// GetQuantityClass use the result unchecked. The ready-made unit Invalid has id -1 and so reads as
// row 0, with quantity 0, empty symbols and factor 1.0. IsNone compares the id itself and still
// returns false for it, so the row alone does not tell the two apart.
const UnitInfo& unit_info(int32_t id)
{
    // Ids can come from a loaded stream or from JSON as well as from the enum, so the range is
    // tested here, before the unchecked subscript.
    if (id < 0 || id >= kUnitCount)
        return kUnits[0];
    return kUnits[static_cast<size_t>(id)];
}

// Holds the display order apart from the ids, so a list can be rearranged without renumbering the
// enum or moving table rows. Each id from 0 to 117 occurs exactly once. Nothing checks this at
// compile time: an id left out would be missing from lists built from this order, and a repeated
// one would appear twice.
const std::vector<int32_t>& unit_offer_order()
{
    // Built on the first call, and C++ guarantees that this happens once even when several threads
    // arrive together. The order groups related units rather than following ids: both carats (45,
    // 46) come before the gram (18), and the force units 106 to 109 follow the newton (21). US
    // volumes run from small to large, from teaspoon (74) through tablespoon (72) and fluid ounce
    // (68) to barrel (66); the cubic inch, foot and yard come next, then the UK volumes, again
    // from teaspoon (73) to barrel (65).
    static const std::vector<int32_t> order = {
        0,  1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17, 45, 46,
        18, 49, 26, 47, 48,  50,  51,  19,  20,  21,  106, 107, 108, 109, 22,  23,  24,  25, 27, 28,
        29, 30, 31, 32, 33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  52,  53, 54, 55,
        56, 57, 74, 72, 68,  75,  60,  70,  61,  66,  58,  63,  64,  73,  71,  67,  59,  69, 62, 65,
        76, 77, 78, 79, 80,  82,  83,  85,  86,  87,  81,  84,  88,  89,  90,  91,  92,  93, 94, 95,
        96, 97, 98, 99, 101, 100, 102, 103, 104, 105, 110, 111, 112, 113, 114, 115, 116, 117};
    // Returning a reference to the static vector avoids copying 118 entries on each call, and it
    // stays valid until the program shuts down.
    return order;
}

} // namespace k7700
