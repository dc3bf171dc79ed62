#include "graphs/gui/graphfresp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/windowops.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "processor_scene.h"
#include "tests/ui/dialog_script.h"
#include "ui/dialogs/graphpropertiesdlg.h"
#include "ui/widgets/theme.h"

namespace
{

using Scene = graphtest::ProcessorScene<CGraphFresp>;
using graphtest::kResonanceHz;

// The resonator of fill_resonance at f.
std::complex<double> resonator(double f)
{
    const double rate = cell_settings_of(graphtest::fresp_type()).sampleRate;
    const double r = graphtest::kResonancePole;
    const double w0 = 2.0 * M_PI * kResonanceHz / rate;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate);
    return 1.0 / (1.0 - 2.0 * r * std::cos(w0) * z1 + r * r * z1 * z1);
}

// A measured resonance shown in one view.
struct Shown {
    explicit Shown(int view, double noise = 0.0) : scene(graphtest::fresp_type())
    {
        scene.buffer->item.frespView.viewMode = view;
        graphtest::fill_resonance(*scene.buffer, noise);
        scene.Show();
    }
    // Puts the cursor on the line nearest f and draws again.
    void CursorAt(double f)
    {
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Window().cursor = int(std::lround(f / scene.Window().step));
        }
        scene.Redraw();
    }
    void View(int view)
    {
        scene.buffer->item.frespView.viewMode = view;
        scene.Redraw();
    }
    Scene scene;
};

// The number after `key` in the read-out.
double field(const std::wstring& text, const std::wstring& key)
{
    const size_t at = text.find(key);
    return at == std::wstring::npos ? -1.0e9 : std::stod(text.substr(at + key.size()));
}

// The number after the last '=' of the read-out.
double last_field(const std::wstring& text)
{
    const size_t at = text.rfind(L'=');
    return at == std::wstring::npos ? -1.0e9 : std::stod(text.substr(at + 1));
}

// The colour of the curves: the record names no channel of its own
// colour, so both channels draw in the general signal colour.
COLORREF curve_colour(int)
{
    return theme().graph.general.colour;
}

// The column of the topmost pixel of a colour within a plot; -1 without.
int peak_column(Scene& scene, COLORREF colour, const RECT& plot)
{
    const QImage image = scene.Picture();
    for (int y = plot.top; y < plot.bottom; ++y)
        for (int x = plot.left; x < plot.right; ++x)
            if (uitest::pixel_of(image, x, y) == colour)
                return x;
    return -1;
}

int column_of(const SignalWindowDynamic& pane, double hz, double step)
{
    int x = -1;
    EXPECT_TRUE(pane.X(hz / step, x));
    return x;
}

TEST(GraphFresp, AmplitudeAndPhasePanesShowTheResonance)
{
    Shown shown(kFrespAmplPhase);
    Scene& scene = shown.scene;
    CGraphFresp& g = scene.graph;
    const double step = scene.Window().step;
    shown.CursorAt(kResonanceHz);
    scene.SavePng("fresp_ampl_phase");
    EXPECT_EQ(g.sizeClass, 2);
    ASSERT_NE(g.amplitude, nullptr);
    ASSERT_NE(g.phase, nullptr);
    const int line = scene.Window().cursor;
    const std::complex<double> h = resonator(line * step);
    EXPECT_NEAR(g.amplitude[line], std::abs(h), 0.05 * std::abs(h));
    EXPECT_NEAR(g.phase[line], std::arg(h) * 180.0 / M_PI, 5.0);
    // The amplitude curve peaks over the resonance in the upper pane.
    const int peak = peak_column(scene, curve_colour(1), g.amplitudeWindow.plotRect);
    EXPECT_NEAR(peak, column_of(g.amplitudeWindow, kResonanceHz, step), 3);
    EXPECT_LT(g.amplitudeWindow.plotRect.bottom, g.phaseWindow.plotRect.bottom);
    // Without output noise the coherence curve runs along 1.0, a quarter
    // of the way in and three quarters in.
    int y1 = -1;
    ASSERT_TRUE(g.upperCoherenceOverlay.Y(1.0, y1));
    const QImage image = scene.Picture();
    const RECT& plot = g.upperCoherenceOverlay.plotRect;
    for (const int x :
         {plot.left + (plot.right - plot.left) / 4, plot.left + 3 * (plot.right - plot.left) / 4}) {
        bool found = false;
        for (int y = y1 - 2; y <= y1 + 2; ++y)
            found = found || uitest::pixel_of(image, x, y) == theme().graph.reference;
        EXPECT_TRUE(found) << x;
    }
    // The phase pane's read-out is the last drawn.
    EXPECT_NEAR(field(g.readoutText.str(), L"f="), line * step, 0.01);
    EXPECT_NEAR(last_field(g.readoutText.str()), std::arg(h) * 180.0 / M_PI, 5.0);
}

// The phase view alone: a second reading, of the inverse response, is drawn
// with its own phases, not those of the first reading the pane showed.
TEST(GraphFresp, ThePhaseViewShowsEachNewReading)
{
    Shown shown(kFrespPhase);
    Scene& scene = shown.scene;
    CGraphFresp& g = scene.graph;
    const double step = scene.Window().step;
    shown.CursorAt(kResonanceHz);
    const int line = scene.Window().cursor;
    const double first = std::arg(resonator(line * step)) * 180.0 / M_PI;
    ASSERT_NE(g.phase, nullptr);
    ASSERT_GT(std::fabs(first), 10.0);
    EXPECT_NEAR(g.phase[line], first, 5.0);
    graphtest::fill_resonance(*scene.buffer, 0.0, true);
    scene.Redraw();
    ASSERT_NE(g.phase, nullptr);
    EXPECT_NEAR(g.phase[line], -first, 5.0);
    EXPECT_NEAR(last_field(g.readoutText.str()), -first, 5.0);
}

TEST(GraphFresp, CoherenceFallsWhereTheOutputNoiseOutweighsTheResponse)
{
    // |H|^2 is about 500 at the resonance and below 1 at 900 Hz against an
    // output noise of variance 9.
    Shown shown(kFrespCoherence, 3.0);
    Scene& scene = shown.scene;
    shown.CursorAt(kResonanceHz);
    scene.SavePng("fresp_coherence");
    const std::wstring at = scene.graph.readoutText.str();
    EXPECT_NEAR(field(at, L"f="), kResonanceHz, scene.Window().step);
    EXPECT_GT(last_field(at), 0.9);
    shown.CursorAt(900.0);
    EXPECT_LT(last_field(scene.graph.readoutText.str()), 0.3);
    // The single amplitude view reads the coherence beside the amplitude.
    shown.View(kFrespAmpl);
    shown.CursorAt(900.0);
    EXPECT_LT(field(scene.graph.readoutText.str(), L"Coh="), 0.3);
}

TEST(GraphFresp, ViewsChooseSizeClassPanesAndCursorData)
{
    Shown shown(kFrespAmplPhase);
    Scene& scene = shown.scene;
    CGraphFresp& g = scene.graph;
    struct Case {
        int view;
        int primary;
        int sizeClass;
        const double* CGraphFresp::*cursorData; // null member: no cursor data
    };
    const Case cases[] = {
        {kFrespAmplPhase, 0, 2, &CGraphFresp::amplitude},
        {kFrespAmplPhase, 1, 2, &CGraphFresp::phase},
        {kFrespAmplPhase, 2, 2, &CGraphFresp::coherence},
        {kFrespRealImag, 0, 2, &CGraphFresp::real},
        {kFrespRealImag, 1, 2, &CGraphFresp::imag},
        {kFrespRealImag, 2, 2, &CGraphFresp::coherence},
        {kFrespNyquist, 1, 2, &CGraphFresp::phase},
        {kFrespAmpl, 1, 1, &CGraphFresp::amplitude},
        {kFrespPhase, 0, 1, &CGraphFresp::phase},
        {kFrespCoherence, 0, 1, &CGraphFresp::coherence},
        {kFrespAmplitudes, 2, 2, &CGraphFresp::inputSpectrum},
        {9, 0, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " primary " << c.primary);
        scene.Params().primaryCursor = static_cast<uint8_t>(c.primary);
        shown.View(c.view);
        EXPECT_EQ(g.sizeClass, c.sizeClass);
        std::lock_guard guard(scene.buffer->GetLock());
        if (c.cursorData) {
            EXPECT_NE(g.*c.cursorData, nullptr);
            EXPECT_EQ(g.GetCursorData(), g.*c.cursorData);
        }
    }
    // A view off the table draws no curve.
    const RECT whole{0, 0, Scene::kWidth, Scene::kHeight};
    EXPECT_TRUE(scene.Find(curve_colour(0), &whole).Empty());
    EXPECT_TRUE(scene.Find(curve_colour(1), &whole).Empty());
}

TEST(GraphFresp, RealImaginaryAndNyquistAxesShareOneSymmetricRange)
{
    Shown shown(kFrespRealImag);
    Scene& scene = shown.scene;
    CGraphFresp& g = scene.graph;
    scene.SavePng("fresp_real_imag");
    const Axe& re = g.realWindow.ordinate;
    const Axe& im = g.imagWindow.ordinate;
    EXPECT_DOUBLE_EQ(re.windowMax(), im.windowMax());
    EXPECT_DOUBLE_EQ(re.windowMin(), -re.windowMax());
    // The larger of the two parts' largest magnitudes, |H| at the
    // resonance, lies within the range.
    EXPECT_GE(re.windowMax(), 0.9 * std::abs(resonator(kResonanceHz)));
    shown.View(kFrespNyquist);
    scene.SavePng("fresp_nyquist");
    // The circle of the resonance starts near the origin and reaches down
    // to the most negative imaginary part (the response lags by 90 degrees
    // at the resonance).
    int zero = -1, lowest = -1;
    ASSERT_TRUE(g.nyquistWindow.Y(0.0, zero));
    ASSERT_NE(g.imag, nullptr);
    const double least = *std::min_element(g.imag, g.imag + scene.Window().count);
    EXPECT_LT(least, -0.8 * std::abs(resonator(kResonanceHz)));
    ASSERT_TRUE(g.nyquistWindow.Y(least, lowest));
    const graphtest::Box circle = scene.Find(curve_colour(0), &g.nyquistWindow.plotRect);
    ASSERT_FALSE(circle.Empty());
    EXPECT_LE(circle.top, zero + 3);
    EXPECT_NEAR(circle.bottom, lowest, 2);
}

TEST(GraphFresp, AmplitudeSpectraViewShowsTheOutputPeakInTheLowerPane)
{
    Shown shown(kFrespAmplitudes);
    Scene& scene = shown.scene;
    CGraphFresp& g = scene.graph;
    scene.SavePng("fresp_amplitudes");
    const double step = scene.Window().step;
    const int peak = peak_column(scene, curve_colour(1), g.outputSpectrumWindow.plotRect);
    EXPECT_NEAR(peak, column_of(g.outputSpectrumWindow, kResonanceHz, step), 3);
    EXPECT_LT(g.inputSpectrumWindow.plotRect.bottom, g.outputSpectrumWindow.plotRect.bottom);
}

TEST(GraphFresp, FrequencyAxisScale)
{
    Shown shown(kFrespAmpl);
    Scene& scene = shown.scene;
    for (const auto& [xScale, expected] : {std::pair{0, kScaleLinear}, {1, kScaleLog}, {2, kScaleLinear}}) {
        scene.Params().xScale = xScale;
        scene.Redraw();
        EXPECT_EQ(scene.graph.singleAmplitudeWindow.abscissa.scale(), expected) << xScale;
        EXPECT_EQ(scene.graph.phaseWindow.abscissa.scale(), expected) << xScale;
    }
}

} // namespace

namespace
{

TEST(GraphFresp, UpAndDownKeysMoveTheValueAxesOfTheView)
{
    using Pane = SignalWindowProporcional CGraphFresp::*;
    struct Case {
        const char* name;
        int view;
        std::vector<Pane> panes;
    };
    const Case cases[] = {
        {"time", kFrespTime, {&CGraphFresp::inputTimeWindow, &CGraphFresp::outputTimeWindow}},
        {"amplitudes",
         kFrespAmplitudes,
         {&CGraphFresp::inputSpectrumWindow, &CGraphFresp::outputSpectrumWindow}},
        {"ampl,phase", kFrespAmplPhase, {&CGraphFresp::amplitudeWindow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(c.view);
        CGraphFresp& g = shown.scene.graph;
        std::lock_guard guard(shown.scene.buffer->GetLock());
        g.ZoomInY();
        ASSERT_TRUE(g.CanMoveDown());
        std::vector<double> before;
        for (Pane pane : c.panes)
            before.push_back((g.*pane).ordinate.windowMax());
        // Down moves the curves down: the visible values move up.
        g.MoveDown(1);
        for (size_t i = 0; i < c.panes.size(); ++i)
            EXPECT_GT((g.*c.panes[i]).ordinate.windowMax(), before[i]) << i;
        ASSERT_TRUE(g.CanMoveUp());
        g.MoveUp(1);
        for (size_t i = 0; i < c.panes.size(); ++i)
            EXPECT_NEAR((g.*c.panes[i]).ordinate.windowMax(), before[i], 1e-9 * std::fabs(before[i])) << i;
    }
}

TEST(GraphFresp, TimeViewKeysMoveTheTimeWindow)
{
    Shown shown(kFrespTime);
    Scene& scene = shown.scene;
    CGraphFresp& g = scene.graph;
    scene.SavePng("fresp_time");
    EXPECT_EQ(g.sizeClass, 2);
    EXPECT_TRUE(g.HasLimits());
    ASSERT_NE(g.inputTime, nullptr);
    ASSERT_NE(g.outputTime, nullptr);
    std::lock_guard guard(scene.buffer->GetLock());
    k7700::ViewRange& t = *g.GetSecondLineWindow();
    ASSERT_EQ(t.lowest, 0);
    ASSERT_EQ(t.highest, 1023);
    struct Case {
        const char* name;
        void (CGraphFresp::*action)();
        int first, last;
    };
    const Case cases[] = {
        {"zoom in", &CGraphFresp::ZoomInX, 126, 174},
        {"zoom out", &CGraphFresp::ZoomOutX, 51, 249},
        {"move right", nullptr, 119, 218}, // MoveRight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.first = 100;
        t.last = 199;
        t.cursor = 150;
        if (c.action)
            (g.*c.action)();
        else
            g.MoveRight(1);
        EXPECT_EQ(t.first, c.first);
        EXPECT_EQ(t.last, c.last);
        // Both time axes follow, in their unit.
        const double ms = g.inputTimeWindow.abscissa.scaleFactor();
        EXPECT_NEAR(g.inputTimeWindow.abscissa.windowMin(), c.first * ms, 1e-9);
        EXPECT_NEAR(g.outputTimeWindow.abscissa.windowMax(), c.last * ms, 1e-9);
    }
    // A time cursor below the window recentres it, keeping the width, and
    // the data's start holds it.
    t.first = 100;
    t.last = 199;
    t.cursor = 90;
    g.ApplySecondCursor();
    EXPECT_EQ(t.first, 41);
    EXPECT_EQ(t.last, 140);
    t.cursor = -10;
    g.ApplySecondCursor();
    EXPECT_EQ(t.cursor, 0);
    EXPECT_EQ(t.first, 0);
    EXPECT_EQ(t.last, 99);
    // Other views have no limits.
    scene.buffer->item.frespView.viewMode = kFrespAmplPhase;
    EXPECT_FALSE(g.HasLimits());
}

} // namespace

namespace
{

TEST(GraphFresp, TimeViewDrawsTheForceWindowOverTheInputOnly)
{
    k7700::DataCellTypeParam type = graphtest::fresp_type();
    type.params.fresp.window.type = k7700::SPEC_WIN_TRANSIENT;
    type.params.fresp.window.shift_ms = 0.0f;
    type.params.fresp.window.length_ms = 100.0f;
    graphtest::ProcessorScene<CGraphFresp> scene(type);
    scene.buffer->item.frespView.viewMode = kFrespTime;
    graphtest::fill_resonance(*scene.buffer, 0.0);
    scene.Show();
    scene.SavePng("fresp_time_force_window");
    CGraphFresp& g = scene.graph;
    LOGPEN lp{};
    GetPlotResources().cursorPen.GetLogPen(&lp);
    const auto windowTop = [](const SignalWindow2D& pane) {
        int zero = 0;
        EXPECT_TRUE(pane.Y(0.0, zero));
        const int base = std::min<int>(zero, pane.plotRect.bottom);
        return base + (pane.plotRect.top - base) * 80 / 100;
    };
    const auto inkOnRow = [&](const SignalWindow2D& pane, int y) {
        int n = 0;
        for (int x = pane.plotRect.left; x < pane.plotRect.right; ++x)
            n += scene.graph.memDC.GetPixel(x, y) == lp.lopnColor ? 1 : 0;
        return n;
    };
    const double dt = type.GetSamplingPeriod();
    const int end = k7700::index_from_time(100.0, dt, 0);
    int x0 = 0;
    int x1 = 0;
    ASSERT_TRUE(g.inputTimeWindow.X(0, x0));
    ASSERT_TRUE(g.inputTimeWindow.X(end, x1));
    // The rectangle's top edge runs from the window's start to its end.
    EXPECT_GE(inkOnRow(g.inputTimeWindow, windowTop(g.inputTimeWindow)), x1 - x0);
    // The output channel's hanning window draws nothing.
    EXPECT_LT(inkOnRow(g.outputTimeWindow, windowTop(g.outputTimeWindow)), (x1 - x0) / 2);
}

} // namespace

namespace
{

TEST(GraphFresp, TablePositionsOfTheItemShowAsMarkerTablesInTheFrequencyPanes)
{
    struct Case {
        const char* name;
        int view;
        bool table;
    };
    // The time view has no marked-positions table.
    for (const Case c : {Case{"ampl,phase", 0, true}, Case{"nyquist", 2, true}, Case{"coherence", 5, true},
                         Case{"time", 6, false}}) {
        SCOPED_TRACE(c.name);
        Shown s(c.view);
        const QImage plain = s.scene.Picture();
        {
            std::lock_guard guard(s.scene.buffer->GetLock());
            s.scene.buffer->item.options.values208 = {100, 200};
            s.scene.graph.CreateView();
        }
        s.scene.Redraw();
        EXPECT_EQ(s.scene.buffer->markedLines, (std::vector<int32_t>{100, 200}));
        EXPECT_EQ(s.scene.Picture() != plain, c.table);
        if (c.view == 0)
            s.scene.SavePng("fresp_markers");
    }
}

} // namespace

namespace
{

TEST(GraphFresp, ViewChosenInThePropertiesIsTheViewDrawn)
{
    Shown s(0);
    s.scene.buffer->item.options.int5 = 0;
    uitest::DialogScript script;
    script.then([] {
        auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < dlg->Count(); ++i)
            if (dlg->GetId(i) == GraphPropertiesDlg::kRowFrespView)
                dlg->SetCurSel(i, true);
    });
    // "nyquist" is the third view.
    script.key(VK_RIGHT).key(VK_DOWN).key(VK_DOWN).key(VK_RETURN).key(VK_LEFT).start();
    EXPECT_TRUE(s.scene.graph.ShowProperties());
    EXPECT_EQ(s.scene.buffer->item.options.int5, 2);
    EXPECT_EQ(s.scene.graph.FrespView(), 2);
}

// In the time view the dialog edits the time cursor: its row names the unit
// of the time axis, and a typed position is kept within the time lines.
TEST(GraphFresp, TheTimeCursorRowNamesItsUnitAndKeepsWithinTheTimeLines)
{
    struct Case {
        const char* name;
        const wchar_t* typed;
        bool last; // else the first line
    };
    for (const Case c : {Case{"beyond", L"1e9", true}, Case{"below", L"-5", false}}) {
        SCOPED_TRACE(c.name);
        Shown s(kFrespTime);
        // The dialog follows the view of the item's options.
        s.scene.buffer->item.options.int5 = 6;
        const CString unit = s.scene.graph.GetSecondAxisText();
        ASSERT_FALSE(unit.IsEmpty());
        ASSERT_GT(s.scene.graph.GetSecondDataLast(), s.scene.graph.GetSecondDataFirst());
        CString prompt;
        ParamTextEntry() = [&](const TextEntryRequest& r, CString& out) {
            prompt = r.prompt;
            out = c.typed;
            return true;
        };
        uitest::DialogScript script;
        // The time cursor is the first row.
        script.key(VK_RIGHT).key(VK_LEFT).start();
        EXPECT_TRUE(s.scene.graph.ShowProperties());
        ParamTextEntry() = nullptr;
        EXPECT_NE(prompt.Find(L"[" + unit + L"]"), -1) << prompt.GetString();
        EXPECT_EQ(*s.scene.graph.GetSecondCursorPtr(),
                  c.last ? s.scene.graph.GetSecondDataLast() : s.scene.graph.GetSecondDataFirst());
    }
}

} // namespace
