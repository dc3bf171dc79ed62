// The labelled value line (label, number right-aligned in its column, unit
// after it, on one bottom line) and the vector pictures drawn by index.

#include "ui/widgets/emfpicture.h"
#include "ui/widgets/labelvaluetext.h"

#include "tests/platform/gui/gdi_canvas.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cwchar>

namespace
{

// Checks the labelled value line and the vector pictures by drawing them on small canvases and
// looking at the pixels. The line tests set label, unit and column width first and then draw
// values, finding the edges of the number and the unit from the ink. The picture tests write small
// one-colour drawings to a temporary directory, so a single pixel tells which picture was drawn.
// Each test creates a UiEnvironment before it draws.
TEST(LabelValueText, TheNumberEndsAtItsColumnAndTheUnitFollowsIt)
{
    uitest::UiEnvironment env(0);
    LabelValueText line;
    line.SetLabel(L"Level ");
    line.SetUnit(L" dB");
    line.SetValueWidth(L"999");
    ASSERT_GT(line.LabelWidth(), 0);
    ASSERT_GT(line.ValueWidth(), 0);
    const int x = 10, y = 40;
    // The right end of the number column: the start, the label and the room that "999" takes.
    const int column = x + line.LabelWidth() + line.ValueWidth();

    struct Case {
        const wchar_t* value;
        bool wider; // than the reference "999"
    };
    // The column is three digits wide, so 7 and 123 end at its right edge while 1234567 runs past
    // it.
    for (const Case c : {Case{L"7", false}, Case{L"123", false}, Case{L"1234567", true}}) {
        SCOPED_TRACE(std::wcslen(c.value));
        // The value alone, drawn after an empty label as wide as the real
        // one: its ink ends at its column or, wider than the column, at its
        // own right end.
        gditest::Canvas numberCanvas(400, 60);
        {
            LabelValueText v;
            v.SetUnit(L"");
            v.SetValueWidth(L"999");
            v.Draw(&numberCanvas.dc, x + line.LabelWidth(), y, c.value);
        }
        const CRect number = numberCanvas.ink();
        ASSERT_FALSE(number.IsRectEmpty());
        if (!c.wider) {
            // The right side of the ink box is exclusive, so its last pixel is one less. Up to
            // three pixels are allowed for the blank space beside the last digit.
            EXPECT_LE((number.right - 1), column);
            EXPECT_GE((number.right - 1), column - 3);
        } else {
            EXPECT_GT((number.right - 1), column);
        }
        // The whole line: the unit's ink starts right of the number's.
        gditest::Canvas whole(400, 60);
        line.Draw(&whole.dc, x, y, c.value);
        gditest::Canvas withoutUnit(400, 60);
        // The copy keeps label and column width and loses only the unit, so a pixel that differs
        // between the two canvases belongs to the unit.
        LabelValueText noUnit = line;
        noUnit.SetUnit(L"");
        noUnit.Draw(&withoutUnit.dc, x, y, c.value);
        int unitStart = -1;
        // Columns are searched from the left and the search ends with the first that differs,
        // which is where the unit begins.
        for (int col = 0; col < 400 && unitStart < 0; ++col)
            for (int row = 0; row < 60; ++row)
                if (whole.at(col, row) != withoutUnit.at(col, row)) {
                    unitStart = col;
                    break;
                }
        ASSERT_GE(unitStart, 0);
        EXPECT_GT(unitStart, (number.right - 1));
        // For a short number the unit keeps to the column's end; for a long one the check above
        // makes it follow the number.
        EXPECT_GE(unitStart, column);
        // The label starts at x, and the text stands on y.
        EXPECT_GE(whole.ink().left, x);
        EXPECT_LE(whole.ink().left, x + 3);
        // With y at 40 the lowest ink must be in rows 34 to 39: above the bottom line, but close
        // to it.
        EXPECT_LT((whole.ink().bottom - 1), y);
        EXPECT_GE((whole.ink().bottom - 1), y - 6);
    }
}

TEST(LabelValueText, TheTextAlignmentIsLeftAsItWas)
{
    uitest::UiEnvironment env(2);
    LabelValueText line;
    line.SetLabel(L"RMS");
    line.SetUnit(L"mm/s");
    gditest::Canvas canvas(200, 40);
    canvas.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    line.Draw(&canvas.dc, 5, 30, L"4.2");
    // SetTextAlign returns the former setting, so this reads what Draw left behind. Had Draw not
    // put the caller's alignment back, its own would appear here.
    EXPECT_EQ(canvas.dc.SetTextAlign(TA_TOP), TA_BASELINE | TA_CENTER);
    // A new label is measured again, the same one keeps its width.
    const int width = line.LabelWidth();
    line.SetLabel(L"RMS");
    EXPECT_EQ(line.LabelWidth(), width);
    line.SetLabel(L"RMS velocity");
    EXPECT_GT(line.LabelWidth(), width);
}

TEST(LabelValueText, LinesOfBothLayoutFamilies)
{
    for (int type : {0, 2}) {
        uitest::UiEnvironment env(type);
        gditest::Canvas canvas(260, 90);
        LabelValueText line;
        line.SetFonts(&theme().fontGraph, &theme().fontGraphBold);
        line.SetLabel(L"Level ");
        line.SetUnit(L" dB");
        line.SetValueWidth(L"999");
        // The same line object draws a short, a full and an overlong number 26 pixels apart, so
        // the picture shows whether the numbers share one column.
        line.Draw(&canvas.dc, 8, 28, L"42");
        line.Draw(&canvas.dc, 8, 54, L"107");
        line.Draw(&canvas.dc, 8, 80, L"12345");
        const QImage* image = canvas.dc.GetImage();
        ASSERT_NE(image, nullptr);
        uitest::save_screenshot(*image, type < 2 ? "labelvalue_keylegend" : "labelvalue_panel");
        EXPECT_GE(canvas.ink().left, 8);
    }
}

// Two one-colour drawings, red and green, left and right of a 20 x 10 box.
std::wstring write_drawing(const kr7test::TempDir& dir, const char* name, const char* colour)
{
    kr7test::write_bytes(dir / (std::string(name) + ".svg"),
                         std::string("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' "
                                     "viewBox='0 0 20 10'><rect x='0' y='0' width='20' height='10' fill='") +
                             colour + "'/></svg>");
    // The path returned ends in .emf although only an .svg was written. Loading it succeeds in the
    // tests below, so the drawing with the same base name is used.
    return (dir / (std::string(name) + ".emf")).wstring();
}

TEST(EmfPictureList, DrawsByIndexAndPictureZeroBeyondTheList)
{
    uitest::UiEnvironment env(0);
    kr7test::TempDir dir;
    MainLogCapture log;
    EmfPictureList list;
    ASSERT_TRUE(list.Add(write_drawing(dir, "red", "#ff0000")));
    ASSERT_TRUE(list.Add(write_drawing(dir, "green", "#00ff00")));
    kr7test::write_bytes(dir / "bad.svg", "not a drawing");
    struct Refused {
        std::wstring path;
        const char* line;
    };
    // One file does not exist and the other exists but cannot be read as a drawing. Both must be
    // refused, with one log line each that names the path.
    for (const Refused& r : {Refused{(dir / "missing.emf").wstring(), "missing.emf"},
                             Refused{(dir / "bad.svg").wstring(), "bad.svg"}}) {
        SCOPED_TRACE(r.line);
        EXPECT_FALSE(list.Add(r.path));
        EXPECT_EQ(log.Count(std::string("Error loading picture ") + (dir / r.line).string()), 1);
    }
    // Refused files take up no index; the two good drawings stay at 0 and 1.
    EXPECT_EQ(list.Size(), 2u);

    struct Case {
        size_t index;
        COLORREF colour;
    };
    // Index 3 is beyond the two pictures and gives the red one at index 0.
    for (const Case c : {Case{0, RGB(255, 0, 0)}, Case{1, RGB(0, 255, 0)}, Case{3, RGB(255, 0, 0)}}) {
        SCOPED_TRACE(c.index);
        gditest::Canvas canvas(40, 20);
        list.Draw(&canvas.dc, RECT{0, 0, 40, 20}, c.index);
        EXPECT_EQ(canvas.at(20, 10), c.colour);
    }
    list.Clear();
    gditest::Canvas empty(40, 20);
    // With the list empty there is no picture 0 to fall back on either, so nothing is drawn.
    list.Draw(&empty.dc, RECT{0, 0, 40, 20}, 0);
    EXPECT_TRUE(empty.ink().IsRectEmpty());

    EmfPicture picture;
    gditest::Canvas canvas(40, 20);
    // A picture that was never loaded reports false and leaves the canvas to the next drawing.
    EXPECT_FALSE(picture.Draw(&canvas.dc, RECT{0, 0, 40, 20}));
    ASSERT_TRUE(picture.Load(write_drawing(dir, "green", "#00ff00")));
    EXPECT_TRUE(picture.Draw(&canvas.dc, RECT{0, 0, 40, 20}));
    EXPECT_EQ(canvas.at(5, 5), RGB(0, 255, 0));
    // A failed load leaves the picture empty.
    EXPECT_FALSE(picture.Load((dir / "missing.emf").wstring()));
    EXPECT_TRUE(picture.IsEmpty());
}

} // namespace
