// The measurement settings dialog driven by keys: the rows each data type
// gets from its parameter list, a type change through the Type list, manual
// entry, typed values, the refusals that keep the last valid definition, and
// what the opener reads after Save.

#include "ui/dialogs/graphdialog.h"

#include "core/base/instrumentlimits.h"
#include "model/celltype/celltypetexts.h"
#include "model/celltype/paramlist.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"

#include "tests/device/instrument/instrument_testutil.h"
#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/graph_dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/typed_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

// Drives the measurement settings dialog by keys and compares its rows, choice lists, message
// boxes and final definition with what is expected. Tests that use the fixture's dialog open it
// with a definition, queue steps in one script and call Save, which queues the last key, starts
// the script and runs the modal loop; what the steps note can be read only after that. Others
// build their own dialog and read its rows in one step. Starting definitions are default ones with
// the type and channel filled in.
k7700::MeasDefinition definition_of(k7700::DataType type, uint8_t channel = 0)
{
    k7700::MeasDefinition def;
    def.cell_type.SetType(type, 0, true);
    def.cell_type.SetChannel(&channel);
    return def;
}

// GoTo, Choose, Type and the Note helpers only queue steps; nothing reaches the dialog until the
// script is started and DoModal runs. The steps keep references to the caller's variables, so
// these have to live until DoModal has returned.
class GraphDialogTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        kr7test::discover_instrument(instrument, 1);
        // The first number is the AC channels per module. With four of them the zero-based channel
        // 6 of the refusal cases is beyond the instrument, and the message names 4 as the highest
        // channel.
        instrument.InitChannelsCnt(4, 4);
    }

    // The limits go in by pointer. A test with limits of its own keeps them in a local variable
    // that outlives the modal loop.
    void Open(const k7700::MeasDefinition& def, bool acoustic = false, bool viewOnly = false,
              bool offerAll = false, const k7700::InstrumentLimits* limits = &k7700::instrument_limits())
    {
        dlg.SetInstrument(&instrument, nullptr);
        // The last argument keeps the modules' start modes as the test set them; with false,
        // opening resets them.
        dlg.Init(def, limits, viewOnly, offerAll, acoustic, true);
    }

    std::vector<std::wstring> Labels() const
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < dlg.Count(); ++i)
            out.push_back(dlg.Row(i)->label.str());
        return out;
    }
    int RowOf(const std::wstring& label) const
    {
        for (int i = 0; i < dlg.Count(); ++i)
            if (dlg.Row(i)->label.str() == label)
                return i;
        return -1;
    }
    std::wstring ValueOf(const std::wstring& label) const
    {
        // A missing row gives a text of its own, so it cannot be taken for a row whose value is
        // empty.
        const int i = RowOf(label);
        return i < 0 ? L"<none>" : dlg.Row(i)->valueText.str();
    }

    // Down until the cursor stands on the row `label`.
    void GoTo(const std::wstring& label)
    {
        // This step is repeated until it returns true. Each call presses one arrow towards the row
        // and works the direction out anew, because an earlier step may have changed the rows:
        // with the cursor on 5 and the row at 2, Up is pressed three times. The label must be one
        // the dialog shows by then.
        script.when([this, label] {
            const int i = dlg.CurIndex();
            if (i >= 0 && dlg.Row(i)->label.str() == label)
                return true;
            DialogScript::press(RowOf(label) < i ? VK_UP : VK_DOWN);
            return false;
        });
    }
    // Opens the row's list and takes the entry `text`.
    void Choose(const std::wstring& label, const std::wstring& text)
    {
        GoTo(label);
        script.key(VK_RIGHT);
        // The list is passed as a function, not as a pointer, because it does not exist yet when
        // this step is queued; it opens only when the Right key before it is handled.
        uitest::step_to_choice(
            script, [this] { return dlg.Submenu(); }, text);
        script.key(VK_RETURN);
    }
    // Types `text` through the row's "user" entry (or its editor).
    void Type(const std::wstring& label, const std::wstring& text)
    {
        // Texts are used in the order of the calls, one for each editor that opens. They are all
        // in the queue before the script starts, so each editor finds its text waiting.
        typed.texts.push_back(CString(text.c_str()));
        Choose(label, lang::MeasDlg::user());
    }
    // Notes and closes the box that is open, if one is.
    void AnswerBoxes()
    {
        // An empty step gives the message loop another turn, so that a box raised by the keys
        // before can come up before the next step looks for it.
        script.then([] {});
        script.then([this] {
            // Finding no box is not an error here: boxes then stays empty, and the test decides
            // whether one was due. A box that is open has to be closed, or the keys that follow
            // would go to it and not to the dialog.
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                if (!boxPicture.empty())
                    uitest::save_screenshot(env.Screen(), boxPicture);
                // Title and detail are joined by a bar, as in "Error|Channel: must be less or
                // equal to 4", so one comparison covers both.
                boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                box->EndModalLoop(msgbtn::Ok);
            }
        });
    }
    void Note(std::vector<std::wstring>& labels)
    {
        // The labels are read when the step runs, so they show the rows after the steps queued
        // before it. The vector is assigned, which drops anything it held.
        script.then([] {}).then([this, &labels] { labels = Labels(); });
    }
    // Opens the row's list, notes the texts it offers and closes it.
    void NoteChoices(const std::wstring& label, std::vector<std::wstring>& offered)
    {
        GoTo(label);
        script.key(VK_RIGHT);
        // Waits for the list to exist before reading it, since the Right key may not have been
        // handled yet and the step goes through the pointer without a test.
        script.when([this] { return dlg.Submenu() != nullptr; }).then([this, &offered] {
            for (int r = 0; r < dlg.Submenu()->Count(); ++r)
                offered.push_back(dlg.Submenu()->Row(r)->valueText.str());
        });
        // Escape closes the list only; the dialog stays open for the steps that follow.
        script.key(VK_ESCAPE);
    }
    bool Save()
    {
        // Left saves from the row the cursor is on, so there is no need to go to the Save row
        // first.
        script.key(VK_LEFT);
        // The script has to be started before DoModal, which does not return until the dialog is
        // closed.
        script.start();
        return dlg.DoModal(false);
    }
    k7700::MeasDefinition Result()
    {
        k7700::MeasDefinition out;
        dlg.GetResult(out, nullptr);
        return out;
    }

    // The order of these members matters. The environment is built first and destroyed last,
    // around the dialog that needs it, and the multiplexer and input settings stand before the
    // instrument, which is given their addresses.
    uitest::UiEnvironment env{0};
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoMachineFacts(), &mpx, &input};
    CGraphDialog dlg;
    DialogScript script;
    uitest::TypedEntries typed;
    std::vector<std::wstring> boxes;
    // While this is empty, AnswerBoxes takes no picture.
    std::string boxPicture;
};

// The conditions a dialog over the test instrument builds its rows with.
std::vector<std::wstring> list_labels(k7700::DataCellTypeParam cell,
                                      std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> conditions)
{
    std::vector<std::wstring> out;
    CString name, unit;
    // A row over a field of the measurement has the measurement's row name;
    // any other names its unit in brackets after the parameter's name.
    const auto label = [&](const k7700::Param& param) {
        // A row id of 0, or a row name that is the unknown text, falls through to the parameter's
        // own name below.
        if (const int32_t row = k7700::param_row_id(cell, param)) {
            const CString rowName = ParamNameText(row, cell);
            if (rowName != UnknownValueText())
                return rowName.str();
        }
        // A name that already has a bracket gets no second unit, so a unit is not shown twice.
        std::wstring text = param.GetName(name).str();
        if (!param.GetUnitText(unit).IsEmpty() && text.find(L'[') == std::wstring::npos)
            text += L" [" + unit.str() + L"]";
        return text;
    };
    for (const auto& param : cell.ToParamList(conditions, true)) {
        if (param->IsVisible())
            out.push_back(label(*param));
        // Sub-parameters are looked at even when their parent is hidden, and are marked by two
        // leading spaces, as the dialog's labels are.
        for (const auto& sub : param->GetSubParams())
            if (sub->IsVisible())
                out.push_back(L"  " + label(*sub));
    }
    out.push_back(lang::Buttons::Save());
    return out;
}

bool contains(const std::vector<std::wstring>& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST_F(GraphDialogTest, EveryTypeShowsTheRowsOfItsParameterList)
{
    struct Case {
        k7700::DataType type;
        bool acoustic;
        const wchar_t* present; // a row the type has
        const wchar_t* absent;  // a row it has not
        const char* picture;
    };
    const Case cases[] = {
        {k7700::DT_WIDEBAND, false, L"Detect Type", L"Lines", "graph_dialog_overall"},
        {k7700::DT_SPEC, false, L"Lines", L"Samples", "graph_dialog_spectrum"},
        {k7700::DT_TIME, false, L"Samples", L"Lines", nullptr},
        {k7700::DT_ORDERS, false, L"Orders", L"Band fmin [Hz]", "graph_dialog_orders"},
        {k7700::DT_OCTAVE_SPECTRUM, true, L"Frequency Weighting", L"Lines", nullptr},
        {k7700::DT_PHASE_SHIFT, false, L"Channel B", L"Lines", nullptr},
        {k7700::DT_RECORD, false, L"Start of Rec", L"Channel", "graph_dialog_record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // A new dialog for each type, so that no rows or corrected values carry over from the case
        // before.
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        const k7700::MeasDefinition def = definition_of(c.type);
        d.Init(def, &k7700::instrument_limits(), false, false, c.acoustic, true);
        std::vector<std::wstring> labels;
        DialogScript s;
        s.then([&] {
            for (int i = 0; i < d.Count(); ++i)
                labels.push_back(d.Row(i)->label.str());
            if (c.picture != nullptr)
                uitest::save_screenshot(env.Screen(), c.picture);
        });
        s.key(VK_ESCAPE);
        s.start();
        EXPECT_FALSE(d.DoModal(false));
        // Both sides come from the same parameter list, so this checks that the dialog shows all
        // of its visible rows in order. The fixed labels below catch a list that is itself wrong.
        EXPECT_EQ(labels, list_labels(def.cell_type, instrument.GetParamsConditions(c.acoustic)));
        EXPECT_EQ(labels.front(), std::wstring(L"Type"));
        EXPECT_TRUE(contains(labels, c.present));
        // Whole labels are compared, so a longer label that begins with the absent one does not
        // count.
        EXPECT_FALSE(contains(labels, c.absent));
    }
}

// The Type row tells how the module that measures the definition is
// triggered and started; a definition on no module of the instrument tells
// nothing.
TEST_F(GraphDialogTest, TheTypeRowTellsHowItsModuleIsTriggered)
{
    ModulSettings* modul = instrument.GetModul(0);
    ASSERT_NE(modul, nullptr);
    modul->trigger.source = 3; // amplitude
    modul->startMode = 1;      // retrig
    struct Case {
        uint8_t channel;
        std::wstring info;
    };
    // Channel 1 lies on module 0, whose trigger was set above. With four channels per module, 4
    // times the module count is the first index after the last module: for one module that is 4,
    // which belongs to none, so the text is empty.
    const Case cases[] = {
        {1, lang::TrigDlg::TriggerAmplitude() + L", " + lang::TrigDlg::TrigmodeRetrig()},
        {static_cast<uint8_t>(4 * instrument.GetModulCount()), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << int(c.channel));
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        d.Init(definition_of(k7700::DT_SPEC, c.channel), &k7700::instrument_limits(), false, false, false,
               true);
        // No case expects this text. If the step did not run, even the case that expects an empty
        // text would fail.
        std::wstring info = L"<not shown>";
        DialogScript s;
        s.then([&] { info = d.Row(0)->subText.str(); });
        s.key(VK_ESCAPE);
        s.start();
        EXPECT_FALSE(d.DoModal(false));
        EXPECT_EQ(info, c.info);
    }
}

// The frequency rows say their unit: the value beside them is a bare number.
TEST_F(GraphDialogTest, FrequencyRowsNameTheirUnit)
{
    const struct {
        k7700::DataType type;
        std::vector<std::wstring> rows;
    } cases[] = {
        {k7700::DT_SPEC, {L"Range [Hz]"}},
        {k7700::DT_WIDEBAND, {L"Band fmin [Hz]", L"Band fmax [Hz]"}},
        {k7700::DT_MEROL, {L"Vel fmin [Hz]", L"Acc fmin [Hz]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        d.Init(definition_of(c.type), &k7700::instrument_limits(), false, false, false, true);
        std::vector<std::wstring> labels;
        DialogScript s;
        s.then([&] {
            for (int i = 0; i < d.Count(); ++i)
                labels.push_back(d.Row(i)->label.str());
        });
        s.key(VK_ESCAPE);
        s.start();
        d.DoModal(false);
        for (const std::wstring& row : c.rows)
            EXPECT_TRUE(contains(labels, row)) << sys::wide_to_utf8(row);
    }
}

// The band limits, the Zokt sampling frequency and the counts take their
// name and value from the measurement's row texts: frequencies in the
// user's frequency unit, a lower limit of 0 as "none".
TEST_F(GraphDialogTest, BandAndCountRowsShowTheMeasurementsRowTexts)
{
    using Set = std::function<void(k7700::DataCellTypeParam&)>;
    // The definition keeps its frequencies in Hz and only the row converts them: 12.5 Hz times 60
    // reads 750 CPM, 1000 Hz reads 60000 and 2 Hz reads 120. The unit in the label changes with
    // the value.
    const struct {
        const char* name;
        k7700::DataType type;
        int32_t frequencyUnit;
        Set set;
        std::wstring label;
        std::wstring value;
    } cases[] = {
        {"lower limit 0", k7700::DT_WIDEBAND, k7700::UNIT_HZ, [](auto& t) { *t.GetFmin() = 0.0f; },
         L"Band fmin [Hz]", L"none"},
        {"fine limit", k7700::DT_WIDEBAND, k7700::UNIT_HZ, [](auto& t) { *t.GetFmin() = 1234.5f; },
         L"Band fmin [Hz]", L"1234.5"},
        {"lower limit in CPM", k7700::DT_WIDEBAND, k7700::UNIT_CPM, [](auto& t) { *t.GetFmin() = 12.5f; },
         L"Band fmin [CPM]", L"750"},
        {"upper limit in CPM", k7700::DT_WIDEBAND, k7700::UNIT_CPM, [](auto& t) { *t.GetFmax() = 1000.0f; },
         L"Band fmax [CPM]", L"60000"},
        {"spectrum range", k7700::DT_SPEC, k7700::UNIT_HZ, [](auto& t) { *t.GetFmax() = 2500.0f; },
         L"Range [Hz]", L"2500"},
        {"lines", k7700::DT_SPEC, k7700::UNIT_HZ, [](auto& t) { *t.GetLines() = 1600; }, L"Lines", L"1600"},
        {"samples", k7700::DT_TIME, k7700::UNIT_HZ, [](auto& t) { *t.GetSamples() = 2048; }, L"Samples",
         L"2048"},
        {"Zokt sampling", k7700::DT_ZOKT_TIME, k7700::UNIT_HZ, [](auto& t) { *t.GetZoktFs() = 2560.0f; },
         L"Zokt Sampling [Hz]", L"2560"},
        {"Merol velocity limit", k7700::DT_MEROL, k7700::UNIT_CPM, [](auto& t) { *t.GetVelFmin() = 2.0f; },
         L"Vel fmin [CPM]", L"120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormatSettings settings;
        settings.frequencyUnitId = c.frequencyUnit;
        // Declared before the dialog, so the unit is in force when the rows are built and lasts
        // until the dialog is destroyed.
        ScopedFormatSettings scoped(settings);
        k7700::MeasDefinition def = definition_of(c.type);
        // The setters use the accessors' pointers without testing them, so a case must pair a
        // setter with a type that has the field.
        c.set(def.cell_type);
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        d.Init(def, nullptr, false, false, false, true);
        std::wstring value = L"<none>";
        DialogScript s;
        s.then([&] {
            for (int i = 0; i < d.Count(); ++i)
                if (d.Row(i)->label.str() == c.label)
                    value = d.Row(i)->valueText.str();
        });
        s.key(VK_ESCAPE);
        s.start();
        d.DoModal(false);
        EXPECT_EQ(value, c.value) << sys::wide_to_utf8(c.label);
    }
}

// Every row over a field of the measurement is named by the measurement's
// row names; a row with a choice list shows its entry's text, the others
// the measurement's value text. Each case lists rows (name, value) that the
// dialog must show and names it must not.
TEST_F(GraphDialogTest, RowsAreNamedAndWordedByTheMeasurementsRowTexts)
{
    using Set = std::function<void(k7700::DataCellTypeParam&)>;
    using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
    const struct {
        const char* name;
        k7700::DataType type;
        // AC channels per module. Three phases need three channels, so a module with two loses the
        // switch for them and shows Phase 1 alone.
        uint32_t acPerModule;
        Set set;
        Rows shown;
        std::vector<std::wstring> absent;
    } cases[] = {
        {"full spectrum",
         k7700::DT_SPEC,
         4,
         [](auto& t) { t.params.spec.full = true; },
         {{L"Channel A", L"1"}, {L"Channel B", L"2"}, {L"Full Spectrum", L"yes"}},
         {L"Channel"}},
        {"one-channel spectrum",
         k7700::DT_SPEC,
         4,
         [](auto&) {},
         {{L"Channel", L"1"}, {L"Full Spectrum", L"no"}},
         {L"Channel A", L"Channel B"}},
        {"triggered time signal",
         k7700::DT_TIME,
         4,
         [](auto& t) {
             *t.GetTriggerControl() = true;
             *t.GetSamples() = 4;
         },
         {{L"Trigger Control", L"on"}, {L"Number of Triggers", L"4"}},
         {L"Samples"}},
        {"transient window",
         k7700::DT_SPEC,
         4,
         [](auto& t) {
             // Shift and length are sub-parameters of the window, which is why their expected
             // labels begin with two spaces.
             t.params.spec.window.type = k7700::SPEC_WIN_TRANSIENT;
             t.params.spec.window.shift_ms = 12.5f;
             t.params.spec.window.length_ms = 250.0f;
         },
         {{L"Window", L"transient"}, {L"  Shift [ms]", L"12.5"}, {L"  Length [ms]", L"250"}},
         {}},
        {"density of seconds",
         k7700::DT_DENSITY,
         4,
         [](auto& t) { *t.GetDuration() = 90; },
         {{L"Duration [hh:mm:ss]", L"00:01:30"}},
         {L"Duration [hh:mm]"}},
        {"equivalent sound level",
         k7700::DT_EQ_SOUND_LEVEL,
         4,
         [](auto& t) { *t.GetTime() = 60; },
         {{L"Time [seconds]", L"60"}},
         {}},
        {"Merol multipliers",
         k7700::DT_MEROL,
         4,
         [](auto& t) { *t.GetVelLimitsMultiplier() = 1.125f; },
         {{L"Vel Limits Multiplier", L"1.125"}},
         {}},
        {"three-phase motor",
         k7700::DT_MCSA,
         4,
         [](auto& t) {
             // The row shows twice this count: 2 reads as 4 poles.
             t.params.mcsa.mcsaCount1 = 2;
             t.params.mcsa.mcsaCount2 = 28;
             t.params.mcsa.mcsaValue1 = 50.0f;
             // Kept in Hz and shown in the speed unit set below: 24.5 times 60 gives 1470 RPM.
             t.params.mcsa.mcsaValue2 = 24.5f;
         },
         {{L"3 Phases", L"yes"},
          {L"Phase 1", L"1"},
          {L"Phase 2", L"2"},
          {L"Phase 3", L"3"},
          {L"Poles", L"4"},
          {L"Rotor Bars", L"28"},
          {L"Line Frequency [Hz]", L"50"},
          {L"Speed Frequency [RPM]", L"1470"}},
         {L"Channel", L"All Channels"}},
        {"motor left to detection",
         k7700::DT_MCSA,
         4,
         [](auto& t) { t.params.mcsa.threeChannels = false; },
         {{L"3 Phases", L"no"},
          {L"Phase 1", L"1"},
          {L"Poles", L"2"},
          {L"Rotor Bars", L"undef"},
          {L"Line Frequency [Hz]", L"detect"},
          {L"Speed Frequency [RPM]", L"tacho"}},
         {L"Phase 2", L"Phase 3"}},
        {"motor on a two-channel module",
         k7700::DT_MCSA,
         2,
         [](auto& t) { t.params.mcsa.threeChannels = false; },
         {{L"Phase 1", L"1"}},
         {L"3 Phases", L"Phase 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormatSettings settings;
        settings.speedUnitId = k7700::UNIT_RPM;
        ScopedFormatSettings scoped(settings);
        // Set for each case and before Init, because the last case narrows the module to two
        // channels and the others count on four.
        instrument.InitChannelsCnt(c.acPerModule, 4);
        k7700::MeasDefinition def = definition_of(c.type);
        c.set(def.cell_type);
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        // All Channels is offered in each case, so its absence for the three-phase motor comes
        // from the measurement and not from the opener.
        d.Init(def, &k7700::instrument_limits(), false, true, false, true);
        Rows rows;
        DialogScript s;
        s.then([&] {
            for (int i = 0; i < d.Count(); ++i)
                rows.emplace_back(d.Row(i)->label.str(), d.Row(i)->valueText.str());
        });
        s.key(VK_ESCAPE);
        s.start();
        d.DoModal(false);
        // Name and value are looked up as a pair: the right row with another value fails. The
        // position of the row does not matter here.
        for (const auto& row : c.shown)
            EXPECT_TRUE(std::find(rows.begin(), rows.end(), row) != rows.end())
                << sys::wide_to_utf8(row.first) << " = " << sys::wide_to_utf8(row.second);
        // Here the name alone decides, so a row with this label fails the case whatever its value
        // is.
        for (const std::wstring& label : c.absent)
            EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [&](const auto& r) {
                return r.first == label;
            })) << sys::wide_to_utf8(label);
    }
}

TEST_F(GraphDialogTest, ATypeTakenFromTheListBringsItsRowsAndDefaults)
{
    Open(definition_of(k7700::DT_WIDEBAND));
    std::vector<std::wstring> spectrumRows;
    Choose(L"Type", L"spectrum");
    Note(spectrumRows);
    // This row exists only after the type change, since a wideband value has no line count. The
    // step finds it because rows are looked up when the step runs, not when it is queued.
    Choose(L"Lines", L"3200");
    ASSERT_TRUE(Save());
    EXPECT_TRUE(contains(spectrumRows, L"Lines"));
    EXPECT_FALSE(contains(spectrumRows, L"Detect Type"));
    const k7700::MeasDefinition result = Result();
    EXPECT_EQ(result.cell_type.dataType, k7700::DT_SPEC);
    uint32_t lines = 0;
    ASSERT_TRUE(result.cell_type.GetLines(lines));
    EXPECT_EQ(lines, 3200u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GraphDialogTest, ANewTypeAndATriggerControlAreFittedToTheInstrumentsLimits)
{
    // Limits of an instrument with two AC channels and at most two
    // triggers: a time signal taken for a wideband value of channel 4 falls
    // back to the first channel, and put under trigger control it counts
    // the limits' default of triggers.
    k7700::InstrumentLimits limits = k7700::instrument_limits();
    limits.acChannels = 2;
    limits.maxTriggers = 2;
    limits.defaultTriggers = 2;
    Open(definition_of(k7700::DT_WIDEBAND, 3), false, false, false, &limits);
    // Not a channel the dialog can give, so a step that did not run is not taken for the expected
    // 0.
    uint8_t channel = 255;
    Choose(L"Type", L"time");
    script.then([] {}).then([&] {
        // The definition is kept while its channel is read from it.
        const k7700::MeasDefinition shown = Result();
        if (const uint8_t* c = shown.cell_type.GetChannel())
            channel = *c;
    });
    Choose(L"Trigger Control", L"on");
    ASSERT_TRUE(Save());
    EXPECT_EQ(channel, 0);
    const k7700::DataCellTypeParam t = Result().cell_type;
    EXPECT_EQ(t.dataType, k7700::DT_TIME);
    ASSERT_NE(t.GetTriggerControl(), nullptr);
    EXPECT_TRUE(*t.GetTriggerControl());
    ASSERT_NE(t.GetSamples(), nullptr);
    EXPECT_EQ(*t.GetSamples(), 2u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GraphDialogTest, TheUnitRowOffersTheUnitsTheLimitsAllowForTheType)
{
    // On the test instrument's accelerometers: an overall value in an
    // acceleration or what integrating it gives, a demodulated value only
    // in an acceleration.
    struct Case {
        const wchar_t* type;
        std::vector<std::wstring> units;
    };
    const Case cases[] = {
        {L"overall", {L"g", L"m/s²", L"mm/s", L"m/s", L"µm", L"mm"}},
        {L"g-demod overall", {L"g", L"m/s²"}},
    };
    // Sized before any step is queued, because the steps keep references to its elements; letting
    // it grow later could move them.
    std::vector<std::vector<std::wstring>> offered(std::size(cases));
    Open(definition_of(k7700::DT_WIDEBAND));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The dialog opens with the type of the first case, so only the later ones go through the
        // Type row.
        if (i > 0)
            Choose(L"Type", cases[i].type);
        NoteChoices(L"Unit", offered[i]);
    }
    ASSERT_TRUE(Save());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(sys::wide_to_utf8(cases[i].type));
        EXPECT_EQ(offered[i], cases[i].units);
    }
}

TEST_F(GraphDialogTest, TheBandRowsOfferTheFrequenciesOfTheTypeAndTheSensorKind)
{
    // The lower band follows the largest sensor kind of the record's
    // module (kinds 1 and 2 have no open lower band); the upper band the
    // ranges of the type, with a typed entry only where the type has one.
    struct Case {
        const char* name;
        const wchar_t* type; // chosen in the Type row
        int32_t sensorKind;  // of a sensor of the record's module
        const wchar_t* row;
        std::vector<std::wstring> offered;
    };
    const std::wstring user = lang::MeasDlg::user();
    const Case cases[] = {
        {"overall, lower band", L"overall", 0, L"Band fmin [Hz]", {L"none", L"1", L"2", L"10", user}},
        {"overall on a sensor of kind 2", L"overall", 2, L"Band fmin [Hz]", {L"1", L"2", L"10", user}},
        {"g-demod overall, upper band",
         L"g-demod overall",
         0,
         L"DEMOD fmax [Hz]",
         {L"90000", L"25600", L"16000", user}},
        {"spectrum range",
         L"spectrum",
         0,
         L"Range [Hz]",
         {L"90000", L"25600", L"12800", L"6400", L"3200", L"1600", L"800", L"400", L"200", L"100", L"50",
          L"25"}},
    };
    std::vector<std::vector<std::wstring>> offered(std::size(cases));
    // Opens with a type that no case uses, so the first choice is a real type change as well.
    Open(definition_of(k7700::DT_SPEED));
    for (size_t i = 0; i < std::size(cases); ++i) {
        Choose(L"Type", cases[i].type);
        const int32_t kind = cases[i].sensorKind;
        // Set by a step, so each list is opened with its own case's kind; set directly, the last
        // case's value would hold for all of them. It goes to sensor 3, while the record measures
        // channel 0: the first two cases differ only because the whole module's sensors count.
        script.then([this, kind] { instrument.GetModul(0)->OwnSensor(3).sensorKind = kind; });
        NoteChoices(cases[i].row, offered[i]);
    }
    ASSERT_TRUE(Save());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(offered[i], cases[i].offered);
    }
}

TEST_F(GraphDialogTest, TheCountRowsOfferTheListsOfTheInstrumentsLimits)
{
    // Limits of an instrument with short lists: the sample counts, the line
    // counts (spectra and order spectra apart) and the orders the rows offer
    // are those lists, the largest count first; a type with a sample list
    // of its own offers no other count; the orders keep the list's order.
    static const int32_t samples[] = {64, 128, 256};
    static const int32_t lines[] = {25, 50, 100};
    static const int32_t orderLines[] = {25, 50};
    static const float orders[] = {25.0f, 50.0f};
    // A copy of the usual limits in which only the four lists are replaced, so the types can still
    // be chosen and saved as usual.
    k7700::InstrumentLimits limits = k7700::instrument_limits();
    limits.sampleCounts = samples;
    limits.linesList = lines;
    limits.orderLinesList = orderLines;
    limits.ordersList = orders;
    struct Case {
        const wchar_t* type;
        const wchar_t* row;
        std::vector<std::wstring> offered;
    };
    const Case cases[] = {
        {L"time", L"Samples", {L"256", L"128", L"64"}},
        {L"spectrum", L"Lines", {L"100", L"50", L"25"}},
        {L"order spectrum", L"Lines", {L"50", L"25"}},
        {L"order spectrum", L"Orders", {L"25", L"50"}},
    };
    std::vector<std::vector<std::wstring>> offered(std::size(cases));
    Open(definition_of(k7700::DT_TIME), false, false, false, &limits);
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (i > 0)
            Choose(L"Type", cases[i].type);
        GoTo(cases[i].row);
        script.key(VK_RIGHT);
        // The index is captured by value, since the loop has finished by the time the step runs;
        // the vector it points into is captured by reference and already has its full size.
        script.when([this] { return dlg.Submenu() != nullptr; }).then([this, &offered, i] {
            for (int r = 0; r < dlg.Submenu()->Count(); ++r)
                offered[i].push_back(dlg.Submenu()->Row(r)->valueText.str());
        });
        script.key(VK_ESCAPE);
    }
    ASSERT_TRUE(Save());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(sys::wide_to_utf8(cases[i].type));
        EXPECT_EQ(offered[i], cases[i].offered);
    }
}

TEST_F(GraphDialogTest, AnOrderTheResolutionCannotReachNotesTheNearestPossible)
{
    // An amplitude and phase at the speed, typed a resolution of 4 steps
    // per order after its order: 0.3 is measured as 0.25, 0.375 as 0.5 (a
    // half step rounds away from zero), and 0.5 itself needs no note.
    struct Case {
        const wchar_t* order;
        std::wstring note;
    };
    // At 4 steps per order the possible orders are 0.25 apart. 0.3 times 4 is 1.2, which rounds to
    // 1 step or 0.25; 0.375 times 4 is 1.5, which rounds to 2 steps or 0.5; 0.5 times 4 is exactly
    // 2.
    const Case cases[] = {
        {L"0.3", L"nearest possible = 0.25"},
        {L"0.375", L"nearest possible = 0.5"},
        {L"0.5", L""},
    };
    Open(definition_of(k7700::DT_APS));
    std::vector<std::wstring> notes(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        Type(L"Order", cases[i].order);
        Type(L"Resolution", L"4");
        // The note is read after both values are in and the loop has had one more turn, so it
        // belongs to this case's order and not to the one before.
        script.then([] {}).then([this, &notes, i] {
            if (const int row = RowOf(L"Order"); row >= 0)
                notes[i] = dlg.Row(row)->subText.str();
        });
    }
    ASSERT_TRUE(Save());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(notes[i], cases[i].note) << sys::wide_to_utf8(cases[i].order);
}

TEST_F(GraphDialogTest, ManualEntryTurnsTheSubtypeOnAndATypeChangeTurnsItOff)
{
    Open(definition_of(k7700::DT_DC));
    std::vector<std::wstring> manualRows, spectrumRows;
    k7700::KR7_Subtype manualSubtype{};
    Choose(L"Manual Entry", L"yes");
    Note(manualRows);
    // Read while the dialog is still open, because the type change that follows sets the subtype
    // back.
    script.then([&] { manualSubtype = Result().cell_type.subtype; });
    Choose(L"Type", L"spectrum");
    Note(spectrumRows);
    ASSERT_TRUE(Save());
    EXPECT_EQ(manualSubtype, k7700::KR7_SUBTYPE_MANUAL_ENTRY);
    // The full list is compared: a value entered by hand has no channel row, only its unit.
    EXPECT_EQ(manualRows,
              (std::vector<std::wstring>{L"Type", L"Manual Entry", L"Unit", lang::Buttons::Save()}));
    EXPECT_FALSE(contains(spectrumRows, L"Manual Entry"));
    // The switch does not outlive the type that offered it, even though the user never turned it
    // off.
    EXPECT_EQ(Result().cell_type.subtype, k7700::KR7_SUBTYPE_MEASURED);
    EXPECT_EQ(Result().cell_type.dataType, k7700::DT_SPEC);
}

// Each refusal shows its box and leaves the definition as it was.
struct Refusal {
    const char* name;
    k7700::DataType type;
    // Counted from 0, while the rows and messages count from 1.
    uint8_t channel;
    bool acoustic;
    const wchar_t* row;
    // One of choice and typed is set in each case and the other is null; the test looks at choice
    // first.
    const wchar_t* choice; // taken from the list
    const wchar_t* typed;  // or typed
    const wchar_t* message;
};

// Takes the helpers and members from the fixture and adds the case as a parameter.
class GraphDialogRefusal : public GraphDialogTest, public testing::WithParamInterface<Refusal>
{
};

TEST_P(GraphDialogRefusal, IsToldAndChangesNothing)
{
    const Refusal& c = GetParam();
    const k7700::MeasDefinition def = definition_of(c.type, c.channel);
    Open(def, c.acoustic);
    boxPicture = std::string("graph_dialog_refused_") + c.name;
    if (c.choice != nullptr)
        Choose(c.row, c.choice);
    else
        Type(c.row, c.typed);
    AnswerBoxes();
    // Saving still succeeds after a refusal, because the dialog goes on with the last valid
    // definition.
    ASSERT_TRUE(Save());
    // An assertion, because front() on an empty vector below would be undefined.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), lang::Messages::Error() + L"|" + c.message);
    // Compared with the definition the dialog was opened with, so a refused value that was stored
    // in part would show.
    EXPECT_TRUE(Result().cell_type.Equals(def.cell_type));
}

// In the first two cases the fault is in the definition as opened: a change of Lines only makes
// the dialog check the whole, and the message names the channel or the type. A typed nan is an
// invalid value for a frequency and an invalid text for the averages, while inf is read as a
// number and meets the upper limit.
const Refusal kRefusals[] = {
    {"ChannelBeyondTheInstrument", k7700::DT_SPEC, 6, false, L"Lines", L"3200", nullptr,
     L"Channel: must be less or equal to 4"},
    {"TypeTheAcousticModuleCannotMeasure", k7700::DT_SPEC, 0, true, L"Lines", L"3200", nullptr,
     L"Type: invalid value"},
    {"FrequencyBeyondTheLimits", k7700::DT_WIDEBAND, 0, false, L"Band fmax [Hz]", nullptr, L"1000000",
     L"Band fmax: must be less or equal to 90000"},
    {"FrequencyThatIsNotANumber", k7700::DT_WIDEBAND, 0, false, L"Band fmin [Hz]", nullptr, L"nan",
     L"Band fmin: invalid value"},
    {"InfiniteFrequency", k7700::DT_WIDEBAND, 0, false, L"Band fmax [Hz]", nullptr, L"inf",
     L"Band fmax: must be less or equal to 90000"},
    {"AveragesThatAreNotANumber", k7700::DT_SPEC, 0, false, L"Avg", nullptr, L"nan", L"Avg: invalid text"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GraphDialogRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GraphDialogTest, OpeningCorrectsWhatTheRowsCannotOffer)
{
    k7700::Sensor accelerometer = k7700::Sensor::Default();
    accelerometer.unit = k7700::units::gAcc;
    // With an acceleration sensor on channel 0, a velocity is reached by integrating once, which
    // is what brings the lower frequency limit into play.
    instrument.SetChannel(0, accelerometer);

    // A velocity band from an accelerometer, starting below what one
    // integration allows.
    k7700::MeasDefinition velocity = definition_of(k7700::DT_WIDEBAND);
    *velocity.cell_type.GetUnit() = k7700::units::mm_s;
    *velocity.cell_type.GetFmin() = 0.2f;
    Open(velocity);
    ASSERT_TRUE(Save());
    // No row was touched before saving, so the change from 0.2 comes from opening the dialog
    // alone.
    EXPECT_FLOAT_EQ(*Result().cell_type.GetFmin(), k7700::instrument_limits().minIntegrationFmin);

    // Exponential averaging is offered only by the acoustic dialog.
    k7700::MeasDefinition spectrum = definition_of(k7700::DT_SPEC);
    ASSERT_NE(spectrum.cell_type.GetSpecAvgTypeEx(), nullptr);
    *spectrum.cell_type.GetSpecAvgTypeEx() = k7700::SPEC_AVG_EX_EXPONENTIAL;
    // The same definition is opened twice: the plain dialog turns the exponential averaging into
    // linear, the acoustic one keeps it.
    for (const bool acoustic : {false, true}) {
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        d.Init(spectrum, nullptr, false, false, acoustic, true);
        DialogScript s;
        s.key(VK_LEFT);
        s.start();
        ASSERT_TRUE(d.DoModal(false));
        k7700::MeasDefinition out;
        d.GetResult(out, nullptr);
        EXPECT_EQ(*out.cell_type.GetSpecAvgTypeEx(),
                  acoustic ? k7700::SPEC_AVG_EX_EXPONENTIAL : k7700::SPEC_AVG_EX_LINEAR);
    }
}

TEST_F(GraphDialogTest, RecordRowsFollowTheStartOfTheRecording)
{
    Open(definition_of(k7700::DT_RECORD));
    std::vector<std::wstring> amplitudeRows, freerunRows;
    Choose(L"Start of Rec", L"amplitude");
    Note(amplitudeRows);
    Choose(L"Start of Rec", L"freerun");
    Note(freerunRows);
    ASSERT_TRUE(Save());
    // Gives the rows below "Start of Rec" without that row itself. If it is missing the result is
    // empty, which both checks below would notice.
    const auto after = [](const std::vector<std::wstring>& rows) {
        const auto start = std::find(rows.begin(), rows.end(), L"Start of Rec");
        return start == rows.end() ? std::vector<std::wstring>{}
                                   : std::vector<std::wstring>(start + 1, rows.end());
    };
    const std::vector<std::wstring> amplitudeTail = after(amplitudeRows);
    // The trigger channel, its level, the pretrigger and the Save row; the size is asserted before
    // the elements are used.
    ASSERT_EQ(amplitudeTail.size(), 4u);
    EXPECT_EQ(amplitudeTail[0], L"Ampl Trig Channel");
    // The next two rows are compared by their beginning only: rfind from position 0 can match
    // nowhere else, and the rest of the label names a unit.
    EXPECT_EQ(amplitudeTail[1].rfind(L"Ampl Trig Level [", 0), 0u);
    EXPECT_EQ(amplitudeTail[2].rfind(L"Pretrig", 0), 0u);
    EXPECT_EQ(after(freerunRows), std::vector<std::wstring>{lang::Buttons::Save()});
    EXPECT_EQ(Result().cell_type.params.recorder.recordSettings.startOfRecording,
              k7700::KR7_REC_TRIGGER_FREERUN);
}

TEST_F(GraphDialogTest, OpenersHideTheTypeAndChannelRowsAndResetTriggers)
{
    struct Case {
        bool hideType, hideChannels, keepTriggers;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.hideType << c.hideChannels << c.keepTriggers);
        ModulSettings& modul = *instrument.GetModul(0);
        // Set again for each case, because the case without keepTriggers leaves it at 0.
        modul.startMode = 3;
        CGraphDialog d;
        d.SetInstrument(&instrument, nullptr);
        d.Init(definition_of(k7700::DT_PHASE_SHIFT), nullptr, false, false, false, c.keepTriggers);
        // The two switches are members, set after Init and before DoModal, so they are in place
        // when the dialog opens.
        d.hideTypeRow = c.hideType ? 1 : 0;
        d.hideChannelRows = c.hideChannels ? 1 : 0;
        std::vector<std::wstring> rows;
        DialogScript s;
        s.then([&] {
            for (int i = 0; i < d.Count(); ++i)
                rows.push_back(d.Row(i)->label.str());
        });
        s.key(VK_ESCAPE);
        s.start();
        d.DoModal(false);
        EXPECT_EQ(contains(rows, L"Type"), !c.hideType);
        EXPECT_EQ(contains(rows, L"Channel A"), !c.hideChannels);
        EXPECT_EQ(contains(rows, L"Channel B"), !c.hideChannels);
        EXPECT_TRUE(contains(rows, L"Order"));
        // The start mode is reset to 0 although the dialog was left by Escape, so cancelling does
        // not bring it back.
        EXPECT_EQ(modul.startMode, c.keepTriggers ? 3 : 0);
    }
}

TEST_F(GraphDialogTest, ADensityKeepsItsTypeWhileItsInnerTypeAndDurationChange)
{
    Open(definition_of(k7700::DT_DENSITY));
    std::wstring duration;
    Type(L"Duration [hh:mm]", L"0:30");
    // Noted before the inner type changes, so it shows how the dialog itself words the typed time:
    // 0:30 becomes 00:30.
    script.then([] {}).then([&] { duration = ValueOf(L"Duration [hh:mm]"); });
    Choose(L"Subtype", L"speed");
    ASSERT_TRUE(Save());
    EXPECT_EQ(duration, L"00:30");
    const k7700::MeasDefinition result = Result();
    EXPECT_EQ(result.cell_type.dataType, k7700::DT_DENSITY);
    // The Subtype row changes the inner type only; the measurement remains a density.
    EXPECT_EQ(result.cell_type.innerType, k7700::DT_SPEED);
    uint32_t seconds = 0;
    ASSERT_TRUE(result.cell_type.GetDuration(seconds));
    // Half an hour is stored in seconds: 30 times 60 is 1800.
    EXPECT_EQ(seconds, 1800u);
}

TEST_F(GraphDialogTest, TheTwoChannelsOfAMeasurementStayApart)
{
    Open(definition_of(k7700::DT_PHASE_SHIFT)); // channels 1 and 2
    // Channel B already stands on 2, so this choice would put both on the same channel.
    Choose(L"Channel A", L"2");
    ASSERT_TRUE(Save());
    uint8_t a = 0, b = 0;
    ASSERT_TRUE(Result().cell_type.GetChannel(a));
    ASSERT_TRUE(Result().cell_type.GetChannel2(b));
    // The row's 2 is stored as 1, since channels count from 0. The channel chosen last is kept,
    // and the other one gives way without a box.
    EXPECT_EQ(a, 1);
    EXPECT_NE(b, a);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GraphDialogTest, TheTypeRowTellsHowTheMeasuringModuleStarts)
{
    ModulSettings& modul = *instrument.GetModul(0);
    modul.trigger.source = k7700::TRIGGER_AMPLITUDE;
    modul.startMode = 1;
    Open(definition_of(k7700::DT_SPEC));
    std::wstring beside;
    script.then([&] { beside = dlg.Row(RowOf(L"Type"))->subText.str(); });
    ASSERT_TRUE(Save());
    // The trigger comes first and the start mode after the comma.
    EXPECT_EQ(beside, L"amplitude, retrig");
}

TEST_F(GraphDialogTest, ViewOnlyHasNoSaveRowAndEnterCancels)
{
    Open(definition_of(k7700::DT_SPEC), false, true);
    std::vector<std::wstring> rows;
    Note(rows);
    // There is no Save row to take, so Enter ends the dialog as cancelled and DoModal returns
    // false.
    script.key(VK_RETURN);
    script.start();
    EXPECT_FALSE(dlg.DoModal(false));
    // Without this, a list that was never noted would pass the next check, since it has no Save
    // row either.
    EXPECT_FALSE(rows.empty());
    EXPECT_FALSE(contains(rows, lang::Buttons::Save()));
}

TEST_F(GraphDialogTest, AllChannelsIsReportedOnlyWhenItWasOffered)
{
    Open(definition_of(k7700::DT_SPEC), false, false, true);
    Choose(L"All Channels", L"yes");
    ASSERT_TRUE(Save());
    k7700::MeasDefinition out;
    bool all = false;
    // The second argument receives the answer of the "All Channels" row; other tests pass null
    // because they do not need it.
    dlg.GetResult(out, &all);
    EXPECT_TRUE(all);

    CGraphDialog plain;
    plain.SetInstrument(&instrument, nullptr);
    plain.Init(definition_of(k7700::DT_SPEC), nullptr, false, false, false, true);
    // Set to true first, so that the false below can only come from GetResult, which writes its
    // answer even when the row was not offered.
    all = true;
    // Called without a modal loop: after Init the dialog can already report a result.
    plain.GetResult(out, &all);
    EXPECT_FALSE(all);
}

// "All Channels" stands below "Manual Entry"; a value typed in by hand has
// no such row, and the switch goes off with its row.
TEST_F(GraphDialogTest, AllChannelsStandsBelowTheManualEntryAndGoesWithItsRow)
{
    // A dc value in volts, as the test instrument's dc inputs measure.
    k7700::MeasDefinition dc = definition_of(k7700::DT_DC);
    dc.cell_type.SetUnit(&k7700::units::V);
    Open(dc, false, false, true);
    std::vector<std::wstring> measured, manual;
    Note(measured);
    // Switched on first, so that the manual entry has something to turn off.
    Choose(L"All Channels", L"yes");
    Choose(L"Manual Entry", L"yes");
    Note(manual);
    ASSERT_TRUE(Save());
    // Asserted because the next check takes the first four elements.
    ASSERT_GE(measured.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(measured.begin(), measured.begin() + 4),
              (std::vector<std::wstring>{L"Type", L"Manual Entry", L"All Channels", L"Channel"}));
    EXPECT_EQ(manual, (std::vector<std::wstring>{L"Type", L"Manual Entry", L"Unit", lang::Buttons::Save()}));
    k7700::MeasDefinition out;
    // Starts as true, so GetResult has to write the false that is expected.
    bool all = true;
    dlg.GetResult(out, &all);
    EXPECT_FALSE(all);
    EXPECT_EQ(out.cell_type.subtype, k7700::KR7_SUBTYPE_MANUAL_ENTRY);
}

TEST_F(GraphDialogTest, ATypedPhaseShiftFrequencyJoinsTheRecentOnes)
{
    instrument.AddPhaseShiftFrequency(50.0);
    instrument.AddPhaseShiftFrequency(30.0);
    Open(definition_of(k7700::DT_PHASE_SHIFT));
    // At 0 (the running speed) the row names no unit.
    Type(L"Frequency", L"50");
    ASSERT_TRUE(Save());
    double frequency = 0;
    ASSERT_TRUE(Result().cell_type.GetFrequency(frequency));
    EXPECT_DOUBLE_EQ(frequency, 50.0);
    // The 50 was in the list already. It is moved to the end and not stored twice, so the list
    // runs from the oldest to the latest: 50, 30 becomes 30, 50.
    EXPECT_EQ(instrument.GetPhaseShiftFrequencies(), (std::vector<double>{30.0, 50.0}));
}

} // namespace

// A typed averaging time is brought into 1 to 100000 s: below by itself, above
// after the box that names the limit.
struct AveragingTime {
    const char* name;
    const wchar_t* typed;
    int32_t stored;
    const wchar_t* box; // none when null
};

class GraphDialogAveragingTime : public GraphDialogTest, public testing::WithParamInterface<AveragingTime>
{
};

TEST_P(GraphDialogAveragingTime, IsBroughtIntoItsBounds)
{
    const AveragingTime& c = GetParam();
    Open(definition_of(k7700::DT_EQ_SOUND_LEVEL), true);
    // The row has no list: it opens the text entry at once.
    GoTo(L"Time [seconds]");
    // Queued directly and not through Type, which would look for a "user" entry in a list that
    // this row does not have.
    typed.texts.push_back(CString(c.typed));
    script.key(VK_RIGHT);
    // Queued in each case: where the time is accepted or raised to 1 there is no box, and the step
    // does nothing.
    AnswerBoxes();
    ASSERT_TRUE(Save());
    if (c.box == nullptr)
        EXPECT_TRUE(boxes.empty());
    else
        EXPECT_EQ(boxes, std::vector<std::wstring>{lang::Messages::Error() + L"|" + c.box});
    // Kept in a variable because GetTime gives a pointer into it; a temporary would be gone before
    // the value is read.
    const k7700::MeasDefinition result = Result();
    const int32_t* time = result.cell_type.GetTime();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(*time, c.stored);
}

// The number at the start of the text counts, so "42 s" gives 42. Zero and a text without a number
// are both raised to 1 without a box. 100000 itself is accepted, and 250000 is cut to it after the
// box.
const AveragingTime kAveragingTimes[] = {
    {"ANumberBeforeText", L"42 s", 42, nullptr},
    {"ZeroTakesOneSecond", L"0", 1, nullptr},
    {"NoNumberTakesOneSecond", L"no number", 1, nullptr},
    {"TheLimitItself", L"100000", 100000, nullptr},
    {"AboveTheLimitIsToldAndCut", L"250000", 100000, L"Time [seconds]: must be less or equal to 100000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GraphDialogAveragingTime, testing::ValuesIn(kAveragingTimes),
                         [](const testing::TestParamInfo<AveragingTime>& info) {
                             return std::string(info.param.name);
                         });

// A record measurement's recording time and pretrigger are edited in
// minutes: "manually stopped", 10 or a typed time; 0 or a typed pretrigger.
TEST_F(GraphDialogTest, ARecordsTimeAndPretriggerAreMinutes)
{
    Open(definition_of(k7700::DT_RECORD));
    std::vector<std::wstring> timeChoices, pretrigChoices, rows;
    const auto note_choices = [this](std::vector<std::wstring>& out) {
        script.then([] {}).then([this, &out] {
            // A row that opens no list leaves the vector empty, which the comparison at the end
            // then reports.
            if (MyListBox* list = dlg.Submenu())
                for (int i = 0; i < list->Count(); ++i)
                    out.push_back(list->Row(i)->valueText.str());
            DialogScript::press(VK_ESCAPE);
        });
    };
    GoTo(L"Time [minutes]");
    script.key(VK_RIGHT);
    note_choices(timeChoices);
    // The pretrigger row is there only when a trigger starts the recording, so a start with a
    // trigger is chosen before going to it.
    Choose(L"Start of Rec", L"external");
    GoTo(L"Pretrig[minutes]");
    script.key(VK_RIGHT);
    note_choices(pretrigChoices);
    Type(L"Time [minutes]", L"0");
    Note(rows);
    // Queued after Note, whose step assigns the whole vector; the value is therefore the last
    // element.
    script.then([this, &rows] { rows.push_back(ValueOf(L"Time [minutes]")); });
    ASSERT_TRUE(Save());
    EXPECT_EQ(timeChoices, (std::vector<std::wstring>{L"manually stopped", L"10", lang::MeasDlg::user()}));
    EXPECT_EQ(pretrigChoices, (std::vector<std::wstring>{L"0", lang::MeasDlg::user()}));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), L"manually stopped");
    // A typed 0 is not a recording without length: it is kept as 0 and shown as "manually
    // stopped".
    EXPECT_EQ(Result().cell_type.params.recorder.recordSettings.length, 0.0f);
}
