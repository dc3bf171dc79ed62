// The vibration units converter driven by taps and the number dialog;
// results against tools/vibration_reference.py.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "core/base/textconv.h"
#include "modules/calculator/gui/vibrationslayer.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include "kr7_test_paths.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

using calctest::CalcJourney;
using uitest::DialogScript;

// Speed and value stay as text, so that exactly what the reference file holds is typed; only the
// expected results are turned into numbers.
struct VibrationCase {
    std::string speed;
    int index;
    std::string value;
    std::vector<double> expected;
};

std::vector<VibrationCase> LoadVibrationCases()
{
    std::vector<VibrationCase> rows;
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/calculator/vibration_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        // A full line has 17 fields: the speed, the row index, the typed value and 14 expected
        // amplitudes. Other lines are left out.
        if (f.size() != 17)
            continue;
        VibrationCase c{f[0], std::stoi(f[1]), f[2], {}};
        for (size_t i = 3; i < 17; ++i)
            c.expected.push_back(std::stod(f[i]));
        rows.push_back(c);
    }
    return rows;
}

class VibrationJourney : public CalcJourney
{
  protected:
    // The layer, also while one of its dialogs runs over it.
    static VibrationsLayer* Vib()
    {
        // Remembers the last layer found, for the moments when another dialog is on top and the
        // lookup gives null. The next converter opened replaces it. The pointer owns nothing and
        // is only meaningful while that converter is open.
        static VibrationsLayer* last = nullptr;
        if (VibrationsLayer* shown = Layer<VibrationsLayer>())
            last = shown;
        return last;
    }
    static CTextEditDlg* NumberBox() { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()); }
    static void EnterInto(DialogScript& script, std::function<smart::ValueEntry<double>&()> row,
                          const std::string& text)
    {
        // The row is looked up when the step runs, since no layer exists while the script is being
        // put together. The last wait lets the new value reach the rows before they are read.
        script.then([row] { TapWidget(&row().number); })
            .when([] { return NumberBox() != nullptr; })
            .then([text] { TypeOver(text); })
            .when([] { return NumberBox() == nullptr; });
    }
    static double ShownOf(smart::ValueEntry<double>& row)
    {
        const CString text = row.number.Caption();
        return text.IsEmpty() ? NAN : k7700::text_to_double(text.str());
    }
};

bool WithinRowDigits(double shown, double expected, int digits)
{
    // The step is one unit in the last displayed digit. For 31.83 with 5 digits, log10 has the
    // floor 1, so the step is 10^(1 - 5 + 1) = 0.001 and the bound 0.00051: half a step for
    // rounding and a little for floating point.
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - digits + 1);
    return std::fabs(shown - expected) <= 0.51 * step;
}

TEST_F(VibrationJourney, EveryRowShowsTheTypedAmplitudeLikeTheReference)
{
    const std::vector<VibrationCase> cases = LoadVibrationCases();
    ASSERT_FALSE(cases.empty());
    bool pictured = false;
    for (const VibrationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " row " << c.index << " value " << c.value);
        std::vector<double> shown(VibrationsLayer::kAmplitudes);
        double hz = 0;
        int digits = 0;
        DialogScript script;
        OpenCalculator(script, 5);
        EnterInto(
            script, []() -> smart::ValueEntry<double>& { return Vib()->SpeedRow(0); }, c.speed);
        // A plain copy for the lambda to capture by value, since the lambda is called later from
        // inside the script.
        const int index = c.index;
        EnterInto(
            script, [index]() -> smart::ValueEntry<double>& { return Vib()->AmplitudeRow(index); }, c.value);
        script.then([&] {
            for (int i = 0; i < VibrationsLayer::kAmplitudes; ++i)
                shown[static_cast<size_t>(i)] = ShownOf(Vib()->AmplitudeRow(i));
            hz = ShownOf(Vib()->SpeedRow(1));
            // The digit count is taken from the row itself, so the tolerance follows the precision
            // in use.
            digits = Vib()->AmplitudeRow(0).digits;
        });
        if (!pictured) {
            pictured = true;
            script.then([this] { uitest::save_screenshot(env->Screen(), "calculator_vibration"); });
        }
        script.key(VK_ESCAPE).key(VK_ESCAPE);
        Run(script);
        EXPECT_TRUE(WithinRowDigits(hz, std::stod(c.speed) / 60.0, digits)) << hz;
        // Each row has an expected value at the same index, so kAmplitudes must not exceed the 14
        // values loaded per case.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(WithinRowDigits(shown[i], c.expected[i], digits)) << "row " << i << ": " << shown[i];
    }
}

TEST_F(VibrationJourney, NewSpeedRecomputesFromTheLastAmplitudeAndABadSpeedKeepsAll)
{
    double velocity = 0, displacement = 0, rpmAfterBad = 0, displacementAfterBad = 0;
    int digits = 0;
    bool boxShown = false;
    DialogScript script;
    OpenCalculator(script, 5);
    EnterInto(
        script, []() -> smart::ValueEntry<double>& { return Vib()->SpeedRow(1); }, "25");
    EnterInto(
        script, []() -> smart::ValueEntry<double>& { return Vib()->AmplitudeRow(3); }, "10");
    // 3000 rpm is 50 Hz, twice the speed entered before. Row 3 must keep the 10 typed into it, and
    // the other amplitudes must follow from it at the new speed.
    EnterInto(
        script, []() -> smart::ValueEntry<double>& { return Vib()->SpeedRow(0); }, "3000");
    script.then([&] {
        velocity = ShownOf(Vib()->AmplitudeRow(3));
        displacement = ShownOf(Vib()->AmplitudeRow(5));
        digits = Vib()->AmplitudeRow(5).digits;
    });
    script.then([] { TapWidget(&Vib()->SpeedRow(0).number); })
        .when([] { return NumberBox() != nullptr; })
        .then([] { TypeOver("0"); })
        .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] { boxShown = true; })
        .key(VK_RETURN)
        .when([] { return Dialog() != nullptr; })
        .then([&] {
            rpmAfterBad = ShownOf(Vib()->SpeedRow(0));
            displacementAfterBad = ShownOf(Vib()->AmplitudeRow(5));
        })
        .key(VK_ESCAPE)
        .key(VK_ESCAPE);
    Run(script);
    // 10 mm/s at 50 Hz: 10 / (2 pi 50) mm.
    EXPECT_EQ(velocity, 10.0);
    // The factor 10e3 turns millimetres into micrometres: 10000 / 314.16 is about 31.83. A value
    // left over from 25 Hz would be twice that and fail.
    EXPECT_TRUE(WithinRowDigits(displacement, 10e3 / (2 * M_PI * 50), digits)) << displacement;
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(rpmAfterBad, 3000.0);
    // Exact equality is right here, as both numbers are parsed from a caption that must not have
    // changed.
    EXPECT_EQ(displacementAfterBad, displacement);
}

} // namespace
