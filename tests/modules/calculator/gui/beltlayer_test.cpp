// The belt drive calculator driven by taps and the number dialog; results
// against tools/belt_reference.py.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "core/base/textconv.h"
#include "modules/calculator/gui/beltlayer.h"
#include "text/formatsettings.h"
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

// Types speeds, diameters and a length into the belt drive calculator and checks what its rows
// then show. LoadBeltCases reads the reference cases, and BeltJourney's Enter queues one complete
// edit of a row, from the tap to the closed dialog. The tests chain such edits, read the captions
// in a last step before the Escapes, and compare after Run has returned. Entries are applied in
// the order they are queued, and that order matters, because an edit of one row can recompute or
// empty another.
struct BeltCase {
    // The last text is a centre distance or a belt length, depending on `centreGiven`.
    std::vector<std::string> typed; // speed, diameters, given length
    bool centreGiven;
    double driven, length, frequency;
};

std::vector<BeltCase> LoadBeltCases()
{
    std::vector<BeltCase> rows;
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/calculator/belt_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        // Field 3 holds the kind of the given length, "C" for a centre distance, and field 4 its
        // value; the kind becomes the flag, so `typed` takes fields 0, 1, 2 and 4.
        if (f.size() == 8)
            rows.push_back(
                {{f[0], f[1], f[2], f[4]}, f[3] == "C", std::stod(f[5]), std::stod(f[6]), std::stod(f[7])});
    }
    return rows;
}

class BeltJourney : public CalcJourney
{
  protected:
    // Units are fixed before the base fixture builds its windows, so that typed and shown numbers
    // are in the units of the reference file whatever the current settings are.
    void SetUp() override
    {
        FormatSettings settings = CurrentFormatSettings();
        settings.speedUnitId = k7700::UNIT_RPM;
        settings.frequencyUnitId = k7700::UNIT_HZ;
        settings.unitsType = 0;
        scoped_ = std::make_unique<ScopedFormatSettings>(settings);
        CalcJourney::SetUp();
    }
    void TearDown() override
    {
        // The windows are destroyed before the settings they were built under are released.
        CalcJourney::TearDown();
        scoped_.reset();
    }
    // The layer, also while one of its dialogs runs over it.
    static BeltLayer* Belt()
    {
        // While a number dialog is modal, Layer() returns null, so the last layer found is used.
        // The first TapRow after OpenCalculator replaces the pointer left from an earlier
        // calculator.
        static BeltLayer* last = nullptr;
        if (BeltLayer* shown = Layer<BeltLayer>())
            last = shown;
        return last;
    }
    static CTextEditDlg* NumberDialog() { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()); }
    static void TapRow(int row) { TapWidget(&Belt()->ValueRow(row).number); }
    static void Enter(DialogScript& script, int row, const std::string& text)
    {
        // `row` and `text` are captured by value because the steps run long after this call. The
        // last wait keeps the next edit from tapping while this dialog is still open. It fits
        // accepted entries; the refusal test queues its own steps, since it has to wait for the
        // message box.
        script.then([row] { TapRow(row); })
            .when([] { return NumberDialog() != nullptr; })
            .then([text] { TypeOver(text); })
            .when([] { return NumberDialog() == nullptr; });
    }
    static double ShownIn(smart::ValueEntry<double>& row)
    {
        // Reads the caption, not the stored number, so the result carries the rounding of the
        // display; an empty row gives NaN.
        const CString text = row.number.Caption();
        return text.IsEmpty() ? NAN : k7700::text_to_double(text.str());
    }

    std::unique_ptr<ScopedFormatSettings> scoped_;
};

// Half a unit of the last shown digit, plus a little for binary rounding. For 1234.5 at 4 digits
// the step is 10^(3-4+1) = 1, so 1234 and 1235 both pass with a tolerance of 0.51. NaN fails, and
// the expected value must not be zero.
bool CloseToShown(double shown, double expected, int digits)
{
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - digits + 1);
    return std::fabs(shown - expected) <= 0.51 * step;
}

TEST_F(BeltJourney, DrivenSpeedBeltLengthAndFrequencyFollowTheReference)
{
    const std::vector<BeltCase> cases = LoadBeltCases();
    ASSERT_FALSE(cases.empty());
    bool pictured = false;
    for (const BeltCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "speed " << c.typed[0] << " diameters " << c.typed[1] << "/" << c.typed[2]);
        double driven = 0, length = 0, frequency = 0, centre = 0;
        int digits = 0;
        DialogScript script;
        OpenCalculator(script, 7);
        Enter(script, BeltLayer::DrivingSpeed, c.typed[0]);
        Enter(script, BeltLayer::DrivingDiameter, c.typed[1]);
        Enter(script, BeltLayer::DrivenDiameter, c.typed[2]);
        // Exactly one of the two rows is typed. With a centre distance the belt length is
        // computed; with a belt length the check of that row sees the typed value again.
        Enter(script, c.centreGiven ? BeltLayer::CentreDistance : BeltLayer::BeltLength, c.typed[3]);
        script.then([&] {
            driven = ShownIn(Belt()->ValueRow(BeltLayer::DrivenSpeed));
            length = ShownIn(Belt()->ValueRow(BeltLayer::BeltLength));
            centre = ShownIn(Belt()->ValueRow(BeltLayer::CentreDistance));
            frequency = ShownIn(Belt()->FrequencyRow());
            // The frequency row's digit count is used for the speed and the length as well.
            digits = Belt()->FrequencyRow().digits;
        });
        if (!pictured && c.centreGiven) {
            pictured = true;
            script.then([this] { uitest::save_screenshot(env->Screen(), "calculator_belt"); });
        }
        script.key(VK_ESCAPE).key(VK_ESCAPE);
        Run(script);
        EXPECT_TRUE(CloseToShown(driven, c.driven, digits)) << driven;
        EXPECT_TRUE(CloseToShown(length, c.length, digits)) << length;
        EXPECT_TRUE(CloseToShown(frequency, c.frequency, digits)) << frequency;
        // A given belt length empties the centre distance; a given centre
        // distance stays.
        if (c.centreGiven) {
            // Compared exactly, since the row should still show the number that was typed.
            EXPECT_EQ(centre, std::stod(c.typed[3]));
        } else {
            EXPECT_TRUE(std::isnan(centre));
        }
    }
}

TEST_F(BeltJourney, TheLastEditedSpeedWins)
{
    double driving = 0, driven = 0;
    DialogScript script;
    OpenCalculator(script, 7);
    Enter(script, BeltLayer::DrivingSpeed, "1000");
    Enter(script, BeltLayer::DrivingDiameter, "100");
    Enter(script, BeltLayer::DrivenDiameter, "200");
    // With 1000 and diameters 100 and 200 the driven speed is 500 at first. Typing 300 over it
    // makes the driven speed the given one, and the driving speed becomes 300 * 200 / 100 = 600.
    Enter(script, BeltLayer::DrivenSpeed, "300");
    script
        .then([&] {
            driving = ShownIn(Belt()->ValueRow(BeltLayer::DrivingSpeed));
            driven = ShownIn(Belt()->ValueRow(BeltLayer::DrivenSpeed));
        })
        .key(VK_ESCAPE)
        .key(VK_ESCAPE);
    Run(script);
    EXPECT_EQ(driven, 300.0);
    EXPECT_EQ(driving, 600.0);
}

TEST_F(BeltJourney, RefusedEntriesShowTheMessageAndKeepTheValues)
{
    struct Bad {
        const char* name;
        int row;
        std::string text;
    };
    // The limits follow from the values entered first: with length 1000 and the other diameter
    // 200, a diameter of 900 exceeds 800, and a length of 250 is below 100 + 200. 1E999 is beyond
    // the range of a double.
    const std::vector<Bad> bad = {
        {"empty", BeltLayer::DrivingSpeed, ""},
        {"zero speed", BeltLayer::DrivingSpeed, "0"},
        {"overflow", BeltLayer::DrivingDiameter, "1E999"},
        {"diameter beyond length minus the other", BeltLayer::DrivingDiameter, "900"},
        {"length below the diameters' sum", BeltLayer::BeltLength, "250"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        bool boxShown = false;
        double speed = 0, diameter = 0, length = 0, driven = 0;
        DialogScript script;
        // Each bad entry gets a newly opened calculator filled with the same four values, so one
        // refusal can't affect the next.
        OpenCalculator(script, 7);
        Enter(script, BeltLayer::DrivingSpeed, "1000");
        Enter(script, BeltLayer::DrivingDiameter, "100");
        Enter(script, BeltLayer::DrivenDiameter, "200");
        Enter(script, BeltLayer::BeltLength, "1000");
        const int row = b.row;
        const std::string text = b.text;
        script.then([row] { TapRow(row); })
            .when([] { return NumberDialog() != nullptr; })
            .then([text] { TypeOver(text); })
            .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] { boxShown = true; })
            .key(VK_RETURN)
            .when([] { return Dialog() != nullptr; })
            .then([&] {
                speed = ShownIn(Belt()->ValueRow(BeltLayer::DrivingSpeed));
                diameter = ShownIn(Belt()->ValueRow(BeltLayer::DrivingDiameter));
                length = ShownIn(Belt()->ValueRow(BeltLayer::BeltLength));
                driven = ShownIn(Belt()->ValueRow(BeltLayer::DrivenSpeed));
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE);
        Run(script);
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(speed, 1000.0);
        EXPECT_EQ(diameter, 100.0);
        EXPECT_EQ(length, 1000.0);
        // The computed row is checked too: 1000 * 100 / 200 = 500 shows that the refused entry
        // didn't reach the calculation.
        EXPECT_EQ(driven, 500.0);
    }
}

} // namespace
