// Which language files are loaded for a language code, with the brand file
// and the fall-back to another language of the folder.

#include "app/languagefiles.h"

#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Runs LoadLanguageFilesIn against a temporary folder tree and checks its return value, the file
// paths it passes on and the code it leaves behind. The fixture wires a LanguageFileSet to its own
// members: the code is shared through a pointer, and the callbacks record loads and count saves
// instead of doing real work. Each test creates marker files first, then calls the loader and
// compares the records.
std::wstring wide(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

struct Loaded {
    std::wstring language, brand;
    bool operator==(const Loaded& o) const { return language == o.language && brand == o.brand; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Loaded;
// failed comparisons then print readable paths.
void PrintTo(const Loaded& l, std::ostream* os)
{
    *os << sys::wide_to_utf8(l.language) << " + " << sys::wide_to_utf8(l.brand);
}

class LanguageFiles : public testing::Test
{
  protected:
    LanguageFiles()
    {
        std::filesystem::create_directories(dir / "lang");
        std::filesystem::create_directories(dir / "brand");
        set.folder = wide(dir / "lang");
        set.brandFolder = wide(dir / "brand");
        // The loader writes the fall-back code through this pointer, so tests see the change in
        // the member.
        set.code = &code;
        set.load = [this](const std::wstring& l, const std::wstring& b) { loads.push_back({l, b}); };
        set.saveGlobals = [this] { ++saves; };
    }
    void Touch(const std::string& relative) { kr7test::write_bytes(dir / relative, "x"); }
    std::wstring Path(const std::string& relative) { return wide(dir / relative); }

    kr7test::TempDir dir;
    LanguageFileSet set;
    std::wstring code = L"ENG";
    std::vector<Loaded> loads;
    int saves = 0;
};

TEST_F(LanguageFiles, TheCodesFileIsLoadedWithTheBrandFileWhenThereIsOne)
{
    Touch("lang/CZE.txt");
    std::filesystem::create_directories(dir / "brand" / "Acme");
    // A brand file sits in a folder named after the brand and is called code_brand, here
    // CZE_Acme.txt.
    Touch("brand/Acme/CZE_Acme.txt");
    code = L"CZE";
    EXPECT_TRUE(LoadLanguageFilesIn(set, true));
    // No brand: the brand folder is not looked at.
    set.brandName = L"Acme";
    EXPECT_TRUE(LoadLanguageFilesIn(set, true));
    // No folder exists for this brand, so the language file still loads and the brand path is
    // empty.
    set.brandName = L"Other";
    EXPECT_TRUE(LoadLanguageFilesIn(set, true));
    EXPECT_EQ(loads, (std::vector<Loaded>{{Path("lang/CZE.txt"), L""},
                                          {Path("lang/CZE.txt"), Path("brand/Acme/CZE_Acme.txt")},
                                          {Path("lang/CZE.txt"), L""}}));
    EXPECT_EQ(saves, 0);
}

TEST_F(LanguageFiles, AMissingFileFallsBackToTheFirstLanguageOfTheFolder)
{
    Touch("lang/ENG.txt");
    Touch("lang/CZE.txt");
    Touch("lang/notes.doc");
    std::filesystem::create_directories(dir / "lang" / "A.txt");
    code = L"GER";
    // With false as the second argument a missing GER.txt ends the call: nothing is loaded and the
    // code stays.
    EXPECT_FALSE(LoadLanguageFilesIn(set, false));
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(code, L"GER");

    EXPECT_TRUE(LoadLanguageFilesIn(set, true));
    // The folder "A.txt" is skipped; CZE comes first by name.
    EXPECT_EQ(code, L"CZE");
    EXPECT_EQ(loads, (std::vector<Loaded>{{Path("lang/CZE.txt"), L""}}));
    EXPECT_EQ(saves, 1);
}

TEST_F(LanguageFiles, AVariantFileIsTriedUnderTheCodeBeforeItsUnderscore)
{
    Touch("lang/ENG_OLD.txt");
    code = L"GER";
    // ENG_OLD.txt yields the code ENG, but ENG.txt does not exist. The call fails with the code
    // already changed to ENG, and the globals are not saved.
    EXPECT_FALSE(LoadLanguageFilesIn(set, true));
    EXPECT_EQ(code, L"ENG");
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(saves, 0);

    Touch("lang/ENG.txt");
    code = L"GER";
    EXPECT_TRUE(LoadLanguageFilesIn(set, true));
    EXPECT_EQ(code, L"ENG");
    EXPECT_EQ(loads, (std::vector<Loaded>{{Path("lang/ENG.txt"), L""}}));
}

TEST_F(LanguageFiles, AnEmptyFolderKeepsTheCodeAndTheTexts)
{
    // With no candidate in the folder there is no code to switch to, so GER survives, unlike in
    // the variant case.
    code = L"GER";
    EXPECT_FALSE(LoadLanguageFilesIn(set, true));
    EXPECT_EQ(code, L"GER");
    EXPECT_TRUE(loads.empty());
}

} // namespace
