// The waveform-animation settings dialog: the model files it offers, the
// channel each direction records after a model choice, and the typed
// playback parameters it takes or refuses.

#include "modules/wavanimation/gui/wavanimationdialog.h"

#include "core/base/instrumentlimits.h"

#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "modules/owx/owxmodel.h"
#include "platform/sys/codepage.h"

#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

namespace
{

namespace dfs = std::filesystem;

// `count` directions along z on as many points.
owx::Model LineOfPoints(int count)
{
    owx::Model m;
    for (int i = 0; i < count; ++i) {
        const std::string id = "p" + std::to_string(i);
        m.vertices.push_back({id, static_cast<double>(i), 0, 0});
        // Direction ids count from 1 while the point names count from 0, so direction 1 sits on
        // "p0" and direction 10 on "p9". The expected channel maps below rely on these ids.
        m.directions.push_back({i + 1, id, 0.0, 1.5707963267948966});
    }
    return m;
}

// Gives a test its own folder tree with one model file, an instrument of eight channels, and a
// queue of texts that answers the dialog's text entries without a keyboard.
class WavAnimationDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The paths are pointed at the temporary folder first, so that the models folder asked for
        // next lies inside it.
        k7700::InitPaths(fstest::W(work_.path()));
        // The instrument's models folder, where the data volume's model
        // files are imported at start-up.
        const dfs::path models(k7700::GetModelsDir());
        dfs::create_directories(models);
        std::ofstream(models / "ten.model") << owx::ModelToJson(LineOfPoints(10)).toStyledString();
        // A file without the .model ending; the first test expects the list to hold "ten" alone,
        // so this one must be left out.
        std::ofstream(models / "notes.txt") << "not a model";
        kr7test::discover_instrument(2); // 8 channels
        // Answers a text entry with the front of typed_ and removes it, so queued texts are used
        // in order. An empty queue returns false and leaves the output untouched.
        ParamTextEntry() = [this](const TextEntryRequest&, CString& out) {
            if (typed_.empty())
                return false;
            out = typed_.front();
            typed_.pop_front();
            return true;
        };
    }
    // The hook captures this fixture, so it is cleared before the fixture is destroyed.
    void TearDown() override { ParamTextEntry() = nullptr; }

    // Looks a row up by id because its position shifts with the number of directions; -1 means
    // that no row has the id.
    static int RowOf(WavAnimationDialog& d, int id)
    {
        for (int i = 0; i < d.Count(); ++i)
            if (d.GetId(i) == id)
                return i;
        return -1;
    }

    kr7test::TempDir work_;
    uitest::UiEnvironment env_{0};
    std::deque<CString> typed_;
};

TEST_F(WavAnimationDialogTest, AnUnlistedModelComesFirstAndAChosenFileMapsTheChannelsInOrder)
{
    // The expected map at the end depends on this count: channels 0 to 7 go to directions 1 to 8.
    ASSERT_EQ(GlobalInstrument().GetAcChannelCount(), 8u);
    WavAnimationDialog dlg;
    dlg.Init(k7700::MeasDefinition(), L"own", LineOfPoints(2), AnimationParameters{}, false);
    EXPECT_EQ(dlg.modelNames, std::vector<CString>{L"ten"});
    EXPECT_TRUE(dlg.currentNotListed);
    EXPECT_EQ(dlg.GetChannelMap(), (std::map<int, uint8_t>{{1, 0}, {2, 1}}));

    std::vector<int32_t> choices;
    // The script is prepared before DoModal and its steps run while that call blocks. They hold
    // references to dlg and choices, which therefore have to outlive it.
    uitest::DialogScript script;
    script.then([] {}).then([&] { dlg.SetCurSel(RowOf(dlg, WavAnimationDialog::kRowModel), true); });
    script.key(VK_RIGHT);
    script.then([] {}).then([&] {
        for (int i = 0; i < dlg.Submenu()->Count(); ++i) {
            int32_t value = 0;
            // The submenu row keeps its value as raw bytes, so it is copied out into an int32_t
            // instead of being read through a cast pointer.
            std::memcpy(&value, dlg.Submenu()->Row(i)->stored.data(), sizeof value);
            choices.push_back(value);
        }
        // Row 0 is the project's own unlisted model, row 1 the file "ten".
        dlg.Submenu()->SetCurSel(1, true);
    });
    script.key(VK_RETURN);
    script.then([] {}).key(VK_LEFT).start();
    ASSERT_TRUE(dlg.DoModal(false));
    // -1 stands for the current model that has no file, 0 is the index of "ten" in modelNames.
    EXPECT_EQ(choices, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(dlg.GetChosenName(), CString(L"ten"));
    EXPECT_EQ(dlg.GetChosenModel().directions.size(), 10u);
    // The ninth and tenth directions find no channel of the eight.
    for (int id = 1; id <= 10; ++id)
        EXPECT_EQ(dlg.GetChannelMap().at(id), id <= 8 ? id - 1 : WavAnimationDialog::kNoChannel) << id;
}

TEST_F(WavAnimationDialogTest, TypedParametersOutsideTheirRangeOrNoNumberKeepTheOldValue)
{
    // scale and speed are the values expected after the dialog closes. A refused text leaves the
    // defaults, 50 and 10.
    struct Case {
        int row;
        const wchar_t* text;
        double scale, speed;
    };
    // Speed may be negative, scale may not: -20 is taken for the one, -1 refused for the other.
    // "nan" needs its own case because common parsers accept it as a number, and comparing NaN
    // with either bound is false.
    const Case cases[] = {
        {WavAnimationDialog::kRowVibrationScale, L"75", 75.0, 10.0},
        {WavAnimationDialog::kRowVibrationScale, L"1500", 50.0, 10.0},
        {WavAnimationDialog::kRowVibrationScale, L"-1", 50.0, 10.0},
        {WavAnimationDialog::kRowVibrationScale, L"abc", 50.0, 10.0},
        {WavAnimationDialog::kRowPlaybackSpeed, L"-20", 50.0, -20.0},
        {WavAnimationDialog::kRowPlaybackSpeed, L"-1001", 50.0, 10.0},
        {WavAnimationDialog::kRowPlaybackSpeed, L"nan", 50.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.text));
        WavAnimationDialog dlg;
        dlg.Init(k7700::MeasDefinition(), L"ten", owx::Model(), AnimationParameters{}, false);
        // Replaces the whole queue, so a text left unused by an earlier case cannot reach this
        // one.
        typed_ = {CString(c.text)};
        uitest::DialogScript script;
        script.then([] {}).then([&] { dlg.SetCurSel(RowOf(dlg, c.row), true); }).key(VK_RIGHT);
        script.then([] {}).key(VK_LEFT).start();
        // A refused text still lets the dialog close with success; just the value is kept.
        ASSERT_TRUE(dlg.DoModal(false));
        EXPECT_DOUBLE_EQ(dlg.GetParameters().vibrationScale, c.scale);
        EXPECT_DOUBLE_EQ(dlg.GetParameters().playbackSpeed, c.speed);
    }
}

// Between the model's rows and the playback parameters stand the rows of
// the time-signal settings (without type and channel rows, which the model
// gives); another sample count there is the definition the caller reads
// back.
TEST_F(WavAnimationDialogTest, TheTimeSignalRowsEditTheDefinition)
{
    k7700::MeasDefinition before;
    before.cell_type.dataType = k7700::DT_TIME;
    before.cell_type.params = k7700::default_params(k7700::DT_TIME);
    WavAnimationDialog dlg;
    dlg.Init(before, L"own", LineOfPoints(2), AnimationParameters{}, false);
    std::vector<int> ids;
    std::vector<std::wstring> labels;
    int firstSignalRow = -1;
    int samplesRow = -1;
    uitest::DialogScript script;
    script.then([] {}).then([&] {
        for (int i = 0; i < dlg.Count(); ++i) {
            ids.push_back(dlg.GetId(i));
            labels.push_back(dlg.Row(i)->label.str());
            // Ids above 0 and below kRowVibrationScale mark the signal rows. The model and channel
            // rows are expected outside that range, so with two directions the first hit is index
            // 3.
            if (firstSignalRow < 0 && dlg.GetId(i) > 0 &&
                dlg.GetId(i) < WavAnimationDialog::kRowVibrationScale)
                firstSignalRow = i;
            if (labels.back() == L"Samples")
                samplesRow = i;
        }
        // A failed assertion here leaves this step alone; the remaining keys still run and close
        // the dialog.
        ASSERT_GE(samplesRow, 0);
        dlg.SetCurSel(samplesRow, true);
    });
    // Right opens the choices of the Samples row, Down moves to the next count and Enter takes it.
    script.key(VK_RIGHT).key(VK_DOWN).key(VK_RETURN);
    script.then([] {}).key(VK_LEFT).start();
    ASSERT_TRUE(dlg.DoModal(false));
    // One model row, two channel rows, at least one signal row and the two playback rows make six.
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(ids[0], WavAnimationDialog::kRowModel);
    EXPECT_EQ(ids[1], WavAnimationDialog::kRowFirstChannel);
    EXPECT_EQ(ids[2], WavAnimationDialog::kRowFirstChannel + 1);
    EXPECT_EQ(firstSignalRow, 3);
    const auto scale = std::find(ids.begin(), ids.end(), WavAnimationDialog::kRowVibrationScale);
    ASSERT_NE(scale, ids.end());
    EXPECT_GT(scale - ids.begin(), 3);
    EXPECT_EQ(*(scale + 1), WavAnimationDialog::kRowPlaybackSpeed);
    // No type or channel row of the signal settings.
    for (const std::wstring& label : labels)
        EXPECT_EQ(label.find(L"Channel ") == 0 && label.find(L"direction") == std::wstring::npos, false)
            << label;
    EXPECT_FALSE(dlg.GetDefinition() == before);
    EXPECT_EQ(dlg.GetDefinition().cell_type.dataType, k7700::DT_TIME);
}

// The time-signal rows are bound by the instrument's limits: a velocity
// signal from accelerometers starts no lower than one integration allows.
TEST_F(WavAnimationDialogTest, TheTimeSignalRowsKeepTheInstrumentsLimits)
{
    k7700::Sensor accelerometer = k7700::Sensor::Default();
    accelerometer.unit = k7700::units::gAcc;
    // The two directions of the model record channels 0 and 1, so both get the accelerometer.
    for (uint8_t channel = 0; channel < 2; ++channel)
        GlobalInstrument().SetChannel(channel, accelerometer);
    k7700::MeasDefinition velocity;
    velocity.cell_type.dataType = k7700::DT_TIME;
    velocity.cell_type.params = k7700::default_params(k7700::DT_TIME);
    // Both getters return pointers into the parameters, checked here before they are written
    // through.
    ASSERT_NE(velocity.cell_type.GetUnit(), nullptr);
    ASSERT_NE(velocity.cell_type.GetFmin(), nullptr);
    *velocity.cell_type.GetUnit() = k7700::units::mm_s;
    *velocity.cell_type.GetFmin() = 0.2f;
    // The start value has to lie below the limit, or the final check would not show that the
    // dialog raised it.
    ASSERT_LT(0.2f, k7700::instrument_limits().minIntegrationFmin);
    WavAnimationDialog dlg;
    dlg.Init(velocity, L"own", LineOfPoints(2), AnimationParameters{}, true);
    uitest::DialogScript script;
    // No row is edited, so the raised lower frequency comes from the dialog's own handling of the
    // definition.
    script.then([] {}).key(VK_LEFT).start(); // Save
    ASSERT_TRUE(dlg.DoModal(false)) << "recorded data leave the dialog savable";
    EXPECT_FLOAT_EQ(*dlg.GetDefinition().cell_type.GetFmin(), k7700::instrument_limits().minIntegrationFmin);
}

} // namespace
