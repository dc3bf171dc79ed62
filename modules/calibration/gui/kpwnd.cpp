/*
 * Shows calibration results as eight value rows, a text panel and three graphs. The constructor
 * makes a cell and a data buffer each for the time signal, the spectrum and the orders, and
 * OnCreate creates the child windows over them. ShowResults turns a result record into texts and
 * has ShowCurves fill the buffers under their locks before the graphs are refreshed. Layout places
 * everything for the window size and the chosen main value. The settings are held by pointer, so
 * they must outlive the window.
 */
#include "modules/calibration/gui/kpwnd.h"

#include <algorithm>
#include <mutex>

#include "core/base/freqtables.h"
#include "core/base/units.h"
#include "graphs/gui/graphorda.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/graphtime.h"
#include "graphs/gui/textwindow.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/gui/gdi.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/theme.h"

namespace
{

// Indexed by row. Rows 2 to 4 and 5 to 7 form two groups, each a main value followed by its two
// "dvt:" rows; Layout relies on this order.
const wchar_t* const kLabels[8] = {L"n:", L"thd:", L"f:", L"dvt:", L"dvt:", L"RMS:", L"dvt:", L"dvt:"};

COLORREF ChannelColour(const KpSettings* settings)
{
    // Channels share four colours by wrapping round: channel 5 gets colour 1.
    return theme().graph.signal[settings->meas.board.channel % 4].colour;
}

// The order graph shows at most this many bars.
constexpr size_t kOrderBars = 11;

// A record header that is zero apart from its reading and the frequency.
k7700::DataRecordHeader ResultHeader(const k7700::DataBuffer& buffer, uint32_t count, double fm)
{
    k7700::DataRecordHeader header;
    header.cellId = buffer.header.cellId;
    header.readingsDone = 1;
    header.SetReadingsDoneByte();
    header.valueCount = count;
    header.speed = fm;
    return header;
}

void MarkNoData(k7700::DataBuffer& buffer)
{
    // Takes the lock itself, so ShowCurves calls it before placing its own guard on the same
    // buffer.
    std::lock_guard guard(buffer.GetLock());
    buffer.hasRecord = 0;
}

} // namespace

KpWnd::KpWnd(const KpSettings* settings) : settings_(settings)
{
    // Time, spectrum and order cells on the settings' channel, in the
    // output unit, over the frequency range of the sampling rate.
    const k7700::DataType types[3] = {k7700::DT_TIME, k7700::DT_SPEC, k7700::DT_ORDERS};
    const uint8_t channel = settings->meas.board.channel;
    const k7700::Unit unit = k7700::parse_unit(settings->output.unit, nullptr, 0);
    float fmax = 0.0f;
    int fs = 0;
    const int fsc = settings->meas.board.fsc;
    // The result decides whether fmax goes into the cells; without it, the initial 0 would be set
    // as their range.
    const bool rated = k7700::normalize_fs(&fsc, &fmax, &fs);
    for (size_t i = 0; i < 3; ++i) {
        auto cell = std::make_unique<k7700::MeasItem>();
        cell->id = static_cast<int32_t>(i + 1);
        cell->kind = k7700::kItemKindMeasurement;
        k7700::DataCellTypeParam& record = cell->typeParam;
        record.SetType(types[i], 0, true);
        record.SetChannel(&channel);
        record.SetUnit(&unit);
        if (rated)
            record.SetFmax(&fmax);
        if (types[i] == k7700::DT_TIME) {
            const uint32_t samples = settings->meas.proc.measLen;
            record.SetSamples(&samples);
        }
        buffers_[i].reset(k7700::DataBuffer::Create(cell.get(), nullptr));
        cells_[i] = std::move(cell);
    }
    graphs_[0] = std::make_unique<CGraphTime>();
    graphs_[1] = std::make_unique<CGraphSpectrum>();
    graphs_[2] = std::make_unique<CGraphStaticOrda>();
    panel_ = std::make_unique<CGraphDisplay>();
    for (auto& row : rowWnds_)
        row = std::make_unique<ValueRow>();
}

KpWnd::~KpWnd()
{
    // Destroyed here, while the child objects that the window's handlers use still exist.
    if (m_hWnd)
        DestroyWindow();
    // The graphs read the buffers: they go first.
    for (auto& graph : graphs_)
        graph.reset();
    panel_.reset();
    for (auto& row : rowWnds_)
        row.reset();
}

k7700::DataBuffer* KpWnd::Buffer(int graph) const
{
    return buffers_[static_cast<size_t>(graph)].get();
}

bool KpWnd::HasSignal() const
{
    k7700::DataBuffer* time = buffers_[0].get();
    if (time == nullptr)
        return false;
    // The lock keeps this from reading the flag while ShowCurves is filling the buffer.
    std::lock_guard guard(time->GetLock());
    return time->hasRecord != 0;
}

CString KpWnd::PanelText() const
{
    return panel_->text;
}

int KpWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    panel_->framed = false;
    panel_->textColour = ChannelColour(settings_);
    panel_->font = theme().normalFonts.Get(2);
    panel_->drawFlags = DT_VCENTER | DT_LEFT;
    panel_->Create(this, RECT{0, 0, 0, 0}, 4);
    for (int row = 0; row < 8; ++row) {
        ValueRow& r = *rowWnds_[static_cast<size_t>(row)];
        // The unit after one blank; no unit, no blank.
        r.Create(this, Label(row), Unit(row));
        if (Unit(row).IsEmpty())
            r.unit.SetText(CString());
        r.SetColour(ChannelColour(settings_));
        r.SetFont(theme().normalFonts.Get(smallFont_));
        // On the window's own background.
        r.name.background = r.value.background = r.unit.background = theme().Brush(16);
    }
    for (size_t i = 0; i < graphs_.size(); ++i) {
        // A graph without a buffer gets no window, which is one reason why the later code tests
        // m_hWnd.
        if (buffers_[i] == nullptr)
            continue;
        graphs_[i]->showNumber = false;
        graphs_[i]->Create(this, buffers_[i].get());
    }
    return 0;
}

CString KpWnd::Label(int row) const
{
    return kLabels[row];
}

CString KpWnd::Unit(int row) const
{
    // Within each group the first two rows share a unit and the third is in percent: rows 2 and 3
    // in Hz, row 4 in %. Row 0 has no unit.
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
    // Must come before the Refresh calls, since the graphs read the buffers. Results that arrive
    // before the windows exist still reach the buffers; the row and graph updates are skipped.
    ShowCurves(results);
    panel_->SetText(CString(texts_.panel.c_str()));
    for (size_t row = 0; row < rowWnds_.size(); ++row)
        if (rowWnds_[row]->value.m_hWnd)
            rowWnds_[row]->SetValueIfChanged(CString(texts_.values[row].c_str()));
    for (auto& graph : graphs_)
        if (graph->m_hWnd)
            graph->Refresh();
    if (m_hWnd)
        Invalidate();
}

void KpWnd::ShowCurves(const KpResults& results)
{
    auto* time = dynamic_cast<k7700::DataBufferTime*>(buffers_[0].get());
    auto* spectrum = dynamic_cast<k7700::DataBufferSpec*>(buffers_[1].get());
    auto* orders = dynamic_cast<k7700::DataBufferOrda*>(buffers_[2].get());
    // An empty results.a ends the update here with the existing buffers marked as having no
    // record, so that no earlier curve is left standing.
    if (results.a.empty()) {
        for (auto& buffer : buffers_)
            if (buffer)
                MarkNoData(*buffer);
        return;
    }
    const double fm = KpMedian(results.b);
    if (time != nullptr) {
        if (results.c.empty()) {
            MarkNoData(*time);
        } else {
            // Held from Allocate to CommitRecord, so that a reader taking the same lock does not
            // meet a half-filled buffer.
            std::lock_guard guard(time->GetLock());
            const auto n = static_cast<uint32_t>(results.c.size());
            time->Allocate(n);
            std::copy(results.c.begin(), results.c.end(), time->values.begin());
            std::fill_n(time->statusBytes.begin(), n, uint8_t{0});
            const auto [low, high] = std::minmax_element(results.c.begin(), results.c.end());
            time->minimum = *low;
            time->maximum = *high;
            time->CommitRecord(ResultHeader(*time, n, fm), false, true);
        }
    }
    if (spectrum != nullptr) {
        if (results.d.empty()) {
            MarkNoData(*spectrum);
        } else {
            std::lock_guard guard(spectrum->GetLock());
            const auto n = static_cast<uint32_t>(results.d.size());
            spectrum->Allocate(n);
            std::copy(results.d.begin(), results.d.end(), spectrum->values.begin());
            spectrum->CommitRecord(ResultHeader(*spectrum, n, fm), false, true);
        }
    }
    if (orders != nullptr) {
        // Cleared first, so that an empty results.e leaves the order graph without data.
        MarkNoData(*orders);
        if (!results.e.empty()) {
            std::lock_guard guard(orders->GetLock());
            // Of 20 values at most 11 are copied, fewer if amplitudes is shorter. The scale is the
            // largest of the copied values, so one beyond the last bar does not affect it.
            const size_t n = std::min({results.e.size(), kOrderBars, std::size(orders->amplitudes)});
            std::copy_n(results.e.begin(), n, orders->amplitudes);
            orders->scale =
                *std::max_element(results.e.begin(), results.e.begin() + static_cast<std::ptrdiff_t>(n));
            orders->CommitRecord(ResultHeader(*orders, static_cast<uint32_t>(n), fm), false, true);
        }
    }
}

void KpWnd::OnSize(UINT, int cx, int cy)
{
    Layout(cx, cy);
}

void KpWnd::Layout(int cx, int cy)
{
    // A minimised window reports size 0; the places from the last real size are then kept.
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
    // Tries the fonts from 4 down until three columns fit: the 44 is two gaps of 20 and 2 pixels
    // at each side. A row may take an eighth of the height. If nothing fits, font 0 remains.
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
    // large keeps the size of the last font tried. If none fits, that is font 0, which agrees with
    // the initial largeFont.
    for (int font = 29; font >= 0; --font) {
        CFont* before = dc.SelectObject(fonts.Get(font));
        large = dc.GetTextExtent(mainText);
        dc.SelectObject(before);
        if (large.cx <= cx - 40 && large.cy <= cy / 6) {
            largeFont = font;
            break;
        }
    }
    // With cx 800 and width 200 the block starts at 80, and the columns at 80, 300 and 520.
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
    // The group that is not the main one fills the second line. The main value follows on a line
    // of its own, with its two companions below it in columns 1 and 2. In the frequency view that
    // gives rows 5 to 7, then row 2, then rows 3 and 4.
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
    for (int row = 0; row < 8; ++row)
        PlaceRow(dc, row, rows_[static_cast<size_t>(row)]);
    // Font 2 is the one OnCreate gave the panel, so the panel is two of its own text lines high.
    CFont* before = dc.SelectObject(fonts.Get(2));
    const int charHeight = dc.GetTextExtent(L"0").cy;
    dc.SelectObject(before);
    const RECT panel{10, y, cx - 2, y + 2 * charHeight};
    if (panel_->m_hWnd)
        panel_->MoveWindow(panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top, FALSE);
    // The signal, spectrum and order graphs share the height below the panel
    // in three equal parts; a graph without data stays in its place, empty.
    const int top = panel.bottom;
    // The division can leave up to two pixels, which the last graph takes: with top 200 and cy 701
    // a part is 166, and the last graph runs from 532 to 700.
    const int part = (cy - 1 - top) / 3;
    for (size_t i = 0; i < 3; ++i) {
        const int index = static_cast<int>(i);
        frames_[i] = RECT{1, top + index * part, cx - 2, i == 2 ? cy - 1 : top + (index + 1) * part};
        if (graphs_[i]->m_hWnd)
            graphs_[i]->ShowAt(frames_[i], index);
    }
}

void KpWnd::PlaceRow(CDC& dc, int row, const Place& place)
{
    ValueRow& r = *rowWnds_[static_cast<size_t>(row)];
    if (!r.value.m_hWnd)
        return;
    CFont* font = theme().normalFonts.Get(place.font);
    r.SetFont(font);
    CFont* before = dc.SelectObject(font);
    // The name and the unit take just the width of their text in the new font, which is why it is
    // selected before measuring. The value gets the space between them.
    const int nameRight = place.rect.left + r.NameExtent(&dc).cx;
    const int unitLeft = place.rect.right - r.UnitExtent(&dc).cx;
    dc.SelectObject(before);
    r.Move(place.rect.left, nameRight, unitLeft, place.rect.right, place.rect.top, place.rect.bottom);
    r.SetValue(r.value.text);
}

void KpWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // The same brush as the rows' background, so that the gaps between the rows do not stand out.
    dc.FillRect(&client, theme().Brush(16));
}
