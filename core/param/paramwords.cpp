#include "core/param/paramwords.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace k7700
{

namespace
{

// One entry per row, in ParamWord order. Made on first use (thread-safe) and
// never destroyed: the language store binds to the entries and may read them
// while the program exits.
std::deque<LangText>& words()
{
    static std::deque<LangText>* made = [] {
        auto* list = new std::deque<LangText>;
        const auto rows = param_word_rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The rows are indexed by the enumeration; a row out of place
            // would give a word another word's text.
            if (static_cast<std::size_t>(rows[i].id) != i)
                throw std::logic_error("parameter word table out of order");
            list->emplace_back(CString(rows[i].text), rows[i].note);
        }
        return list;
    }();
    return *made;
}

} // namespace

LangText& param_word(ParamWord word)
{
    return words().at(static_cast<std::size_t>(word));
}

std::vector<const LangText*> param_word_list(std::initializer_list<ParamWord> list)
{
    std::vector<const LangText*> entries;
    entries.reserve(list.size());
    for (const ParamWord word : list)
        entries.push_back(&param_word(word));
    return entries;
}

const LangText& english_word(const wchar_t* text)
{
    static std::mutex lock;
    static auto* entries = new std::map<std::wstring, std::unique_ptr<LangText>>; // guarded by lock
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<LangText>& entry = (*entries)[text];
    if (!entry)
        entry = std::make_unique<LangText>(CString(text));
    return *entry;
}

LangText* find_param_word(std::wstring_view section, std::wstring_view key)
{
    for (const ParamWordRow& row : param_word_rows()) {
        if (section == row.section && key == row.key)
            return &param_word(row.id);
    }
    return nullptr;
}

} // namespace k7700
