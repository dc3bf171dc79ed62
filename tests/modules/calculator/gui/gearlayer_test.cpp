// The gearbox calculator driven by taps and the number dialog; results
// against tools/gear_reference.py.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "core/base/textconv.h"
#include "modules/calculator/gui/gearlayer.h"
#include "text/formatsettings.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/textfit.h"

#include "kr7_test_paths.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

using calctest::CalcJourney;
using uitest::DialogScript;

// Fills the gearbox calculator's speed and tooth counts by taps and typed numbers, then checks the
// mesh frequency and output speed shown for each of the four stages. LoadGearCases supplies the
// cases, with zeros for a blank stage and NaN for a result that must stay empty. GearJourney's
// helpers queue the edits and read the captions, and WithinShownDigits judges them at the
// precision each row displays. A further test measures fonts and header boxes. The layer is
// reachable only while the calculator is open, so readings are taken in script steps and checked
// after Run.
struct GearCase {
    std::wstring speed;
    std::vector<std::pair<int, int>> stages; // {0, 0}: left blank
    std::vector<double> mesh, output;        // NaN: nothing shown
};

std::vector<GearCase> LoadGearCases()
{
    std::vector<GearCase> rows;
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/calculator/gear_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        // One speed, four stages and four pairs of results make 13 fields. An empty field between
        // tabs is kept, so a blank stage still counts; a missing result is written "-", which also
        // keeps the last column from being lost as an empty end of line.
        if (f.size() != 13)
            continue;
        GearCase c;
        // Goes through int to drop a fractional part: "1500.0" is typed as "1500". The length of
        // this text matters later, as the expected digits are derived from it.
        c.speed = std::to_wstring(static_cast<int>(std::stod(f[0])));
        for (int i = 0; i < 4; ++i) {
            const std::string& s = f[static_cast<size_t>(1 + i)];
            // "20/40" splits at position 2 into 20 and 40. For an empty field the position is not
            // used, because both counts are then set to 0.
            const size_t slash = s.find('/');
            c.stages.emplace_back(s.empty() ? 0 : std::stoi(s.substr(0, slash)),
                                  s.empty() ? 0 : std::stoi(s.substr(slash + 1)));
            // The results alternate from field 5 on: stage 0 has mesh in 5 and output in 6, stage
            // 3 has them in 11 and 12.
            const std::string& m = f[static_cast<size_t>(5 + 2 * i)];
            const std::string& o = f[static_cast<size_t>(6 + 2 * i)];
            c.mesh.push_back(m == "-" ? NAN : std::stod(m));
            c.output.push_back(o == "-" ? NAN : std::stod(o));
        }
        rows.push_back(c);
    }
    return rows;
}

class GearJourney : public CalcJourney
{
  protected:
    // The layer, also while one of its dialogs runs over it.
    static GearLayer* Gear()
    {
        // Remembers the layer for steps that run while a number dialog is the modal window and
        // Layer() returns null; the first lookup after opening a calculator refreshes it.
        static GearLayer* last = nullptr;
        if (GearLayer* shown = Layer<GearLayer>())
            last = shown;
        return last;
    }
    static CTextEditDlg* EditDialog() { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()); }
    static void EnterSpeed(DialogScript& script, const std::wstring& text)
    {
        // Waits for the dialog to close, so the following tap reaches the layer. The text is
        // copied into the step, which runs only after this function has returned.
        script.then([] { TapWidget(&Gear()->SpeedRow().number); })
            .when([] { return EditDialog() != nullptr; })
            .then([text] { TypeOver(text); })
            .when([] { return EditDialog() == nullptr; });
    }
    // The first tooth count typed; the second into the dialog that asks for
    // it, or into its row when nothing asks.
    static void EnterStage(DialogScript& script, int i, int z1, int z2)
    {
        // Waiting for the first row's value comes before the look at EditDialog(): only then is it
        // settled whether the layer has asked for the second count. If no dialog is open, the row
        // is tapped, and both ways meet at the next wait. The last wait wants the dialog gone as
        // well as the second row filled, so the next stage starts from the bare layer.
        script.then([i] { TapWidget(&Gear()->StageRows(i).first.number); })
            .when([] { return EditDialog() != nullptr; })
            .then([z1] { TypeOver(std::to_wstring(z1)); })
            .when([i] { return Gear()->StageRows(i).first.number.HasValue(); })
            .then([i] {
                if (!EditDialog())
                    TapWidget(&Gear()->StageRows(i).second.number);
            })
            .when([] { return EditDialog() != nullptr; })
            .then([z2] { TypeOver(std::to_wstring(z2)); })
            .when([i] { return EditDialog() == nullptr && Gear()->StageRows(i).second.number.HasValue(); });
    }
    static double ShownValue(smart::ValueEntry<double>& row)
    {
        // Parses the displayed text, with its rounding; a row that shows nothing gives NaN, the
        // mark the cases use as well.
        const CString text = row.number.Caption();
        return text.IsEmpty() ? NAN : k7700::text_to_double(text.str());
    }
};

// Within half a unit of the last digit shown.
bool WithinShownDigits(double shown, double expected, int digits)
{
    // NaN needs its own branch, since a comparison with it is false even when both sides are NaN.
    if (std::isnan(expected))
        return std::isnan(shown);
    // The place value of the last shown digit: for 750 at 3 digits it is 10^(2-3+1) = 1, so the
    // tolerance is 0.51.
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - digits + 1);
    return std::fabs(shown - expected) <= 0.51 * step;
}

// The layer's texts share one font; the column headers, wider than their
// columns in one line, wrap instead of shrinking it for every row.
TEST_F(GearJourney, TheSharedFontFillsAThirdOfARowAndTheHeadersFitTheirColumns)
{
    int fontHeight = 0, rowHeight = 0;
    std::vector<CSize> headers, headerBoxes;
    std::vector<UINT> headerFormats;
    DialogScript script;
    OpenCalculator(script, 8);
    script.then([&] {
        GearLayer::Stage& s = Gear()->StageRows(0);
        fontHeight = GetFontHeight(s.label.GetStyle().font);
        CRect r;
        s.label.GetClientRect(&r);
        rowHeight = r.Height();
        for (smart::Display& h : Gear()->Headers()) {
            CClientDC dc(&h);
            // The style's font has to be selected first, as a fresh device context would measure
            // with its default font.
            dc.SelectObject(h.GetStyle().font);
            CString text = h.Caption();
            const RECT box = h.CalcRect();
            // Measured at the width of the header's own box, so the returned size can be held
            // against that box for width and height.
            headers.push_back(FitTextToWidth(&dc, text, box.right - box.left, false));
            headerBoxes.emplace_back(box.right - box.left, box.bottom - box.top);
            headerFormats.push_back(h.GetStyle().format);
        }
    });
    script.key(VK_ESCAPE).key(VK_ESCAPE);
    Run(script);
    // Without this a row height of 0 would let the font check below pass on its own.
    ASSERT_GT(rowHeight, 0);
    // The one-third rule without a division: in a row of 30 px the font must be at least 10 px
    // high.
    EXPECT_GE(3 * fontHeight, rowHeight) << fontHeight << " px in a row of " << rowHeight;
    // An ASSERT, because the loop indexes three parallel vectors filled one entry per header.
    ASSERT_EQ(headers.size(), 3u);
    for (size_t i = 0; i < headers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(headers[i].cx, headerBoxes[i].cx);
        EXPECT_LE(headers[i].cy, headerBoxes[i].cy);
        // Drawn on the lines it wraps to, not cut to one.
        EXPECT_EQ(headerFormats[i] & DT_SINGLELINE, 0u);
    }
}

TEST_F(GearJourney, StagesFollowTheReferenceAndABlankStageEmptiesTheRest)
{
    const std::vector<GearCase> cases = LoadGearCases();
    ASSERT_FALSE(cases.empty());
    // Speeds in RPM, frequencies in Hz, as the reference gives them.
    FormatSettings settings = CurrentFormatSettings();
    settings.speedUnitId = k7700::UNIT_RPM;
    settings.frequencyUnitId = k7700::UNIT_HZ;
    // Stays in force until the end of the test, so it covers every calculator opened in the loop.
    ScopedFormatSettings scoped(settings);
    for (const GearCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "speed " << c.speed.size() << " digits, first stage " << c.stages[0].first);
        struct Seen {
            double mesh, output;
            int meshDigits, outputDigits;
            std::wstring meshUnit, outputUnit;
        };
        std::vector<Seen> seen(4);
        DialogScript script;
        OpenCalculator(script, 8);
        EnterSpeed(script, c.speed);
        for (int i = 0; i < 4; ++i)
            if (c.stages[static_cast<size_t>(i)].first > 0)
                EnterStage(script, i, c.stages[static_cast<size_t>(i)].first,
                           c.stages[static_cast<size_t>(i)].second);
        script.then([&seen] {
            for (int i = 0; i < 4; ++i) {
                GearLayer::Stage& s = Gear()->StageRows(i);
                // Copied into locals because UnitText takes the address of a unit.
                const k7700::Unit mu = s.mesh.GetUnit(), ou = s.output.GetUnit();
                seen[static_cast<size_t>(i)] = {ShownValue(s.mesh),  ShownValue(s.output),
                                                s.mesh.digits,       s.output.digits,
                                                UnitText(&mu).str(), UnitText(&ou).str()};
            }
        });
        if (c.speed == L"1500")
            script.then([this] { uitest::save_screenshot(env->Screen(), "calculator_gearbox"); });
        script.key(VK_ESCAPE).key(VK_ESCAPE);
        Run(script);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "stage " << i + 1);
            // Units are checked for blank stages as well, whose rows show no number.
            EXPECT_EQ(seen[i].meshUnit, L"Hz");
            EXPECT_EQ(seen[i].outputUnit, L"RPM");
            EXPECT_TRUE(WithinShownDigits(seen[i].mesh, c.mesh[i], seen[i].meshDigits)) << seen[i].mesh;
            EXPECT_TRUE(WithinShownDigits(seen[i].output, c.output[i], seen[i].outputDigits))
                << seen[i].output;
            if (!std::isnan(c.output[i])) {
                // An output speed shows as many digits as the typed speed has, but at least 3:
                // "1500" gives 4, "50" gives 3.
                EXPECT_EQ(seen[i].outputDigits, std::max<int>(3, static_cast<int>(c.speed.size())));
            }
        }
    }
}

TEST_F(GearJourney, RefusedSpeedShowsTheMessageAndKeepsTheStages)
{
    // Zero, a negative speed, no text at all and a number beyond the range of a double; each must
    // be refused in the same way.
    for (const std::wstring bad : {L"0", L"-5", L"", L"1E999"}) {
        SCOPED_TRACE(testing::Message() << "entry of " << bad.size() << " characters");
        bool boxShown = false;
        double output = 0, speed = 0;
        DialogScript script;
        OpenCalculator(script, 8);
        EnterSpeed(script, L"1500");
        // 20 teeth driving 40 halve the speed, so the stage shows 1500 * 20 / 40 = 750 before the
        // bad entry is typed.
        EnterStage(script, 0, 20, 40);
        script.then([] { TapWidget(&Gear()->SpeedRow().number); })
            .when([] { return EditDialog() != nullptr; })
            .then([bad] { TypeOver(bad); })
            .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] { boxShown = true; })
            .key(VK_RETURN)
            .when([] { return Dialog() != nullptr; })
            .then([&] {
                // Read after the message has closed and the calculator is modal again; the output
                // is included to show that the stage was neither emptied nor recomputed from the
                // refused speed.
                speed = ShownValue(Gear()->SpeedRow());
                output = ShownValue(Gear()->StageRows(0).output);
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE);
        Run(script);
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(speed, 1500.0);
        EXPECT_EQ(output, 750.0);
    }
}

} // namespace
