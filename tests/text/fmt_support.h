#pragma once
// Shared by the formatter tests: a fixture that puts known format settings
// in force (the defaults, English texts) and can load a translation into the
// program's language store for one test.

#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"
#include "tests/support/fixtures.h"
#include "text/formatsettings.h"
#include "text/langstore.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

// Readable failures for wide texts.
inline void PrintTo(const CString& text, std::ostream* os)
{
    *os << '"' << sys::wide_to_utf8(text.str()) << '"';
}

namespace fmttest
{

inline std::string Utf8(const std::wstring& text)
{
    return sys::wide_to_utf8(text);
}

class FmtSettings : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        lang::language_store().RestoreAllDefaults();
        Apply(FormatSettings());
    }
    void TearDown() override
    {
        scope_.reset();
        lang::language_store().RestoreAllDefaults();
    }

    // Puts the settings in force until the end of the test.
    void Apply(const FormatSettings& settings)
    {
        scope_.reset();
        scope_ = std::make_unique<ScopedFormatSettings>(settings);
    }

    // Loads a language file with the given content (sections and keys).
    void LoadLanguage(const std::wstring& content)
    {
        const auto path = dir_ / "lang.txt";
        kr7test::write_bytes(path, "\xFF\xFE" + sys::wide_to_utf16le(content));
        lang::language_store().Load(sys::utf8_to_wide(path.string()), L"");
    }

  private:
    std::unique_ptr<ScopedFormatSettings> scope_;
    kr7test::TempDir dir_;
};

} // namespace fmttest
