// The picture of a skin element is found by trying six extensions in order.

#include "ui/widgets/picturefilelookup.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(PictureFileLookup, TheFirstExtensionThatExistsWins)
{
    struct Case {
        std::vector<const char*> files;
        int index;
        const char* found;
    };
    const Case cases[] = {
        {{"p.png", "p.gif"}, 2, "p.png"},
        {{"p.bmp", "p.png"}, 0, "p.bmp"},
        {{"p.jpeg", "p.gif"}, 4, "p.jpeg"},
        {{"p.svg", "p.png"}, 1, "p.emf"}, // our vector pictures answer for the metafile
        {{"q.png", "p.tif"}, 6, nullptr},
    };
    for (const Case& c : cases) {
        kr7test::TempDir dir;
        for (const char* f : c.files)
            kr7test::write_bytes(dir / f, "x");
        PictureFileLookup lookup;
        EXPECT_EQ(lookup.Find(dir.path().wstring().c_str(), L"p"), c.found != nullptr);
        EXPECT_EQ(lookup.extension, c.index);
        EXPECT_EQ(lookup.path, c.found ? (dir / c.found).wstring() : L"");
    }
}

} // namespace
