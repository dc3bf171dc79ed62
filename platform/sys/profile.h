#pragma once
// Private-profile (INI) files with the Windows rules.
//
// Reading: section names and keys are found without regard to letter case;
// blanks around keys and values are dropped; a value enclosed in a matching
// pair of double (or single) quotes loses them; the first of several equal
// keys wins. Lines starting with ';' are comments.
//
// Files are read as UTF-16LE after the mark FF FE, as UTF-8 after the mark
// EF BB BF, and as 8-bit text in the ANSI code page otherwise. A write keeps
// the file's encoding and mark, keeps every other line as it stands (comments
// and blank lines included), ends every line with CR LF, and replaces the file
// through a temporary file in the same folder and a rename. A write to a
// missing file creates an 8-bit (ANSI) file.
//
// Every call reads the file anew; calls are serialised process-wide so that a
// read never sees a half-done write of this process.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sys
{

// One INI file held in memory line by line, so that a change touches only
// the lines it concerns. The Win32-shaped functions below are built on it;
// callers that read or write many keys of one file can use it directly.
class ProfileFile
{
  public:
    enum class Encoding { Ansi, Utf8Bom, Utf16Le };

    // Reads the file. A missing file gives an empty profile (encoding Ansi)
    // and false with the last error ERROR_FILE_NOT_FOUND or
    // ERROR_PATH_NOT_FOUND; a file that exists but cannot be read gives false
    // with the matching error and leaves the profile empty.
    bool Load(const std::wstring& path);
    // Writes the whole profile through a temporary file and a rename. False,
    // with the last error set, when it cannot; the file is then unchanged.
    bool Save(const std::wstring& path) const;

    // The value as GetPrivateProfileStringW returns it (trimmed, outer quotes
    // removed); nothing when the section or key is missing.
    std::optional<std::wstring> Get(const std::wstring& section, const std::wstring& key) const;
    // Section names in file order, each once (spelled as where it first appears).
    std::vector<std::wstring> SectionNames() const;
    // Keys of the section in file order, each once.
    std::vector<std::wstring> KeyNames(const std::wstring& section) const;
    // Entries of the section in file order, trimmed, quotes kept; a key that
    // comes again is listed again.
    std::vector<std::pair<std::wstring, std::wstring>> Entries(const std::wstring& section) const;

    // Each returns true when the profile changed.
    // Sets the first such key of the first such section; appends the key to
    // the section, or the section to the file, when missing.
    bool Set(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    // Removes every line of the key in the section.
    bool RemoveKey(const std::wstring& section, const std::wstring& key);
    // Removes the section's header and all its lines (every section of that name).
    bool RemoveSection(const std::wstring& section);

    Encoding encoding() const { return encoding_; }
    void set_encoding(Encoding e) { encoding_ = e; }
    // The lines as they stand, without line ends.
    const std::vector<std::wstring>& lines() const { return lines_; }

  private:
    std::vector<std::wstring> lines_;
    Encoding encoding_ = Encoding::Ansi;
};

// Value of a key; the default (trailing blanks removed, nullptr meaning "")
// when the file, section or key is missing. With section == nullptr: all
// section names; with key == nullptr: all keys of the section; each name
// ends with a NUL and the list with one more. Results that do not fit are cut:
// a value to size - 1 characters (returning size - 1), a list so that it ends
// with two NULs (returning size - 2). Returns the characters stored, without
// the final NUL.
uint32_t GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                  wchar_t* buffer, uint32_t size, const wchar_t* file);
// The same without a size limit; section and key must be given.
std::wstring GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                      const wchar_t* file);

// The key's value read as an integer (optional blanks and sign, decimal or
// "0x" hexadecimal, reading stops at the first other character; a text that
// does not start with a number gives 0); the default when the key is missing
// or its value empty. Windows returns the 32-bit pattern as UINT.
uint32_t GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int32_t def, const wchar_t* file);
// The key's value read as a signed decimal integer into `value` (leading
// blanks and a sign allowed, reading stops at the first other character);
// `value` stays as it was when the key is missing or its text does not
// start with a number. False in that case.
bool ReadProfileInt(const wchar_t* section, const wchar_t* key, int32_t& value, const wchar_t* file);
// The same on a profile read once by ReadProfile.
bool ReadProfileInt(const ProfileFile& profile, const wchar_t* section, const wchar_t* key, int32_t& value);
// GetPrivateProfileStringW's value on a profile read once by ReadProfile.
std::wstring ReadProfileString(const ProfileFile& profile, const wchar_t* section, const wchar_t* key,
                               const wchar_t* def);
// The file read once under the process-wide lock, for a caller that reads
// many keys of it; a missing or unreadable file gives an empty profile.
ProfileFile ReadProfile(const std::wstring& file);

// key == nullptr removes the whole section, value == nullptr removes the key;
// otherwise the key gets the value. False, with the last error set, when the
// file cannot be read or written, or when a text holds a line break (it would
// split the line and change other entries).
bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* file);

// All section names, as the list form of GetPrivateProfileStringW.
uint32_t GetPrivateProfileSectionNamesW(wchar_t* buffer, uint32_t size, const wchar_t* file);
// All "key=value" lines of the section, each ending with a NUL, the list with
// one more; cut as the list form of GetPrivateProfileStringW.
uint32_t GetPrivateProfileSectionW(const wchar_t* section, wchar_t* buffer, uint32_t size,
                                   const wchar_t* file);

// Unlimited forms of the two lists.
std::vector<std::wstring> GetPrivateProfileSectionNames(const wchar_t* file);
std::vector<std::pair<std::wstring, std::wstring>> GetPrivateProfileSection(const wchar_t* section,
                                                                            const wchar_t* file);

} // namespace sys
