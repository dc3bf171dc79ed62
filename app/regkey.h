#pragma once
// A small owner of one key of the program's key store: it opens a key,
// answers whether a value exists, reads a value as raw bytes and writes a
// multi-string value. Every step is written to the main log under the key's
// display name, and every failure is thrown as a utils::UtilsErrorWinError
// with the system error code.
//
// A key is a key file under the settings folder: "<store>/<root>/<subkey>.key"
// (the subkey's '\' separators become folders), an INI file whose section
// "values" holds one entry per value, its data as hex bytes ("hex:41,00,...").
// Opening a key whose file is missing fails with ERROR_FILE_NOT_FOUND.

#include <cstdint>
#include <string>
#include <vector>

class RegKey
{
  public:
    // Access rights (only kept: a key file is read and written alike).
    static constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
    static constexpr uint32_t KEY_SET_VALUE = 0x0002;
    static constexpr uint32_t KEY_READ = 0x20019;

    // The folder that holds the key files: "registry" beside the settings
    // file unless set.
    static void SetStoreFolder(const std::wstring& folder);
    static std::wstring StoreFolder();

    // Opens `subkey` below `root` ("HKEY_LOCAL_MACHINE"...); throws when it
    // cannot ("RegKey %s: error while opening"), logs "RegKey %s: opened".
    RegKey(const std::wstring& displayName, const std::wstring& root, const std::wstring& subkey,
           uint32_t access);
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool ValueExists(const std::wstring& valueName);
    // The value's data; throws when it is missing or empty.
    std::vector<uint8_t>& QueryValue(std::vector<uint8_t>& data, const std::wstring& valueName);
    // The text's non-empty lines, each ending with a zero character, and a
    // final zero character, in UTF-16LE.
    void WriteMultiString(const std::wstring& valueName, const std::wstring& text);

    // The data block WriteMultiString writes.
    static std::vector<uint8_t> MultiStringBlock(const std::wstring& text);

  private:
    std::wstring name_;
    std::wstring file_;
};

// The font check's repair: opens the system font-link key ("FontLink") and,
// when it has no value "Arial", writes the multi-string that links the
// interface font to one holding the missing marks. Errors of the key are
// logged by the key itself and go no further: the start-up goes on.
void CheckFontLink();
