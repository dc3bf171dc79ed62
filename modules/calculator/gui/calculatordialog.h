#pragma once
// The calculators of the window: the menu that lists them, the full-page
// dialog that hosts the chosen one, and the base of every calculator (a
// child window called a layer) with the percent placement of its children.

#include "platform/gui/wnd.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/percentlayout.h"

#include <functional>
#include <memory>
#include <vector>

namespace smart
{
class Display;
class ImageBox;
struct Style;
} // namespace smart
namespace Gdiplus
{
class Bitmap;
} // namespace Gdiplus

// Edges of a rectangle in percent of the client area: left, top, right,
// bottom.
struct PercentRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The band of the calculation layers' pictures: rows above it, the picture
// in it (percent of the layer's height).
constexpr float kLayerRowsBottom = 76.0f;
constexpr float kLayerPictureTop = 77.0f;

// count + 1 boundaries from `from` to `to` in equal steps.
std::vector<float> EvenBoundariesBetween(int count, float from, float to);

// A grid of percent cells with a cursor that walks it row by row.
class PercentGrid
{
  public:
    PercentGrid(std::vector<float> columns, std::vector<float> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
    }
    // Puts the cursor on the cell from column c to nc and row r to nr.
    void Cell(int c, int r, int nc, int nr);
    // Moves to the next cell (wrapping to the next row of cells) and returns
    // it; std::out_of_range past the last row.
    PercentRect NextCell();
    // The rectangle of the cell from column c to nc and row r to nr.
    PercentRect Span(int c, int r, int nc, int nr) const;

  private:
    std::vector<float> columns_, rows_;
    int curColumn_ = 0, curRow_ = 0, nextColumn_ = 0, nextRow_ = 0;
};

// A key action bound to a function object.
class KeyAction : public Ftion
{
  public:
    KeyAction(std::function<void()> f, bool repeat) : Ftion(repeat), f_(std::move(f)) {}
    void Call() override { f_(); }
    bool CallResult() override
    {
        f_();
        return true;
    }

  private:
    std::function<void()> f_;
};

class CalculatorLayer : public CWnd
{
  public:
    CalculatorLayer();
    ~CalculatorLayer() override;

    // Binds the soft-key panel's keys for the layer; the base routes Escape
    // to OnEscape and remembers the handler Escape had.
    virtual void SetupKeys();
    // The base calls the remembered Escape handler (closing the calculator).
    virtual void OnEscape();

    // Gives every registered display the largest font at which all their
    // captions fit.
    void FitDisplayFonts();

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Places `wnd` by percent and takes part in font fitting when it is a
    // display (`boldFont`: the second font table).
    void Place(CWnd* wnd, const PercentRect& rect);
    void AddFittedDisplay(smart::Display* display, bool boldFont);
    // Creates a display with its style and caption, places it and lets it
    // take part in font fitting.
    void AddDisplay(smart::Display& display, const smart::Style& style, const CString& caption,
                    const PercentRect& rect, bool boldFont);
    // The layer's picture `file` of the program's pictures folder, or our
    // own drawing `drawing` there when the folder has no such file; shown
    // in `box` at `rect`. The layer keeps the picture.
    void AddPicture(smart::ImageBox& box, std::unique_ptr<Gdiplus::Bitmap>& picture, const wchar_t* file,
                    const wchar_t* drawing, const PercentRect& rect);

    Ftion* savedEscapeHandler = nullptr;
    PercentLayout layout;
    FtionVoid<CalculatorLayer> escapeCallback;

  private:
    struct Fitted {
        smart::Display* display;
        bool bold;
    };
    std::vector<Fitted> fitted_;
};

class CalculatorDialog : public MyDialog
{
  public:
    explicit CalculatorDialog(CalculatorLayer* layer);
    ~CalculatorDialog() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CalculatorLayer* Layer() const { return layer_; }

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    bool OnInitDialog() override;

  private:
    void OnEscapeKey();
    void OnEnterKey();
    void OnHomeKey();

    CalculatorLayer* layer_;
    FtionVoid<CalculatorDialog> escapeKey_, enterKey_, homeKey_;
};

class CalculatorMenuDialog : public MenuDialog
{
  public:
    ~CalculatorMenuDialog() override;
    // The layer of a menu identifier; null for one without a calculator.
    static std::unique_ptr<CalculatorLayer> CreateLayer(int id);

  protected:
    void FillItems() override;
    void OnItemChosen() override;
};

// Runs the calculator menu modally.
void RunCalculatorMenu();
