// The unit families of the unit parameter: the units each offers, in order.

#include <map>

#include "model/param/paramunit.h"

namespace k7700
{

namespace
{

// Prefix codes for the second argument of Unit, not powers of ten: milli is 5 here and micro is 6.
constexpr int32_t kKilo = 3;
constexpr int32_t kMilli = 5;
constexpr int32_t kMicro = 6;

// Keeps the rows below short. An entry without a prefix gets kNoPrefix, so u(UNIT_M) and u(UNIT_M,
// kMilli) are two separate choices in a list.
constexpr Unit u(int32_t id, int32_t prefix = kNoPrefix)
{
    return Unit(id, prefix);
}

// The key is the family number that UnitParamSetup::family selects. The order inside a vector is
// the order in which the units are offered, so moving an entry changes what the user sees.
const std::map<int32_t, std::vector<Unit>>& families()
{
    // Built once, on the first call, which the language makes thread-safe for a local static. It
    // is allocated and not deleted, so pointers into it stay valid even while other static objects
    // are being destroyed at exit.
    static const auto* table = new std::map<int32_t, std::vector<Unit>>{
        {0,
         {u(UNIT_RPM),
          u(UNIT_HZ),
          u(UNIT_CPM),
          u(UNIT_CPS),
          u(UNIT_G),
          u(UNIT_M_S2),
          u(UNIT_M_S, kMilli),
          u(UNIT_M_S),
          u(UNIT_IPS),
          u(UNIT_M, kMicro),
          u(UNIT_M, kMilli),
          u(UNIT_MIL),
          u(UNIT_DEG_C),
          u(UNIT_DEG_F),
          u(UNIT_KELVIN),
          u(UNIT_NEWTON),
          u(UNIT_PASCAL),
          u(UNIT_WATT),
          u(UNIT_TESLA),
          u(UNIT_PERCENT),
          u(UNIT_AMPERE, kMilli),
          u(UNIT_AMPERE),
          u(UNIT_VOLT, kMilli),
          u(UNIT_VOLT)}},
        {1,
         {u(UNIT_G), u(UNIT_M_S2), u(UNIT_M_S, kMilli), u(UNIT_M_S), u(UNIT_IPS), u(UNIT_M, kMicro),
          u(UNIT_M, kMilli), u(UNIT_MIL), u(UNIT_NEWTON), u(UNIT_PASCAL), u(UNIT_TESLA),
          u(UNIT_AMPERE, kMilli), u(UNIT_AMPERE), u(UNIT_RPM), u(UNIT_HZ), u(UNIT_CPM), u(UNIT_CPS),
          u(UNIT_VOLT, kMilli), u(UNIT_VOLT)}},
        {2,
         {u(UNIT_G),
          u(UNIT_M_S2),
          u(UNIT_M_S, kMilli),
          u(UNIT_M_S),
          u(UNIT_IPS),
          u(UNIT_M, kMicro),
          u(UNIT_M, kMilli),
          u(UNIT_MIL),
          u(UNIT_DEG_C),
          u(UNIT_DEG_F),
          u(UNIT_KELVIN),
          u(UNIT_NEWTON),
          u(UNIT_PASCAL),
          u(UNIT_WATT),
          u(UNIT_TESLA),
          u(UNIT_PERCENT),
          u(UNIT_AMPERE, kMilli),
          u(UNIT_AMPERE),
          u(UNIT_RPM),
          u(UNIT_HZ),
          u(UNIT_CPM),
          u(UNIT_CPS),
          u(UNIT_VOLT, kMilli),
          u(UNIT_VOLT)}},
        {3, {u(UNIT_RPM), u(UNIT_HZ), u(UNIT_CPM), u(UNIT_CPS)}},
        {4, {u(UNIT_PASCAL)}},
        {5, {u(UNIT_G), u(UNIT_M_S2), u(UNIT_VOLT, kMilli), u(UNIT_VOLT)}},
        {6,
         {u(UNIT_G), u(UNIT_M_S2), u(UNIT_M_S, kMilli), u(UNIT_IPS), u(UNIT_M, kMicro), u(UNIT_M, kMilli),
          u(UNIT_MIL)}},
        {7, {u(UNIT_GRAM), u(UNIT_OUNCE)}},
        {8, {u(UNIT_GRAM), u(UNIT_GRAM, kKilo), u(UNIT_OUNCE), u(UNIT_POUND)}},
        {9, {u(UNIT_M, kMilli), u(UNIT_M), u(UNIT_IN), u(UNIT_FOOT)}},
        {10, {u(UNIT_GRAM_METER), u(UNIT_OUNCE_METER)}},
        {11, {u(UNIT_DEG_C), u(UNIT_DEG_F), u(UNIT_KELVIN)}},
        {12, {u(UNIT_G), u(UNIT_M_S2)}},
    };
    return *table;
}

} // namespace

// The result points into the shared table, so the caller must not delete it and may keep it for
// the life of the process. Family 12 gives the list of two units; family 13 has no row and gives
// null.
const std::vector<Unit>* unit_family(int32_t family)
{
    const auto& table = families();
    const auto found = table.find(family);
    return found != table.end() ? &found->second : nullptr;
}

} // namespace k7700
