#pragma once
// The language text store: sections of texts addressed by section name and
// key, each with its built-in English default, replaced at run time from a
// language file and a brand file (UTF-16LE text files of "[Section]" headers
// and "Key=Text #note" lines), and written back as such a file.
//
// Texts are immutable once published: an entry holds an atomic pointer to its
// current text, and a load prepares every new text first and then swaps the
// pointers. A text read from any thread is therefore always whole, and a
// reference to it stays valid for the whole run (texts are kept in a pool
// that only grows, bounded by the distinct texts ever loaded).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/cstring.h"

class LangText;

namespace lang
{

enum class SectionId : uint8_t;

// The placeholders of a text: printf conversions in order ("s", "d", "hs"...)
// or "{name}" fields (sorted names). A text with either is used as a format;
// a translation of a printf format must bring exactly the same conversions,
// one of a "{name}" text may bring other fields (they are replaced by text,
// never read as arguments). A safe
// conversion takes no argument for its width and writes through none, and
// its width and precision are at most 1000.
struct Placeholders {
    bool valid = true;                     // false: a '%' that is no complete, safe conversion
    std::vector<std::wstring> conversions; // in order, "%%" left out
    std::vector<std::wstring> named;       // sorted, unique "{name}" fields
    bool IsFormat() const { return valid && (!conversions.empty() || !named.empty()); }
};
Placeholders ParsePlaceholders(std::wstring_view text);
// A translation fits the built-in text: always when the built-in text is no
// printf format, else when it carries the same conversions.
bool TranslationFits(const Placeholders& builtin, std::wstring_view translation);
// The translation of a "{name}" text brings other fields than the built-in
// text (it is used all the same; the difference is logged).
bool NamedFieldsDiffer(const Placeholders& builtin, std::wstring_view translation);

class LanguageEntry
{
  public:
    LanguageEntry(std::wstring key, std::wstring default_text, const wchar_t* note);
    LanguageEntry(const LanguageEntry&) = delete;
    LanguageEntry& operator=(const LanguageEntry&) = delete;

    const std::wstring& Key() const { return key_; }
    const std::wstring& Default() const { return default_.str(); }
    bool HasNote() const { return has_note_; }
    const std::wstring& Note() const { return note_; }
    // The current text; safe from any thread.
    const std::wstring& Text() const { return Current()->str(); }
    // 1 in the file's sense: the text is the built-in default or was marked
    // untranslated ("*") in the language file.
    bool Marked() const { return marked_.load(std::memory_order_acquire); }
    const Placeholders& DefaultPlaceholders() const { return placeholders_; }

  private:
    friend class LanguageSection;
    friend class LanguageStore;
    const CString* Current() const { return text_.load(std::memory_order_acquire); }
    // Publishes a text (which must stay valid for the run) and rebinds the
    // core words that share this entry.
    void Publish(const CString* text, bool marked);

    const std::wstring key_;
    const CString default_; // a CString: core words bind to the texts
    const std::wstring note_;
    const bool has_note_;
    const Placeholders placeholders_;
    std::atomic<const CString*> text_;
    std::atomic<bool> marked_{true};
    std::vector<LangText*> shared_; // the core words bound here; filled at registration
};

// One section: a name and its entries in registration order. Entries are
// registered before the section is used (start-up); afterwards only their
// texts change.
class LanguageSection
{
  public:
    explicit LanguageSection(std::wstring name);
    LanguageSection(const LanguageSection&) = delete;
    LanguageSection& operator=(const LanguageSection&) = delete;

    const std::wstring& Name() const { return name_; }

    // Registers one text with its default, which becomes the current text.
    // Nothing happens (null is returned) when the key or the default is null
    // or the key is registered already.
    const LanguageEntry* Register(const wchar_t* key, const wchar_t* default_text, const wchar_t* note);
    // Registers a text whose default and note are the core word's own text and
    // note, then binds the core word to the entry's text, so that it follows
    // every later load; the binding happens also when the key was registered
    // already (to that entry). Returns the entry of the key.
    const LanguageEntry* RegisterText(const wchar_t* key, LangText& word);

    std::size_t EntryCount() const { return entries_.size(); }
    const LanguageEntry& Entry(std::size_t index) const { return entries_[index]; }
    // Exact, case-sensitive; null when there is no such key.
    const LanguageEntry* FindEntry(std::wstring_view key) const;

    // Every entry gets its default text back and is marked.
    void RestoreDefaults();

    // Appends the entries' lines of a language file (UTF-16LE, CRLF) in
    // registration order: "Key=" the current text with line feeds as "\n",
    // "*" in front when marked, " #" and the note when there is one.
    void WriteEntries(std::string& out) const;

  private:
    friend class LanguageStore;
    LanguageEntry* FindMutable(std::wstring_view key);

    const std::wstring name_;
    std::deque<LanguageEntry> entries_; // deque: entries never move
};

// What a load reports besides the texts: translations refused because their
// conversions did not match the built-in format (they keep the built-in
// text), and translations taken whose named fields differ from the built-in
// text's; every one is also written to the main log.
struct LoadReport {
    bool opened = false;
    std::vector<std::wstring> refused;   // "Section.Key"
    std::vector<std::wstring> differing; // "Section.Key"
};

// The store: an ordered list of sections it does not own. Store operations
// (adding, loading, saving) are serialised; reading texts needs no lock.
class LanguageStore
{
  public:
    LanguageStore() = default;
    LanguageStore(const LanguageStore&) = delete;
    LanguageStore& operator=(const LanguageStore&) = delete;

    // Appends a section unless its name is empty or already in the store.
    // Returns whether it was added.
    bool AddSection(LanguageSection& section);
    // Adds the built-in sections in the order of a written language file
    // (every built-in section but WavAnimation). Done once by language_store().
    void RegisterSections();

    std::size_t SectionCount() const;
    LanguageSection* FindSection(std::wstring_view name) const;

    // Every text of every section back to its default, marked.
    void RestoreAllDefaults();
    // Defaults, then the language file, then the brand file (when its path is
    // not empty): its texts replace those of the language file. Readers see
    // the old texts until the new ones are complete.
    void Load(const std::wstring& language_file, const std::wstring& brand_file);
    // Reads one language file over the current texts, then applies the
    // Localization texts (code page, C library locale with "C" numbers).
    // A file that cannot be opened changes nothing.
    LoadReport LoadFile(const std::wstring& path);
    // Writes every section with its current texts, marks and notes. Returns
    // false when the file could not be created or written completely.
    bool SaveFile(const std::wstring& path) const;

    // Code page of note and notice files without a byte-order mark, from the
    // Localization texts of the last file read; 1252 until then.
    int LanguageCodePage() const { return code_page_.load(std::memory_order_acquire); }

  private:
    class Draft;
    LoadReport ReadInto(Draft& draft, const std::wstring& path) const;
    void Publish(const Draft& draft);
    void ApplyLocalization();

    mutable std::mutex mutex_;               // serialises the operations below
    std::vector<LanguageSection*> sections_; // guarded by mutex_
    std::atomic<int> code_page_{1252};
};

// The program's store with every built-in section registered; made on first
// use (call it at start-up, before other threads read texts).
LanguageStore& language_store();
// The built-in section of an id (also WavAnimation, which is in no store).
const LanguageSection& builtin_section(SectionId section);

} // namespace lang
