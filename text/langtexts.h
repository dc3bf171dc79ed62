#pragma once
// Typed access to the language texts: one id per built-in text, and per
// section a function per text named like its key (a key that is a C++
// keyword gets a trailing "_"). Texts selected by number (keypad letters,
// unit and prefix names, texts by position) have functions of their own.
// Ids and functions are expanded from the rows of langtexts.def.
//
// Every function returns the current text: the language file's, or the
// built-in English. Reading is safe from any thread, also while a language
// file loads; the returned reference stays valid for the whole run (a later
// load binds a new text, it does not change the one returned).

#include <cstdint>
#include <string>

namespace lang
{

// The sections in the order of a written language file; WavAnimation is
// built like the others but is not part of the store.
enum class SectionId : uint8_t {
#define LANG_SECTION(Name, InStore) Name,
#include "text/langtexts.def"
};
inline constexpr int kBuiltinSectionCount = 0
#define LANG_SECTION(Name, InStore) +1
#include "text/langtexts.def"
    ;

// One id per text, named Section_Key (Section_Id for a text read by number).
enum class TextId : uint16_t {
#define LANG_ROW(Section, Id, Key, Text, Note) Section##_##Id,
#include "text/langtexts.def"
};
inline constexpr int kBuiltinTextCount = 0
#define LANG_ROW(Section, Id, Key, Text, Note) +1
#include "text/langtexts.def"
    ;

// The current text of a built-in entry.
const std::wstring& text(TextId id);
// Its built-in English text.
const std::wstring& default_text(TextId id);
// The text at a position (from 0, in registration order) of a section;
// an empty text outside the section.
const std::wstring& text_at(SectionId section, int position);
// Keypad letters of a digit key 0 to 9 (section Alphabet); empty otherwise.
const std::wstring& alphabet_text(int digit);
// Long name of a unit by unit id (section Common); empty for the ids 0, 1,
// 16, 17 and every id outside 0 to 117, which have no registered name.
const std::wstring& unit_name_text(int unit_id);
// Name of a unit prefix by prefix index (section Common); empty for 4 (no
// prefix) and every index outside 0 to 12.
const std::wstring& prefix_name_text(int prefix);
// Code page of note and notice files without a byte-order mark, from the
// Localization texts of the last loaded language file (1252 by default).
int language_code_page();

// Per section a namespace, per text with a key a function of the key's name.
#define LANG_SECTION(Name, InStore)                                                                          \
    namespace Name                                                                                           \
    {                                                                                                        \
    }
#define LANG_TEXT(Section, Key, Text, Note)                                                                  \
    namespace Section                                                                                        \
    {                                                                                                        \
    inline const std::wstring& Key()                                                                         \
    {                                                                                                        \
        return ::lang::text(::lang::TextId::Section##_##Key);                                                \
    }                                                                                                        \
    }
#define LANG_TEXT_KEYWORD(Section, Key, Text, Note)                                                          \
    namespace Section                                                                                        \
    {                                                                                                        \
    inline const std::wstring& Key##_()                                                                      \
    {                                                                                                        \
        return ::lang::text(::lang::TextId::Section##_##Key);                                                \
    }                                                                                                        \
    }
#include "text/langtexts.def"

} // namespace lang
