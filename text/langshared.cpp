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

// The parameter words (LANG_WORD rows), which the store makes from its own
// rows, by id; null for every other text. Made on first use (thread-safe)
// and never destroyed: the parameters and the store keep pointers to them
// and may read them while the program exits.
const std::array<LangText*, kBuiltinTextCount>& store_words()
{
    static const auto* made = [] {
        auto* words = new std::array<LangText*, kBuiltinTextCount>{};
#define LANG_WORD(Section, Key, Word, Text, Note)                                                            \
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
    switch (row.section) {
    case SectionId::Messages:
        // The validation messages of the measurement core.
        return find_word(k7700::Exceptions::message_entries(), row.key);
    default:
        // Parameter names and value texts.
        return store_words()[i];
    }
}

} // namespace lang
