// The editors of the sensors menu driven by keys: one input's dialog and
// the all-inputs dialogs, and what of their result reaches the instrument,
// the boards and the page.

#include "ui/pages/screen.h"

#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/listbox.h"

#include "tests/device/instrument/testrecords.h"
#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

class CountingBoards : public BoardChannelService
{
  public:
    bool AnyDiffers() override { return true; }
    void SendChanged() override { ++sent; }
    int sent = 0;
};

class SensorsPage : public uitest::TestPage
{
  public:
    void OnMenu2Item(int index, int value, CString& text) override
    {
        Screen::OnMenu2Item(index, value, text);
    }
    void FillMenu2(MyListBox* list) override { Screen::FillMenu2(list); }
    void RefreshData() override { ++refreshes; }
    int refreshes = 0;
};

// Two modules on two boards: eight AC channels, eight DC channels and two
// tacho inputs, all fresh; the sensors folder in a temporary work folder.
class SensorEditorTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        savedPaths_ = paths;
        k7700::BuildPaths(paths, sys::utf8_to_wide((dir / "bin" / "kr7").string()),
                          sys::utf8_to_wide(dir.path().string()));
        Instrument& instrument = GlobalInstrument();
        kr7test::discover_instrument(instrument, 1, 3); // other counts: the records start afresh
        kr7test::discover_instrument(instrument, 2);
        SetBoardChannelService(&boards);
        ASSERT_TRUE(page.Create(env.main()));
    }
    void TearDown() override
    {
        ParamTextEntry() = nullptr;
        SetBoardChannelService(nullptr);
        // Fresh records for the next test.
        kr7test::discover_instrument(1, 3);
        const_cast<k7700::AppPaths&>(k7700::app_paths()) = savedPaths_;
    }

    // Runs the menu row with the keys queued; message boxes that come up
    // are answered with Enter and their details kept.
    void Run(int rowValue, const std::vector<UINT>& keys)
    {
        DialogScript script;
        for (UINT key : keys) {
            script.then([this] { CloseBoxes(); });
            script.key(key);
        }
        script.then([this] { CloseBoxes(); });
        script.start();
        CString text;
        page.OnMenu2Item(0, rowValue, text);
    }
    // A box that is open ends with Yes (OK boxes take any answer) once
    // its loop runs again.
    void CloseBoxes()
    {
        if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
            boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            box->EndModalLoop(msgbtn::Yes);
        }
    }
    void TypeNext(std::deque<CString> texts)
    {
        typed = std::move(texts);
        ParamTextEntry() = [this](const TextEntryRequest&, CString& out) {
            if (typed.empty())
                return false;
            out = typed.front();
            typed.pop_front();
            return true;
        };
    }

    kr7test::TempDir dir;
    uitest::UiEnvironment env{0};
    CountingBoards boards;
    SensorsPage page;
    std::vector<std::wstring> boxes;
    std::deque<CString> typed;

  private:
    k7700::AppPaths savedPaths_;
};

k7700::Sensor named(const char* name, int32_t direction, float sensitivity)
{
    k7700::Sensor s;
    std::strncpy(s.name, name, k7700::kSensorNameCapacity);
    s.sensorKind = direction;
    s.sensitivity = sensitivity;
    return s;
}

TEST_F(SensorEditorTest, RowsNameTheSensorWithItsDirectionLetter)
{
    Instrument& instrument = GlobalInstrument();
    instrument.SetChannel(0, named("Pump", 3, 100));
    instrument.SetChannel(1, named("Fan", 7, 100)); // a code without letter
    k7700::SensorType gap;
    std::strncpy(gap.name, "Gap", k7700::kSensorNameCapacity);
    gap.typeKind = 1;
    instrument.SetDcChannel(0, gap);
    page.OpenMenuList(0, 200, 2, 7);
    page.FillMenu2(page.MenuList());
    auto text_of = [&](int value) {
        for (int i = 0; i < page.MenuList()->Count(); ++i)
            if (page.MenuList()->GetId(i) == value)
                return page.MenuList()->Cell(i)->GetText();
        return CString(L"(none)");
    };
    EXPECT_EQ(text_of(0 * 256 + 1), ChannelName(0) + L" - Pump Y");
    EXPECT_EQ(text_of(1 * 256 + 1), ChannelName(1) + L" - Fan");
    EXPECT_EQ(text_of(2 * 256 + 1), ChannelName(2));
    EXPECT_EQ(text_of(0 * 256 + 5), DcChannelName(0) + L" - Gap B");
    page.CloseMenu(false);
}

// Two modules: each tacho row carries its module's letter, shifted by the
// module offset of the global settings.
TEST_F(SensorEditorTest, TachoRowsCarryTheModulesLetterShiftedByTheModuleOffset)
{
    const struct {
        uint8_t offset;
        std::vector<std::wstring> labels;
    } cases[] = {
        {0, {L"Tacho / External A", L"Tacho / External B"}},
        {2, {L"Tacho / External C", L"Tacho / External D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        FormatSettings format = CurrentFormatSettings();
        format.moduleOffset = c.offset;
        ScopedFormatSettings scoped(format);
        page.OpenMenuList(0, 200, 2, 7);
        page.FillMenu2(page.MenuList());
        std::vector<std::wstring> labels;
        for (int i = 0; i < page.MenuList()->Count(); ++i)
            if (page.MenuList()->GetId(i) % 256 == 7)
                labels.push_back(page.MenuList()->Cell(i)->GetText().str());
        page.CloseMenu(false);
        EXPECT_EQ(labels, c.labels);
    }
}

// All AC channels: channels 0-3 at 100 mV/g, 4-7 at 10 mV/g, each with its
// own name. Rows: ICP, Sensitivity, Unit, Name.
TEST_F(SensorEditorTest, AllAcWritesOnlyTheChangedRowsIntoEveryChannel)
{
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        bool icp;
        float low, high; // sensitivities of channels 0-3 and 4-7
        int32_t unitId;
        int sends;
    };
    std::vector<UINT> toVolt = {VK_DOWN, VK_DOWN, VK_RIGHT};
    for (int i = 0; i < 13; ++i)
        toVolt.push_back(VK_DOWN); // g ... V
    toVolt.push_back(VK_RETURN);
    toVolt.push_back(VK_LEFT);
    const Case cases[] = {
        {"sensitivity", {VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, VK_LEFT}, true, 10, 10, k7700::UNIT_G, 1},
        {"ICP only", {VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT}, false, 100, 10, k7700::UNIT_G, 1},
        {"unit V takes its sensitivity along", toVolt, true, 1000, 1000, k7700::UNIT_VOLT, 1},
        {"saved untouched", {VK_LEFT}, true, 100, 10, k7700::UNIT_G, 0},
        {"cancelled", {VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, VK_ESCAPE}, true, 100, 10, k7700::UNIT_G, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instrument& instrument = GlobalInstrument();
        for (uint32_t ch = 0; ch < 8; ++ch)
            instrument.SetChannel(ch, named(("S" + std::to_string(ch)).c_str(), 0, ch < 4 ? 100.0f : 10.0f));
        boards.sent = 0;
        page.refreshes = 0;
        Run(2, c.keys);
        for (uint32_t ch = 0; ch < 8; ++ch) {
            const k7700::Sensor* s = instrument.GetChannel(ch);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->icp, c.icp) << ch;
            EXPECT_FLOAT_EQ(s->sensitivity, ch < 4 ? c.low : c.high) << ch;
            EXPECT_EQ(s->unit.id, c.unitId) << ch;
            EXPECT_EQ(std::string(s->name), "S" + std::to_string(ch));
        }
        EXPECT_EQ(boards.sent, c.sends);
        EXPECT_EQ(page.refreshes, c.sends);
    }
}

// One AC channel (channel 3, a g sensor): ICP, Sensitivity, Unit, Name,
// Position, ISO Machine Group, Bearing.
TEST_F(SensorEditorTest, OneAcChannelStoresTheDialogsRecordsAndResendsOnlyForTheSensor)
{
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        float sensitivity;
        uint8_t group;
        int sends, refreshes;
    };
    const std::vector<UINT> toGroup = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN};
    std::vector<UINT> group2 = toGroup;
    for (UINT k : {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN, VK_LEFT})
        group2.push_back(k);
    const Case cases[] = {
        {"group only", group2, 100, 2, 0, 1},
        {"sensitivity", {VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, VK_LEFT}, 10, 0, 1, 1},
        {"nothing changed", {VK_LEFT}, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instrument& instrument = GlobalInstrument();
        instrument.SetChannel(3, named("", 0, 100));
        instrument.SetChannelMachine(3, k7700::MachineClass{});
        boards.sent = 0;
        page.refreshes = 0;
        Run(3 * 256 + 1, c.keys);
        EXPECT_FLOAT_EQ(instrument.GetChannel(3)->sensitivity, c.sensitivity);
        EXPECT_EQ(instrument.GetChannelMachine(3)->group, c.group);
        EXPECT_EQ(instrument.GetChannelMachine(2)->group, 0);
        EXPECT_EQ(boards.sent, c.sends);
        EXPECT_EQ(page.refreshes, c.refreshes);
    }
}

TEST_F(SensorEditorTest, DcRowValueOpensThatChannelAndAVoltUnitTakesItsConversion)
{
    Instrument& instrument = GlobalInstrument();
    // Sensitivity, Offset, Unit (mV is the 23rd choice), Name, Position.
    Run(0x0305, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT});
    const k7700::SensorType* changed = instrument.GetDcChannel(3);
    EXPECT_EQ(changed->unit.id, k7700::UNIT_VOLT);
    EXPECT_EQ(changed->unit.prefix, k7700::kNoPrefix);
    EXPECT_FLOAT_EQ(changed->sensitivity, 1000.0f);
    EXPECT_FLOAT_EQ(changed->offset, 0.0f);
    EXPECT_EQ(*instrument.GetDcChannel(2), k7700::SensorType{});
    EXPECT_EQ(page.refreshes, 1);
}

TEST_F(SensorEditorTest, AllDcTakesAChosenUnitWithItsConversionIntoEveryChannel)
{
    Instrument& instrument = GlobalInstrument();
    for (uint32_t ch = 0; ch < 8; ++ch) {
        k7700::SensorType t;
        t.sensitivity = ch < 4 ? 2.0f : 5.0f;
        t.offset = ch < 4 ? 0.0f : 3.0f;
        t.angle = 45.0f;
        instrument.SetDcChannel(ch, t);
    }
    // Sensitivity, Offset, Unit (mV is the 23rd choice, V the next), Name.
    Run(6, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT});
    for (uint32_t ch = 0; ch < 8; ++ch) {
        const k7700::SensorType* t = instrument.GetDcChannel(ch);
        EXPECT_EQ(t->unit, k7700::units::V) << ch;
        EXPECT_FLOAT_EQ(t->sensitivity, 1000.0f) << ch;
        EXPECT_FLOAT_EQ(t->offset, 0.0f) << ch;
        EXPECT_FLOAT_EQ(t->angle, 45.0f) << ch;
    }
    EXPECT_EQ(page.refreshes, 1);
}

TEST_F(SensorEditorTest, TypedTachoValuesAreCheckedAndALevelAboveTheLimitIsCut)
{
    struct Case {
        const char* typed;
        float level;
        const wchar_t* message; // the error box's text, or none
    };
    const Case cases[] = {
        {"12", 10.0f, L"Trig Level [V]: must be less than 10"},
        {"0", 1.0f, L"Trig Level [V]: must be greater than 0"},
        {"10", 10.0f, nullptr},
        {"2.5", 2.5f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GlobalInstrument().SetTacho(1, k7700::SensorTacho{});
        boxes.clear();
        TypeNext({CString(sys::utf8_to_wide(c.typed))});
        // The trigger level is typed at once.
        Run(1 * 256 + 7, {VK_RIGHT, VK_LEFT});
        EXPECT_FLOAT_EQ(GlobalInstrument().GetTacho(1)->trigThreshold, c.level);
        EXPECT_FLOAT_EQ(GlobalInstrument().GetTacho(0)->trigThreshold, 1.0f);
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], std::wstring(L"Error|") + c.message);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    // Pulses per rotation: "user" below the choice 1; the sign goes.
    TypeNext({L"-3"});
    Run(0 * 256 + 7, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT});
    EXPECT_DOUBLE_EQ(GlobalInstrument().GetTacho(0)->ppr, 3.0);
}

TEST_F(SensorEditorTest, AllTachoKeepsEachInputsUntouchedValues)
{
    Instrument& instrument = GlobalInstrument();
    k7700::SensorTacho four;
    four.ppr = 4;
    instrument.SetTacho(1, four);
    // Trig Edge: rising, falling.
    Run(8, {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT});
    EXPECT_EQ(instrument.GetTacho(0)->trigEdge, 1);
    EXPECT_EQ(instrument.GetTacho(1)->trigEdge, 1);
    EXPECT_DOUBLE_EQ(instrument.GetTacho(0)->ppr, 1.0);
    EXPECT_DOUBLE_EQ(instrument.GetTacho(1)->ppr, 4.0);
}

// Module 0 plays a stored record: after a changed sensor the user is told
// that nothing is rewritten in the record; bearing and machine edits are the
// instrument's own and say nothing.
TEST_F(SensorEditorTest, SensorEditsWhileARecordPlaysAreToldToTheUser)
{
    TestRecords records;
    ASSERT_EQ(records.Make(L"one"), 0);
    Instrument& instrument = GlobalInstrument();
    ASSERT_TRUE(instrument.OpenRecSource(records.Folder(), L"one", 1));
    const std::wstring told = lang::Messages::VirtualSensorEditing() + L"|";
    auto was_told = [&] { return std::count(boxes.begin(), boxes.end(), told) == 1; };
    const k7700::SensorTacho ownTacho = instrument.GetModul(0)->tacho;
    struct Case {
        const char* what;
        int rowValue;
        std::vector<UINT> keys;
        bool told;
    };
    const Case cases[] = {
        {"sensitivity of a played channel",
         0 * 256 + 1,
         {VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, VK_LEFT},
         true},
        {"group of a played channel",
         0 * 256 + 1,
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT},
         false},
        {"trig edge of the played module's tacho",
         0 * 256 + 7,
         {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT},
         true},
        {"every tacho input", 8, {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT}, true},
        {"a played DC channel saved unchanged", 0 * 256 + 5, {VK_LEFT}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Run(c.rowValue, c.keys);
        EXPECT_EQ(was_told(), c.told);
        if (c.rowValue == 0 * 256 + 7)
            EXPECT_EQ(instrument.GetTacho(0)->trigEdge, 1); // falling, in the played copy
    }
    // The module's own tacho record, the instrument's input, kept its
    // settings through the edits of the played record's.
    EXPECT_EQ(instrument.GetModul(0)->tacho, ownTacho);
    instrument.CloseSources();
}

} // namespace
