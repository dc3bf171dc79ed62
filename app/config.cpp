/*
 * Keeps a settings file in memory as ordered sections of key and value texts and writes it back
 * when something changed. The constructor reads the file; the typed getters parse the stored text
 * at each call and fall back to the caller's default. The setters go through Store, which notes
 * the changed key in pending_ and marks the document dirty until Save succeeds. ReloadIfChanged
 * uses these notes to put unsaved values back over a file that another writer changed. The
 * InCurrent calls and the parameter lists work on the section named by currentSection_.
 */
#include "app/config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>
#include <sys/stat.h>
#include <type_traits>

#include "core/base/exceptions.h"
#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"

namespace Tools
{

namespace
{

constexpr const wchar_t* kBlanks = L" \t\r\n\f\v";

std::wstring trimmed(const std::wstring& s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::wstring::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// The narrow form of the number at the start of `text` after blanks: an
// optional sign, then the characters that may belong to a number. Stream
// extraction reads the same prefix.
std::string number_prefix(const std::wstring& text)
{
    std::string out;
    size_t i = text.find_first_not_of(kBlanks);
    if (i == std::wstring::npos)
        return out;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Such a character cannot be narrowed and ends the copy. All others are kept, so "12 mm"
        // is passed on whole and it is from_chars that stops after 12.
        if (c > 0x7F)
            break;
        out += static_cast<char>(c);
    }
    return out;
}

// The number at the start of the text (an optional sign, then as many
// characters as belong to it). Reals must be finite: a stored "nan" or "inf"
// is no setting.
template <typename T> bool parse_number(const std::wstring& text, T& out)
{
    const std::string s = number_prefix(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars does not accept a leading "+", which stream extraction does.
    if (first != last && *first == '+')
        ++first;
    // Reads the longest number at the start and ignores the rest: as an integer "3.7" gives 3. The
    // result does not depend on the locale, and a failed read leaves `out` unchanged.
    const auto [ptr, ec] = std::from_chars(first, last, out);
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(out))
            return false;
    }
    // A number too large for T sets `ec` although its digits were read, so it is refused here as
    // well.
    return ec == std::errc() && ptr != first;
}

void log_invalid(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    MainLog.LogFormat(0, L"Config: [%s] %s: \"%s\" is not valid, the default is used", section.c_str(),
                      key.c_str(), value.c_str());
}

// An absent or empty value gives the default silently; one that is no number or lies outside T
// gives it with a log line. Reading into 64 bits first is what makes the range visible: 70000 is
// refused for a 16-bit type instead of becoming 4464. Both limits of T must fit into int64_t.
template <typename T>
T get_integer(const Config& doc, const std::wstring& section, const std::wstring& key, T def)
{
    const std::wstring* text = doc.Find(section, key);
    if (text == nullptr || text->empty())
        return def;
    int64_t v = 0;
    if (!parse_number(*text, v) || v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        log_invalid(section, key, *text);
        return def;
    }
    return static_cast<T>(v);
}

} // namespace

// ------------------------------------------------------------ ConfigSection

const std::wstring* ConfigSection::Find(const std::wstring& key) const
{
    // keyIndex_ holds positions in entries_, which itself keeps the order of the file. The
    // returned pointer leads into entries_, so do not hold it while the section is changed.
    const auto it = keyIndex_.find(key);
    return it == keyIndex_.end() ? nullptr : &entries_[it->second].second;
}

// Returns true only if the stored text really changed. Store relies on this to leave the document
// clean, and ReadFile to list just the differences.
bool ConfigSection::Assign(const std::wstring& key, const std::wstring& value)
{
    const auto it = keyIndex_.find(key);
    if (it == keyIndex_.end()) {
        // The size before the append is the position the new entry will get, so the index has to
        // be filled first.
        keyIndex_.emplace(key, static_cast<uint32_t>(entries_.size()));
        entries_.emplace_back(key, value);
        return true;
    }
    std::wstring& stored = entries_[it->second].second;
    if (stored == value)
        return false;
    stored = value;
    return true;
}

// ---------------------------------------------------------------- helpers

std::vector<std::wstring> config_lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // The "<=" lets the last line through when no line break follows it. An empty text makes one
    // pass, and its blank line is dropped. The "\r" of a "\r\n" ending goes with the trimming.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = trimmed(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::wstring decode_config_bytes(const std::string& bytes)
{
    // The byte order mark decides the encoding. Char literals are compared because a plain char
    // may be signed, and then would not equal the integer 0xFF.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return sys::utf16le_to_wide(std::string_view(bytes).substr(2));
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        std::string swapped = bytes.substr(2);
        // Turns big-endian pairs into little-endian ones so that one decoder serves both; a single
        // byte left at the end stays where it is.
        for (size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        return sys::utf16le_to_wide(swapped);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return sys::utf8_to_wide(std::string_view(bytes).substr(3));
    // Without a mark, the bytes are taken as text of the ANSI code page.
    return sys::multibyte_to_wide(sys::CP_ACP, bytes);
}

// ------------------------------------------------------------------ Config

bool config_bytes_whole(const std::string& bytes, bool strayBytes)
{
    // An empty file counts as damaged, so ReadFile goes to the previous version instead of
    // starting with no settings.
    if (bytes.empty())
        return false;
    const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                             (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    // UTF-16 units are two bytes long, so an odd size means that the file was cut within one.
    if (utf16 && bytes.size() % 2 != 0)
        return false;
    const std::wstring text = decode_config_bytes(bytes);
    for (const wchar_t c : text) {
        // Control characters and U+FFFD, the mark of undecodable input, point to damage, unless
        // the caller allows them with strayBytes.
        if (!strayBytes && ((c < 0x20 && c != L'\t' && c != L'\r' && c != L'\n') || c == 0x7F || c == 0xFFFD))
            return false;
    }
    // Lines that are neither sections nor entries are passed over when read;
    // but a text without any section, or whose last line is cut before its
    // '=', is not a settings file that was written whole.
    const std::vector<std::wstring> lines = config_lines(text);
    // A document without sections is saved as the byte order mark alone. It has to pass as whole,
    // or the previous version would come back after the last section was removed.
    if (lines.empty())
        return true;
    // front() and back() need a non-empty line, which config_lines guarantees.
    const auto is_section = [](const std::wstring& line) {
        return line.front() == L'[' && line.back() == L']';
    };
    if (std::none_of(lines.begin(), lines.end(), is_section))
        return false;
    // "[a]", "x=1", "colo" is refused for its last line. A cut inside a value, "x=1" left of
    // "x=12", cannot be noticed this way.
    return is_section(lines.back()) || lines.back().find(L'=') != std::wstring::npos;
}

Config::Config(std::wstring path) : path_(std::move(path))
{
    // Taken before the read on purpose: a write landing between the two leaves an older stamp, so
    // the next ReloadIfChanged reads again. In the other order that write would be missed.
    stamp_ = StampOf(path_);
    ReadFile(path_, nullptr);
}

Config::~Config()
{
    // The result is dropped here, so a caller who must know whether the settings were written has
    // to call Save before.
    Save();
}

Config::FileStamp Config::StampOf(const std::wstring& path)
{
    // A missing file gets a stamp as well, one without `exists`, so that a file appearing or
    // vanishing can be told as a change.
    FileStamp s;
    s.known = true;
    struct stat st {
    };
    if (path.empty() || ::stat(sys::wide_to_utf8(path).c_str(), &st) != 0)
        return s;
    s.exists = true;
    // Nanoseconds since the epoch. Size and inode are kept beside it because two writes can fall
    // into the same clock tick.
    s.changed = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = static_cast<int64_t>(st.st_size);
    s.inode = static_cast<uint64_t>(st.st_ino);
    return s;
}

// Adds the section at the end when the name is new, unlike Find, which creates nothing. Do not
// hold the reference while sections are added or removed.
ConfigSection& Config::SectionFor(const std::wstring& name)
{
    const auto it = sectionIndex_.find(name);
    if (it != sectionIndex_.end())
        return sections_[it->second].second;
    sectionIndex_.emplace(name, static_cast<uint32_t>(sections_.size()));
    sections_.emplace_back(name, ConfigSection());
    return sections_.back().second;
}

bool Config::ReadFile(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>* changed,
                      bool replace)
{
    std::string bytes;
    // A damaged file (config_bytes_whole) gives way to its previous version,
    // and is kept aside.
    if (path.empty() ||
        sys::read_kept_file(path, bytes, [](const std::string& b) { return config_bytes_whole(b); }) != 0)
        return false;
    // Emptied only after the file was read, so a failed read leaves the document untouched.
    // Without `replace` the entries are laid over the existing ones.
    if (replace) {
        sections_.clear();
        sectionIndex_.clear();
    }
    std::wstring open;
    for (const std::wstring& line : config_lines(decode_config_bytes(bytes))) {
        if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
            // "[ ]" gives an empty name; the entries under it are then passed over like those
            // before the first section.
            open = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        if (open.empty())
            continue;
        // Only the first "=" separates, so "a=b=c" is the key "a" with the value "b=c".
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            continue;
        const std::wstring key = trimmed(line.substr(0, eq));
        if (key.empty())
            continue;
        // A key given twice keeps its first place and takes the last value. The section is created
        // by its first entry, so a heading with nothing under it is not kept.
        if (SectionFor(open).Assign(key, trimmed(line.substr(eq + 1))) && changed != nullptr)
            changed->emplace_back(open, key);
    }
    return true;
}

bool Config::ReloadIfChanged()
{
    const FileStamp now = StampOf(path_);
    if (now == stamp_)
        return false;
    // Stored even if the read below fails, so the same unreadable file is not tried and logged
    // again at each call.
    stamp_ = now;

    // Remember the unsaved values, take the file as it now is (keys another
    // writer removed go too), then put the unsaved values back: a change made
    // here is never dropped silently. A file that cannot be read leaves the
    // document as it was rather than emptying it.
    std::vector<std::pair<std::pair<std::wstring, std::wstring>, std::wstring>> unsaved;
    // The values are copied, not pointed to, because the read that follows clears the sections.
    // With x=5 unsaved here and x=7 in the new file, x ends as 5, while a key without unsaved
    // changes takes the file's state.
    for (const auto& [section, key] : pending_) {
        if (const std::wstring* value = Find(section, key))
            unsaved.push_back({{section, key}, *value});
    }
    if (!ReadFile(path_, nullptr, true)) {
        MainLog.LogFormat(0, L"Config: %s: changed but unreadable, the document in memory is kept",
                          path_.c_str());
        return false;
    }
    for (const auto& [where, value] : unsaved) {
        const std::wstring* fileValue = Find(where.first, where.second);
        if (fileValue != nullptr && *fileValue != value)
            MainLog.LogFormat(
                0, L"Config: %s: [%s] %s keeps the unsaved \"%s\"; the file's \"%s\" is overridden",
                path_.c_str(), where.first.c_str(), where.second.c_str(), value.c_str(), fileValue->c_str());
        // Assign is enough in place of Store, as the key is still in pending_ and dirty_ is set at
        // the end.
        SectionFor(where.first).Assign(where.second, value);
    }
    // RemoveSection inserts the name into this very set; as it is already there, nothing changes
    // and the loop stays valid.
    for (const std::wstring& name : pendingRemovals_) {
        if (sectionIndex_.count(name) != 0) {
            MainLog.LogFormat(0, L"Config: %s: section [%s] stays removed", path_.c_str(), name.c_str());
            RemoveSection(name);
        }
    }
    // With nothing pending the document now equals the file and needs no write.
    dirty_ = !pending_.empty() || !pendingRemovals_.empty();
    return true;
}

void Config::Merge(const std::wstring& path)
{
    std::vector<std::pair<std::wstring, std::wstring>> changed;
    ReadFile(path, &changed);
    for (auto& entry : changed) {
        // A section that came back through the merge must not be removed again by a later reload.
        // This line also has to precede the move, which empties the entry.
        pendingRemovals_.erase(entry.first);
        pending_.insert(std::move(entry));
    }
    // Set even when the merge changed nothing, so Save writes the file each time.
    dirty_ = true;
    Save();
}

std::wstring Config::ToText() const
{
    std::wstring text;
    // Texts are written as they are, without quoting. Blanks around a value are lost when it is
    // read again, and a line break inside it would end it, so callers should store neither.
    for (const auto& [name, section] : sections_) {
        text += L"[" + name + L"]\r\n";
        for (const auto& [key, value] : section.Entries())
            text += key + L"=" + value + L"\r\n";
    }
    return text;
}

bool Config::Save()
{
    if (!dirty_)
        return true;
    if (path_.empty())
        return false;
    // The mark FF FE in front is what decode_config_bytes recognises as little-endian UTF-16. On
    // failure dirty_ and the pending notes remain, so a later Save tries again.
    if (const int err = sys::replace_kept_file(path_, "\xFF\xFE" + sys::wide_to_utf16le(ToText()))) {
        MainLog.LogFormat(0, L"Config: %s cannot be written (errno %d)", path_.c_str(), err);
        saveError_ = err;
        return false;
    }
    saveError_ = 0;
    dirty_ = false;
    pending_.clear();
    pendingRemovals_.clear();
    // Takes the stamp of the file just written; otherwise ReloadIfChanged would treat this write
    // as someone else's.
    stamp_ = StampOf(path_);
    return true;
}

const std::wstring* Config::Find(const std::wstring& section, const std::wstring& key) const
{
    const auto it = sectionIndex_.find(section);
    return it == sectionIndex_.end() ? nullptr : sections_[it->second].second.Find(key);
}

std::wstring Config::GetString(const std::wstring& section, const std::wstring& key,
                               const std::wstring& def) const
{
    // A key with an empty value returns the empty text; only an absent key gives the default. The
    // number getters use the default for both.
    const std::wstring* text = Find(section, key);
    return text == nullptr ? def : *text;
}

int32_t Config::GetInt(const std::wstring& section, const std::wstring& key, int32_t def) const
{
    return get_integer<int32_t>(*this, section, key, def);
}

uint32_t Config::GetUInt(const std::wstring& section, const std::wstring& key, uint32_t def) const
{
    // Read as the standard stream extraction reads an unsigned number: a
    // negative one counts back from 2^32 ("-1" is 4294967295).
    const std::wstring* text = Find(section, key);
    if (text == nullptr || text->empty())
        return def;
    // Signed and 64 bits wide so that -kMax is a true negative number; as a uint32_t it would wrap
    // to 1.
    constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();
    int64_t v = 0;
    if (!parse_number(*text, v) || v < -kMax || v > kMax) {
        log_invalid(section, key, *text);
        return def;
    }
    // For "-1" this is -1 + 4294967295 + 1 = 4294967295; the lowest accepted number, -4294967295,
    // becomes 1.
    return static_cast<uint32_t>(v < 0 ? v + kMax + 1 : v);
}

uint16_t Config::GetUShort(const std::wstring& section, const std::wstring& key, uint16_t def) const
{
    return get_integer<uint16_t>(*this, section, key, def);
}

uint8_t Config::GetByte(const std::wstring& section, const std::wstring& key, uint8_t def) const
{
    // Numbers beyond a byte are cut to their low 8 bits, not refused: 300 gives 44 and -1 gives
    // 255. GetUShort uses the default in such a case.
    return static_cast<uint8_t>(get_integer<int32_t>(*this, section, key, def) & 0xFF);
}

float Config::GetFloat(const std::wstring& section, const std::wstring& key, float def) const
{
    const double wide = GetDouble(section, key, def);
    // Tested in double, because converting a value beyond the range of float is undefined. The
    // default must be finite: it then cannot exceed the limit itself, so a stored text exists here
    // and Find does not return null.
    if (std::fabs(wide) > std::numeric_limits<float>::max()) {
        log_invalid(section, key, *Find(section, key));
        return def;
    }
    return static_cast<float>(wide);
}

double Config::GetDouble(const std::wstring& section, const std::wstring& key, double def) const
{
    const std::wstring* text = Find(section, key);
    if (text == nullptr || text->empty())
        return def;
    double v = 0;
    if (!parse_number(*text, v)) {
        log_invalid(section, key, *text);
        return def;
    }
    return v;
}

bool Config::GetBool(const std::wstring& section, const std::wstring& key, bool def) const
{
    const std::wstring* text = Find(section, key);
    if (text == nullptr || text->empty())
        return def;
    std::wstring lower = *text;
    // Makes the words match in any letter case; other texts, "yes" among them, are logged and give
    // the default.
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    if (lower == L"1" || lower == L"on" || lower == L"true")
        return true;
    if (lower == L"0" || lower == L"off" || lower == L"false")
        return false;
    log_invalid(section, key, *text);
    return def;
}

uint32_t Config::GetActionId(const std::wstring& section, const std::wstring& key, uint32_t def) const
{
    const uint32_t id = GetUInt(section, key, def);
    // Limits the default as well. "-1" is read as 4294967295 and so becomes 31.
    return id > 31 ? 31 : id;
}

bool Config::Store(const std::wstring& section, const std::wstring& key, const std::wstring& text)
{
    // Setting the value already stored does nothing, so it causes no write.
    if (!SectionFor(section).Assign(key, text))
        return false;
    dirty_ = true;
    pending_.emplace(section, key);
    return true;
}

void Config::Set(const std::wstring& section, const std::wstring& key, const std::wstring& text)
{
    Store(section, key, text);
}

void Config::SetInt(const std::wstring& section, const std::wstring& key, int32_t value)
{
    Store(section, key, std::to_wstring(value));
}

void Config::SetUInt(const std::wstring& section, const std::wstring& key, uint32_t value)
{
    Store(section, key, std::to_wstring(value));
}

void Config::SetFloat(const std::wstring& section, const std::wstring& key, float value)
{
    SetDouble(section, key, static_cast<double>(value));
}

void Config::SetDouble(const std::wstring& section, const std::wstring& key, double value)
{
    // "%f" keeps six decimals: 1.5 is stored as "1.500000", and 0.00000025 as "0.000000", which
    // reads back as 0.
    Store(section, key, sys::wformat(L"%f", value));
}

void Config::RemoveSection(const std::wstring& name)
{
    const auto it = sectionIndex_.find(name);
    if (it == sectionIndex_.end())
        return;
    // Copied because the iterator is gone once its index entry is erased.
    const uint32_t at = it->second;
    sections_.erase(sections_.begin() + at);
    sectionIndex_.erase(it);
    // Sections behind the removed one moved up by one place: with position 1 removed, the indexes
    // 2 and 3 become 1 and 2. Without this, lookups would land in the wrong section.
    for (auto& [n, index] : sectionIndex_) {
        if (index > at)
            --index;
    }
    // Their values went with the section, so there is nothing left to put back at a reload. The
    // name is noted instead, so that the removal can be repeated on a newer file.
    for (auto p = pending_.begin(); p != pending_.end();)
        p = p->first == name ? pending_.erase(p) : std::next(p);
    pendingRemovals_.insert(name);
    dirty_ = true;
}

void Config::GetInCurrent(const std::wstring& key, std::wstring& text) const
{
    // An absent key leaves `text` alone, so the caller can put a default in it beforehand.
    if (const std::wstring* value = Find(currentSection_, key))
        text = *value;
}

void Config::SetInCurrent(const std::wstring& key, const std::wstring& text)
{
    Store(currentSection_, key, text);
}

void Config::SetByteInCurrent(const std::wstring& key, uint8_t value)
{
    Store(currentSection_, key, std::to_wstring(value));
}

void Config::SetUShortInCurrent(const std::wstring& key, uint16_t value)
{
    Store(currentSection_, key, std::to_wstring(value));
}

void Config::LoadParams(const k7700::ParamList& list, bool resetOnFailure)
{
    for (const auto& param : list) {
        CString key;
        param->GetNameEx(key);
        const std::wstring text = GetString(currentSection_, key.GetString(), L"");
        bool ok = false;
        if (!text.empty()) {
            try {
                param->SetTextEx2(CString(text.c_str()));
                // Reached only if SetTextEx2 did not throw. Either handler logs the refusal and
                // lets the loop go on, so one bad value does not keep the other parameters from
                // loading.
                ok = true;
            } catch (const k7700::Exceptions::Exception& e) {
                CString message;
                MainLog.LogFormat(0, L"Config: [%s] %s: \"%s\" refused: %s", currentSection_.c_str(),
                                  key.GetString(), text.c_str(), e.GetMessage(message).GetString());
            } catch (const std::exception& e) {
                MainLog.LogFormat(0, L"Config: [%s] %s: \"%s\" refused: %hs", currentSection_.c_str(),
                                  key.GetString(), text.c_str(), e.what());
            }
        }
        // Covers absent, empty and refused values alike; without resetOnFailure the parameter is
        // not reset.
        if (!ok && resetOnFailure)
            param->SetDefault();
    }
}

void Config::SaveParams(const k7700::ParamList& list)
{
    for (const auto& param : list) {
        CString key;
        CString value;
        param->GetNameEx(key);
        param->GetValueTextEx(value);
        // Changes the document only; the file is written by the next Save.
        Store(currentSection_, key.GetString(), value.GetString());
    }
}

std::vector<std::wstring> Config::SectionNames() const
{
    std::vector<std::wstring> names;
    for (const auto& entry : sections_)
        names.push_back(entry.first);
    return names;
}

const ConfigSection* Config::Section(const std::wstring& name) const
{
    const auto it = sectionIndex_.find(name);
    // Null for an unknown name. The pointer leads into sections_, so fetch it again after sections
    // were added or removed.
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second].second;
}

} // namespace Tools
