/*
 * Draws caption lines into a memory bitmap and checks the x position that Draw returns for the
 * unit, which follows the caption and a value field no narrower than the sample.
 */
#include "ui/widgets/captionline.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace
{

TEST(CaptionLine, ValueFieldIsAtLeastTheSampleWideAndTheUnitFollowsIt)
{
    uitest::UiEnvironment env{0};
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 400, 60);
    dc.SelectObject(&bitmap);

    CaptionLine line;
    line.SetCaption(CString(L"Level: "));
    line.SetUnit(CString(L" dB"));
    line.SetSample(CString(L"999"));
    const UINT align = dc.SetTextAlign(TA_LEFT | TA_TOP);
    const int unitAt5 = line.Draw(dc, 10, 50, CString(L"5"));
    const int unitAt999 = line.Draw(dc, 10, 50, CString(L"999"));
    const int unitAtWide = line.Draw(dc, 10, 50, CString(L"123456"));
    // The field for `5` is as wide as `999`, so the unit stays put while short values change.
    EXPECT_EQ(unitAt5, unitAt999);
    EXPECT_GT(unitAtWide, unitAt999);
    // Text widths depend on the selected font, so the expected position is measured in the
    // caption's font.
    CFont* old = dc.SelectObject(line.captionFont);
    const int captionWidth = dc.GetTextExtent(std::wstring(L"Level: ")).cx;
    const int sampleWidth = dc.GetTextExtent(std::wstring(L"999")).cx;
    dc.SelectObject(old);
    EXPECT_EQ(unitAt5, 10 + captionWidth + sampleWidth);
    EXPECT_EQ(line.Draw(dc, 30, 50, CString(L"5")), unitAt5 + 20);
    EXPECT_EQ(dc.SetTextAlign(align), TA_LEFT | TA_TOP); // alignment restored
}

} // namespace
