/*
 * Emulates registry keys with INI files, one file per key. The constructor turns root and subkey
 * into a file path and checks that the file exists; after that the object holds only its name and
 * path. Each read or write loads the file afresh, and values pass through to_hex and from_hex on
 * the way. Failures go through fail, which throws, and CheckFontLink is the caller here that
 * catches them.
 */
#include "app/regkey.h"

#include "core/base/stamptext.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"
#include "platform/sys/profile.h"
#include "platform/sys/winerror.h"

#include <cstdio>
#include <filesystem>

namespace
{

constexpr const wchar_t* kSection = L"values";
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kWriteFault = 29;

// Empty means that no folder was set, and StoreFolder then derives the default.
std::wstring& store_folder()
{
    static std::wstring folder;
    return folder;
}

// Patterns with fewer than three %s leave the remaining arguments unused.
std::wstring format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b = {},
                    const std::wstring& c = {})
{
    CString text;
    text.Format(pattern, a.c_str(), b.c_str(), c.c_str());
    return text.GetString();
}

[[noreturn]] void fail(const std::wstring& text, uint32_t code)
{
    throw utils::UtilsErrorWinError(text, text, code);
}

// The bytes 0x41 and 0x00 become "hex:41,00"; no data gives just "hex:".
std::wstring to_hex(const std::vector<uint8_t>& data)
{
    std::wstring text = L"hex:";
    for (size_t i = 0; i < data.size(); ++i) {
        // Room for two digits and the terminating zero.
        wchar_t byte[4];
        std::swprintf(byte, 4, L"%02x", data[i]);
        if (i != 0)
            text += L',';
        text += byte;
    }
    return text;
}

// False for a text that is not "hex:" and comma-separated byte pairs.
bool from_hex(const std::wstring& text, std::vector<uint8_t>& data)
{
    data.clear();
    if (text.rfind(L"hex:", 0) != 0)
        return false;
    std::wstring rest = text.substr(4);
    size_t at = 0;
    // "41,00" yields two bytes. An empty piece, as in "41,,00", is refused, but one trailing comma
    // passes because the loop ends there. A bare "hex:" succeeds with no bytes, so callers must
    // check for that themselves.
    while (at < rest.size()) {
        const size_t comma = rest.find(L',', at);
        const std::wstring piece =
            rest.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at);
        // Checked before std::stoul, which would throw on text without digits and would accept a
        // sign or leading blanks.
        if (piece.size() != 2 || piece.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
            return false;
        data.push_back(static_cast<uint8_t>(std::stoul(piece, nullptr, 16)));
        if (comma == std::wstring::npos)
            break;
        at = comma + 1;
    }
    return true;
}

} // namespace

// Affects keys constructed later; an existing RegKey keeps the path it worked out. An empty folder
// brings the default back.
void RegKey::SetStoreFolder(const std::wstring& folder)
{
    store_folder() = folder;
}

std::wstring RegKey::StoreFolder()
{
    if (!store_folder().empty())
        return store_folder();
    return k7700::join_path(k7700::parent_path(k7700::app_paths().settings_file), L"registry");
}

RegKey::RegKey(const std::wstring& displayName, const std::wstring& root, const std::wstring& subkey,
               uint32_t /*access*/)
    : name_(displayName)
{
    std::wstring relative = root + L"/" + subkey;
    for (wchar_t& c : relative)
        if (c == L'\\')
            c = L'/';
    // A path that climbs out of the store names no key.
    const std::filesystem::path path(sys::wide_to_utf8(relative));
    // Compares whole path components, so a name such as "a..b" is still accepted. An empty root
    // leaves a leading "/", which makes the path absolute and is refused as well.
    bool inside = !path.is_absolute();
    for (const auto& part : path)
        if (part == "..")
            inside = false;
    file_ = k7700::join_path(StoreFolder(), relative + L".key");
    // With the error code passed in, a file system error reads as "not a regular file" instead of
    // throwing its own exception type. A path outside the store is refused before the disc is
    // asked.
    std::error_code ec;
    if (!inside || !std::filesystem::is_regular_file(sys::wide_to_utf8(file_), ec))
        fail(format(L"RegKey %s: error while opening", name_), kFileNotFound);
    MainLog.LogFormat(0, L"RegKey %s: opened", name_.c_str());
}

// A missing value is an ordinary false; only a key file that cannot be loaded throws.
bool RegKey::ValueExists(const std::wstring& valueName)
{
    sys::ProfileFile file;
    if (!file.Load(file_))
        fail(format(L"RegKey %s: error while checking value %s exists", name_, valueName), kFileNotFound);
    if (file.Get(kSection, valueName)) {
        MainLog.LogFormat(0, L"RegKey %s: %s value exists", name_.c_str(), valueName.c_str());
        return true;
    }
    MainLog.LogFormat(0, L"RegKey %s: %s value doesn't exist", name_.c_str(), valueName.c_str());
    return false;
}

std::vector<uint8_t>& RegKey::QueryValue(std::vector<uint8_t>& data, const std::wstring& valueName)
{
    sys::ProfileFile file;
    const std::wstring error = format(L"RegKey %s: error while queyring value %s", name_, valueName);
    if (!file.Load(file_))
        fail(error, kFileNotFound);
    const std::optional<std::wstring> text = file.Get(kSection, valueName);
    if (!text)
        fail(error, kFileNotFound);
    // Decoded into a local first, so the caller's data is unchanged when this throws. Malformed or
    // empty data reports code 0, as no system error lies behind it.
    std::vector<uint8_t> read;
    if (!from_hex(*text, read) || read.empty())
        fail(error, 0);
    data = std::move(read);
    return data;
}

std::vector<uint8_t> RegKey::MultiStringBlock(const std::wstring& text)
{
    return LinesToMultiString(CString(text));
}

void RegKey::WriteMultiString(const std::wstring& valueName, const std::wstring& text)
{
    sys::ProfileFile file;
    file.Load(file_);
    // Set changes the loaded contents and Save writes them to the key file; a refused Set skips
    // the Save.
    if (!file.Set(kSection, valueName, to_hex(MultiStringBlock(text))) || !file.Save(file_))
        fail(format(L"RegKey %s: error while writing multistring value %s to %s", name_, text, valueName),
             kWriteFault);
    MainLog.LogFormat(0, L"RegKey %s: written multistring value %s to %s", name_.c_str(), text.c_str(),
                      valueName.c_str());
}

void CheckFontLink()
{
    try {
        RegKey key(L"FontLink", L"HKEY_LOCAL_MACHINE",
                   L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                   RegKey::KEY_QUERY_VALUE | RegKey::KEY_SET_VALUE);
        // An existing "Arial" value is left as it is, whatever it holds, so repeated starts do not
        // rewrite it.
        if (!key.ValueExists(L"Arial"))
            key.WriteMultiString(L"Arial", L"ARIALUNI.TTF, Arial Unicode MS");
    } catch (const utils::UtilsError&) {
        // The key logged what failed; a missing font link never stops the start.
    }
}
