#pragma once
// The words with which the measurement parameters name themselves and their
// values: the LANG_WORD rows of the language texts (text/langtexts.def), one
// LangText per word with its language section and key. The language store
// makes the words from its rows and binds each to its entry, so a language
// file renames the parameters too (find_param_word looks a word up by section
// and key). Words of the parameters that no section lists are kept with their
// parameter classes and stay English.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/langtext.h"

namespace lang
{
enum class TextId : uint16_t;
}

namespace k7700
{

// One word per LANG_WORD row of text/langtexts.def, in row order.
enum class ParamWord : uint16_t {
#define LANG_WORD(Section, Key, Word, Text, Note) Word,
#include "text/langtexts.def"
    Count
};

struct ParamWordRow {
    ParamWord id;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* text; // the built-in English
    const wchar_t* note; // for translators; null when there is none
    lang::TextId entry;  // the language entry that shares the word
};

// The entry of a word; made on first use and never destroyed (the language
// store keeps pointers to it).
LangText& param_word(ParamWord word);

// The word's current text into `out`.
inline CString& param_word_text(CString& out, ParamWord word)
{
    out = param_word(word).GetText();
    return out;
}

// The entries of several words, in the given order (a value's text list).
std::vector<const LangText*> param_word_list(std::initializer_list<ParamWord> words);

// An English-only word of the parameters, which no language section lists:
// it shows its built-in text in every language. One entry per text, made on
// first use (safe from any thread) and never destroyed.
const LangText& english_word(const wchar_t* text);

// Every word in ParamWord order.
std::span<const ParamWordRow> param_word_rows();

// The word registered under a section and key; null when there is none.
LangText* find_param_word(std::wstring_view section, std::wstring_view key);

} // namespace k7700
