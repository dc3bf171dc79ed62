/*
 * Keeps a child window beside the item list that shows the last results of the current row's
 * measurements in two text tables. Row changes arrive through the listener registered in the
 * constructor; OnCurrentChanged then has Fill rebuild both tables and repeats this with smaller
 * fonts until Fits agrees. Painting only draws the tables as Fill laid them out, so a rebuild must
 * end with an Invalidate. The function at the end belongs to the page and decides whether it
 * drops, keeps or replaces the window for the list now open.
 */
#include "modules/analyzer/gui/routepreview.h"

#include "modules/analyzer/gui/routegalery.h"
#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "graphs/gui/graphwideband.h"
#include "model/project/measdef.h"
#include "model/project/project.h"
#include "platform/gui/wnddc.h"
#include "text/counttexts.h"
#include "text/errortexts.h"
#include "text/unittexts.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/widgets/cellbox.h"
#include "ui/widgets/theme.h"

#include <cfloat>

namespace
{

// DrawText formats: single line, vertically centred, left or right.
constexpr UINT kPreviewLeft = 0x24;
constexpr UINT kPreviewRight = 0x26;
// The name spans the value's and the deviation's columns and more.
constexpr int kNameColumns = 20;

std::shared_ptr<Tools::TableCell> space_cell(const CString& text, CFont* font, int percent)
{
    return std::make_shared<Tools::TableSpaceCell>(text, font, percent);
}

std::shared_ptr<Tools::TableCell> text_cell(const CString& text, CFont* font, UINT format)
{
    return std::make_shared<Tools::TableStrCell>(text, font, format, RoutePreviewWnd::kTextColour);
}

// A number and its unit; the no-value text for an entry without a value.
CString value_with_unit(double value, bool valid, const k7700::Unit& unit)
{
    // An entry without a value still gets its unit after the no-value text; `value` is not read
    // then, so callers may pass whatever the entry holds.
    CString text = valid ? FormatNumberDefault(value) : CString(k7700::no_value_text());
    text += L" ";
    text += UnitText(&unit);
    return text;
}

} // namespace

RoutePreviewWnd::RoutePreviewWnd(MyCellBox* list, k7700::ProjectAnalyser& project)
    : source_(project), background_(dialog_skin().background), list_(list)
{
    valueFont_ = theme().boldFonts.Get(fontIndex_);
    nameFont_ = theme().normalFonts.Get(fontIndex_);
    CWnd* parent = list_ != nullptr ? list_->GetParent() : nullptr;
    // Without a list or a parent the object stays windowless and unregistered: m_hWnd is null,
    // which OnListMoved and Fits test, and the empty link counts as expired, so Follows answers
    // false.
    if (parent == nullptr)
        return;
    CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, list_side_area(*list_), parent,
                 1);
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros meaningless; the call just raises the window
    // above its siblings without activating it.
    SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The listener serves later row changes; the row that is current now is shown by the direct
    // call that follows.
    link_ = follow_list(*list_, this);
    OnCurrentChanged(*list_);
}

RoutePreviewWnd::~RoutePreviewWnd()
{
    // The list may outlive the window: its listener must not call in.
    unfollow_list(link_);
    // The handle goes here while the tables and this class's handlers still exist; in the base
    // destructor the members would already be gone.
    if (m_hWnd)
        DestroyWindow();
}

void RoutePreviewWnd::OnListMoved(const MyCellBox& list)
{
    if (!m_hWnd)
        return;
    const RECT area = list_side_area(list);
    MoveWindow(&area, TRUE);
}

void RoutePreviewWnd::OnCurrentChanged(const MyCellBox& list)
{
    const int32_t id = list.CurIndex() < 0 ? -1 : list.GetCurId();
    // The fonts only shrink: a rebuild starts from the index the last one
    // reached.
    Fill(id);
    // The cells are made with the font pointers, so a smaller font needs a full rebuild. Starting
    // at index 6 and fitting at 4, Fill runs three times. At index 0 the loop ends even if the
    // tables are still too large.
    while (fontIndex_ > 0 && !Fits()) {
        --fontIndex_;
        valueFont_ = theme().boldFonts.Get(fontIndex_);
        nameFont_ = theme().normalFonts.Get(fontIndex_);
        Fill(id);
    }
    if (m_hWnd)
        Invalidate();
}

// Builds both tables in step: each measurement takes three rows in both, a gap, the name and the
// numbers, with spacers in the table that has nothing to show. OnPaint draws both from the same
// corner, so a NewRow or spacer left out of one table would shift its rows against the other's.
void RoutePreviewWnd::Fill(int32_t id)
{
    values_.Clear();
    limits_.Clear();
    const std::vector<k7700::ReferenceInfo> rows =
        id < 0 ? std::vector<k7700::ReferenceInfo>() : source_.GetInfos(id);
    for (const k7700::ReferenceInfo& row : rows) {
        // A gap between measurements; none above the first.
        const int gap = values_.GetRowCount() == 0 ? 0 : 20;
        values_.Add(space_cell(L"888", valueFont_, gap));
        limits_.Add(space_cell(L"888", valueFont_, gap));
        values_.NewRow();
        limits_.NewRow();

        values_.AddSpan(nullptr, 1, 1);
        std::wstring name;
        k7700::to_wide(row.name.c_str(), row.codePage, name);
        values_.AddSpan(text_cell(CString(name), nameFont_, kPreviewLeft), kNameColumns, 1);
        limits_.Add(space_cell(L" ", valueFont_, 100));
        values_.NewRow();
        limits_.NewRow();

        const bool hasValue = k7700::is_valid_entry(row.lastValue);
        const bool hasPrevious = k7700::is_valid_entry(row.previousValue);
        const bool hasReference = k7700::is_defined(row.referenceValue);
        if (hasValue) {
            const double value = row.lastValue.values[0];
            values_.AddSpan(nullptr, 1, 1);
            values_.Add(text_cell(value_with_unit(value, true, row.unit), valueFont_, kPreviewRight));
            // DBL_MAX takes the place of a previous value that does not exist; the reference is
            // passed on as it is.
            CString deviation = TrendPercentText(value, row.referenceValue,
                                                 hasPrevious ? row.previousValue.values[0] : DBL_MAX);
            if (row.lastValue.status != 0) {
                deviation += L" ";
                deviation += FlagListText(static_cast<uint32_t>(row.lastValue.status), nullptr);
            }
            values_.Add(text_cell(deviation, valueFont_, kPreviewLeft));
            limits_.Add(space_cell(L" ", valueFont_, 100));
        } else {
            // The L part is written even without a previous result and then reads as the no-value
            // text with the unit, while the R part appears only for a defined reference.
            limits_.AddSpan(nullptr, 1, 1);
            limits_.Add(text_cell(L"L: ", valueFont_, kPreviewLeft));
            limits_.Add(text_cell(value_with_unit(row.previousValue.values[0], hasPrevious, row.unit),
                                  valueFont_, kPreviewLeft));
            if (hasReference) {
                limits_.Add(text_cell(L" ", valueFont_, kPreviewLeft));
                limits_.Add(text_cell(L"R: ", valueFont_, kPreviewLeft));
                limits_.Add(
                    text_cell(value_with_unit(row.referenceValue, true, row.unit), valueFont_, kPreviewLeft));
            }
            values_.Add(space_cell(L" ", valueFont_, 100));
        }
        values_.NewRow();
        limits_.NewRow();
    }
    values_.Layout();
    limits_.Layout();
}

// Each table is measured against the whole client area and not their sum, since they are drawn
// over each other. In an area of 300 x 200, tables of 280 x 150 and 250 x 190 both fit. Without a
// window there is nothing to measure, and true ends the shrinking.
bool RoutePreviewWnd::Fits()
{
    if (!m_hWnd)
        return true;
    RECT client{};
    GetClientRect(&client);
    const LONG w = client.right - client.left;
    const LONG h = client.bottom - client.top;
    for (Tools::Table* table : {&values_, &limits_}) {
        const CSize size = table->GetSize();
        if (size.cx > w || size.cy > h)
            return false;
    }
    return true;
}

BOOL RoutePreviewWnd::OnEraseBkgnd(CDC* dc)
{
    RECT client{};
    GetClientRect(&client);
    if (background_ != nullptr)
        dc->FillRect(&client, background_);
    // TRUE tells Windows that the background is done, so it does not erase again, even when there
    // was no brush to fill with.
    return TRUE;
}

void RoutePreviewWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    values_.Draw(&dc, client.left, client.top);
    limits_.Draw(&dc, client.left, client.top);
}

// ---- the page's preview ---------------------------------------------------------------

void ScreenModulAnalyser::UpdateRoutePreview()
{
    MySelectDlg* list = IsProjectOpen() && IsItemListOpen() ? SecondList() : nullptr;
    const k7700::k7700_item* current = analyzer_.GetCurrentItem();
    k7700::ProjectAnalyser* project = analyzer_.GetProject();
    if (list == nullptr || project == nullptr || current == nullptr ||
        current->data.kind == k7700::ItemKind::Root) {
        routePreview_.reset();
        return;
    }
    // The listener already keeps the present window up to date for this list. Comparing the
    // address alone would not do: a new list could lie where an old one was, and then the expired
    // link shows the difference.
    if (routePreview_ && routePreview_->Follows(list))
        return;
    // The new window first, then the old one goes.
    auto preview = std::make_unique<RoutePreviewWnd>(list, *project);
    routePreview_ = std::move(preview);
}
