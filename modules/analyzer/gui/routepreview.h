#pragma once
// The values beside the analyser page's item list: for the list's current
// row, each of its one-value measurements (a measurement's own, or those of
// a measuring point) with its name, its latest value and unit, the
// deviation in per cent from the previous result (L) and from the
// reference (R), and the names of the latest record's status bits; a
// measurement without a latest value shows the previous result and the
// reference instead. The fonts shrink until the rows fit the window and do
// not grow again while the window exists.

#include "platform/gui/wnd.h"
#include "ui/widgets/table.h"

#include "model/project/referencetable.h"

#include <cstdint>
#include <memory>

class MyCellBox;

namespace k7700
{
class ProjectAnalyser;
}

class RoutePreviewWnd : public CWnd
{
  public:
    static constexpr COLORREF kTextColour = RGB(27, 16, 19);
    static constexpr int kFirstFontIndex = 6;

    // A child of the list's parent in the area beside the list, following
    // the list's current row. The project must outlive the window.
    RoutePreviewWnd(MyCellBox* list, k7700::ProjectAnalyser& project);
    ~RoutePreviewWnd() override;
    RoutePreviewWnd(const RoutePreviewWnd&) = delete;
    RoutePreviewWnd& operator=(const RoutePreviewWnd&) = delete;

    // Rebuilds both tables for the list's current item and fits the fonts.
    void OnCurrentChanged(const MyCellBox& list);
    // Moves the window to the area beside the list.
    void OnListMoved(const MyCellBox& list);

    // True while `list` is the list followed and still exists.
    bool Follows(const MyCellBox* list) const { return list == list_ && !link_.expired(); }

    // The rows shown: the values (upper) and the previous results and
    // references of measurements without a value (lower).
    Tools::Table& Values() { return values_; }
    Tools::Table& Limits() { return limits_; }
    int FontIndex() const { return fontIndex_; }

    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

  private:
    void Fill(int32_t id);
    bool Fits();

    k7700::ReferenceTable source_;
    Tools::Table values_;
    Tools::Table limits_;
    CBrush* background_ = nullptr;
    int fontIndex_ = kFirstFontIndex;
    CFont* valueFont_ = nullptr;
    CFont* nameFont_ = nullptr;
    MyCellBox* list_;
    // The listener the list keeps holds the link: it expires with the list,
    // and the window clears it when it goes first.
    std::weak_ptr<RoutePreviewWnd*> link_;
};
