// The bearing calculator driven by taps and its dialogs; results against
// tools/bearing_layer_reference.py.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "core/base/textconv.h"
#include "modules/calculator/gui/bearingslayer.h"
#include "modules/conditions/bearingdb.h"
#include "tests/support/fixtures.h"
#include "text/formatsettings.h"
#include "ui/dialogs/dlgfind.h"
#include "ui/dialogs/dlgselect.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include "kr7_test_paths.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using calctest::CalcJourney;
using uitest::DialogScript;

// Drives the bearing calculator through queued dialog scripts and compares the captions of its
// result rows with expected frequencies. LoadBearingCases turns fixture lines into texts to type
// and numbers to expect, and BearingJourney supplies the steps that find the layer, answer its
// number dialogs and read its rows. The steps run inside the modal call that opens the main menu,
// so they hand values back through captured locals, which are checked after that call. The
// database test needs a second script, started by StartWhenSettled, because its first one ends
// with the tap that opens the search.
struct BearingCase {
    // Kept as text because the strings are posted to the number dialogs character by character.
    std::vector<std::string> typed; // speed, Nb, Bd, Pd, angle
    // A position in the race list; the test walks to it from whatever row is current.
    int race;
    // Compared by index with the layer's result rows, so this order has to match theirs.
    std::vector<double> expected; // BPFO, BPFI, BSF, BSF2, FTF
};

std::vector<BearingCase> LoadBearingCases()
{
    std::vector<BearingCase> rows;
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/calculator/bearing_layer_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        // Five typed texts, the race and five results make 11 fields. A line with another count is
        // skipped, and the test insists only that at least one case remains.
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
    // The units are set before the base fixture builds its windows. With RPM and Hz fixed, the
    // typed speeds and the shown frequencies compare with the fixture's numbers without
    // conversion.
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
        // The reverse of SetUp: the windows go first, while the settings they were built under
        // still hold.
        CalcJourney::TearDown();
        formats_.reset();
    }
    // The layer, also while one of its dialogs runs over it.
    static BearingsLayer* Bear()
    {
        // Layer() finds the layer only while the calculator itself is the current modal window, so
        // the last one found is remembered for steps that run under a number dialog or the race
        // list. Each newly opened calculator must be looked up once before a dialog covers it,
        // which the first tap after OpenCalculator does.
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
        // Only queues steps, so the text is captured by value to outlive this call. The choice of
        // `done` depends on what the layer does next: the dialog is gone after the speed, the race
        // list is up after Nb, and a filled row is enough where another number dialog may follow
        // at once.
        script.when([] { return NumberEditor() != nullptr; })
            .then([text] { TypeOver(text); })
            .when(std::move(done));
    }
    static double ResultShown(int r)
    {
        // An empty caption becomes NaN, which keeps a row that shows nothing apart from one that
        // shows 0.
        const CString text = Bear()->ResultRow(r).number.Caption();
        return text.IsEmpty() ? NAN : k7700::text_to_double(text.str());
    }

    std::unique_ptr<ScopedFormatSettings> formats_;
};

// Accepts a shown value within about half a unit of its last significant digit. For 89.63 at 4
// digits, log10 floors to 1, the step is 10^(1-4+1) = 0.01 and the tolerance 0.0051; the extra
// hundredth of a step absorbs binary rounding at an exact half. A NaN from an empty row fails the
// comparison. The expected value must not be zero for the step to mean anything.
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
        // Reads the results while only the speed is known; the expectation after the run is that
        // they are all still empty.
        script.then([&before] {
            for (int r = 0; r < BearingsLayer::ResultCount; ++r)
                before.push_back(ResultShown(r));
        });
        // Typing Nb asks for the race, then for each empty geometry row.
        script.then([] { TapWidget(&Bear()->BallsRow().number); });
        Answer(script, c.typed[1], [] { return RaceList() != nullptr; });
        const int race = c.race;
        script.then([race] {
            // The distance is taken from the row the list opens on, so the test doesn't depend on
            // the preselected race: from row 0 to race 1 is one Down, from row 1 to race 0 one Up.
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
            // The digit count of the first result row serves for all the rows when they are
            // compared.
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
    // Both diameters are 39.04, the boundary case: equality must already be refused, not just a
    // ball larger than the pitch.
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
        // Without this wait the next tap could come while the Nb dialog is still modal.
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

// Starts a script once `ready` has held on two ticks in a row: the bearing
// search reads the database behind a busy note whose end runs every posted
// message, and a script waiting inside that would wait forever; two ticks
// apart the note has long ended.
class StartWhenSettled : public CWnd
{
  public:
    StartWhenSettled(DialogScript& script, std::function<bool()> ready)
        : script_(script), ready_(std::move(ready))
    {
        // A window is created only because a timer needs one to deliver its ticks to; it has no
        // size to speak of and no parent.
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        SetTimer(1, 30);
    }
    ~StartWhenSettled() override { DestroyWindow(); }
    void OnTimer(UINT_PTR) override
    {
        // A single tick on which `ready_` fails sets the count back to 0, so the two successes
        // must be consecutive, about 30 ms apart or more.
        seen_ = ready_() ? seen_ + 1 : 0;
        if (seen_ < 2)
            return;
        // Stopped before the start, so that later ticks can't start the script a second time.
        KillTimer(1);
        script_.start();
    }

  private:
    // Held by reference: the script has to be declared before this object and outlive it.
    DialogScript& script_;
    std::function<bool()> ready_;
    int seen_ = 0;
};

// Tapping the designation opens the bearing search over the program's
// database: a record with its factors given shows results at once and empties
// the geometry; a record with a geometry shows it and asks for the race.
TEST_F(BearingJourney, ABearingPickedFromTheDatabaseShowsItsFrequencies)
{
    kr7test::TempDir dir;
    // The program's own path setting is redirected to a file in the temporary directory; the old
    // value is put back at the end of the test, before the directory goes.
    auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
    const std::wstring savedFile = paths.bearing_file;
    paths.bearing_file = (dir.path() / "bdx01.kr7").wstring();
    k7700::BearingDatabase database;
    database.records.resize(2);
    database.records[0].SetName(L"6205");
    database.records[0].balls = 9;
    database.records[0].ball_diameter = 7.94;
    database.records[0].pitch_diameter = 39.04;
    database.records[1].SetName(L"GIVEN-1");
    // This record carries factors and no geometry, which is why its case expects an empty balls
    // row and no race question.
    database.records[1].flags = k7700::BearingData::kUseGivenFactors;
    database.records[1].bpfo = 3.0;
    database.records[1].bpfi = 5.0;
    database.records[1].bsf = 2.0;
    database.records[1].ftf = 0.4;
    ASSERT_TRUE(database.Write(paths.bearing_file));

    struct Case {
        const wchar_t* designation;
        bool askRace;
        std::vector<double> factors; // BPFO, BPFI, BSF, BSF2, FTF at 1 Hz
    };
    k7700::Bearing geometry;
    // The expected factors for 6205 are computed by k7700::Bearing from the same record, not read
    // from the reference file.
    geometry.SetFromDatabase(&database.records[0]);
    const std::vector<Case> cases = {
        {L"GIVEN-1", false, {3.0, 5.0, 2.0, 4.0, 0.4}},
        {L"6205",
         true,
         {geometry.GetBpfo(), geometry.GetBpfi(), geometry.GetBsf(), 2 * geometry.GetBsf(),
          geometry.GetFtf()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.designation));
        std::vector<double> shown(BearingsLayer::ResultCount);
        CString designation, balls;
        bool raceAsked = false;
        DialogScript script;
        OpenCalculator(script, 6);
        script.then([] { TapWidget(&Bear()->SpeedRow().number); });
        Answer(script, "1500",
               [] { return NumberEditor() == nullptr && Bear()->SpeedRow().number.HasValue(); });
        // The script ends with the tap; the search's own script starts once
        // the search is up.
        script.then([] { TapWidget(&Bear()->DesignationEntry()); });
        DialogScript search;
        search
            .then([&c] {
                for (wchar_t ch : std::wstring(c.designation))
                    CWnd::GetFocus()->PostMessage(WM_CHAR, ch, 0);
            })
            .key(VK_RETURN);
        // Queued only for the record with a geometry, since a wait for a list that never opens
        // would stall the script. If the list came up unasked for GIVEN-1, the next wait would not
        // be met and `search` would stay unfinished.
        if (c.askRace) {
            search.when([] { return RaceList() != nullptr; }).then([&raceAsked] {
                raceAsked = true;
                DialogScript::press(VK_RETURN); // the first race, inner
            });
        }
        // The null check matters because both sides of the comparison are null when no modal
        // window is open.
        search.when([] { return gui::current_modal_window() == Dialog() && Dialog() != nullptr; }).then([&] {
            for (int r = 0; r < BearingsLayer::ResultCount; ++r)
                shown[static_cast<size_t>(r)] = ResultShown(r);
            designation = Bear()->DesignationEntry().Caption();
            balls = Bear()->BallsRow().number.Caption();
        });
        search.key(VK_ESCAPE).key(VK_ESCAPE);
        StartWhenSettled starter(search, [] {
            auto* find = dynamic_cast<DlgFindBear*>(gui::current_modal_window());
            // The count is the number of records written above, so a record added there has to be
            // counted here too.
            return find != nullptr && find->List().Count() == 2;
        });
        // Like Run, but with two scripts to check: `script` is done at the tap on the designation,
        // and `search` then has to finish before HandleKey returns.
        script.start();
        page->HandleKey(VK_F11, 0);
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(search.finished());
        EXPECT_EQ(designation.str(), c.designation);
        EXPECT_EQ(raceAsked, c.askRace);
        EXPECT_EQ(balls.str(), c.askRace ? L"9" : L"");
        // 1500 RPM is 25 Hz.
        for (size_t r = 0; r < shown.size(); ++r)
            EXPECT_NEAR(shown[r], 25.0 * c.factors[r], 0.005 * 25.0 * c.factors[r]) << "result " << r;
    }
    paths.bearing_file = savedFile;
}

// The layer shows its picture: our drawing where the pictures folder has no
// bitmap of the picture's name.
TEST_F(BearingJourney, TheLayerShowsItsPicture)
{
    // Both start at values that fail the checks below. The ASSERT_NE in the step leaves only its
    // lambda, so without an image these stay as they are.
    Gdiplus::Status status = Gdiplus::GenericError;
    RECT drawn{};
    DialogScript script;
    OpenCalculator(script, 6);
    script.then([&] {
        Gdiplus::Image* image = Bear()->Picture().GetImage();
        ASSERT_NE(image, nullptr);
        status = image->GetLastStatus();
        RECT client{};
        Bear()->Picture().GetClientRect(&client);
        drawn = Bear()->Picture().ImageRect(client);
    });
    script.key(VK_ESCAPE).key(VK_ESCAPE);
    Run(script);
    EXPECT_EQ(status, Gdiplus::Ok);
    EXPECT_GT(drawn.right - drawn.left, 50);
    EXPECT_GT(drawn.bottom - drawn.top, 50);
}

} // namespace
