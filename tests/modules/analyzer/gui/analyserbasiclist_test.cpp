// The basic measurements of the analyser page in the running window, by
// keys: "New Basic" opens the list of measurement templates, a chosen row
// becomes a measurement of the open set that measures the generated tone;
// while the list is open F2 adds a template (its name asked first, a taken
// name refused), Right shows a template without changing anything and F3
// deletes one; the list file follows every change.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/analyzer/meastemplates.h"

#include <algorithm>

namespace
{

using analysertest::AnalyserMeasuring;
using analysertest::kTone1Ampl;
using analysertest::kTone1Hz;

class AnalyserBasicList : public AnalyserMeasuring
{
  protected:
    void SetUp() override
    {
        AnalyserMeasuring::SetUp();
        // The list is the process's; every test starts from the defaults.
        Templates().ResetToDefaults();
        GlobalSettings().unitsType = 0;
    }
    void TearDown() override
    {
        Templates().ResetToDefaults();
        GlobalSettings().unitsType = 0;
        AnalyserMeasuring::TearDown();
    }
    bool viewed_ = false;
    static MeasTemplateList& Templates() { return GlobalMeasTemplates(k7700::GetMeasTemplatesDir()); }
    static std::filesystem::path TemplatesFile() { return sys::wide_to_utf8(k7700::GetMeasTemplatesDir()); }

    MySelectDlg* BasicList() const
    {
        MySelectDlg* list = dialog_->Page()->DialogList();
        return list != nullptr && list->GetDlgCtrlID() == ScreenModulAnalyser::kBasicList ? list : nullptr;
    }
    std::vector<std::wstring> BasicRows() const
    {
        std::vector<std::wstring> out;
        if (MySelectDlg* list = BasicList())
            for (int i = 0; i < list->Count(); ++i)
                out.push_back(list->Cell(i)->GetText().str());
        return out;
    }
    // The names of the templates as the file holds them.
    static std::vector<std::string> NamesOnDisc()
    {
        MeasTemplateList read;
        read.Load(k7700::GetMeasTemplatesDir());
        std::vector<std::string> out;
        for (const MeasTemplate& t : read.templates)
            out.push_back(t.IsCustom() ? t.name : "#" + std::to_string(t.definition.subtype));
        return out;
    }
    // The list's keys: F2 (Insert), F3 (Delete) and Right (the template's
    // definition) of the key legend sit on the panel's F3, F4 and F2.
    UINT FKey(int softKey, UINT legendKey) const { return panel() ? SoftKeys::VkOf(softKey) : legendKey; }
    // Down the open list to `row`.
    static void WalkTo(MySelectDlg& list, int row)
    {
        for (int tries = 0; list.CurIndex() != row && tries <= list.Count(); ++tries)
            Press(list.CurIndex() < row ? VK_DOWN : VK_UP);
    }
    // Runs `steps` in the modal loops that the key `vk` opens.
    static void KeyWithScript(UINT vk, uitest::DialogScript& script)
    {
        script.start();
        Press(vk);
        EXPECT_TRUE(RunUntil([&] { return script.finished(); })) << vk;
    }
};

TEST_P(AnalyserBasicList, ABasicMeasurementIsAddedAndMeasuresTheTone)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();

    Choose(3, ScreenModulAnalyser::kMeasNewBasic);
    MySelectDlg* list = BasicList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->hint, nullptr);
    EXPECT_EQ(list->hint->str(), lang::Subtypes::SelectRequiredMeasurement());
    const std::vector<std::wstring> rows = BasicRows();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0], L"SPEED");
    EXPECT_EQ(rows[1], L"ISO RMS");
    EXPECT_EQ(rows[14], L"OVERALL SPECTRUM");
    ASSERT_NE(list->f2Text, nullptr);
    EXPECT_EQ(list->f2Text->str(), lang::Common::Insert());
    SettledScreenshot("analyser_basic_list");

    // "ISO RMS" chosen by keys; the measurement dialog opens on it and
    // Left keeps it.
    WalkTo(*list, 1);
    uitest::DialogScript keep;
    keep.when([] { return Dialog() != nullptr; }).key(VK_LEFT);
    KeyWithScript(VK_RETURN, keep);
    EXPECT_EQ(BasicList(), nullptr);
    ASSERT_EQ(Shown().size(), 1u);
    k7700::DataBuffer* iso = Shown()[0];
    {
        std::lock_guard guard(iso->GetLock());
        const k7700::DataCellTypeParam& cell = iso->GetItem().typeParam;
        EXPECT_EQ(cell.dataType, k7700::DT_WIDEBAND);
        EXPECT_EQ(cell.subtype, 2);
        const k7700::Unit* unit = cell.GetUnit();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(*unit, k7700::units::mm_s);
    }

    Measure();
    ASSERT_TRUE(Holds(iso));
    const double expected = ExpectedRms(*iso, kTone1Ampl, kTone1Hz);
    auto* value = dynamic_cast<k7700::DataBufferStatic*>(iso);
    ASSERT_NE(value, nullptr);
    {
        std::lock_guard guard(iso->GetLock());
        EXPECT_NEAR(value->value, expected, expected * 0.01);
    }
    SettledScreenshot("analyser_basic_measured");
}

TEST_P(AnalyserBasicList, TheListsKeysInsertShowAndDeleteTemplates)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    Choose(3, ScreenModulAnalyser::kMeasNewBasic);
    ASSERT_NE(BasicList(), nullptr);
    WalkTo(*BasicList(), 2);

    // F2: a name, then the measurement dialog; the new template follows
    // the current row and the file holds it.
    {
        uitest::DialogScript s;
        TypeValue(s, L"Gearbox");
        s.when([] { return Dialog() != nullptr; });
        Pick(s, L"Type", L"spectrum");
        s.key(VK_LEFT);
        KeyWithScript(FKey(softkey::kF3, VK_F2), s);
    }
    ASSERT_NE(BasicList(), nullptr);
    EXPECT_EQ(BasicRows().size(), 16u);
    EXPECT_EQ(BasicRows()[3], L"Gearbox");
    EXPECT_EQ(BasicList()->CurIndex(), 3);
    EXPECT_EQ(prompts_.back(), lang::Messages::EnterName() + L"|");
    std::vector<std::string> onDisc = NamesOnDisc();
    ASSERT_EQ(onDisc.size(), 16u);
    EXPECT_EQ(onDisc[3], "Gearbox");
    ASSERT_EQ(Templates().templates.size(), 16u);
    EXPECT_EQ(Templates().templates[3].definition.dataType, k7700::DT_SPEC);
    SettledScreenshot("analyser_basic_inserted");

    // A taken name is refused and asked again; Escape then adds nothing.
    {
        uitest::DialogScript s;
        TypeValue(s, L"Gearbox");
        Answer(s);
        TypeValue(s, L"");
        KeyWithScript(FKey(softkey::kF3, VK_F2), s);
    }
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.back(), lang::InterfaceError::ItemExists() + L"|");
    EXPECT_EQ(NamesOnDisc().size(), 16u);

    // Right shows the current row's template read-only; nothing changes.
    // The module keeps the start mode the page set up for it while the
    // dialog shows it (a module that starts on its trigger: retrig).
    const std::string fileBefore = kr7test::read_bytes(TemplatesFile());
    ModulSettings* modul = GlobalInstrument().GetModul(0);
    ASSERT_NE(modul, nullptr);
    const auto startOnTrigger = modul->triggerDefaults.startOnTrigger;
    modul->triggerDefaults.startOnTrigger = 1;
    {
        bool readOnly = false;
        int startMode = -1;
        uitest::DialogScript s;
        s.when([] { return Dialog() != nullptr; })
            .then([this, &readOnly, &startMode, modul] {
                CGraphDialog* d = Dialog();
                viewed_ =
                    RowOf(*d, L"Type") >= 0 && d->Row(RowOf(*d, L"Type"))->valueText.str() == L"spectrum";
                readOnly = d->readOnly != 0;
                startMode = static_cast<int>(modul->startMode);
            })
            .key(VK_ESCAPE);
        KeyWithScript(FKey(softkey::kF2, VK_RIGHT), s);
        EXPECT_TRUE(readOnly);
        EXPECT_EQ(startMode, 1);
    }
    modul->triggerDefaults.startOnTrigger = startOnTrigger;
    EXPECT_TRUE(viewed_);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(BasicRows().size(), 16u);
    EXPECT_EQ(Templates().templates[3].definition.dataType, k7700::DT_SPEC);
    EXPECT_EQ(kr7test::read_bytes(TemplatesFile()), fileBefore);
    EXPECT_EQ(Shown().size(), 0u);

    // F3 asks and deletes the current row's template; No keeps it.
    for (const UINT answer : {VK_ESCAPE, VK_RETURN}) {
        uitest::DialogScript s;
        Answer(s, answer);
        KeyWithScript(FKey(softkey::kF4, VK_F3), s);
    }
    ASSERT_GE(shown_.size(), 2u);
    // The box breaks its text into lines.
    std::wstring question = shown_.back();
    std::replace(question.begin(), question.end(), L'\n', L' ');
    EXPECT_EQ(question, L"Do you really want to delete \"Gearbox\" from the basic measurement list?|");
    EXPECT_EQ(BasicRows().size(), 15u);
    EXPECT_EQ(BasicList()->CurIndex(), 3);
    onDisc = NamesOnDisc();
    EXPECT_EQ(onDisc.size(), 15u);
    EXPECT_EQ(std::count(onDisc.begin(), onDisc.end(), "Gearbox"), 0);
    Press(VK_ESCAPE);
    EXPECT_EQ(BasicList(), nullptr);
    EXPECT_EQ(Shown().size(), 0u);
}

// With the imperial units the list is only chosen from (no Insert and
// Delete keys) and a velocity template gives ips.
TEST_P(AnalyserBasicList, ImperialUnitsChooseOnlyAndGiveInchesPerSecond)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    // After the start, which read the settings.
    GlobalSettings().unitsType = 1;
    NewSetProject();
    Choose(3, ScreenModulAnalyser::kMeasNewBasic);
    ASSERT_NE(BasicList(), nullptr);
    EXPECT_EQ(BasicList()->f2Text, nullptr);
    EXPECT_EQ(BasicList()->f3Text, nullptr);
    {
        uitest::DialogScript none;
        KeyWithScript(FKey(softkey::kF4, VK_F3), none);
    }
    EXPECT_EQ(BasicRows().size(), 15u);
    WalkTo(*BasicList(), 1);
    uitest::DialogScript keep;
    keep.when([] { return Dialog() != nullptr; }).key(VK_LEFT);
    KeyWithScript(VK_RETURN, keep);
    ASSERT_EQ(Shown().size(), 1u);
    std::lock_guard guard(Shown()[0]->GetLock());
    const k7700::Unit* unit = Shown()[0]->GetItem().typeParam.GetUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(*unit, k7700::units::ips);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserBasicList, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
