#pragma once
// The built-in table (langtexts_table.cpp, expanded from the rows of
// langtexts.def): the data from which the built-in sections are registered.

#include "text/langtexts.h"

#include <cstdint>

namespace lang
{

struct BuiltinSection {
    SectionId id;
    const wchar_t* name;
    bool in_store; // false: built with its defaults but never in a language file
};

struct BuiltinText {
    TextId id;
    SectionId section;
    const wchar_t* key;
    const wchar_t* text; // the built-in English
    const wchar_t* note; // for translators; nullptr when there is none
    bool shared;         // the same word as a LangText of the measurement core
    uint16_t order;      // position in its section, from 0
};

// In SectionId order, which is the order of a written language file.
extern const BuiltinSection kBuiltinSections[kBuiltinSectionCount];
// Grouped by section in SectionId order, each section in registration order.
extern const BuiltinText kBuiltinTexts[kBuiltinTextCount];

} // namespace lang
