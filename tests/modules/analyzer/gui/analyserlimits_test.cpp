// The alarm limits of a measurement edited from the running window: menu 3
// "Limits" on the open set's overall value opens the limits dialog, whose
// rows, choice lists and typed values are driven by keys from a timer. Save
// stores the item's limits in the project's extension file; Escape stores
// nothing; a refused value is told and changes nothing; limits stored in
// another unit are shown converted into the measurement's.
//
// With KR7_SCREENSHOTS=<folder> the test writes a PNG of the dialog.

#include "tests/modules/analyzer/gui/analyser_measuring.h"
#include "tests/modules/analyzer/gui/timed_steps.h"

#include "core/base/json.h"
#include "model/project/alarms.h"
#include "model/project/project.h"
#include "modules/conditions/limitparams.h"
#include "ui/dialogs/paramsdlg.h"

namespace
{

using analysertest::TimedSteps;

class AnalyserLimits : public analysertest::AnalyserMeasuring,
                       protected analysertest::ParamDialogLists<ParamsDlg>
{
  protected:
    static ParamsDlg* LimitsDialog() { return Current(); }

    static void GoTo(TimedSteps& s, const std::wstring& label) { s.moveTo(Rows, LabelOf, label); }
    // Opens the current row's choices and takes `text`.
    static void Take(TimedSteps& s, const std::wstring& text)
    {
        s.key(VK_RIGHT);
        s.moveTo(Choices, ValueOf, text);
        s.key(VK_RETURN);
    }
    // "label=value" of every row, kept in `out` when the dialog is up.
    static void KeepRows(TimedSteps& s, std::vector<std::wstring>& out)
    {
        s.when([] { return LimitsDialog() != nullptr; }).then([&out] {
            out.clear();
            MyListBox* rows = LimitsDialog();
            for (int i = 0; i < rows->Count(); ++i)
                out.push_back(rows->Row(i)->label.str() + L"=" + rows->Row(i)->valueText.str());
        });
    }

    // Menu 3 "Limits" with `steps` answering what opens.
    void OpenLimits(TimedSteps& steps)
    {
        OpenMenu(3);
        MyListBox* menu = Page()->MenuList();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->SelectById(ScreenModulAnalyser::kMeasLimits));
        steps.start();
        Press(VK_RETURN);
        EXPECT_TRUE(RunUntil([&] { return steps.finished(); }));
        EXPECT_EQ(LimitsDialog(), nullptr);
    }

    // A new set with one overall value of channel 1.
    void SetWithAnOverallValue()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        NewSetProject();
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
        ASSERT_EQ(Shown().size(), 1u);
        std::lock_guard guard(Shown()[0]->GetLock());
        id_ = Shown()[0]->GetItem().id;
        unit_ = Shown()[0]->GetItem().typeParam.GetUnitOrNone();
    }

    // The item's limits as the project's extension file holds them.
    Json::Value StoredLimits() const
    {
        Json::Value extension;
        std::string errors;
        const k7700::ProjectAnalyser* project =
            const_cast<AnalyserLimits*>(this)->Page()->Model().GetProject();
        if (project == nullptr ||
            k7700::json_load_file(errors, project->GetExtensionPath(), extension, false) != 0)
            return Json::Value();
        return extension["limits"][std::to_string(id_)];
    }

    static std::wstring FloatText(float v) { return k7700::Ex::ValueTraits<float>::Show(v).str(); }

    int32_t id_ = 0;
    k7700::Unit unit_;
};

// Type "user", two limits added by typing, a third typed out of order and
// refused, then Save: the item's limits are on disc in the measurement's
// unit with one alarm per band; the project's default alarms are offered.
// Opened again, a limit deleted and Escape: nothing changes on disc.
TEST_P(AnalyserLimits, UserLimitsAreTypedSavedAndACancelStoresNothing)
{
    SetWithAnOverallValue();
    const std::vector<std::pair<int, bool>> entries = OpenMenu(3);
    Press(VK_ESCAPE);
    EXPECT_NE(
        std::find(entries.begin(), entries.end(), std::make_pair(ScreenModulAnalyser::kMeasLimits, true)),
        entries.end());

    std::vector<std::wstring> opened, typed, refused, alarms, shown;
    TimedSteps edit;
    // With its one row the dialog opens that row's list at once.
    KeepRows(edit, opened);
    edit.moveTo(Choices, ValueOf, L"user").key(VK_RETURN);
    GoTo(edit, L"Alarm 1");
    edit.key(VK_RIGHT).when([] { return Choices() != nullptr; }).then([&alarms] {
        for (int i = 0; i < Choices()->Count(); ++i)
            alarms.push_back(Choices()->Row(i)->valueText.str());
    });
    edit.key(VK_ESCAPE);
    GoTo(edit, L"Add Limit Value");
    edit.key(VK_RIGHT).type(L"4.5");
    GoTo(edit, L"Add Limit Value");
    edit.key(VK_RIGHT).type(L"2");
    KeepRows(edit, typed);
    edit.then([this] { Screenshot("analyser_limits"); });
    // The second limit must stay above the first.
    GoTo(edit, L"Limit Value 2");
    Take(edit, L"edit");
    edit.type(L"1").box(shown);
    KeepRows(edit, refused);
    edit.key(VK_LEFT);
    OpenLimits(edit);

    EXPECT_EQ(opened, (std::vector<std::wstring>{L"Type=none", L"Save="}));
    EXPECT_EQ(alarms, (std::vector<std::wstring>{L"Ok", L"Warning", L"Alert", L"Danger"}));
    ASSERT_EQ(typed.size(), 9u);
    EXPECT_EQ(typed[0], L"Type=user");
    EXPECT_EQ(typed[3], L"Limit Value 1=" + FloatText(2.0f));
    EXPECT_EQ(typed[5], L"Limit Value 2=" + FloatText(4.5f));
    EXPECT_EQ(typed[8], L"Save=");
    EXPECT_EQ(refused, typed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], lang::Messages::Error() + L"|" + lang::Limits::MsgNotSortLimits());

    const Json::Value stored = StoredLimits();
    EXPECT_EQ(stored["type"].asString(), "user");
    ASSERT_EQ(stored["lim_vals"].size(), 2u);
    EXPECT_FLOAT_EQ(stored["lim_vals"][0].asFloat(), 2.0f);
    EXPECT_FLOAT_EQ(stored["lim_vals"][1].asFloat(), 4.5f);
    EXPECT_EQ(stored["lim_unit"], k7700::Ex::ValueTraits<k7700::Unit>::Write(unit_));
    EXPECT_EQ(stored["alarm_ids"].size(), 3u);
    Json::Value inModel;
    Page()->Model().GetItemAlarms(inModel, id_);
    EXPECT_EQ(inModel.toStyledString(), stored.toStyledString());

    TimedSteps cancel;
    GoTo(cancel, L"Limit Value 1");
    Take(cancel, L"delete");
    std::vector<std::wstring> deleted;
    KeepRows(cancel, deleted);
    cancel.key(VK_ESCAPE);
    OpenLimits(cancel);
    EXPECT_EQ(deleted.size(), 7u);
    EXPECT_EQ(StoredLimits(), stored);
}

// Limits stored in inches per second are shown in the measurement's mm/s
// (×25.4); a cancel keeps them as stored.
TEST_P(AnalyserLimits, LimitsStoredInAnotherUnitAreShownInTheMeasurementsUnit)
{
    SetWithAnOverallValue();
    ASSERT_EQ(unit_, k7700::units::mm_s);
    Json::Value limits(Json::objectValue);
    limits["type"] = "user";
    limits["lim_unit"] = k7700::Ex::ValueTraits<k7700::Unit>::Write(k7700::units::ips);
    limits["lim_vals"].append(2.0);
    limits["lim_vals"].append(5.0);
    Json::Value defaults = k7700::default_alarm_list();
    for (const uint32_t id : k7700::CollectIds(defaults, "id"))
        if (limits["alarm_ids"].size() < 3)
            limits["alarm_ids"].append(id);
    Page()->Model().SetItemAlarms(id_, limits, defaults);
    ASSERT_EQ(Page()->Model().GetProject()->SaveExtension(), 0);
    const Json::Value before = StoredLimits();

    std::vector<std::wstring> rows;
    TimedSteps look;
    KeepRows(look, rows);
    look.key(VK_ESCAPE);
    OpenLimits(look);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1], L"Unit=" + k7700::Ex::ValueTraits<k7700::Unit>::Show(k7700::units::mm_s).str());
    EXPECT_EQ(rows[3], L"Limit Value 1=" + FloatText(50.8f));
    EXPECT_EQ(rows[5], L"Limit Value 2=" + FloatText(127.0f));
    EXPECT_EQ(StoredLimits(), before);
}

// A measurement the PC database program made (either of its two database
// ids set) shows its limits after "Cannot edit item", in a dialog without
// a Save row whose OK stores nothing.
TEST_P(AnalyserLimits, LimitsOfAMeasurementFromThePcDatabaseAreShownButNeverStored)
{
    SetWithAnOverallValue();
    Json::Value limits(Json::objectValue);
    limits["type"] = "user";
    limits["lim_unit"] = k7700::Ex::ValueTraits<k7700::Unit>::Write(unit_);
    limits["lim_vals"].append(2.0);
    limits["lim_vals"].append(5.0);
    Json::Value defaults = k7700::default_alarm_list();
    Page()->Model().SetItemAlarms(id_, limits, defaults);
    ASSERT_EQ(Page()->Model().GetProject()->SaveExtension(), 0);
    const Json::Value before = StoredLimits();

    struct DatabaseIds {
        int32_t cell, link;
    };
    for (const DatabaseIds ids : {DatabaseIds{7, 0}, DatabaseIds{0, 3}, DatabaseIds{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "cell id " << ids.cell << ", link id " << ids.link);
        k7700::k7700_item* item = Page()->Model().GetProject()->GetItem(id_);
        ASSERT_NE(item, nullptr);
        item->cell_id = ids.cell;
        item->link_id = ids.link;
        const bool linked = ids.cell != 0 || ids.link != 0;
        std::vector<std::wstring> shown, rows;
        TimedSteps look;
        if (linked)
            look.box(shown);
        KeepRows(look, rows);
        // The read-only dialog's OK.
        look.key(linked ? VK_RETURN : VK_ESCAPE);
        OpenLimits(look);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], L"Type=user");
        EXPECT_EQ(rows[3], L"Limit Value 1=" + FloatText(2.0f));
        EXPECT_EQ(rows.back() == L"Save=", !linked) << sys::wide_to_utf8(rows.back());
        if (linked) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0],
                      lang::Messages::CannotEditItem() + L"|" + lang::Messages::CannotEditQlxItems());
        }
        EXPECT_EQ(StoredLimits(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserLimits, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
