// The skin: defaults by layout, "skin.cfg" and the picture lookup through the
// skin directory, the brand's icon folders and the built-in directory.

#include "ui/widgets/skin.h"

#include "platform/sys/profile.h"
#include "tests/support/fixtures.h"
#include "ui/widgets/layoutmetrics.h"

#include <gtest/gtest.h>

namespace
{

using kr7test::TempDir;

// A skin directory and a built-in one, and a layout type, for one test.
class SkinTest : public testing::Test
{
  protected:
    // Starts from fresh metrics so nothing carries over from an earlier layout. The icon width is
    // set after the layout type, so the expected positions rest on a known 200. Call this before
    // Load, which takes its defaults from these metrics.
    void UseLayout(int type)
    {
        layout_metrics() = LayoutMetrics{};
        layout_metrics().SetLayoutType(type, true);
        layout_metrics().iconWidth = 200;
    }
    // Reads the file back before adding a key, so several calls in one test build up one
    // "skin.cfg". A failed save ends only this helper; the test body runs on.
    void Config(const std::wstring& section, const std::wstring& key, const std::wstring& value)
    {
        sys::ProfileFile f;
        f.Load((skinDir.path() / "skin.cfg").wstring());
        f.Set(section, key, value);
        ASSERT_TRUE(f.Save((skinDir.path() / "skin.cfg").wstring()));
    }
    // One byte is enough because the tests compare paths and never decode a picture.
    void Picture(const TempDir& dir, const std::string& relative)
    {
        std::filesystem::create_directories((dir / relative).parent_path());
        kr7test::write_bytes(dir / relative, "x");
    }
    // The brand has to be set before the load, since the lookup of the icon folders depends on it.
    // Each call builds a new Skin and so sees files added since the last one.
    Skin Load(const std::wstring& brand = L"")
    {
        Skin s;
        s.brandName = brand;
        s.Load(skinDir.path().wstring(), builtIn.path().wstring());
        return s;
    }
    // The metrics are shared by the whole process; without the reset the next test would inherit
    // this layout.
    void TearDown() override { layout_metrics() = LayoutMetrics{}; }

    TempDir skinDir;
    TempDir builtIn;
};

TEST_F(SkinTest, DefaultsOfBothLayouts)
{
    UseLayout(0);
    Skin legend = Load();
    EXPECT_EQ(legend.screenColour, RGB(25, 55, 118));
    EXPECT_EQ(legend.captionFontHeight, 11);
    EXPECT_EQ(legend.pictureLeft, 19);
    EXPECT_EQ(legend.captionVerticalAlignment, 1);
    UseLayout(2);
    Skin panel = Load();
    EXPECT_EQ(panel.screenColour, RGB(40, 40, 40));
    EXPECT_EQ(panel.keyboardTextColour, RGB(72, 169, 197));
    // 200 / 2 = 100; the picture's edges at 50 and 150 lie evenly about it.
    EXPECT_EQ(panel.captionX, 100); // icon width / 2
    EXPECT_EQ(panel.pictureLeft, 50);
    EXPECT_EQ(panel.pictureRight, 150);
    EXPECT_TRUE(panel.routeModificationEnabled);
}

TEST_F(SkinTest, CaptionColoursOfAKeyLegendLayoutFollowTheReadColour)
{
    Config(L"ICON_TEXT", L"color", L"10;20;30");
    UseLayout(0);
    Skin legend = Load();
    EXPECT_EQ(legend.captionColour, RGB(10, 20, 30));
    EXPECT_EQ(legend.captionColourSelected, RGB(10, 20, 30));
    UseLayout(2);
    // From the same file, this layout takes the colour for the unselected caption only; the
    // selected one stays white.
    Skin panel = Load();
    EXPECT_EQ(panel.captionColour, RGB(10, 20, 30));
    EXPECT_EQ(panel.captionColourSelected, RGB(255, 255, 255));
}

TEST_F(SkinTest, MalformedValuesGiveTheDefaults)
{
    UseLayout(0);
    // 300 exceeds a colour component's 255, and the whole colour falls back, not just its blue
    // part.
    Config(L"MAIN SCREEN", L"color", L"10;20;300");
    Config(L"MAIN SCREEN", L"text color", L"1;2");
    // Out of range gives 0, not the 1 this layout has when the key is absent.
    Config(L"ICON_TEXT", L"vertical alignment", L"3");
    Config(L"ICON_TEXT", L"horizontal alignment", L"-1");
    Config(L"OTHER", L"route modification enabled", L"Off");
    // "no" does not count as off, unlike "Off" above, so the setting stays true.
    Config(L"OTHER", L"structured analyzer enabled", L"no");
    Config(L"OTHER", L"sn prefix", L"KR-");
    // A valid value among the malformed ones: the limit of 255 holds for colours, not positions.
    Config(L"ICON", L"top", L"300");
    Skin s = Load();
    EXPECT_EQ(s.screenColour, RGB(25, 55, 118));
    EXPECT_EQ(s.screenTextColour, RGB(255, 255, 255));
    EXPECT_EQ(s.captionVerticalAlignment, 0);
    EXPECT_EQ(s.captionHorizontalAlignment, 0);
    EXPECT_FALSE(s.routeModificationEnabled);
    EXPECT_TRUE(s.structuredAnalyzerEnabled);
    EXPECT_EQ(s.serialNumberPrefix, L"KR-");
    EXPECT_EQ(s.iconTop, 300);
}

TEST_F(SkinTest, ASkinReplacesOnlyThePicturesItHas)
{
    UseLayout(0);
    // The extension may differ between the directories: this .png wins over the built-in .bmp of
    // the same name.
    Picture(skinDir, "icons/analyzerSel.png");
    Picture(builtIn, "icons/analyzerSel.bmp");
    Picture(builtIn, "icons/analyzer.bmp");
    Picture(builtIn, "main.bmp");
    Picture(builtIn, "keys/up.svg");
    Skin s = Load();
    EXPECT_EQ(s.ModulePicture(0, true).path, (skinDir / "icons/analyzerSel.png").wstring());
    EXPECT_EQ(s.ModulePicture(0, false).path, (builtIn / "icons/analyzer.bmp").wstring());
    EXPECT_EQ(s.pictures[Skin::kMain].path, (builtIn / "main.bmp").wstring());
    // The file on disk is the .svg, yet the path found carries the .emf name.
    EXPECT_EQ(s.pictures[Skin::kKeyFirst + 4].path, (builtIn / "keys/up.emf").wstring());
    EXPECT_FALSE(s.pictures[Skin::kLogo].Found());
}

TEST_F(SkinTest, PanelLayoutsUseTheirOwnNamesAndFolders)
{
    UseLayout(2);
    Picture(builtIn, "main.png");
    // Both main pictures exist, so the test shows that the panel's own name wins.
    Picture(builtIn, "mainf2.png");
    Picture(builtIn, "icon_sel2.png");
    Picture(builtIn, "icons2/route.png");
    Picture(builtIn, "icons/route.png");
    Skin s = Load();
    EXPECT_EQ(s.pictures[Skin::kMain].path, (builtIn / "mainf2.png").wstring());
    EXPECT_EQ(s.pictures[Skin::kIconSel].path, (builtIn / "icon_sel2.png").wstring());
    EXPECT_EQ(s.ModulePicture(1, false).path, (builtIn / "icons2/route.png").wstring());
}

TEST_F(SkinTest, BrandIconFoldersComeFirstWithinEachDirectory)
{
    UseLayout(0);
    Picture(builtIn, "icons_ACME/route.png");
    Picture(builtIn, "icons/route.png");
    EXPECT_EQ(Load(L"ACME").ModulePicture(1, false).path, (builtIn / "icons_ACME/route.png").wstring());
    EXPECT_EQ(Load().ModulePicture(1, false).path, (builtIn / "icons/route.png").wstring());
    // The directory outranks the brand: a plain icon in the skin directory beats the built-in ACME
    // one.
    Picture(skinDir, "icons/route.png");
    EXPECT_EQ(Load(L"ACME").ModulePicture(1, false).path, (skinDir / "icons/route.png").wstring());
}

} // namespace
