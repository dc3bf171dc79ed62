// The pictures of the fault-identification graph: loaded together on first
// use, a missing file leaves its picture out, and every picture takes the
// current colour except its black pixels.

#include "graphs/gui/merolicons.h"

#include "tests/support/fixtures.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/membitmap.h"

#include <gtest/gtest.h>

namespace
{

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 200, 0);

// Left column black, the rest grey.
COLORREF outline(int x, int)
{
    return x == 0 ? kBlack : kGrey;
}

} // namespace

TEST(MerolIcons, LoadsTheSevenPicturesOnceAndRecoloursAllButBlack)
{
    uitest::UiEnvironment env(0);
    kr7test::TempDir dir;
    // Every picture but the looseness.
    for (const char* name : {"motor", "bearing", "iso", "unbalance", "misalignment", "other"})
        kr7test::write_bytes(dir / (std::string(name) + ".bmp"), uitest::bmp_file(3, 2, outline));
    MerolIcons icons(dir.path().wstring(), kRed);

    MemBitmap* machine = icons.GetMachine();
    ASSERT_NE(machine, nullptr);
    // Loaded once: a file that appears later stays out.
    kr7test::write_bytes(dir / "looseness.bmp", uitest::bmp_file(3, 2, outline));
    EXPECT_EQ(icons.GetLooseness(), nullptr);
    for (MemBitmap* picture : {machine, icons.GetBearing(), icons.GetIso(), icons.GetUnbalance(),
                               icons.GetMisalignment(), icons.GetOther()}) {
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetPixel(0, 1), kBlack);
        EXPECT_EQ(picture->GetPixel(2, 1), kRed);
    }
    EXPECT_EQ(icons.GetMachine(), machine);

    // A new colour takes over the old one; black stays.
    icons.SetColour(kGreen);
    EXPECT_EQ(icons.Colour(), kGreen);
    EXPECT_EQ(machine->GetPixel(1, 0), kGreen);
    EXPECT_EQ(machine->GetPixel(0, 0), kBlack);
}

TEST(MerolIcons, AMissingFolderLeavesEveryPictureOut)
{
    uitest::UiEnvironment env(0);
    kr7test::TempDir dir;
    MerolIcons icons((dir / "none").wstring());
    for (int p = 0; p < MerolIcons::kPictures; ++p)
        EXPECT_EQ(icons.Get(MerolIcons::Picture(p)), nullptr) << p;
}
