#include "text/langshared.h"

#include "core/base/exceptions.h"
#include "core/base/langtext.h"
#include "text/langtexts_table.h"

#include <array>
#include <span>
#include <string_view>

namespace lang
{

namespace
{

// The core words of one section, by key.
LangText* find_word(std::span<const k7700::Exceptions::MessageEntry> words, std::wstring_view key)
{
    for (const auto& w : words) {
        if (key == w.key)
            return w.entry;
    }
    return nullptr;
}

// The words the store makes from its own rows, by id: the parameter words
// (LANG_WORD rows) and the other shared texts whose subsystem reads them as
// words (the condition report's sentences, the channel-kind, connection and
// all-channels texts, the recorder check's message); null for every other
// text and for the validation messages, which core/base keeps. Made on first
// use (thread-safe) and never destroyed: the parameters and the store keep
// pointers to them and may read them while the program exits.
const std::array<LangText*, kBuiltinTextCount>& store_words()
{
    static const auto* made = [] {
        auto* words = new std::array<LangText*, kBuiltinTextCount>{};
#define LANG_WORD(Section, Key, Word, Text, Note)                                                            \
    (*words)[static_cast<std::size_t>(TextId::Section##_##Key)] = new LangText(CString(Text), Note);
#define LANG_SHARED(Section, Key, Text, Note)                                                                \
    if (SectionId::Section != SectionId::Messages ||                                                         \
        !find_word(k7700::Exceptions::message_entries(), L"" #Key))                                          \
        (*words)[static_cast<std::size_t>(TextId::Section##_##Key)] = new LangText(CString(Text), Note);
#include "text/langtexts.def"
        return words;
    }();
    return *made;
}

} // namespace

LangText* shared_word(TextId id)
{
    const auto i = static_cast<std::size_t>(id);
    if (i >= static_cast<std::size_t>(kBuiltinTextCount))
        return nullptr;
    const BuiltinText& row = kBuiltinTexts[i];
    if (!row.shared)
        return nullptr;
    // The validation messages of the measurement core; every other shared
    // text is a word of the store.
    if (row.section == SectionId::Messages) {
        if (LangText* word = find_word(k7700::Exceptions::message_entries(), row.key))
            return word;
    }
    return store_words()[i];
}

} // namespace lang
