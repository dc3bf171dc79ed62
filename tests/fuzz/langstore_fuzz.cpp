// A language file made of arbitrary bytes, loaded over a small store of
// plain texts and formats; every text that is now current is then used as
// the program uses it, formats through the program's formatter.

#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/langstore.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    lang::LanguageSection alpha(L"Alpha");
    alpha.Register(L"One", L"one", nullptr);
    alpha.Register(L"Two", L"two", L"a note");
    const lang::LanguageEntry* name_count = alpha.Register(L"Fmt", L"%s of %d", L"%s a name, %d a count");
    const lang::LanguageEntry* number = alpha.Register(L"Num", L"%.2f Hz", nullptr);
    alpha.Register(L"Named", L"{name} since {days} days", nullptr);
    lang::LanguageSection beta(L"Beta");
    beta.Register(L"X", L"x", nullptr);
    lang::LanguageStore store;
    store.AddSection(alpha);
    store.AddSection(beta);

    const std::wstring path = sys::utf8_to_wide(kr7fuzz::write_input("lang.txt", data, size).string());
    store.LoadFile(path);

    // Whatever the file brought, a format's result stays near the size of
    // its text and arguments.
    const std::wstring& fmt = name_count->Text();
    const std::wstring a = sys::wformat(fmt.c_str(), L"name", 7);
    KR7_FUZZ_CHECK(a.size() <= fmt.size() + (1u << 14));
    const std::wstring& num = number->Text();
    const std::wstring b = sys::wformat(num.c_str(), 1234.5);
    KR7_FUZZ_CHECK(b.size() <= num.size() + (1u << 14));

    store.SaveFile(sys::utf8_to_wide((kr7fuzz::scratch_dir() / "saved.txt").string()));
    return 0;
}
