// The graph properties dialog's rows by measurement type, the texts and
// choices of its rows, the typed scale, dB range and table values, the rules
// between rows when a choice is taken, and what a Save hands to the graph's
// drawing.

#include "ui/dialogs/graphpropertiesdlg.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graphwideband.h"
#include "model/buffer/bufferproject.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "tests/graphs/gui/graph_fixture.h"
#include "tests/graphs/gui/processor_scene.h"
#include "tests/graphs/gui/trend_scene.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/ui/dialog_script.h"
#include "text/fixedformat.h"
#include "ui/dialogs/msgdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

// The dialog with its row list built without running it.
class RowsProbe : public GraphPropertiesDlg
{
  public:
    // Clears before building, so repeated calls do not pile up rows, and the list reflects the
    // options as they stand now. Text, Label, Selectable and Type all come through here first;
    // reading rows without it would show the list from an earlier state.
    std::vector<int> Ids()
    {
        Clear();
        BuildRows();
        std::vector<int> ids;
        for (int i = 0; i < Count(); ++i)
            ids.push_back(GetId(i));
        return ids;
    }
    // Searches the rows as last built and does not build them itself, so before the first build it
    // gives -1. The first match wins, which matters for ids that occur more than once: a filtered
    // orbit of three orders has three rows with id 188.
    int IndexOf(int id)
    {
        for (int i = 0; i < Count(); ++i)
            if (GetId(i) == id)
                return i;
        return -1;
    }
    // A missing row gives the marker text instead of passing index -1 on, so a failed comparison
    // says plainly that the row was not there.
    CString Text(int id)
    {
        Ids();
        const int i = IndexOf(id);
        return i < 0 ? CString(L"<no row>") : GetRowValueText(i);
    }
    CString Label(int id)
    {
        Ids();
        const int i = IndexOf(id);
        return i < 0 ? CString(L"<no row>") : CString(Row(i)->label);
    }
    // False means either that the row is locked or that there is no such row; a test that must
    // tell the two apart has to check the row's presence as well.
    bool Selectable(int id)
    {
        Ids();
        const int i = IndexOf(id);
        return i >= 0 && Row(i)->selectable != 0;
    }
    // Feeds the text in by row id, the way a typed entry reaches the dialog. The result tells
    // whether the value was accepted, not whether it was a number: "abc" on the scale row is
    // accepted and treated like 0, while a dB range of 0 is refused.
    bool Type(int id, const CString& text)
    {
        Ids();
        return SetTextValue(text, id);
    }
    k7700::MeasOptions& Options() { return const_cast<k7700::MeasOptions&>(GetItemParams()); }
};

// One record, its axes and the probe dialog over them. Members are destroyed in reverse order, so
// the dialog goes before the buffer and the axes it was given pointers to, and the UI environment,
// declared first, outlives them all. Keep that order when adding members.
struct ProbeScene {
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer;
    Axe xAxis, secondAxis;
    RowsProbe dlg;
    GraphPropertiesInput in;

    explicit ProbeScene(const k7700::DataCellTypeParam& type) : buffer(buftest::make_buffer(type))
    {
        // The input describes 400 lines, numbered 0 to 399. Tests change single fields of it after
        // construction, but before Open, which hands it to the dialog. It points at the scene's
        // own axis, so a scene must not be copied or moved.
        in.xUnitText = L"Hz";
        in.xAxis = &xAxis;
        in.dataLast = 399;
        in.dataSpan = 399;
        // Static types are opened without the "max" scale choice; a test can override this before
        // Open.
        in.maximumAllowed = !type.IsStaticType();
    }
    // Options set before the dialog copies them.
    RowsProbe& Open(const std::function<void(k7700::MeasOptions&)>& set = {})
    {
        // Many cases pass no function, and calling an empty std::function would throw. The options
        // are changed in the buffer itself, so whatever the dialog corrects at opening shows up as
        // a difference between its copy and the buffer.
        if (set)
            set(buffer->item.options);
        // Held while Init reads the record and released on return, so the tests build and query
        // rows without the lock.
        std::lock_guard guard(buffer->GetLock());
        dlg.Init(buffer.get(), in);
        return dlg;
    }
};

k7700::DataCellTypeParam typed(int32_t type, int32_t inner = k7700::DT_WIDEBAND)
{
    return buftest::type_record(type, inner);
}

using G = GraphPropertiesDlg;

TEST(GraphPropertiesRows, RowsFollowTheMeasurementTypeAndTheShownViews)
{
    using Set = std::function<void(k7700::MeasOptions&)>;
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        bool trend;
        // Hands the dialog a second x axis. In the cases that use it, row 151 stands where the
        // first view has row 150.
        bool secondAxis;
        Set set;
        // The ids in display order. The whole vectors are compared, so a missing, extra, moved or
        // repeated row fails the case. Three stored table positions give four ids, 1000 to 1003,
        // because one extra row follows the last position.
        std::vector<int> ids;
    };
    // A true zoom with the full spectrum off. Against the plain spectrum its list lacks rows 164,
    // 176 and 173.
    k7700::DataCellTypeParam zoom = graphtest::spectrum_type();
    zoom.params.spec.truezoom = true;
    zoom.params.spec.full = false;
    k7700::DataCellTypeParam forbit = typed(k7700::DT_FILTERED_ORBIT);
    // Three whole orders: the orbit view then shows row 188 three times, once per order, while the
    // orders view shows none of them.
    forbit.GetOrders()->halfOrder = 0;
    forbit.GetOrders()->count = 3;
    const Case cases[] = {
        {"density", typed(k7700::DT_DENSITY, k7700::DT_DC), false, false, {}, {G::kRowScale, 194, 195}},
        {"wideband", typed(k7700::DT_WIDEBAND), false, false, {}, {G::kRowAxisY}},
        {"wideband trend in dB",
         typed(k7700::DT_WIDEBAND),
         true,
         false,
         [](auto& o) { o.enum45 = 2; },
         {162, 177, 165, 168}},
        {"spectrum",
         graphtest::spectrum_type(),
         false,
         false,
         {},
         {150, 152, 163, 160, 189, 187, 164, 165, 171, 174, 175, 176, 173, 185}},
        {"spectrum in dB",
         graphtest::spectrum_type(),
         false,
         false,
         [](auto& o) { o.enum45 = 2; },
         {150, 152, 163, 160, 189, 187, 164, 165, 168, 171, 174, 175, 176, 173, 185}},
        {"spectrum time view",
         graphtest::spectrum_type(),
         false,
         true,
         [](auto& o) { o.enum97 = 1; },
         {151, 163, 160}},
        {"spectrograph",
         graphtest::spectrum_type(),
         true,
         false,
         [](auto& o) { o.int17 = 2; },
         {150, 152, 163, 159, 189, 187, 164, 168, 171, 166, 174, 175, 176, 173, 185}},
        {"zoom spectrum", zoom, false, false, {}, {150, 152, 163, 160, 189, 187, 165, 171, 174, 175, 185}},
        {"time",
         buftest::time_type(1024),
         false,
         false,
         {},
         {150, 152, 162, 172, 161, 197, 179, 180, 181, 182, 183}},
        {"orbit", graphtest::orbit_type(1024), false, false, {}, {150, 152, 162, 172, 197, 154, 170, 179}},
        {"frequency response with three positions",
         graphtest::fresp_type(),
         false,
         false,
         [](auto& o) {
             o.int5 = 0;
             o.values208 = {10, 20, 30};
         },
         {150, 162, 153, 164, 165, 170, 186, 1000, 1001, 1002, 1003}},
        {"frequency response time",
         graphtest::fresp_type(),
         false,
         true,
         [](auto& o) { o.int5 = 6; },
         {151, 162, 153, 1000}},
        {"filtered orbit, orbit view", forbit, false, false, {}, {162, 156, 188, 188, 188}},
        {"filtered orbit, orders view",
         forbit,
         false,
         false,
         [](auto& o) { o.enum117 = 1; },
         {162, 156, 174}},
        {"aps", typed(k7700::DT_APS), false, false, {}, {174}},
        {"sound level in dB",
         typed(k7700::DT_SOUND_LEVEL),
         false,
         false,
         [](auto& o) { o.enum45 = 2; },
         {165}},
        {"cepstrum",
         graphtest::cepstrum_type(),
         false,
         false,
         {},
         {150, 152, 162, 172, 179, 180, 181, 182, 183}},
        {"orders", typed(k7700::DT_ORDERS), false, false, {}, {162, 174, 169}},
        {"a type without rows", typed(k7700::DT_MEROL), false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene s(c.type);
        // The display flags go into the input before Open, since Init receives them there and the
        // row list depends on them.
        s.in.trendDisplay = c.trend;
        if (c.secondAxis)
            s.in.secondXAxis = &s.secondAxis;
        EXPECT_EQ(s.Open(c.set).Ids(), c.ids);
    }
}

// "Frf Format" needs a force and a vibration channel: those the record holds,
// or outside the trend display those the measurement's channels are set to.
TEST(GraphPropertiesRows, TheFrfFormatRowNeedsAForceAndAVibrationChannel)
{
    const k7700::Sensor hammer(false, 2.25f, k7700::units::N);
    const k7700::Sensor accelerometer(true, 100.0f, k7700::units::gAcc);
    const k7700::Sensor plain = k7700::Sensor::Default();
    struct Case {
        const char* name;
        std::vector<k7700::Sensor> recorded;
        k7700::Sensor channel0, channel1;
        bool trend;
        bool offered;
    };
    // The first case leaves both channels at the default sensor, so only the record can supply the
    // force and vibration pair. The next two have an empty record and the same channels and differ
    // only in the trend flag, which shows that the channel settings do not count in the trend
    // display.
    const Case cases[] = {
        {"recorded with a hammer", {hammer, accelerometer}, plain, plain, false, true},
        {"channels set to a hammer", {}, hammer, accelerometer, false, true},
        {"channels set to a hammer, trend display", {}, hammer, accelerometer, true, false},
        {"no force channel anywhere", {}, accelerometer, accelerometer, false, false},
    };
    // Channels to set (one module when there is none), as they were again
    // at the end.
    Instrument& instrument = GlobalInstrument();
    const uint32_t boards = instrument.GetBoardCount(), modules = instrument.GetModulCount();
    if (modules == 0)
        instrument.InitCnt(1, 1);
    // Ends the test here if there is still no second channel, because the next line dereferences
    // both pointers.
    ASSERT_NE(instrument.GetChannel(1), nullptr);
    // Copies rather than pointers: the loop overwrites both channels of the global instrument, and
    // the old settings have to survive until they are put back.
    const k7700::Sensor was0 = *instrument.GetChannel(0), was1 = *instrument.GetChannel(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.SetChannel(0, c.channel0);
        instrument.SetChannel(1, c.channel1);
        ProbeScene s(graphtest::fresp_type());
        // Replaces whatever sensors the made record came with, so an empty list really means that
        // the record offers no channel.
        s.buffer->sensors.sensors = c.recorded;
        s.in.trendDisplay = c.trend;
        const std::vector<int> ids = s.Open().Ids();
        // Counts the row instead of searching for it, so a row offered twice fails too.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), G::kRowFrfFormat), c.offered ? 1 : 0);
    }
    instrument.SetChannel(0, was0);
    instrument.SetChannel(1, was1);
    // Undoes the added module only when the test had to add it.
    if (modules == 0)
        instrument.InitCnt(boards, 0);
}

TEST(GraphPropertiesRows, CorrectionsAtOpeningReachOnlyTheCopy)
{
    // A band graph shown as "single" is shown as aps_t; maximum becomes
    // automatic where it is not offered.
    ProbeScene s(typed(k7700::DT_APS));
    s.in.runup = true;
    // With "max" not allowed, a stored enum21 of 0 (max) has to open as 1 (automatic). The scene's
    // constructor has already set this field from the type, so it is overridden here, before Open.
    s.in.maximumAllowed = false;
    RowsProbe& dlg = s.Open([](auto& o) {
        o.int13 = 0;
        o.enum101 = 1;
        o.enum21 = 0;
    });
    EXPECT_EQ(dlg.Ids(), (std::vector<int>{184, 162, 155, 174}));
    EXPECT_EQ(dlg.GetItemParams().int13, 1);
    EXPECT_EQ(dlg.GetItemParams().enum21, 1u);
    // The record still holds the 0 it was given: opening the dialog must not alter the
    // measurement, only the copy being edited.
    EXPECT_EQ(s.buffer->item.options.int13, 0);
}

TEST(GraphPropertiesRows, AnOrderSpectrumShowsAnOutputKindOutsideItsTwoAsTheFirst)
{
    // The FFT output of an order spectrum is one of two kinds: a third kind
    // kept in its options opens as the first, in the copy only; a spectrum
    // keeps the kind.
    struct Case {
        int32_t type;
        int32_t shown;
    };
    for (const Case& c : {Case{k7700::DT_ORDER_SPECTRUM, 0}, Case{k7700::DT_SPEC, 2}}) {
        SCOPED_TRACE(c.type);
        ProbeScene s(typed(c.type));
        RowsProbe& dlg = s.Open([](auto& o) { o.binaryChoice = 2; });
        // The rows are built before the options are read, so the check holds whether Init or the
        // row building makes the correction.
        dlg.Ids();
        EXPECT_EQ(dlg.GetItemParams().binaryChoice, c.shown);
        EXPECT_EQ(s.buffer->item.options.binaryChoice, 2);
    }
}

TEST(GraphPropertiesRows, ValuesOutsideTheChoicesShowUnknown)
{
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        int row;
        std::function<void(k7700::MeasOptions&)> set;
        const wchar_t* text;
    };
    k7700::DataCellTypeParam zoom = graphtest::spectrum_type();
    zoom.params.spec.truezoom = true;
    zoom.params.spec.full = false;
    const Case cases[] = {
        {"time cursor delta", buftest::time_type(1024), G::kRowCursorKind, [](auto& o) { o.mode68 = 2; },
         L"delta"},
        {"no delta on a zoom time", typed(k7700::DT_ZOKT_TIME), G::kRowCursorKind,
         [](auto& o) { o.mode68 = 2; }, L"???"},
        {"no delta on a zoom spectrum", zoom, G::kRowSpectrumCursor, [](auto& o) { o.mode64 = 3; }, L"???"},
        {"sideband", zoom, G::kRowSpectrumCursor, [](auto& o) { o.mode64 = 2; }, L"sideband"},
        {"orbit cursor in A-B view", graphtest::orbit_type(1024), G::kRowPrimaryCursor,
         [](auto& o) {
             o.int9 = 1;
             o.byte63 = 1;
         },
         L"B"},
        {"detection", graphtest::spectrum_type(), G::kRowDetect, [](auto& o) { o.detectType = 2; }, L"P-P"},
        // Left to the instrument: its global detection (RMS by default).
        {"detection not set", graphtest::spectrum_type(), G::kRowDetect, [](auto& o) { o.detectType = 0; },
         L"RMS"},
        {"detection out of range", graphtest::spectrum_type(), G::kRowDetect,
         [](auto& o) { o.detectType = 7; }, L"???"},
        {"graph unit", graphtest::spectrum_type(), G::kRowGraphUnit, {}, L"same as meas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene s(c.type);
        EXPECT_EQ(s.Open(c.set).Text(c.row).str(), std::wstring(c.text));
    }
}

TEST(GraphPropertiesRows, DeltaRowFollowsTheCursorKindOfItsRowGroup)
{
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        // Goes to mode64, the cursor kind of spectra: 0 single, 1 harmonic, 2 sideband, 3 delta.
        // The delta row opens for 2 and 3.
        int32_t spectrumCursor;
        // Goes to mode68, the cursor kind of time records and cepstra: 0 single, 1 periodic, 2
        // delta. The delta row opens for 1 and 2.
        int32_t cursor;
        bool selectable;
    };
    // In each case the field that should be ignored holds a value that would give the opposite
    // answer. "spectrum single" has mode68 at 2, which would unlock the row on a cepstrum; "time
    // single" has mode64 at 3, which would unlock it on a spectrum. Reading the wrong field
    // therefore fails every case.
    const Case cases[] = {
        {"spectrum single", graphtest::spectrum_type(), 0, 2, false},
        {"spectrum harmonic", graphtest::spectrum_type(), 1, 1, false},
        {"spectrum sideband", graphtest::spectrum_type(), 2, 0, true},
        {"spectrum delta", graphtest::spectrum_type(), 3, 0, true},
        {"time single", buftest::time_type(1024), 3, 0, false},
        {"time periodic", buftest::time_type(1024), 0, 1, true},
        {"cepstrum delta", graphtest::cepstrum_type(), 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene s(c.type);
        RowsProbe& dlg = s.Open([&](auto& o) {
            o.mode64 = c.spectrumCursor;
            o.mode68 = c.cursor;
        });
        EXPECT_EQ(dlg.Selectable(G::kRowDeltaX), c.selectable);
    }
}

TEST(GraphPropertiesRows, DeltaCountStartsAtOneRevolutionAndKeepsTheCursorInside)
{
    // 25 Hz on a 2.5 Hz line step: 10 lines a revolution.
    ProbeScene s(graphtest::spectrum_type());
    graphtest::commit_record(*s.buffer, graphtest::peak_shape, 25.0);
    s.buffer->viewState.step = 2.5;
    s.in.cursorIndex = 395;
    RowsProbe& dlg = s.Open([](auto& o) { o.mode64 = 3; });
    // The delta count and the corrected cursor are read only after the rows have been built.
    dlg.Ids();
    EXPECT_EQ(dlg.GetDeltaCount(), 10);
    EXPECT_EQ(dlg.GetCursorIndex(), 389);
}

TEST(GraphPropertiesRows, TypedScaleValuesAreStoredInTheMeasuredForm)
{
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        std::function<void(k7700::MeasOptions&)> set;
        const wchar_t* typed;
        // The expected enum21: 0 is max, 1 automatic, 2 a user value held in real25.
        uint32_t kind;
        double value; // the stored value when the kind is 2
        const wchar_t* shown;
    };
    // The RMS of a sine over its peak-peak value, about 0.3536. With peak-peak detection a typed 2
    // is stored as 0.7071 and converted back for display, so the row still reads 2.00.
    const double pp = 1.0 / (2.0 * std::sqrt(2.0));
    // The two cases that end in "max" start from automatic, so the change of kind is visible. A
    // text that is no number counts as 0 and therefore also selects max; a minus sign is dropped,
    // since a scale is a size.
    const Case cases[] = {
        {"zero is max", typed(k7700::DT_WIDEBAND), [](auto& o) { o.enum21 = 1; }, L"0", 0, 0.0, L"max"},
        {"negative is its size", typed(k7700::DT_WIDEBAND), {}, L"-2.5", 2, 2.5, L"2.50"},
        {"peak-peak to RMS", typed(k7700::DT_ORDERS), [](auto& o) { o.detectType = 2; }, L"2", 2, 2.0 * pp,
         L"2.00"},
        {"not a number", typed(k7700::DT_WIDEBAND), [](auto& o) { o.enum21 = 1; }, L"abc", 0, 0.0, L"max"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene s(c.type);
        // Outside the trend display a plain wideband record offers only the kRowAxisY row, so
        // there would be no scale row to read back.
        s.in.trendDisplay = true;
        RowsProbe& dlg = s.Open(c.set);
        EXPECT_TRUE(dlg.Type(G::kRowScale, c.typed));
        EXPECT_EQ(dlg.GetItemParams().enum21, c.kind);
        if (c.kind == 2) {
            EXPECT_NEAR(dlg.GetItemParams().real25, c.value, 1e-12);
        }
        EXPECT_EQ(dlg.Text(G::kRowScale).str(), std::wstring(c.shown));
    }
}

TEST(GraphPropertiesRows, ScaleInDecibelsIsOverTheUnitReference)
{
    ProbeScene s(typed(k7700::DT_WIDEBAND));
    s.in.trendDisplay = true;
    RowsProbe& dlg = s.Open([](auto& o) { o.enum45 = 2; });
    // The value that 0 dB stands for. A typed level L is stored as reference x 10^(L/20), that is,
    // in linear form and not in decibels.
    const double reference = s.buffer->item.typeParam.GetUnit()->GetScale();
    // 0 dB is the reference itself, a user value.
    EXPECT_TRUE(dlg.Type(G::kRowScale, L"0"));
    // On a linear scale a typed 0 means max; in decibels it is an ordinary level and has to be
    // kept as a user value.
    EXPECT_EQ(dlg.GetItemParams().enum21, 2u);
    EXPECT_DOUBLE_EQ(dlg.GetItemParams().real25, reference);
    EXPECT_EQ(dlg.Text(G::kRowScale).str(), std::wstring(L"0"));
    EXPECT_TRUE(dlg.Type(G::kRowScale, L"40"));
    // 40 dB is 10^(40/20) = 100 times the reference. The tolerance is scaled by the reference, so
    // it stays meaningful for a very small one.
    EXPECT_NEAR(dlg.GetItemParams().real25, 100.0 * reference, 1e-9 * reference);
    EXPECT_EQ(dlg.Text(G::kRowScale).str(), std::wstring(L"40"));
    // Only the start of the bracket is checked, because what follows depends on the unit. Find
    // gives -1 when the text is absent.
    EXPECT_NE(dlg.Label(G::kRowScale).Find(L"[dB ("), -1) << dlg.Label(G::kRowScale).str();
}

TEST(GraphPropertiesRows, DensityXScaleKeepsTheSignOnlyForDcValues)
{
    struct Case {
        int32_t inner;
        double stored;
    };
    // A DC value can lie below zero, so its x limit keeps the minus and -3 is stored as -3. A
    // wideband value is a size, so the same entry is stored as 3.
    for (const Case c : {Case{k7700::DT_DC, -3.0}, Case{k7700::DT_WIDEBAND, 3.0}}) {
        SCOPED_TRACE(c.inner);
        ProbeScene s(typed(k7700::DT_DENSITY, c.inner));
        RowsProbe& dlg = s.Open();
        EXPECT_TRUE(dlg.Type(G::kRowXScaleMin, L"-3"));
        EXPECT_EQ(dlg.GetItemParams().enum172, 2u);
        EXPECT_EQ(dlg.GetItemParams().real180, c.stored);
        // The density's own value is a percentage.
        EXPECT_EQ(dlg.Label(G::kRowScale).str(), std::wstring(L"Scale [%]"));
    }
}

TEST(GraphPropertiesRows, ZeroDbRangeIsRefusedWithAMessage)
{
    ProbeScene s(graphtest::spectrum_type());
    RowsProbe& dlg = s.Open([](auto& o) {
        o.enum45 = 2;
        o.real54 = 80.0;
    });
    std::wstring shown;
    // The script has to be started before the value is typed: the refusal opens a modal message,
    // and Type does not return until that message is closed.
    DialogScript script;
    // Waits for the message box. With no modal window yet the cast of a null pointer gives null,
    // so the condition simply stays false.
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] {
            // The text is copied before Return is pressed, because the press closes the box it is
            // read from.
            shown = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->DetailText().str();
            DialogScript::press(VK_RETURN);
        })
        .start();
    EXPECT_FALSE(dlg.Type(G::kRowRangeDb, L"0"));
    EXPECT_EQ(shown, L"Range [dB]: invalid value");
    // A refused entry leaves the former range in place. The next entry shows that only zero is
    // refused: -45 is accepted and stored as 45.
    EXPECT_EQ(dlg.GetItemParams().real54, 80.0);
    EXPECT_TRUE(dlg.Type(G::kRowRangeDb, L"-45"));
    EXPECT_EQ(dlg.GetItemParams().real54, 45.0);
    EXPECT_EQ(dlg.Text(G::kRowRangeDb).str(), std::wstring(L"45"));
}

TEST(GraphPropertiesRows, TypedTablePositionsLengthenTheList)
{
    ProbeScene s(graphtest::fresp_type());
    RowsProbe& dlg = s.Open([](auto& o) { o.values208 = {10}; });
    // The axis units of one line, taken as a difference so that an offset of the axis drops out.
    // Positions are typed in axis units but stored as line numbers, so 42 x step must come back as
    // 42.
    const double step = CGraph::AxisValue(s.xAxis, 1.0) - CGraph::AxisValue(s.xAxis, 0.0);
    // The extra row after the last position adds one.
    EXPECT_TRUE(dlg.Type(G::kRowTable + 1, CString(std::to_wstring(42 * step).c_str())));
    EXPECT_EQ(dlg.GetItemParams().values208, (std::vector<int32_t>{10, 42}));
    // The list holds two positions, so row + 2 is the extra row and row + 3 lies one beyond it.
    // The list grows to reach the typed row and the skipped place is filled with 0, giving {10,
    // 42, 0, 7}.
    EXPECT_TRUE(dlg.Type(G::kRowTable + 3, CString(std::to_wstring(7 * step).c_str())));
    EXPECT_EQ(dlg.GetItemParams().values208, (std::vector<int32_t>{10, 42, 0, 7}));
    // With four positions stored, row + 4 is now the extra row, which reads "off" until a value is
    // typed.
    EXPECT_EQ(dlg.Text(G::kRowTable + 4).str(), std::wstring(L"off"));
    // Labels count from one while the row ids count from zero.
    EXPECT_EQ(dlg.Label(G::kRowTable + 1).str(), std::wstring(L"Table 2 [Hz]"));
    EXPECT_EQ(dlg.Text(G::kRowTable + 1), FormatFixed4(42 * step));
}

// Runs the dialog, takes the choice `entry` on the row `id` and saves.
void choose(RowsProbe& dlg, int id, int entry)
{
    // The script is prepared first because DoModal blocks until the dialog closes. Right opens the
    // submenu of the selected row, Return takes the entry, and Left leaves the dialog with a save.
    // Each wait makes sure that the dialog or submenu is in the expected state before the next
    // step touches it.
    DialogScript script;
    script.when([&dlg] { return gui::current_modal_window() == &dlg; }).then([&dlg, id] {
        // Looks the row up in the list the running dialog built. Ids() would clear and rebuild
        // that list while it is on screen.
        const int target = dlg.IndexOf(id);
        ASSERT_GE(target, 0);
        dlg.SetCurSel(target, true);
    });
    script.key(VK_RIGHT).when([&dlg] { return dlg.Submenu() != nullptr; }).then([&dlg, entry] {
        dlg.Submenu()->SetCurSel(entry, true);
    });
    script.key(VK_RETURN).when([&dlg] { return dlg.Submenu() == nullptr; }).key(VK_LEFT).start();
    // True means the dialog was left with a save; the tests that leave it with Escape expect
    // false.
    ASSERT_TRUE(dlg.DoModal(false));
}

TEST(GraphPropertiesRows, ChoicesKeepTheRulesBetweenRows)
{
    using Set = std::function<void(k7700::MeasOptions&)>;
    using Check = std::function<void(const k7700::MeasOptions&)>;
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        Set set;
        int row;
        int entry; // on 0, off 1 for flags
        Check check;
    };
    const Case cases[] = {
        {"synch table switches the peaks list off", graphtest::spectrum_type(),
         [](auto& o) { o.flag81 = true; }, G::kRowSynchTable, 0,
         [](const auto& o) {
             // For a spectrum, switches91[5] is the synch table and flag81 the peaks list. Only
             // one of them may be on, and the choice taken last wins; the next case checks the
             // other direction.
             EXPECT_TRUE(o.switches91[5]);
             EXPECT_FALSE(o.flag81);
         }},
        {"peaks list switches the synch table off", graphtest::spectrum_type(),
         [](auto& o) { o.switches91[5] = true; }, G::kRowPeaksList, 0,
         [](const auto& o) {
             EXPECT_TRUE(o.flag81);
             EXPECT_FALSE(o.switches91[5]);
         }},
        {"one period marker", buftest::time_type(1024),
         [](auto& o) {
             // Entry 2 is a period marker and must give way to the one chosen; entry 5 is not part
             // of that group and must stay on.
             o.switches91[2] = true;
             o.switches91[5] = true;
         },
         G::kRowSpeedPeriod, 0,
         [](const auto& o) {
             // Compares the first six switches at once: entry 0 is set by the choice, 1 to 4 are
             // clear, and 5 is as it was.
             EXPECT_EQ(std::vector<bool>(o.switches91, o.switches91 + 6),
                       (std::vector<bool>{true, false, false, false, false, true}));
         }},
        {"a marker off leaves the others", buftest::time_type(1024),
         [](auto& o) {
             // Two markers on at once, a state that switching one on would not leave behind. It
             // shows that "off" clears its own entry and nothing else.
             o.switches91[0] = true;
             o.switches91[2] = true;
         },
         G::kRowBsf2Period, 1,
         [](const auto& o) {
             EXPECT_TRUE(o.switches91[0]);
             EXPECT_FALSE(o.switches91[2]);
         }},
        {"off on a table row cuts the list", graphtest::fresp_type(),
         [](auto& o) {
             // The choice is taken on the third table row. That position and all after it go, so
             // five positions become {1, 2}. On a table row entry 0 is "off", unlike on the flag
             // rows, where it is "on".
             o.values208 = {1, 2, 3, 4, 5};
         },
         G::kRowTable + 2, 0,
         [](const auto& o) {
             EXPECT_EQ(o.values208, (std::vector<int32_t>{1, 2}));
         }},
        {"off on the extra row changes nothing", graphtest::fresp_type(),
         [](auto& o) {
             // With two positions stored, row + 2 is the extra row. It is off already, so there is
             // nothing to cut.
             o.values208 = {1, 2};
         },
         G::kRowTable + 2, 0,
         [](const auto& o) {
             EXPECT_EQ(o.values208, (std::vector<int32_t>{1, 2}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene s(c.type);
        s.Open([&](auto& o) {
            o.flag72 = false;
            c.set(o);
        });
        choose(s.dlg, c.row, c.entry);
        c.check(s.dlg.GetItemParams());
    }
}

TEST(GraphPropertiesRows, InTheHistoryTrendTheStatisticsRowSwitchesTheTableTheGraphDraws)
{
    graphtest::TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    graphtest::fill_history_runup(*buffer, 20, 190);
    CGraphStaticWideband graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    ASSERT_TRUE(graph.statistics.empty());

    // Stays at -1 if the row is never found, so the later check for 1 catches a missing row as
    // well as a locked one.
    int selectable = -1;
    DialogScript script;
    script.then([&] {
        auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < dlg->Count(); ++i)
            if (dlg->GetId(i) == G::kRowStatisticsTable) {
                selectable = dlg->Row(i)->selectable;
                dlg->SetCurSel(i, true);
            }
    });
    // "on" is the first choice, above the current "off".
    script.key(VK_RIGHT).key(VK_UP).key(VK_RETURN).key(VK_LEFT).start();
    // Blocks until the script has saved and closed the dialog, so the checks below see the
    // finished state.
    EXPECT_TRUE(graph.ShowProperties());
    EXPECT_EQ(selectable, 1);
    EXPECT_TRUE(buffer->item.options.flag82);
    // The choice is kept in the options and has to be carried over to the measurement parameters
    // too; the six table rows then appear without another call to draw the graph.
    EXPECT_EQ(buffer->item.measParams.showStatistics, 1);
    ASSERT_EQ(graph.statistics.size(), 6u);
    // The count of the 20 records filled in above.
    EXPECT_EQ(graph.statistics[0][1], CString(L"20"));
}

TEST(GraphPropertiesRows, SavedChoicesReachWhatTheGraphDraws)
{
    graphtest::GraphScene s;
    s.graph.xAxisText = L"Hz";
    s.Show();
    // The starting point for the key presses: from choice 0, three times Down reaches choice 3,
    // delta.
    EXPECT_EQ(s.buffer->item.measParams.spectrumCursorType, 0);
    DialogScript script;
    script.then([] {
        auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
        ASSERT_NE(dlg, nullptr);
        // The spectrum cursor row: delta is its fourth choice.
        for (int i = 0; i < dlg->Count(); ++i)
            if (dlg->GetId(i) == G::kRowSpectrumCursor)
                dlg->SetCurSel(i, true);
    });
    script.key(VK_RIGHT).key(VK_DOWN).key(VK_DOWN).key(VK_DOWN).key(VK_RETURN).key(VK_LEFT).start();
    EXPECT_TRUE(s.graph.ShowProperties());
    EXPECT_EQ(s.buffer->item.options.mode64, 3);
    // The options hold the choice and the measurement parameters hold what is drawn; checking both
    // shows that the save passed the value on.
    EXPECT_EQ(s.buffer->item.measParams.spectrumCursorType, 3);
}

} // namespace

namespace
{

// The enumerated rows list their words in the order of the values they store.
TEST(GraphPropertiesRows, EnumeratedRowsListTheirWordsInTheOrderOfTheirValues)
{
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        bool trend;
        std::function<void(k7700::MeasOptions&)> set;
        int row;
        // The place in this list is the stored value. For the y axis "dB" comes third, which is
        // the enum45 of 2 the other tests set, so moving a word would change the meaning of
        // options already stored.
        std::vector<std::wstring> choices;
    };
    const Case cases[] = {
        {"axis x", graphtest::spectrum_type(), false, {}, G::kRowAxisX, {L"lin", L"log"}},
        {"axis y", graphtest::spectrum_type(), false, {}, G::kRowAxisY, {L"lin", L"log", L"dB"}},
        {"fft output",
         graphtest::spectrum_type(),
         false,
         {},
         G::kRowFftOutput,
         {L"amplitude spectrum", L"power spectrum", L"amplitude spectral density", L"power spectral density",
          L"energy spectral density"}},
        {"graph lines",
         graphtest::spectrum_type(),
         false,
         {},
         G::kRowGraphLines,
         {L"continuous", L"discrete"}},
        {"axis z of a spectrograph",
         graphtest::spectrum_type(),
         true,
         [](auto& o) { o.int17 = 2; },
         G::kRowAxisZ,
         {L"time", L"speed", L"regular"}},
        {"time axis unit",
         buftest::time_type(1024),
         false,
         {},
         G::kRowTimeAxisUnit,
         {L"time unit", L"degrees"}},
        {"frequency response lines",
         graphtest::fresp_type(),
         false,
         [](auto& o) { o.int5 = 0; },
         G::kRowFrfGraphLines,
         {L"continuous", L"discrete", L"both"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene s(c.type);
        s.in.trendDisplay = c.trend;
        RowsProbe& dlg = s.Open(c.set);
        std::vector<std::wstring> offered;
        DialogScript script;
        script.when([&dlg] { return gui::current_modal_window() == &dlg; }).then([&dlg, &c] {
            dlg.SetCurSel(dlg.IndexOf(c.row), true);
        });
        script.key(VK_RIGHT)
            .when([&dlg] { return dlg.Submenu() != nullptr; })
            .then([&] {
                // Read while the submenu is open, since Submenu() gives null once it has closed.
                for (int i = 0; i < dlg.Submenu()->Count(); ++i)
                    offered.push_back(dlg.Submenu()->Row(i)->valueText.str());
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .start();
        // The first Escape closes the submenu and the second the dialog, so nothing is saved and
        // the result is false.
        EXPECT_FALSE(dlg.DoModal(false));
        EXPECT_EQ(offered, c.choices);
    }
}

TEST(GraphPropertiesRows, GraphUnitOffersTheConvertibleUnitsOfTheUnitsSystem)
{
    struct Case {
        int32_t system;
        bool imperial;
    };
    // The units system is a global setting, kept here and put back after the loop so that later
    // tests are not affected.
    const int32_t before = GlobalSettings().unitsType;
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.system);
        // Set before the scene is made and the dialog opened, so the list of units is built under
        // the system being tested.
        GlobalSettings().unitsType = c.system;
        ProbeScene s(graphtest::spectrum_type());
        RowsProbe& dlg = s.Open();
        std::vector<std::wstring> offered;
        DialogScript script;
        script.when([&dlg] { return gui::current_modal_window() == &dlg; }).then([&dlg] {
            dlg.SetCurSel(dlg.IndexOf(G::kRowGraphUnit), true);
        });
        script.key(VK_RIGHT)
            .when([&dlg] { return dlg.Submenu() != nullptr; })
            .then([&] {
                for (int i = 0; i < dlg.Submenu()->Count(); ++i)
                    offered.push_back(dlg.Submenu()->Row(i)->valueText.str());
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .start();
        EXPECT_FALSE(dlg.DoModal(false));
        ASSERT_FALSE(offered.empty());
        EXPECT_EQ(offered[0], L"same as meas");
        const auto has = [&](const wchar_t* u) {
            return std::find(offered.begin(), offered.end(), std::wstring(u)) != offered.end();
        };
        // A spectrum converts between acceleration, velocity and displacement.
        EXPECT_TRUE(has(L"mm/s"));
        EXPECT_TRUE(has(L"µm"));
        EXPECT_FALSE(has(L"Hz"));
        // The inch units are offered only under system 2, while mm/s and µm are expected under
        // both.
        EXPECT_EQ(has(L"ips"), c.imperial);
        EXPECT_EQ(has(L"mil"), c.imperial);
    }
    GlobalSettings().unitsType = before;
}

} // namespace
