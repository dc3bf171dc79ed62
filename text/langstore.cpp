#include "text/langstore.h"

#include "core/base/langtext.h"
#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wholefile.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <limits>
#include <unordered_map>

namespace lang
{

namespace
{

// One read of a language file returns at most this many 16-bit characters,
// up to and including the line feed; a longer line arrives in pieces.
constexpr std::size_t kMaxLineUnits = 1023;

// White space as the C library's wide test counts it in a Unicode locale
// (no-break spaces are not white space); fixed, so reading a file does not
// depend on the process locale.
bool IsSpace(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Texts that have been current once stay allocated for the whole run, so a
// reference handed out by Text() or bound into a core word never dangles.
// Never destroyed: words may be read while the program exits.
const CString* Intern(std::wstring text)
{
    static std::mutex* mutex = new std::mutex;
    static auto* pool = new std::unordered_map<std::wstring, CString>;
    std::lock_guard<std::mutex> lock(*mutex);
    auto it = pool->find(text);
    if (it == pool->end()) {
        CString value(text);
        it = pool->emplace(std::move(text), std::move(value)).first;
    }
    return &it->second;
}

void ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to)
{
    for (std::size_t pos = s.find(from); pos != std::wstring::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// The 16-bit characters of a file, handed out line by line.
class LineReader
{
  public:
    explicit LineReader(const std::string& bytes) : bytes_(bytes) {}

    bool Next(std::wstring& line)
    {
        const std::size_t units = bytes_.size() / 2; // an odd last byte is no character
        if (pos_ >= units)
            return false;
        std::size_t end = pos_;
        while (end < units && end - pos_ < kMaxLineUnits) {
            const bool lf = bytes_[2 * end] == '\n' && bytes_[2 * end + 1] == '\0';
            ++end;
            if (lf)
                break;
        }
        line = sys::utf16le_to_wide(std::string_view(bytes_).substr(2 * pos_, 2 * (end - pos_)));
        pos_ = end;
        return true;
    }

  private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

// The value of the decimal digits after leading white space, up to the first
// other character; 0 when there are none or the number does not fit.
int LeadingNumber(std::wstring_view s)
{
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    long long value = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        value = value * 10 + (s[i] - L'0');
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return static_cast<int>(value);
}

// Every category of the C library's locale but the numeric one, which stays
// "C" so that numbers keep the point as decimal separator in every language
// (setting all categories and then numbers back to "C" would let other
// threads format numbers in the language's way in between). False when the
// library does not know the name; nothing changes then.
bool SetLocaleButNumbers(const char* name)
{
    if (!std::setlocale(LC_CTYPE, name))
        return false;
    for (const int category : {LC_COLLATE, LC_TIME, LC_MONETARY, LC_MESSAGES})
        std::setlocale(category, name);
    return true;
}

} // namespace

// ---- placeholders ---------------------------------------------------------

namespace
{

// The widest field and the longest precision a text may ask for: a
// translated "%999999999s" would have the formatter pad to gigabytes.
constexpr unsigned kMaxFieldSize = 1000;

// Skips the digits at t[j]; false when their number exceeds kMaxFieldSize.
bool SkipFieldNumber(std::wstring_view t, std::size_t& j)
{
    unsigned n = 0;
    for (; j < t.size() && t[j] >= L'0' && t[j] <= L'9'; ++j) {
        n = n * 10 + static_cast<unsigned>(t[j] - L'0');
        if (n > kMaxFieldSize)
            return false;
    }
    return true;
}

// One printf conversion at text[i] == '%'. Returns the characters it spans
// (0 when it is no complete, safe conversion) and its kind ("" for "%%").
std::size_t ParseConversion(std::wstring_view t, std::size_t i, std::wstring& kind)
{
    std::size_t j = i + 1;
    if (j < t.size() && t[j] == L'%') {
        kind.clear();
        return 2;
    }
    while (j < t.size() && std::wstring_view(L"-+ #0").find(t[j]) != std::wstring_view::npos)
        ++j;
    if (!SkipFieldNumber(t, j))
        return 0;
    if (j < t.size() && t[j] == L'.') {
        ++j;
        if (!SkipFieldNumber(t, j))
            return 0;
    }
    // Size prefixes of the program's formatter.
    static constexpr std::wstring_view kPrefixes[] = {L"I64", L"I32", L"hh", L"ll", L"h", L"l",
                                                      L"L",   L"z",   L"j",  L"t",  L"w", L"I"};
    std::wstring prefix;
    for (std::wstring_view p : kPrefixes) {
        if (t.substr(j, p.size()) == p) {
            prefix = p;
            j += p.size();
            break;
        }
    }
    // No "*" (it takes an argument) and no "n" (it writes through one).
    static constexpr std::wstring_view kConversions = L"diuoxXcCsSfFeEgGaAp";
    if (j >= t.size() || kConversions.find(t[j]) == std::wstring_view::npos)
        return 0;
    const wchar_t conv = t[j] == L'i' ? L'd' : t[j];
    kind = prefix + conv;
    return j + 1 - i;
}

} // namespace

Placeholders ParsePlaceholders(std::wstring_view t)
{
    Placeholders p;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == L'%') {
            std::wstring kind;
            const std::size_t n = ParseConversion(t, i, kind);
            if (n == 0) {
                p.valid = false;
                ++i;
                continue;
            }
            if (!kind.empty())
                p.conversions.push_back(kind);
            i += n;
            continue;
        }
        if (t[i] == L'{') {
            std::size_t j = i + 1;
            while (j < t.size() &&
                   ((t[j] >= L'a' && t[j] <= L'z') || (t[j] >= L'A' && t[j] <= L'Z') || t[j] == L'_'))
                ++j;
            if (j > i + 1 && j < t.size() && t[j] == L'}') {
                p.named.emplace_back(t.substr(i + 1, j - i - 1));
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    std::sort(p.named.begin(), p.named.end());
    p.named.erase(std::unique(p.named.begin(), p.named.end()), p.named.end());
    return p;
}

bool TranslationFits(const Placeholders& builtin, std::wstring_view translation)
{
    if (!builtin.IsFormat())
        return true;
    // A "{name}" text is filled by replacing its fields, never by printf: a
    // '%' in it is an ordinary letter, and a field it lacks or adds reads no
    // argument, so the translation is used as the language file assigns it.
    if (!builtin.named.empty())
        return true;
    const Placeholders t = ParsePlaceholders(translation);
    return t.valid && t.conversions == builtin.conversions;
}

bool NamedFieldsDiffer(const Placeholders& builtin, std::wstring_view translation)
{
    return !builtin.named.empty() && ParsePlaceholders(translation).named != builtin.named;
}

// ---- entries and sections -------------------------------------------------

LanguageEntry::LanguageEntry(std::wstring key, std::wstring default_text, const wchar_t* note)
    : key_(std::move(key)), default_(std::move(default_text)), note_(note ? note : L""),
      has_note_(note != nullptr), placeholders_(ParsePlaceholders(default_.str())), text_(&default_)
{
}

void LanguageEntry::Publish(const CString* text, bool marked)
{
    text_.store(text, std::memory_order_release);
    marked_.store(marked, std::memory_order_release);
    for (LangText* word : shared_)
        word->Bind(text);
}

LanguageSection::LanguageSection(std::wstring name) : name_(std::move(name)) {}

const LanguageEntry* LanguageSection::FindEntry(std::wstring_view key) const
{
    for (const LanguageEntry& e : entries_) {
        if (e.Key() == key)
            return &e;
    }
    return nullptr;
}

LanguageEntry* LanguageSection::FindMutable(std::wstring_view key)
{
    return const_cast<LanguageEntry*>(FindEntry(key));
}

const LanguageEntry* LanguageSection::Register(const wchar_t* key, const wchar_t* default_text,
                                               const wchar_t* note)
{
    if (!key || !default_text || FindEntry(key))
        return nullptr;
    return &entries_.emplace_back(key, default_text, note);
}

const LanguageEntry* LanguageSection::RegisterText(const wchar_t* key, LangText& word)
{
    LanguageEntry* entry = key ? FindMutable(key) : nullptr;
    if (key && !entry)
        entry = &entries_.emplace_back(key, word.GetKey().str(), word.GetNote());
    if (!entry)
        return nullptr;
    if (std::find(entry->shared_.begin(), entry->shared_.end(), &word) == entry->shared_.end())
        entry->shared_.push_back(&word);
    word.Bind(entry->Current());
    return entry;
}

void LanguageSection::WriteEntries(std::string& out) const
{
    for (const LanguageEntry& entry : entries_) {
        std::wstring text = entry.Text();
        ReplaceAll(text, L"\n", L"\\n");
        std::wstring line = entry.Key() + L"=" + (entry.Marked() ? L"*" : L"") + text;
        if (entry.HasNote())
            line += L" #" + entry.Note();
        out += sys::wide_to_utf16le(line + L"\r\n");
    }
}

void LanguageSection::RestoreDefaults()
{
    for (LanguageEntry& e : entries_)
        e.Publish(&e.default_, true);
}

// ---- the store ------------------------------------------------------------

// The texts a load is preparing, per section of the store and entry; they
// become current all together when the load is complete.
class LanguageStore::Draft
{
  public:
    struct Slot {
        const CString* text;
        bool marked;
    };

    enum class Start { Current, Defaults };

    Draft(const std::vector<LanguageSection*>& sections, Start start)
    {
        slots_.resize(sections.size());
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const LanguageSection& section = *sections[s];
            for (std::size_t e = 0; e < section.EntryCount(); ++e) {
                const LanguageEntry& entry = section.Entry(e);
                slots_[s].push_back(start == Start::Current ? Slot{entry.Current(), entry.Marked()}
                                                            : Slot{&entry.default_, true});
            }
        }
    }

    Slot& at(std::size_t section, std::size_t entry) { return slots_[section][entry]; }
    const Slot& at(std::size_t section, std::size_t entry) const { return slots_[section][entry]; }

  private:
    std::vector<std::vector<Slot>> slots_;
};

bool LanguageStore::AddSection(LanguageSection& section)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (section.Name().empty())
        return false;
    for (const LanguageSection* s : sections_) {
        if (s->Name() == section.Name())
            return false;
    }
    sections_.push_back(&section);
    return true;
}

std::size_t LanguageStore::SectionCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sections_.size();
}

LanguageSection* LanguageStore::FindSection(std::wstring_view name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (LanguageSection* s : sections_) {
        if (s->Name() == name)
            return s;
    }
    return nullptr;
}

void LanguageStore::RestoreAllDefaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (LanguageSection* s : sections_)
        s->RestoreDefaults();
}

namespace
{

void LogRefused(const std::wstring& path, const LoadReport& report)
{
    for (const std::wstring& name : report.refused) {
        MainLog.Log(0, L"Language file " + path + L": the placeholders of " + name +
                           L" differ from the built-in text; the built-in text is used");
    }
    for (const std::wstring& name : report.differing) {
        MainLog.Log(0, L"Language file " + path + L": the named fields of " + name +
                           L" differ from the built-in text; the translation is used");
    }
}

} // namespace

void LanguageStore::Load(const std::wstring& language_file, const std::wstring& brand_file)
{
    std::unique_lock<std::mutex> lock(mutex_);
    Draft draft(sections_, Draft::Start::Defaults);
    const LoadReport language = ReadInto(draft, language_file);
    LoadReport brand;
    if (!brand_file.empty())
        brand = ReadInto(draft, brand_file);
    Publish(draft);
    if (language.opened || brand.opened)
        ApplyLocalization();
    lock.unlock();
    LogRefused(language_file, language);
    LogRefused(brand_file, brand);
}

LoadReport LanguageStore::LoadFile(const std::wstring& path)
{
    std::unique_lock<std::mutex> lock(mutex_);
    Draft draft(sections_, Draft::Start::Current);
    LoadReport report = ReadInto(draft, path);
    if (!report.opened)
        return report;
    Publish(draft);
    ApplyLocalization();
    lock.unlock();
    LogRefused(path, report);
    return report;
}

LoadReport LanguageStore::ReadInto(Draft& draft, const std::wstring& path) const
{
    LoadReport report;
    std::string bytes;
    // Saves of the file that were cut short leave fresh files beside it;
    // the load clears them.
    const sys::LoadResult read = sys::safe_load_path(
        path, [&bytes](const std::wstring& file) { return sys::read_whole_file(file, bytes) == 0; });
    if (!read.Ok())
        return report;
    report.opened = true;

    LineReader reader(bytes);
    std::wstring line;

    // The text of one "Key=Text" line for one entry.
    auto apply = [&](std::size_t s, std::size_t e, std::wstring_view raw) {
        const LanguageEntry& entry = sections_[s]->Entry(e);
        std::wstring_view t = Trim(raw);
        if (const std::size_t hash = t.find(L'#'); hash != std::wstring_view::npos)
            t = Trim(t.substr(0, hash)); // the note for translators
        bool marked = false;
        if (!t.empty() && t.front() == L'*') {
            marked = true; // still untranslated
            t.remove_prefix(std::min(t.find_first_not_of(L'*'), t.size()));
        }
        std::wstring text(t);
        ReplaceAll(text, L"\\n", L"\n");
        Draft::Slot& slot = draft.at(s, e);
        if (!TranslationFits(entry.DefaultPlaceholders(), text)) {
            // A translated format with other placeholders would read its
            // arguments wrongly: keep the built-in text.
            slot = {&entry.default_, true};
            report.refused.push_back(sections_[s]->Name() + L"." + entry.Key());
            return;
        }
        if (NamedFieldsDiffer(entry.DefaultPlaceholders(), text))
            report.differing.push_back(sections_[s]->Name() + L"." + entry.Key());
        slot = {text == entry.Default() ? &entry.default_ : Intern(std::move(text)), marked};
    };

    // The lines of one section, up to an empty line, a line without "=" (or
    // starting with it), or the end of the file.
    auto read_entries = [&](std::size_t s) {
        const LanguageSection& section = *sections_[s];
        std::size_t expected = 0;
        while (reader.Next(line)) {
            const std::wstring_view l = Trim(line);
            const std::size_t eq = l.find(L'=');
            if (l.empty() || eq == std::wstring_view::npos || eq == 0)
                return;
            const std::wstring_view key = Trim(l.substr(0, eq));
            std::size_t index = section.EntryCount();
            if (expected < section.EntryCount() && section.Entry(expected).Key() == key) {
                index = expected;
            } else {
                for (std::size_t e = 0; e < section.EntryCount(); ++e) {
                    if (section.Entry(e).Key() == key) {
                        index = e;
                        break;
                    }
                }
            }
            expected = index + 1;
            if (index < section.EntryCount())
                apply(s, index, l.substr(eq + 1));
        }
    };

    std::size_t expected = 0;
    while (reader.Next(line)) {
        const std::wstring_view l = Trim(line);
        const std::size_t open = l.find(L'[');
        if (open == std::wstring_view::npos)
            continue;
        const std::size_t close = l.find(L']', open + 1);
        if (close == std::wstring_view::npos || close == open + 1)
            continue;
        const std::wstring_view name = l.substr(open + 1, close - open - 1);
        std::size_t index = sections_.size();
        if (expected < sections_.size() && sections_[expected]->Name() == name) {
            index = expected;
        } else {
            for (std::size_t s = 0; s < sections_.size(); ++s) {
                if (sections_[s]->Name() == name) {
                    index = s;
                    break;
                }
            }
        }
        expected = index + 1;
        if (index < sections_.size())
            read_entries(index);
        else
            expected = sections_.size();
    }
    return report;
}

void LanguageStore::Publish(const Draft& draft)
{
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        LanguageSection& section = *sections_[s];
        for (std::size_t e = 0; e < section.EntryCount(); ++e) {
            LanguageEntry& entry = section.entries_[e];
            const Draft::Slot& slot = draft.at(s, e);
            if (slot.text != entry.Current() || slot.marked != entry.Marked())
                entry.Publish(slot.text, slot.marked);
        }
    }
}

void LanguageStore::ApplyLocalization()
{
    const LanguageSection* localization = nullptr;
    for (const LanguageSection* s : sections_) {
        if (s->Name() == L"Localization")
            localization = s;
    }
    const LanguageEntry* code_page = localization ? localization->FindEntry(L"CodePageNum") : nullptr;
    const LanguageEntry* locale = localization ? localization->FindEntry(L"Locale") : nullptr;

    const int cp = code_page ? LeadingNumber(code_page->Text()) : 0;
    code_page_.store(cp == 0 ? 1252 : cp, std::memory_order_release);

    const std::string name = sys::wide_to_utf8(locale ? locale->Text() : std::wstring(L"English"));
    if (!SetLocaleButNumbers(name.c_str()))
        SetLocaleButNumbers("English");
    std::setlocale(LC_NUMERIC, "C");
}

bool LanguageStore::SaveFile(const std::wstring& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = "\xFF\xFE";
    auto put = [&out](std::wstring_view s) { out += sys::wide_to_utf16le(s); };
    for (const LanguageSection* section : sections_) {
        put(L"[" + section->Name() + L"]\r\n");
        section->WriteEntries(out);
        put(L"\r\n");
    }

    // The fresh file must read back as written before it replaces the
    // previous one.
    sys::SaveOptions options;
    options.verify = [&out](const std::wstring& fresh) {
        std::string back;
        return sys::read_whole_file(fresh, back) == 0 && back == out;
    };
    return sys::safe_save(path, out, options).Ok();
}

} // namespace lang
