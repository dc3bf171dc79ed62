/*
 * Shows a menu of calculators and runs the chosen one in a modal page. OnItemChosen turns the
 * item's number into a layer through CreateLayer, lends it to a CalculatorDialog by plain pointer
 * and frees it after the dialog is gone. The dialog creates the layer as a child of zero size and
 * stretches it whenever it is sized itself; the layer then places its children by percent and
 * picks one common font size for its displays. Escape runs through both: the dialog binds it
 * first, and the layer saves that handler and calls it by default.
 */
#include "modules/calculator/gui/calculatordialog.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "modules/calculator/gui/bearingslayer.h"
#include "modules/calculator/gui/beltlayer.h"
#include "modules/calculator/gui/gearlayer.h"
#include "modules/calculator/gui/keypadlayers.h"
#include "modules/calculator/gui/unitslayer.h"
#include "modules/calculator/gui/vibrationslayer.h"
#include "platform/gui/gdiplus.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/smart.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <stdexcept>

namespace
{
}

std::vector<float> EvenBoundariesBetween(int count, float from, float to)
{
    std::vector<float> out;
    if (count <= 0)
        return {from};
    const float step = (to - from) / static_cast<float>(count);
    // The last boundary is `to` itself, so that rounding in the steps cannot shift the edge. From
    // 0 to 76 in 8 steps the step is 9.5 and nine values come out: 0, 9.5, 19 and so on up to 76.
    for (int i = 0; i <= count; ++i)
        out.push_back(i == count ? to : from + step * static_cast<float>(i));
    return out;
}

void PercentGrid::Cell(int c, int r, int nc, int nr)
{
    curColumn_ = c;
    curRow_ = r;
    nextColumn_ = nc;
    nextRow_ = nr;
}

// The arguments are indexes of boundaries, not of cells: n columns have the indexes 0 to n. An
// index outside the vectors makes at() throw std::out_of_range.
PercentRect PercentGrid::Span(int c, int r, int nc, int nr) const
{
    return PercentRect{columns_.at(static_cast<size_t>(c)), rows_.at(static_cast<size_t>(r)),
                       columns_.at(static_cast<size_t>(nc)), rows_.at(static_cast<size_t>(nr))};
}

PercentRect PercentGrid::NextCell()
{
    // An all-zero cursor means that no cell was taken yet, so the walk starts between boundaries 0
    // and 1. Otherwise it moves right by the current width, which keeps a cell size set through
    // Cell.
    if (curColumn_ == 0 && curRow_ == 0 && nextColumn_ == 0 && nextRow_ == 0) {
        nextColumn_ = 1;
        nextRow_ = 1;
    } else {
        const int width = nextColumn_ - curColumn_;
        curColumn_ = nextColumn_;
        nextColumn_ += width;
    }
    // The right boundary must be an existing index. With three column boundaries the cells are 0-1
    // and 1-2; the next step gives 2-3, which is past the last index 2, so the cursor returns to
    // 0-1 and goes down by one cell height.
    if (nextColumn_ >= static_cast<int>(columns_.size())) {
        const int width = nextColumn_ - curColumn_;
        const int height = nextRow_ - curRow_;
        curColumn_ = 0;
        nextColumn_ = width;
        curRow_ = nextRow_;
        nextRow_ += height;
    }
    return Span(curColumn_, curRow_, nextColumn_, nextRow_);
}

// ---- layer ------------------------------------------------------------------

CalculatorLayer::CalculatorLayer() : escapeCallback(this, &CalculatorLayer::OnEscape) {}

CalculatorLayer::~CalculatorLayer()
{
    if (m_hWnd)
        DestroyWindow();
}

void CalculatorLayer::SetupKeys()
{
    // The old handler has to be read before the next line replaces it. A second call would save
    // the layer's own callback, and OnEscape would then call itself.
    savedEscapeHandler = SoftKeys::GetHandler(VK_ESCAPE);
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeCallback);
}

void CalculatorLayer::OnEscape()
{
    if (savedEscapeHandler)
        savedEscapeHandler->Call();
}

void CalculatorLayer::Place(CWnd* wnd, const PercentRect& rect)
{
    const float edges[4] = {rect.left, rect.top, rect.right, rect.bottom};
    layout.Set(wnd, edges, 15);
}

void CalculatorLayer::AddFittedDisplay(smart::Display* display, bool boldFont)
{
    fitted_.push_back({display, boldFont});
}

void CalculatorLayer::AddDisplay(smart::Display& display, const smart::Style& style, const CString& caption,
                                 const PercentRect& rect, bool boldFont)
{
    display.Create(this, RECT{0, 0, 0, 0}, style, caption);
    Place(&display, rect);
    AddFittedDisplay(&display, boldFont);
}

void CalculatorLayer::AddPicture(smart::ImageBox& box, std::unique_ptr<Gdiplus::Bitmap>& picture,
                                 const wchar_t* file, const wchar_t* drawing, const PercentRect& rect)
{
    const std::wstring folder = k7700::app_paths().bmp_dir;
    picture = std::make_unique<Gdiplus::Bitmap>(k7700::join_path(folder, file).c_str());
    // Only a missing file leads to the drawing. The bitmap stays owned by the caller's pointer,
    // and the box is given just its address, so the caller must keep it while the box shows it.
    if (picture->GetLastStatus() == Gdiplus::FileNotFound)
        picture = std::make_unique<Gdiplus::Bitmap>(k7700::join_path(folder, drawing).c_str());
    box.Create(this, RECT{0, 0, 0, 0}, picture.get(), true);
    Place(&box, rect);
}

void CalculatorLayer::FitDisplayFonts()
{
    if (!m_hWnd)
        return;
    Theme& t = theme();
    CClientDC dc(this);
    // One index is shared by the whole loop, starting at the top of the table, so the display with
    // the tightest caption decides for the others. Fitting measures with the bold fonts even for
    // displays that are later drawn in the normal ones.
    int index = FontTable::kCount - 1;
    for (const Fitted& f : fitted_)
        if (f.display->m_hWnd)
            f.display->FitCaptionFont(&dc, t.boldFonts, index);
    // The index can drop below the table when a caption fits in no font; entry 0 is used then.
    index = std::max(index, 0);
    for (const Fitted& f : fitted_) {
        if (!f.display->m_hWnd)
            continue;
        f.display->GetStyle().font = (f.bold ? t.boldFonts : t.normalFonts).Get(index);
        f.display->Invalidate();
    }
}

void CalculatorLayer::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The children need their new sizes first, because the fonts are fitted to them.
    layout.ApplyAll();
    FitDisplayFonts();
}

void CalculatorLayer::OnPaint()
{
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.FillRect(&r, theme().calcBackgroundBrush());
}

// ---- dialog -----------------------------------------------------------------

CalculatorDialog::CalculatorDialog(CalculatorLayer* layer)
    : layer_(layer), escapeKey_(this, &CalculatorDialog::OnEscapeKey),
      enterKey_(this, &CalculatorDialog::OnEnterKey), homeKey_(this, &CalculatorDialog::OnHomeKey)
{
}

CalculatorDialog::~CalculatorDialog()
{
    // Destroying this window also destroys the layer's child window, so the layer object must
    // still exist here.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CalculatorDialog::PreCreateWindow(CREATESTRUCT& cs)
{
    const RECT page = DialogPageRect();
    const int top = DialogContentTop();
    cs.x = page.left;
    cs.y = top;
    cs.cx = page.right - page.left;
    cs.cy = page.bottom - top;
    return MyDialog::PreCreateWindow(cs);
}

int CalculatorDialog::OnCreate(LPCREATESTRUCT cs)
{
    if (MyDialog::OnCreate(cs) == -1)
        return -1;
    // The layer starts empty and gets its real size from OnSize, which skips a layer that has no
    // window.
    if (layer_)
        layer_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, this, 0);
    if (SoftKeyPanelActive()) {
        // The dialog's Escape must be bound before SetupKeys runs, since the layer saves the
        // handler it finds and closes the calculator through it.
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey_);
        SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, &enterKey_);
        SoftKeys::SetKeyText(softkey::kHome, CString(), true, nullptr, &homeKey_);
        if (layer_)
            layer_->SetupKeys();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        // Cancel with the picture the menu dialogs show for it.
        legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kClose), lang::Buttons::Cancel(),
                          1, 0);
    }
    return 0;
}

void CalculatorDialog::OnSize(UINT type, int cx, int cy)
{
    MyDialog::OnSize(type, cx, cy);
    if (layer_ && layer_->m_hWnd)
        layer_->MoveWindow(0, 0, cx, cy);
}

bool CalculatorDialog::OnInitDialog()
{
    if (layer_ && layer_->m_hWnd) {
        // By the dialog convention of Windows, false reports that the focus has already been set
        // and must not be moved to a default control.
        layer_->SetFocus();
        return false;
    }
    return true;
}

void CalculatorDialog::OnEscapeKey()
{
    EndModalLoop(2);
}

void CalculatorDialog::OnEnterKey()
{
    EndModalLoop(1);
}

void CalculatorDialog::OnHomeKey()
{
    // The result is the same as for Escape; what differs is the call after it.
    EndModalLoop(2);
    PostLeaveIfIdle();
}

// ---- menu -------------------------------------------------------------------

CalculatorMenuDialog::~CalculatorMenuDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

std::unique_ptr<CalculatorLayer> CalculatorMenuDialog::CreateLayer(int id)
{
    // The numbers must match those given to the text cells in FillItems. There is no calculator 4,
    // and it yields null like any other unknown number.
    switch (id) {
    case 1:
        return std::make_unique<StdCalculatorLayer>();
    case 2:
        return std::make_unique<ScienCalculatorLayer>();
    case 3:
        return std::make_unique<UnitsLayer>();
    case 5:
        return std::make_unique<VibrationsLayer>();
    case 6:
        return std::make_unique<BearingsLayer>();
    case 7:
        return std::make_unique<BeltLayer>();
    case 8:
        return std::make_unique<GearLayer>();
    default:
        return nullptr;
    }
}

void CalculatorMenuDialog::FillItems()
{
    // Half the page width for each of the two groups of items.
    list_.defaultColumnWidth = DialogPageRect().right / 2 - DialogPageRect().left / 2;
    list_.SetInsertPosition(0, 0);
    list_.AddCell(new MyHeaderCell(lang::Calculator::CALCULATOR()), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::StandardCalculator(), 1, true), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::ScientificCalculator(), 2, true), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::UnitsConverter(), 3, true), 1, 1);
    list_.SetInsertPosition(1, 0);
    list_.AddCell(new MyHeaderCell(lang::Calculator::VIBRATIONCALCULATOR()), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::VibrationUnitsConverter(), 5, true), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::BearingsCalculator(), 6, true), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::BeltFrequencyCalculator(), 7, true), 1, 1);
    list_.AddCell(new MyTextCell(lang::Calculator::GearboxCalculator(), 8, true), 1, 1);
}

void CalculatorMenuDialog::OnItemChosen()
{
    // With no valid selection the number is -1, for which CreateLayer returns null, and nothing is
    // opened.
    const int id = list_.CurIndex() >= 0 && list_.CurIndex() < list_.Count() ? list_.GetCurId() : -1;
    std::unique_ptr<CalculatorLayer> layer = CreateLayer(id);
    if (!layer)
        return;
    {
        // The inner block ends the dialog before the layer, because the dialog holds only a plain
        // pointer to it.
        CalculatorDialog dialog(layer.get());
        dialog.DoModal();
    }
    // A window that outlived the dialog is destroyed while the layer is still a complete object,
    // so its overrides still work.
    if (layer->m_hWnd)
        layer->DestroyWindow();
    layer.reset();
}

void RunCalculatorMenu()
{
    CalculatorMenuDialog menu;
    menu.DoModal();
}
