/*
 * Turns a threshold text into the number that applies to one unit. LookupUnitThreshold parses the
 * whole list on each call, looks for the unit's own entry and then walks the standard units for an
 * entry that can be converted. Units are matched by their display text, so an entry has to be
 * spelled as UnitText spells it.
 */
#include "online/changethresholds.h"

#include <map>
#include <sstream>

#include "core/base/unitconv.h"
#include "online/onlinecfg.h"
#include "text/unittexts.h"

namespace
{

using namespace k7700;

// The units tried, in this order, for a unit the text does not name.
const Unit kStandardUnits[] = {
    units::RPM, units::Hz, units::CPM, units::CPS,     units::gAcc, units::m_s2, units::mm_s, units::m_s,
    units::ips, units::um, units::mm,  units::mil,     units::degC, units::degF, units::K,    units::N,
    units::Pa,  units::W,  units::T,   units::percent, units::mA,   units::A,    units::mV,   units::V,
};

std::wstring KeyOf(const Unit& unit)
{
    return UnitText(&unit).GetString();
}

void TrimRight(std::wstring& text)
{
    // A text of blanks alone becomes empty. Leading blanks stay and are part of the key.
    const size_t end = text.find_last_not_of(L" \t\r\n\f\v");
    text.erase(end == std::wstring::npos ? 0 : end + 1);
}

// unit text -> threshold; a later entry of the same unit replaces an earlier one.
std::map<std::wstring, double> ParseEntries(const std::wstring& list)
{
    std::map<std::wstring, double> entries;
    std::wistringstream pieces(list);
    std::wstring piece;
    while (std::getline(pieces, piece, L';')) {
        std::wistringstream parts(piece);
        std::wstring unitText;
        std::wstring valueText;
        std::getline(parts, unitText, L',');
        std::getline(parts, valueText, L',');
        TrimRight(unitText);
        TrimRight(valueText);
        // A piece such as "mm/s," is skipped, which leaves the unit to the standard units;
        // "mm/s,abc" is stored as 0 and ends the search there.
        if (unitText.empty() || valueText.empty())
            continue;
        entries[unitText] = ReadLeadingNumber<double>(valueText).value_or(0.0);
    }
    return entries;
}

} // namespace

double LookupUnitThreshold(const k7700::Unit* unit, const std::wstring& list)
{
    const Unit target = unit ? *unit : Unit();
    const std::map<std::wstring, double> entries = ParseEntries(list);
    if (const auto own = entries.find(KeyOf(target)); own != entries.end())
        return own->second;
    for (const Unit& standard : kStandardUnits) {
        double factor = 1.0;
        double offset = 0.0;
        if (!unit_conversion(&standard, &target, factor, offset))
            continue;
        // The offset is left out because a threshold is a difference: 5 degC becomes 9 degF, not
        // 41.
        if (const auto entry = entries.find(KeyOf(standard)); entry != entries.end())
            return entry->second * factor;
    }
    return 0.0;
}

double LeadingRelThreshold(const std::wstring& rel)
{
    return ReadLeadingNumber<double>(rel).value_or(0.0);
}
