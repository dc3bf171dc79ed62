// The bearing calculator driven by taps and its dialogs; results against
// tools/bearing_layer_reference.py.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "core/base/textconv.h"
#include "modules/calculator/gui/bearingslayer.h"
#include "text/formatsettings.h"
#include "ui/dialogs/dlgselect.h"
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

struct BearingCase {
    std::vector<std::string> typed; // speed, Nb, Bd, Pd, angle
    int race;
    std::vector<double> expected; // BPFO, BPFI, BSF, BSF2, FTF
};

std::vector<BearingCase> LoadBearingCases()
{
    std::vector<BearingCase> rows;
    std::ifstream in(KR7_FIXTURES_DIR "/calculator/bearing_layer_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        if (f.size() != 11)
            continue;
        BearingCase c{{f[0], f[1], f[2], f[3], f[4]}, std::stoi(f[5]), {}};
        for (size_t i = 6; i < 11; ++i)
            c.expected.push_back(std::stod(f[i]));
        rows.push_back(c);
    }
    return rows;
}

class BearingJourney : public CalcJourney
{
  protected:
    void SetUp() override
    {
        FormatSettings settings = CurrentFormatSettings();
        settings.speedUnitId = k7700::UNIT_RPM;
        settings.frequencyUnitId = k7700::UNIT_HZ;
        formats_ = std::make_unique<ScopedFormatSettings>(settings);
        CalcJourney::SetUp();
    }
    void TearDown() override
    {
        CalcJourney::TearDown();
        formats_.reset();
    }
    // The layer, also while one of its dialogs runs over it.
    static BearingsLayer* Bear()
    {
        static BearingsLayer* last = nullptr;
        if (BearingsLayer* shown = Layer<BearingsLayer>())
            last = shown;
        return last;
    }
    static CTextEditDlg* NumberEditor() { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()); }
    static DlgSelect* RaceList() { return dynamic_cast<DlgSelect*>(gui::current_modal_window()); }
    // Answers the number dialog that is open (or opens) with `text`, then
    // waits until `done` holds.
    static void Answer(DialogScript& script, const std::string& text, std::function<bool()> done)
    {
        script.when([] { return NumberEditor() != nullptr; })
            .then([text] { TypeOver(text); })
            .when(std::move(done));
    }
    static double ResultShown(int r)
    {
        const CString text = Bear()->ResultRow(r).number.Caption();
        return text.IsEmpty() ? NAN : k7700::text_to_double(text.str());
    }

    std::unique_ptr<ScopedFormatSettings> formats_;
};

bool NearShown(double shown, double expected, int digits)
{
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - digits + 1);
    return std::fabs(shown - expected) <= 0.51 * step;
}

TEST_F(BearingJourney, TypedGeometryAsksForTheRaceAndTheRestThenShowsTheReferenceFrequencies)
{
    const std::vector<BearingCase> cases = LoadBearingCases();
    ASSERT_FALSE(cases.empty());
    bool pictured = false;
    for (const BearingCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Nb " << c.typed[1] << " angle " << c.typed[4] << " race " << c.race);
        std::vector<double> shown(BearingsLayer::ResultCount);
        std::vector<double> before;
        int digits = 0;
        DialogScript script;
        OpenCalculator(script, 6);
        script.then([] { TapWidget(&Bear()->SpeedRow().number); });
        Answer(script, c.typed[0],
               [] { return NumberEditor() == nullptr && Bear()->SpeedRow().number.HasValue(); });
        script.then([&before] {
            for (int r = 0; r < BearingsLayer::ResultCount; ++r)
                before.push_back(ResultShown(r));
        });
        // Typing Nb asks for the race, then for each empty geometry row.
        script.then([] { TapWidget(&Bear()->BallsRow().number); });
        Answer(script, c.typed[1], [] { return RaceList() != nullptr; });
        const int race = c.race;
        script.then([race] {
            const int steps = race - RaceList()->List().CurIndex();
            for (int i = 0; i < std::abs(steps); ++i)
                DialogScript::press(steps > 0 ? VK_DOWN : VK_UP);
            DialogScript::press(VK_RETURN);
        });
        Answer(script, c.typed[2], [] { return Bear()->BallDiameterRow().number.HasValue(); });
        Answer(script, c.typed[3], [] { return Bear()->PitchDiameterRow().number.HasValue(); });
        Answer(script, c.typed[4], [] { return Bear()->ContactAngleRow().number.HasValue(); });
        script.when([] { return NumberEditor() == nullptr && RaceList() == nullptr; }).then([&] {
            for (int r = 0; r < BearingsLayer::ResultCount; ++r)
                shown[static_cast<size_t>(r)] = ResultShown(r);
            digits = Bear()->ResultRow(0).digits;
        });
        if (!pictured) {
            pictured = true;
            script.then([this] { uitest::save_screenshot(env->Screen(), "calculator_bearings"); });
        }
        script.key(VK_ESCAPE).key(VK_ESCAPE);
        Run(script);
        // The undefined bearing shows nothing whatever the speed.
        for (double b : before)
            EXPECT_TRUE(std::isnan(b));
        for (size_t r = 0; r < shown.size(); ++r)
            EXPECT_TRUE(NearShown(shown[r], c.expected[r], digits)) << "result " << r << ": " << shown[r];
    }
}

TEST_F(BearingJourney, BallDiameterNotBelowThePitchDiameterIsRefused)
{
    bool boxShown = false;
    double ball = 0;
    DialogScript script;
    OpenCalculator(script, 6);
    // The race first, so that the geometry rows ask nothing else.
    script.then([] { TapWidget(&Bear()->RaceSelector()); })
        .when([] { return RaceList() != nullptr; })
        .key(VK_RETURN);
    script.when([] { return RaceList() == nullptr; }).then([] {
        TapWidget(&Bear()->PitchDiameterRow().number);
    });
    Answer(script, "39.04", [] { return Bear()->PitchDiameterRow().number.HasValue(); });
    // The geometry asks for Nb next; cancel it.
    script.when([] { return NumberEditor() != nullptr; }).key(VK_ESCAPE).when([] {
        return NumberEditor() == nullptr;
    });
    script.then([] { TapWidget(&Bear()->BallDiameterRow().number); })
        .when([] { return NumberEditor() != nullptr; })
        .then([] { TypeOver("39.04"); })
        .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] { boxShown = true; })
        .key(VK_RETURN)
        .when([] { return Dialog() != nullptr; })
        .then([&] { ball = Bear()->BallDiameterRow().number.HasValue() ? 1.0 : 0.0; })
        .key(VK_ESCAPE)
        .key(VK_ESCAPE);
    Run(script);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(ball, 0.0);
}

} // namespace
