#include <cfloat>
#include <cmath>
#include <cwchar>

#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "graphs/axis/valuescreator.h"
#include "text/formatsettings.h"

namespace
{

using graphtest::GraphScene;

// A pane whose abscissa turns a line into hertz (0.25 Hz per line) and
// whose ordinate shows values as they are.
struct Pane {
    SignalWindowProporcional window;
    Pane()
    {
        window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
        window.abscissa.SetScaleFactor(0.25);
        window.ordinate.SetRangeMode(kRangeFixed);
    }
};

// A values creator of a reciprocal axis: line q reads 1 / (q x 0.01).
class ReciprocalCreator : public AxeValuesCreator
{
  public:
    std::vector<AxeLabel> CreateLabels(TextMeasurer&, const Axe&, double, double) override { return {}; }
    double ToAxis(double x) const override { return 1.0 / (x * 0.01); }
    double FromAxis(double x) const override { return 1.0 / (x * 0.01); }
};

struct ReadoutScene : GraphScene {
    Pane pane;
    void Speed(double hz)
    {
        buffer->fixedSpeed = 1;
        buffer->fixedSpeedValue = hz;
    }
    void Cursor(int line)
    {
        buffer->viewState.cursor = line;
        buffer->viewState.step = 0.25;
    }
};

TEST(GraphReadout, FrequencyAndOrderFieldsFollowTheSpeed)
{
    ReadoutScene s;
    s.Cursor(100);
    s.Speed(0.0);
    s.graph.ReadoutAmplitude(s.pane.window, 2.5, L"A");
    EXPECT_EQ(s.graph.readoutText, CString(L"f=25; A=2.50"));
    s.Speed(25.0); // line 100 x 0.25 Hz / 25 Hz = order 1
    s.graph.ReadoutAmplitude(s.pane.window, 2.5, L"A");
    EXPECT_EQ(s.graph.readoutText, CString(L"f=25; ord=1; A=2.50"));
    s.graph.ReadoutCoherence(s.pane.window, 0.5, L"Coh");
    EXPECT_EQ(s.graph.readoutText, CString(L"f=25; ord=1; Coh=0.50"));
    s.graph.ReadoutAmplitudeCoherence(s.pane.window, s.pane.window, 2.5, DBL_MAX, L"A");
    EXPECT_EQ(s.graph.readoutText, CString(L"f=25; ord=1; A=2.50; Coh=-"));
    s.graph.ReadoutTwoValues(s.pane.window, 4.0, 3.0, L"Re", L"Im");
    EXPECT_EQ(s.graph.readoutText, CString(L"Re=1.00; Im=3.00"));
}

TEST(GraphReadout, PhaseFoldsIntoThePhaseRange)
{
    ReadoutScene s;
    s.Cursor(10);
    s.Speed(0.0);
    struct Case {
        int range;
        double phase;
        const wchar_t* want;
    } cases[] = {
        {1, -90.0, L"f=2.5; P=+270.0"},
        {0, 270.0, L"f=2.5; P=-90.0"},
        {0, DBL_MAX, L"f=2.5; P=-"},
    };
    for (const Case& c : cases) {
        FormatSettings settings = CurrentFormatSettings();
        settings.phaseRange = c.range;
        ScopedFormatSettings scoped(settings);
        s.graph.ReadoutPhase(s.pane.window, c.phase, L"P");
        EXPECT_EQ(s.graph.readoutText, CString(c.want));
    }
}

TEST(GraphReadout, TimeReadoutsAndNoInfiniteAbscissa)
{
    ReadoutScene s;
    s.pane.window.abscissa.SetScaleFactor(0.5);
    s.graph.ReadoutTime(s.pane.window, 3, 1.0, L"a");
    EXPECT_EQ(s.graph.readoutText, CString(L"t=1.5; a=1.00"));
    s.graph.ReadoutTimeTotals(s.pane.window, 4, 1.0, L"a", 2.0, DBL_MAX);
    EXPECT_EQ(s.graph.readoutText, CString(L"t=2; a=1.00; totRMS=2.00; tot0P=-"));

    // A reciprocal abscissa has no value at line 0: "-", not "inf".
    s.pane.window.abscissa.labels().SetCreator(std::make_unique<ReciprocalCreator>());
    s.graph.ReadoutTime(s.pane.window, 0, 1.0, L"a");
    EXPECT_EQ(s.graph.readoutText, CString(L"t=-; a=1.00"));
    s.graph.ReadoutTime(s.pane.window, 2, 1.0, L"a");
    EXPECT_EQ(s.graph.readoutText, CString(L"t=50; a=1.00"));
}

// A cursor reads the value under it: one that the instrument's digits
// round to nothing is written with its exponent whatever "Display Small
// Values" says, so that a line of 3.2e-06 never reads 0.000; zero, and the
// values the digits hold, read as before.
TEST(GraphReadout, ASmallValueReadsWithItsExponentNotAsZero)
{
    ReadoutScene s;
    s.Cursor(4);
    s.Speed(0.0);
    struct Case {
        bool smallVisible;
        double value;
        const wchar_t* want;
    } cases[] = {
        {false, 3.2e-6, L"f=1; A=3.20e-06"},   {true, 3.2e-6, L"f=1; A=3.20e-06"},
        {false, -4.5e-5, L"f=1; A=-45.0e-06"}, {false, 0.0, L"f=1; A=0.00"},
        {false, 0.0123, L"f=1; A=0.012"},      {false, 23.2, L"f=1; A=23.2"},
        {false, DBL_MAX, L"f=1; A=-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FormatSettings settings = CurrentFormatSettings();
        settings.smallNumVisible = c.smallVisible;
        ScopedFormatSettings scoped(settings);
        s.graph.ReadoutAmplitude(s.pane.window, c.value, L"A");
        const std::wstring text = s.graph.readoutText.str();
        EXPECT_EQ(text, std::wstring(c.want));
        // What the exponent form shows is the value to its three digits.
        if (text.find(L"e-") != std::wstring::npos) {
            const double read = std::wcstod(text.c_str() + text.find(L"A=") + 2, nullptr);
            EXPECT_NEAR(read, c.value, std::abs(c.value) * 5e-3);
        }
    }
}

TEST(GraphReadout, DecibelOrdinateShowsTheLevel)
{
    ReadoutScene s;
    s.Cursor(4);
    s.Speed(0.0);
    s.pane.window.ordinate.SetScale(kScaleDecibel, false);
    s.graph.ReadoutAmplitude(s.pane.window, 10.0, L"A");
    const std::wstring text = s.graph.readoutText.str();
    EXPECT_EQ(text.substr(0, 8), L"f=1; A=2") << text; // 20 dB re 1
}

} // namespace
