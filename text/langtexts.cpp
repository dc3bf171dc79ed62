/*
 * Builds the built-in language sections from a table on first use and answers text lookups by id,
 * by position or by number. Lookups by id go through an array of entry pointers, and the store is
 * given pointers to the same sections, so a load through the store shows up in the next lookup.
 * Lookups do not need the store to exist: until something is loaded they yield the defaults. Unit,
 * prefix and digit lookups turn a number into an id by offset and therefore depend on the order of
 * the table rows.
 */
#include "text/langtexts.h"

#include "text/langshared.h"
#include "text/langstore.h"
#include "text/langtexts_table.h"
#include "text/limitskeys.h"

#include <array>
#include <deque>

namespace lang
{

namespace
{

// Every built-in section, registered from the table on first use. Never
// destroyed: texts and the core words bound to them may be read while the
// program exits.
struct Builtins {
    // A deque, because sections can be neither copied nor moved, and the store keeps pointers to
    // them.
    std::deque<LanguageSection> sections; // in SectionId order
    std::array<const LanguageEntry*, kBuiltinTextCount> by_id{};

    Builtins()
    {
        for (const BuiltinSection& s : kBuiltinSections)
            sections.emplace_back(s.name);
        // Runs after all sections exist, since a row picks its section by index. A row refused by
        // Register leaves null in by_id, which the lookups turn into an empty text.
        for (const BuiltinText& row : kBuiltinTexts) {
            LanguageSection& section = sections[static_cast<std::size_t>(row.section)];
            // For a shared row the default and note come from the core word, not from the row; if
            // shared_word gives null, the row's own text and note are registered.
            LangText* word = row.shared ? shared_word(row.id) : nullptr;
            by_id[static_cast<std::size_t>(row.id)] =
                word ? section.RegisterText(row.key, *word) : section.Register(row.key, row.text, row.note);
        }
    }
};

Builtins& builtins()
{
    static Builtins* b = new Builtins;
    return *b;
}

const std::wstring& Empty()
{
    static const std::wstring* empty = new std::wstring;
    return *empty;
}

// Only meaningful while the ids from first to first + n follow each other without a gap.
TextId TextOffset(TextId first, int n)
{
    return static_cast<TextId>(static_cast<int>(first) + n);
}

constexpr LimitsKeyPair kLimitsKeys[] = {
    {"limits", TextId::Limits_Limits},
    {"type", TextId::Limits_Type},
    {"brenk", TextId::Limits_TypeBrenk},
    {"iso10816", TextId::Limits_TypeIso20816},
    {"user", TextId::Limits_TypeUser},
    {"none", TextId::Limits_TypeNone},
    {"coef", TextId::Limits_LimitsMultiplier},
    {"alarm_ids", TextId::Limits_Alarm},
    {"lim_vals", TextId::Limits_LimitValue},
    {"lim_unit", TextId::MeasDlg_Unit},
    {"mach_grp", TextId::IsoSettingsDlg_Group},
    {"mach_fnd", TextId::IsoSettingsDlg_Foundation},
    {"rigid", TextId::IsoSettingsDlg_FoundationRigid},
    {"flexible", TextId::IsoSettingsDlg_FoundationFlexible},
    {"add_limit", TextId::Limits_AddLimitValue},
    {"delete_limit", TextId::Limits_delete},
    {"edit_limit", TextId::Limits_edit},
    {"Ok", TextId::Limits_Ok},
    {"Warning", TextId::Limits_Warning},
    {"Alert", TextId::Limits_Alert},
    {"Danger", TextId::Limits_Danger},
    {"MsgNotSortLimits", TextId::Limits_MsgNotSortLimits},
    {"MsgIsoSelGrpWrn", TextId::Limits_MsgIsoSelGrpWrn},
    {"invalid_value", TextId::Messages_InvalidValue},
    {"null_value", TextId::Messages_InvalidValue},
};

// The unit names are registered for ids 2 to 15 and 18 to 117 in a row.
static_assert(static_cast<int>(TextId::Common_Unit_18) == static_cast<int>(TextId::Common_Unit_15) + 1);
// Ids 2 to 15 take offsets 0 to 13 and ids 18 to 117 take 14 to 113, so a row added or removed in
// between stops the build.
static_assert(static_cast<int>(TextId::Common_Unit_117) - static_cast<int>(TextId::Common_Unit_2) == 113);
static_assert(static_cast<int>(TextId::Common_Prefix_5) == static_cast<int>(TextId::Common_Prefix_3) + 1);
static_assert(static_cast<int>(TextId::Common_Prefix_12) - static_cast<int>(TextId::Common_Prefix_0) == 11);

} // namespace

void LanguageStore::RegisterSections()
{
    Builtins& b = builtins();
    // The index is shared: sections[i] was built from kBuiltinSections[i], so both must keep the
    // same order.
    for (std::size_t i = 0; i < b.sections.size(); ++i) {
        if (kBuiltinSections[i].in_store)
            AddSection(b.sections[i]);
    }
}

LanguageStore& language_store()
{
    // Sections are registered inside the initialiser, so no caller gets a store that is still
    // being filled.
    static LanguageStore* store = [] {
        auto* s = new LanguageStore;
        s->RegisterSections();
        return s;
    }();
    return *store;
}

const LanguageSection& builtin_section(SectionId section)
{
    return builtins().sections[static_cast<std::size_t>(section)];
}

const std::wstring& text(TextId id)
{
    const auto i = static_cast<std::size_t>(id);
    const LanguageEntry* entry = i < kBuiltinTextCount ? builtins().by_id[i] : nullptr;
    return entry ? entry->Text() : Empty();
}

const std::wstring& default_text(TextId id)
{
    const auto i = static_cast<std::size_t>(id);
    const LanguageEntry* entry = i < kBuiltinTextCount ? builtins().by_id[i] : nullptr;
    return entry ? entry->Default() : Empty();
}

const std::wstring& text_at(SectionId section, int position)
{
    const auto s = static_cast<std::size_t>(section);
    if (s >= static_cast<std::size_t>(kBuiltinSectionCount) || position < 0)
        return Empty();
    const LanguageSection& sec = builtins().sections[s];
    // Positions count registered entries, not table rows: a refused row takes no position and
    // later ones move up.
    return static_cast<std::size_t>(position) < sec.EntryCount() ? sec.Entry(position).Text() : Empty();
}

const std::wstring& alphabet_text(int digit)
{
    return digit >= 0 && digit <= 9 ? text(TextOffset(TextId::Alphabet_0, digit)) : Empty();
}

const std::wstring& unit_name_text(int unit_id)
{
    if (unit_id >= 2 && unit_id <= 15)
        return text(TextOffset(TextId::Common_Unit_2, unit_id - 2));
    if (unit_id >= 18 && unit_id <= 117)
        return text(TextOffset(TextId::Common_Unit_18, unit_id - 18));
    return Empty();
}

const std::wstring& prefix_name_text(int prefix)
{
    if (prefix >= 0 && prefix <= 3)
        return text(TextOffset(TextId::Common_Prefix_0, prefix));
    // Prefix 4 has no row, so counting restarts at Common_Prefix_5: prefix 7 gives offset 2, which
    // is Common_Prefix_7.
    if (prefix >= 5 && prefix <= 12)
        return text(TextOffset(TextId::Common_Prefix_5, prefix - 5));
    return Empty();
}

int language_code_page()
{
    return language_store().LanguageCodePage();
}

std::span<const LimitsKeyPair> limits_key_pairs()
{
    return kLimitsKeys;
}

} // namespace lang
