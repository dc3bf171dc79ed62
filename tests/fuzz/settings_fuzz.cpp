// A settings file made of arbitrary bytes (any of its encodings): read as
// the settings document, every entry looked up as text and as each kind of
// number, then the document written as it saves itself and read again. The
// text written once reads back into the same document.

#include "app/config.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const std::wstring path = sys::utf8_to_wide(kr7fuzz::write_input("settings.cfg", data, size).string());
    std::wstring text;
    {
        const Tools::Config document(path);
        for (const std::wstring& name : document.SectionNames()) {
            const Tools::ConfigSection* section = document.Section(name);
            KR7_FUZZ_CHECK(section != nullptr);
            for (const auto& [key, value] : section->Entries()) {
                KR7_FUZZ_CHECK(document.Find(name, key) != nullptr);
                (void)document.GetInt(name, key, 0);
                (void)document.GetUInt(name, key, 0);
                (void)document.GetUShort(name, key, 0);
                (void)document.GetByte(name, key, 0);
                (void)document.GetFloat(name, key, 0.0f);
                (void)document.GetDouble(name, key, 0.0);
                (void)document.GetBool(name, key, false);
                KR7_FUZZ_CHECK(document.GetActionId(name, key, 0) <= 31);
            }
        }
        text = document.ToText();
    }
    const std::string written = "\xFF\xFE" + sys::wide_to_utf16le(text);
    const std::wstring again = sys::utf8_to_wide(
        kr7fuzz::write_input("again.cfg", reinterpret_cast<const uint8_t*>(written.data()), written.size())
            .string());
    const Tools::Config back(again);
    KR7_FUZZ_CHECK(back.ToText() == text);
    return 0;
}
