#include "modules/calibration/gui/kpwnd.h"

#include <algorithm>

#include "platform/gui/gdi.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/theme.h"

namespace
{

const wchar_t* const kLabels[8] = {L"n:", L"thd:", L"f:", L"dvt:", L"dvt:", L"RMS:", L"dvt:", L"dvt:"};

COLORREF ChannelColour(const KpSettings* settings)
{
    return theme().graph.signal[settings->meas.board.channel % 4].colour;
}

} // namespace

KpWnd::KpWnd(const KpSettings* settings) : settings_(settings) {}

KpWnd::~KpWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

CString KpWnd::Label(int row) const
{
    return kLabels[row];
}

CString KpWnd::Unit(int row) const
{
    switch (row) {
    case 1:
    case 4:
    case 7:
        return L"%";
    case 2:
    case 3:
        return L"Hz";
    case 5:
    case 6:
        return CString(settings_->output.unit.c_str());
    default:
        return CString();
    }
}

void KpWnd::ShowResults(const KpResults& results)
{
    texts_ = MakeKpWndTexts(results, settings_->view.view);
    if (results.a.empty())
        signal_.clear();
    else
        signal_ = results.c;
    if (m_hWnd)
        Invalidate();
}

void KpWnd::OnSize(UINT, int cx, int cy)
{
    if (cx == 0 || cy == 0)
        return;
    CClientDC dc(this);
    const FontTable& fonts = theme().normalFonts;
    const bool frequencyMain = settings_->view.view == 1;
    const int mainRow = frequencyMain ? 2 : 5;
    // Each column holds the widest label, twelve digits and a point, and
    // the widest unit.
    auto columnWidth = [&](int font, int& height) {
        CFont* before = dc.SelectObject(fonts.Get(font));
        int label = 0, unit = 0;
        for (int row = 0; row < 8; ++row) {
            label = std::max<int>(label, dc.GetTextExtent(Label(row)).cx);
            unit = std::max<int>(unit, dc.GetTextExtent(L" " + Unit(row)).cx);
        }
        const CSize digits = dc.GetTextExtent(L"000000000000.");
        height = digits.cy;
        dc.SelectObject(before);
        return label + digits.cx + unit;
    };
    int rowHeight = 0, width = 0;
    smallFont_ = 0;
    for (int font : {4, 3, 2, 1, 0}) {
        width = columnWidth(font, rowHeight);
        if (3 * width <= cx - 44 && rowHeight <= cy / 8) {
            smallFont_ = font;
            break;
        }
    }
    width = columnWidth(smallFont_, rowHeight);
    const CString mainText = Label(mainRow) + L"000000000000. " + Unit(mainRow);
    int largeFont = 0;
    CSize large{};
    for (int font = 29; font >= 0; --font) {
        CFont* before = dc.SelectObject(fonts.Get(font));
        large = dc.GetTextExtent(mainText);
        dc.SelectObject(before);
        if (large.cx <= cx - 40 && large.cy <= cy / 6) {
            largeFont = font;
            break;
        }
    }
    const int blockLeft = (cx - (3 * width + 40)) / 2;
    auto column = [&](int c, int y) {
        return Place{
            RECT{blockLeft + c * (width + 20), y, blockLeft + c * (width + 20) + width, y + rowHeight},
            smallFont_};
    };
    int y = 2;
    rows_[0] = column(0, y);
    rows_[1] = column(1, y);
    y += rowHeight + 2;
    const int other = frequencyMain ? 5 : 2;
    for (int i = 0; i < 3; ++i)
        rows_[static_cast<size_t>(other + i)] = column(i, y);
    y += rowHeight + 2;
    rows_[static_cast<size_t>(mainRow)] =
        Place{RECT{(cx - large.cx) / 2, y, (cx + large.cx) / 2, y + large.cy}, largeFont};
    y += large.cy + 2;
    rows_[static_cast<size_t>(mainRow + 1)] = column(1, y);
    rows_[static_cast<size_t>(mainRow + 2)] = column(2, y);
    y += rowHeight + 1;
    CFont* before = dc.SelectObject(fonts.Get(2));
    const int charHeight = dc.GetTextExtent(L"0").cy;
    dc.SelectObject(before);
    panel_ = RECT{10, y, cx - 2, y + 2 * charHeight};
    const int top = panel_.bottom;
    const int part = (cy - 1 - top) / 3;
    for (int i = 0; i < 3; ++i)
        graphs_[static_cast<size_t>(i)] = RECT{1, top + i * part, cx - 2, top + (i + 1) * part};
}

void KpWnd::DrawRow(CDC& dc, int row, const Place& place)
{
    CFont* before = dc.SelectObject(theme().normalFonts.Get(place.font));
    const CString unit = Unit(row).IsEmpty() ? CString() : L" " + Unit(row);
    const CSize unitSize = dc.GetTextExtent(unit);
    RECT text = place.rect;
    text.right -= unitSize.cx;
    const CString value = CString(texts_.values[static_cast<size_t>(row)].c_str());
    dc.DrawText(Label(row) + L" " + value, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    RECT unitRect = place.rect;
    unitRect.left = text.right;
    dc.DrawText(unit, &unitRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(before);
}

void KpWnd::DrawFrame(CDC& dc, const RECT& frame)
{
    CPen* before = dc.SelectObject(&theme().graph.axesPen);
    dc.MoveTo(frame.left, frame.top + 2);
    dc.LineTo(frame.left, frame.bottom - 1);
    dc.LineTo(frame.right, frame.bottom - 1);
    dc.SelectObject(before);
}

void KpWnd::DrawSignal(CDC& dc, const RECT& frame)
{
    DrawFrame(dc, frame);
    if (signal_.size() < 2 || frame.right - frame.left < 4)
        return;
    const auto [low, high] = std::minmax_element(signal_.begin(), signal_.end());
    const double span = *high - *low > 0.0 ? *high - *low : 1.0;
    const int width = frame.right - frame.left - 2;
    const int height = frame.bottom - frame.top - 4;
    // One point per pixel column: the sample that falls on it.
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(x) * (signal_.size() - 1) / static_cast<size_t>(width - 1);
        const int y = frame.bottom - 2 - static_cast<int>((signal_[i] - *low) / span * height);
        points.push_back(POINT{frame.left + 1 + x, y});
    }
    CPen pen(PS_SOLID, 1, ChannelColour(settings_));
    CPen* before = dc.SelectObject(&pen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(before);
}

void KpWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillRect(&client, theme().Brush(16));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(ChannelColour(settings_));
    for (int row = 0; row < 8; ++row)
        DrawRow(dc, row, rows_[static_cast<size_t>(row)]);
    CFont* before = dc.SelectObject(theme().normalFonts.Get(2));
    RECT panel = panel_;
    dc.DrawText(CString(texts_.panel.c_str()), &panel, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(before);
    // The spectrum and bar graphs stay empty: a calibration fills neither.
    for (size_t i = 1; i < graphs_.size(); ++i)
        DrawFrame(dc, graphs_[i]);
    DrawSignal(dc, graphs_[0]);
}
