/*
 * Reads, edits and writes INI-style files behind calls shaped like the Win32 private profile
 * functions. ProfileFile holds a file as plain lines, and queries and edits parse those lines
 * again with parse_line, so comments, blank lines and order survive a change elsewhere in the
 * file. Load records the encoding it found and Save writes the same one back. Calls that take a
 * file name load it anew under one process-wide lock, while functions that take a ProfileFile work
 * on that copy in memory without the lock.
 */
#include "platform/sys/profile.h"

#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cwctype>
#include <locale.h>
#include <mutex>
#include <string_view>
#include <wctype.h>

namespace sys
{

namespace
{

// Serialises every file access of the Win32-shaped calls: a read never sees
// a write of this process half done, and two writes never lose each other's change.
std::mutex& profile_lock()
{
    // The mutex is not recursive, so code that holds it must not call another function here that
    // takes it. GetPrivateProfileIntW, for example, takes no lock itself and leaves that to
    // GetPrivateProfileStringW.
    static std::mutex m;
    return m;
}

constexpr std::wstring_view kBlanks = L" \t\r\n\f\v";

std::wstring_view trim(std::wstring_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool equal_no_case(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && sys::to_upper(a[i]) != sys::to_upper(b[i]))
            return false;
    }
    return true;
}

enum class LineKind { Other, Header, Entry };

// The views point into the line given to parse_line and are valid only while that string exists
// and stays unchanged, so results that outlive the line are copied into wstrings.
struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::wstring_view name;  // section name or key, trimmed
    std::wstring_view value; // entry value, trimmed
};

// Classifies one line: "[name]" (up to the last ']'), "key=value" with a
// non-empty key, or anything else (blank lines, ';' comments, stray text).
ParsedLine parse_line(const std::wstring& line)
{
    ParsedLine p;
    const std::wstring_view t = trim(line);
    if (t.empty() || t.front() == L';')
        return p;
    if (t.front() == L'[') {
        std::wstring_view inner = t.substr(1);
        // The last ']' closes the name, so "[a]b]" names "a]b"; without one the rest of the line
        // is taken, so "[Main" still opens Main.
        const auto close = inner.rfind(L']');
        if (close != std::wstring_view::npos)
            inner = inner.substr(0, close);
        p.kind = LineKind::Header;
        p.name = trim(inner);
        return p;
    }
    // The first '=' splits, so "a=b=c" is the key "a" with the value "b=c".
    const auto eq = t.find(L'=');
    if (eq == std::wstring_view::npos)
        return p;
    const std::wstring_view key = trim(t.substr(0, eq));
    if (key.empty())
        return p;
    p.kind = LineKind::Entry;
    p.name = key;
    p.value = trim(t.substr(eq + 1));
    return p;
}

std::wstring_view unquote(std::wstring_view v)
{
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::wstring trim_trailing(const wchar_t* s)
{
    if (s == nullptr)
        return {};
    std::wstring r(s);
    const auto last = r.find_last_not_of(L" \t");
    r.erase(last == std::wstring::npos ? 0 : last + 1);
    return r;
}

bool has_line_break(const wchar_t* s)
{
    return s != nullptr && std::wstring_view(s).find_first_of(L"\r\n") != std::wstring_view::npos;
}

void set_error_from(int err)
{
    errno = err;
    set_last_error_from_errno();
}

// Loads the profile; 0 or the errno that made it fail.
int load_profile(const std::wstring& path, std::vector<std::wstring>& lines, ProfileFile::Encoding& encoding)
{
    lines.clear();
    // Set before the read, so a profile whose file does not exist yet is later saved in the Ansi
    // form.
    encoding = ProfileFile::Encoding::Ansi;
    std::string bytes;
    // A file cut to nothing gives way to its previous version.
    if (const int err = read_kept_file(path, bytes))
        return err;

    std::wstring text;
    // The byte order mark decides the encoding and is not part of the text; encode puts it back. A
    // file without a mark is taken to be in the ANSI code page.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        encoding = ProfileFile::Encoding::Utf16Le;
        text = utf16le_to_wide(std::string_view(bytes).substr(2));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        encoding = ProfileFile::Encoding::Utf8Bom;
        text = utf8_to_wide(std::string_view(bytes).substr(3));
    } else {
        text = multibyte_to_wide(CP_ACP, bytes);
    }

    std::size_t start = 0;
    // A final line end adds no empty line: "a\r\nb\r\n" gives "a" and "b". Blank lines in between
    // are kept as empty strings, and a last line without a line end is still taken.
    while (start < text.size()) {
        auto end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return 0;
}

std::string encode(const std::vector<std::wstring>& lines, ProfileFile::Encoding encoding)
{
    std::wstring text;
    // Each line gets "\r\n", so a file that came with bare "\n" ends, or without a final line end,
    // changes to this form at its first save.
    for (const auto& line : lines) {
        text += line;
        text += L"\r\n";
    }
    switch (encoding) {
    case ProfileFile::Encoding::Utf16Le:
        return "\xFF\xFE" + wide_to_utf16le(text);
    case ProfileFile::Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + wide_to_utf8(text);
    case ProfileFile::Encoding::Ansi:
        break;
    }
    return wide_to_multibyte(CP_ACP, text);
}

uint32_t copy_value(const std::wstring& s, wchar_t* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    // One place is kept for the NUL: "hello" into a size of 4 gives "hel" and returns 3, which
    // does not count the NUL.
    const std::size_t n = std::min<std::size_t>(s.size(), size - 1);
    std::copy_n(s.data(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<uint32_t>(n);
}

// Packs names as "a\0b\0\0"; when they do not fit, the list is cut so that it
// still ends with two NULs and size - 2 is returned.
template <typename Items, typename Text>
uint32_t copy_list(const Items& items, Text text_of, wchar_t* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::wstring packed;
    for (const auto& item : items) {
        packed += text_of(item);
        packed += L'\0';
    }
    // The names "a" and "bc" pack to 5 characters, "a\0bc\0"; with the closing NUL they need a
    // size of 6, and 5 is returned.
    if (packed.size() + 1 <= size) {
        std::copy(packed.begin(), packed.end(), buffer);
        buffer[packed.size()] = L'\0';
        if (packed.empty() && size >= 2)
            buffer[1] = L'\0';
        return static_cast<uint32_t>(packed.size());
    }
    if (size < 2) {
        buffer[0] = L'\0';
        return 0;
    }
    // With "a" and "bc" and a size of 5, the three characters "a\0b" are copied, NULs go to places
    // 3 and 4, and 3 is returned.
    std::copy_n(packed.data(), size - 2, buffer);
    buffer[size - 2] = L'\0';
    buffer[size - 1] = L'\0';
    return size - 2;
}

// Loads the file for a read under the profile lock; a file that cannot be
// read reads as empty (its error stays the last error).
ProfileFile load_for_read(const wchar_t* file)
{
    // Takes no lock itself: the caller must hold profile_lock.
    ProfileFile profile;
    if (file == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return profile;
    }
    profile.Load(file);
    return profile;
}

} // namespace

bool ProfileFile::Load(const std::wstring& path)
{
    // The lines are cleared before the file is read, so a failed load leaves an empty profile, not
    // the earlier content.
    const int err = load_profile(path, lines_, encoding_);
    if (err == 0)
        return true;
    // WritePrivateProfileStringW relies on these two codes to tell a missing file from one that
    // exists but cannot be read.
    if (err == ENOENT)
        SetLastError(ERROR_FILE_NOT_FOUND);
    else if (err == ENOTDIR)
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        set_error_from(err);
    return false;
}

bool ProfileFile::Save(const std::wstring& path) const
{
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (const int err = replace_kept_file(path, encode(lines_, encoding_))) {
        set_error_from(err);
        return false;
    }
    return true;
}

std::optional<std::wstring> ProfileFile::Get(const std::wstring& section, const std::wstring& key) const
{
    bool in_section = false;
    for (const auto& line : lines_) {
        const ParsedLine p = parse_line(line);
        // A later header with the same name opens the section again, so its blocks act as one and
        // the first match wins. Entries before the first header belong to no section and are not
        // found. Quotes are removed here, while Entries hands out the value with them.
        if (p.kind == LineKind::Header)
            in_section = equal_no_case(p.name, section);
        else if (in_section && p.kind == LineKind::Entry && equal_no_case(p.name, trim(key)))
            return std::wstring(unquote(p.value));
    }
    return std::nullopt;
}

std::vector<std::wstring> ProfileFile::SectionNames() const
{
    std::vector<std::wstring> names;
    for (const auto& line : lines_) {
        const ParsedLine p = parse_line(line);
        if (p.kind != LineKind::Header)
            continue;
        // Names that differ just in case count as one, and the first spelling is kept.
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const std::wstring& n) { return equal_no_case(n, p.name); });
        if (!known)
            names.emplace_back(p.name);
    }
    return names;
}

std::vector<std::wstring> ProfileFile::KeyNames(const std::wstring& section) const
{
    std::vector<std::wstring> keys;
    for (const auto& entry : Entries(section)) {
        const bool known = std::any_of(keys.begin(), keys.end(),
                                       [&](const std::wstring& k) { return equal_no_case(k, entry.first); });
        if (!known)
            keys.push_back(entry.first);
    }
    return keys;
}

std::vector<std::pair<std::wstring, std::wstring>> ProfileFile::Entries(const std::wstring& section) const
{
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    bool in_section = false;
    for (const auto& line : lines_) {
        const ParsedLine p = parse_line(line);
        if (p.kind == LineKind::Header)
            in_section = equal_no_case(p.name, section);
        else if (in_section && p.kind == LineKind::Entry)
            entries.emplace_back(std::wstring(p.name), std::wstring(p.value));
    }
    return entries;
}

// Edits the first block of the section and returns whether a line changed, which lets the caller
// skip the write. The first block is enough: Get reads from the top, so an entry placed there wins
// over one in a later block of the same name.
bool ProfileFile::Set(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    const std::wstring_view wanted_key = trim(key);
    std::size_t header = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = parse_line(lines_[i]);
        if (p.kind == LineKind::Header && equal_no_case(p.name, section)) {
            header = i;
            break;
        }
    }
    if (header == lines_.size()) {
        lines_.push_back(L"[" + section + L"]");
        lines_.push_back(std::wstring(wanted_key) + L"=" + value);
        return true;
    }

    // A new entry goes behind the last entry, not behind the last line, so blank lines and
    // comments before the next header stay there. For "[A]", "x=1", "", "[B]" the position is 2,
    // right after "x=1"; in a section without entries it is right after the header.
    std::size_t insert_at = header + 1;
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        const ParsedLine p = parse_line(lines_[i]);
        if (p.kind == LineKind::Header)
            break;
        if (p.kind != LineKind::Entry)
            continue;
        if (equal_no_case(p.name, wanted_key)) {
            // The stored text is compared with its quotes, so a quoted 1 differs from a bare 1 and
            // is rewritten. p.name points into the line being replaced, which works because the
            // new string is complete before the assignment.
            if (p.value == value)
                return false;
            // The key keeps its spelling in the file.
            lines_[i] = std::wstring(p.name) + L"=" + value;
            return true;
        }
        insert_at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                  std::wstring(wanted_key) + L"=" + value);
    return true;
}

// Removes every match, including repeated keys and later blocks of the section; if one stayed
// behind, Get would find it next.
bool ProfileFile::RemoveKey(const std::wstring& section, const std::wstring& key)
{
    bool in_section = false;
    bool changed = false;
    for (std::size_t i = 0; i < lines_.size();) {
        const ParsedLine p = parse_line(lines_[i]);
        if (p.kind == LineKind::Header)
            in_section = equal_no_case(p.name, section);
        if (in_section && p.kind == LineKind::Entry && equal_no_case(p.name, trim(key))) {
            // The next line moves to index i, so i stays; p points into the erased line and must
            // not be used after this.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        ++i;
    }
    return changed;
}

bool ProfileFile::RemoveSection(const std::wstring& section)
{
    bool in_section = false;
    bool changed = false;
    for (std::size_t i = 0; i < lines_.size();) {
        const ParsedLine p = parse_line(lines_[i]);
        if (p.kind == LineKind::Header)
            in_section = equal_no_case(p.name, section);
        // The header line itself counts as in the section, so it goes too, along with comments and
        // blank lines up to the next header of another name.
        if (in_section) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        ++i;
    }
    return changed;
}

uint32_t GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                  wchar_t* buffer, uint32_t size, const wchar_t* file)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(profile_lock());
    const ProfileFile profile = load_for_read(file);
    // A null section asks for the list of sections and is tested first, so the key does not matter
    // then; a null key asks for the section's keys.
    if (section == nullptr)
        return copy_list(
            profile.SectionNames(), [](const std::wstring& s) { return s; }, buffer, size);
    if (key == nullptr)
        return copy_list(
            profile.KeyNames(section), [](const std::wstring& s) { return s; }, buffer, size);

    const auto value = profile.Get(section, key);
    if (!value) {
        // A key with an empty value is found and gives an empty text; the default is for a key
        // that is absent.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copy_value(trim_trailing(def), buffer, size);
    }
    return copy_value(*value, buffer, size);
}

std::wstring GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                      const wchar_t* file)
{
    // Null names are an error in this overload and do not ask for lists. The value comes back
    // whole, since there is no buffer to fit.
    if (section == nullptr || key == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return trim_trailing(def);
    }
    std::lock_guard<std::mutex> lock(profile_lock());
    const auto value = load_for_read(file).Get(section, key);
    if (!value) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return trim_trailing(def);
    }
    return *value;
}

namespace
{

// Leading blanks, an optional sign and decimal digits; false (value kept)
// without digits or beyond the 32-bit range.
bool parse_profile_int(const std::wstring& text, int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    std::string digits;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        digits += static_cast<char>(text[i++]);
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        digits += static_cast<char>(text[i]);
    // from_chars takes a '-' but not a '+', so the plus is dropped. Text behind the digits is
    // ignored, so "12abc" gives 12, while "-" alone or "3000000000" fails and leaves value
    // untouched.
    if (!digits.empty() && digits[0] == '+')
        digits.erase(0, 1);
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc{} || end == digits.data())
        return false;
    value = number;
    return true;
}

} // namespace

bool ReadProfileInt(const wchar_t* section, const wchar_t* key, int32_t& value, const wchar_t* file)
{
    // The empty default cannot be parsed, so a missing key leaves value as the caller set it, and
    // that acts as the default.
    return parse_profile_int(GetPrivateProfileStringW(section, key, L"", file), value);
}

bool ReadProfileInt(const ProfileFile& profile, const wchar_t* section, const wchar_t* key, int32_t& value)
{
    if (section == nullptr || key == nullptr)
        return false;
    return parse_profile_int(profile.Get(section, key).value_or(std::wstring()), value);
}

std::wstring ReadProfileString(const ProfileFile& profile, const wchar_t* section, const wchar_t* key,
                               const wchar_t* def)
{
    const auto value = section != nullptr && key != nullptr ? profile.Get(section, key) : std::nullopt;
    return value ? *value : trim_trailing(def);
}

ProfileFile ReadProfile(const std::wstring& file)
{
    // The lock covers just the load; the returned copy does not see later changes to the file. A
    // failed read comes back as an empty profile, with the reason in the last error.
    std::lock_guard<std::mutex> lock(profile_lock());
    return load_for_read(file.c_str());
}

uint32_t GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int32_t def, const wchar_t* file)
{
    const std::wstring text = GetPrivateProfileStringW(section, key, L"", file);
    // A missing key and an empty value both give def. Text without digits does not: "abc" gives 0,
    // where ReadProfileInt would report failure.
    if (text.empty())
        return static_cast<uint32_t>(def);

    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    // "0x1F" gives 1 * 16 + 15 = 31; a bare "0" has no second character and stays decimal.
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    uint32_t result = 0; // wraps like the 32-bit original
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        uint32_t digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<uint32_t>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = static_cast<uint32_t>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = static_cast<uint32_t>(c - L'A' + 10);
        else
            break;
        result = result * base + digit;
    }
    // "-5" comes back as 4294967291, which is -5 again after a cast to int32_t.
    return negative ? 0u - result : result;
}

bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* file)
{
    // The file keeps one entry to a line, so a line break inside a name or value would turn the
    // rest into a line of its own, perhaps an entry or a header.
    if (section == nullptr || file == nullptr || has_line_break(section) || has_line_break(key) ||
        has_line_break(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Held from the load to the save, because the save replaces the whole file.
    std::lock_guard<std::mutex> lock(profile_lock());

    ProfileFile profile;
    bool missing = false;
    if (!profile.Load(file)) {
        const uint32_t err = GetLastError();
        missing = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
        if (!missing)
            return false; // never replace a file that exists but could not be read
        if (key == nullptr || value == nullptr)
            return true; // nothing to remove
    }

    bool changed;
    if (key == nullptr)
        changed = profile.RemoveSection(section);
    else if (value == nullptr)
        changed = profile.RemoveKey(section, key);
    else
        changed = profile.Set(section, key, value);
    // An edit that changed nothing leaves the file untouched.
    if (!changed && !missing)
        return true;
    return profile.Save(file);
}

uint32_t GetPrivateProfileSectionNamesW(wchar_t* buffer, uint32_t size, const wchar_t* file)
{
    // The null section selects the list of sections; the lock is taken inside that call, so none
    // is taken here.
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, file);
}

uint32_t GetPrivateProfileSectionW(const wchar_t* section, wchar_t* buffer, uint32_t size,
                                   const wchar_t* file)
{
    if (buffer == nullptr || size == 0 || section == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(profile_lock());
    const auto entries = load_for_read(file).Entries(section);
    return copy_list(
        entries, [](const std::pair<std::wstring, std::wstring>& e) { return e.first + L"=" + e.second; },
        buffer, size);
}

std::vector<std::wstring> GetPrivateProfileSectionNames(const wchar_t* file)
{
    std::lock_guard<std::mutex> lock(profile_lock());
    return load_for_read(file).SectionNames();
}

std::vector<std::pair<std::wstring, std::wstring>> GetPrivateProfileSection(const wchar_t* section,
                                                                            const wchar_t* file)
{
    // Unlike GetPrivateProfileSectionW, a null section gives an empty list without setting the
    // last error.
    if (section == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(profile_lock());
    return load_for_read(file).Entries(section);
}

} // namespace sys
