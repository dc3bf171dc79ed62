/*
 * Turns word identifiers, or a section and key, into the shared language entries. Words listed in
 * the language texts come from the language store; the rest live in a table of this file.
 */
#include "model/param/paramwords.h"

#include "text/langshared.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace k7700
{

LangText& param_word(ParamWord word)
{
    const auto i = static_cast<std::size_t>(word);
    const auto rows = param_word_rows();
    if (i >= rows.size())
        throw std::out_of_range("no such parameter word");
    // The language store makes the word from the same row; it is never null.
    return *lang::shared_word(rows[i].entry);
}

std::vector<const LangText*> param_word_list(std::initializer_list<ParamWord> list)
{
    std::vector<const LangText*> entries;
    entries.reserve(list.size());
    for (const ParamWord word : list)
        entries.push_back(&param_word(word));
    return entries;
}

// Entries are keyed by the characters of the text, so equal texts at different addresses share one
// entry.
const LangText& english_word(const wchar_t* text)
{
    static std::mutex lock;
    static auto* entries = new std::map<std::wstring, std::unique_ptr<LangText>>; // guarded by lock
    std::lock_guard<std::mutex> hold(lock);
    // Creates an empty slot for a new text; the lock is held until it is filled.
    std::unique_ptr<LangText>& entry = (*entries)[text];
    if (!entry)
        entry = std::make_unique<LangText>(CString(text));
    return *entry;
}

LangText* find_param_word(std::wstring_view section, std::wstring_view key)
{
    for (const ParamWordRow& row : param_word_rows()) {
        // Compares characters, not pointers; both parts must match exactly.
        if (section == row.section && key == row.key)
            return &param_word(row.id);
    }
    return nullptr;
}

} // namespace k7700
