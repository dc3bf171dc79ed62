#include "text/langshared.h"

#include "core/base/exceptions.h"
#include "core/param/paramwords.h"
#include "text/langtexts_table.h"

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
        // Parameter names and value texts of the measurement core.
        return k7700::find_param_word(kBuiltinSections[static_cast<int>(row.section)].name, row.key);
    }
}

} // namespace lang
