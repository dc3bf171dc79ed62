// The built-in table, expanded from the rows of langtexts.def: the sections
// in the order of a written language file, then every text grouped by
// section in registration order.

#include "text/langtexts_table.h"

#include <array>
#include <cstddef>

namespace lang
{

namespace
{

// The section of every text, in TextId order.
constexpr SectionId kSectionOf[] = {
#define LANG_ROW(Section, Id, Key, Text, Note) SectionId::Section,
#include "text/langtexts.def"
};
static_assert(std::size(kSectionOf) == kBuiltinTextCount);

// The position of every text in its section, from 0.
constexpr std::array<uint16_t, kBuiltinTextCount> kOrder = [] {
    std::array<uint16_t, kBuiltinTextCount> order{};
    for (std::size_t i = 1; i < order.size(); ++i)
        order[i] = kSectionOf[i] == kSectionOf[i - 1] ? static_cast<uint16_t>(order[i - 1] + 1) : 0;
    return order;
}();

constexpr uint16_t order_of(TextId id)
{
    return kOrder[static_cast<std::size_t>(id)];
}

} // namespace

const BuiltinSection kBuiltinSections[kBuiltinSectionCount] = {
#define LANG_SECTION(Name, InStore) {SectionId::Name, L"" #Name, InStore},
#include "text/langtexts.def"
};

// clang-format off
const BuiltinText kBuiltinTexts[kBuiltinTextCount] = {
#define LANG_ROW(Section, Id, Key, Text, Note) \
    {TextId::Section##_##Id, SectionId::Section, Key, Text, Note, false, order_of(TextId::Section##_##Id)},
#define LANG_SHARED(Section, Key, Text, Note) \
    {TextId::Section##_##Key, SectionId::Section, L"" #Key, Text, Note, true, order_of(TextId::Section##_##Key)},
#include "text/langtexts.def"
};
// clang-format on

} // namespace lang
