// An INI file made of arbitrary bytes (any of its encodings): loaded, every
// section and key looked up, one key set, saved and loaded again. A key that
// was set reads back, in the file saved as in memory.

#include "platform/sys/codepage.h"
#include "platform/sys/profile.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const std::wstring path = sys::utf8_to_wide(kr7fuzz::write_input("profile.ini", data, size).string());
    sys::ProfileFile profile;
    if (!profile.Load(path))
        return 0;
    for (const std::wstring& section : profile.SectionNames()) {
        for (const std::wstring& key : profile.KeyNames(section))
            (void)profile.Get(section, key);
        (void)profile.Entries(section);
    }

    profile.Set(L"Fuzz", L"Key", L"value 1");
    KR7_FUZZ_CHECK(profile.Get(L"Fuzz", L"Key") == L"value 1");
    const std::wstring saved = sys::utf8_to_wide((kr7fuzz::scratch_dir() / "saved.ini").string());
    if (!profile.Save(saved))
        return 0;
    sys::ProfileFile back;
    KR7_FUZZ_CHECK(back.Load(saved));
    KR7_FUZZ_CHECK(back.Get(L"Fuzz", L"Key") == L"value 1");
    return 0;
}
