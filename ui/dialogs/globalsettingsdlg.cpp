/*
 * Edits a copy of the global settings as rows of label and value. BuildRows binds a row to the
 * address and size of its field, FillChoices offers the values for the row being edited, and
 * ApplyChoice or SetTextValue puts the answer into the copy. Settings with named values share the
 * table in enum_rows, which serves both the row text and the choices. Init must come first, since
 * the rows are built from the settings and the language list it loads.
 */
#include "ui/dialogs/globalsettingsdlg.h"

#include "core/base/units.h"
#include "text/datetexts.h"
#include "text/enumtexts.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "text/settingstexts.h"
#include "text/triggertexts.h"
#include "text/valuetexts.h"
#include "ui/widgets/layoutmetrics.h"

#include <cmath>
#include <cstdlib>

namespace
{

using Text = const std::wstring& (*)();

struct Named {
    int32_t value;
    // May be null in a row that has a formatter, because choice_text then does not call it.
    Text text;
};

// A row whose four-byte field takes one of named values.
struct EnumRow {
    int id;
    Text label;
    int32_t InstrumentGlobals::*field;
    std::vector<Named> choices;
    // The enumeration's formatter, when there is one: it words the values
    // of `choices` (whose texts are then not used).
    CString (*format)(const int32_t*) = nullptr;
};

CString choice_text(const EnumRow& row, const Named& n)
{
    // The units row words its value 0 through UnitsSystemText, while the WAV encoding row, which
    // has no formatter, calls the text stored with the value.
    return row.format != nullptr ? row.format(&n.value) : CString(n.text());
}

// A row of a one-byte switch.
struct FlagRow {
    int id;
    Text label;
    bool InstrumentGlobals::*field;
    bool yesNo; // "yes"/"no" instead of "on"/"off"
};

const std::vector<EnumRow>& enum_rows()
{
    using G = InstrumentGlobals;
    namespace D = lang::GlobalDlg;
    static const std::vector<EnumRow> rows = {
        {CGlobalSettingsDialog::kRowUnits,
         &D::Units,
         &G::unitsType,
         {{0, nullptr}, {1, nullptr}, {2, nullptr}},
         &UnitsSystemText},
        {CGlobalSettingsDialog::kRowPhaseRange, &D::PhaseRange, &G::phaseRange, {}},
        {CGlobalSettingsDialog::kRowCursorType,
         &D::CursorType,
         &G::cursorType,
         {{0, nullptr}, {1, nullptr}},
         &CursorTypeText},
        {CGlobalSettingsDialog::kRowRecordSpeed,
         &D::RecPlaySpeed,
         &G::recPlaySpeed,
         {{0, nullptr}, {1, nullptr}},
         &RecPlaySpeedText},
        {CGlobalSettingsDialog::kRowRecordStart,
         &D::RecAnalysisStart,
         &G::recPlayStart,
         {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}},
         &RecPlayStartText},
        {CGlobalSettingsDialog::kRowWavEncoding,
         &D::WavEncoding,
         &G::wavEncoding,
         {{0, &D::PCM24b}, {1, &D::PCM16b}}},
        {CGlobalSettingsDialog::kRowIsoOrder,
         &D::IsoFilteringOrder,
         &G::isoFilteringOrder,
         {{0, nullptr}, {1, nullptr}},
         &IsoFilteringOrderText},
    };
    return rows;
}

const EnumRow* enum_row(int id)
{
    for (const EnumRow& row : enum_rows())
        if (row.id == id)
            return &row;
    // FillChoices relies on null for rows outside the table; BuildRows does not test for it, so
    // the ids it looks up must have an entry.
    return nullptr;
}

constexpr int32_t kFrequencyUnits[] = {k7700::UNIT_HZ, 14, 25, 24}; // Hz, RPM, CPS, CPM
constexpr int32_t kCascadeCounts[] = {32, 64, 128, 512, 1024};

CString unit_name(int32_t id)
{
    return CString(k7700::unit_info(id).display);
}

// "against rotation (°AR)" or "with rotation (°WR)".
CString angles_text(bool against)
{
    return RotationDirectionText(&against);
}

} // namespace

void CGlobalSettingsDialog::Init(const InstrumentGlobals& globals, const std::wstring& languageFolder)
{
    settings = globals;
    languages = ListFileNames(languageFolder, true);
    // Stays -1 when the stored language has no file in the folder; ApplyChoice then leaves the
    // language name alone.
    languageIndex = -1;
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i] == settings.language) {
            languageIndex = static_cast<int32_t>(i);
            break;
        }
}

void CGlobalSettingsDialog::FrequencyUnit(std::wstring& name, double& factor) const
{
    int32_t id = settings.frequencyUnit;
    // A stored unit that does not measure frequency falls back to Hz, so name and factor belong to
    // the same usable unit.
    if (k7700::unit_info(id).quantity != k7700::QUANTITY_FREQUENCY)
        id = k7700::UNIT_HZ;
    name = k7700::unit_info(id).display;
    factor = k7700::unit_info(id).factor;
}

CString CGlobalSettingsDialog::LineFrequencyText(double hz) const
{
    // Zero stands for an undefined line frequency, and a negative value is shown the same way.
    if (hz <= 0)
        return CString(lang::GlobalDlg::PowerFrequencyUndef());
    std::wstring name;
    double factor = 1;
    FrequencyUnit(name, factor);
    CString s;
    // The setting is held in Hz and shown in the user's unit: with a factor of 60, 50 Hz reads
    // "3000.000". The unit itself stands in the row's label.
    s.Format(L"%.3f", hz * factor);
    return s;
}

void CGlobalSettingsDialog::BuildRows()
{
    InstrumentGlobals& g = settings;
    namespace D = lang::GlobalDlg;
    auto flag = [this](const FlagRow& row) {
        bool& field = settings.*row.field;
        const std::wstring& text = row.yesNo ? (field ? lang::Common::yes() : lang::Common::no())
                                             : (field ? lang::Common::on() : lang::Common::off());
        // The last argument is the field's size in bytes. It must agree with the type FillChoices
        // gives AddChoice for the same row: uint8_t for 1, int32_t for 4 and double for 8.
        AddRow(CString(row.label()), CString(text), row.id, &field, &field, 1);
    };
    auto enumerated = [this](int id, const CString& value) {
        // The id must be in enum_rows, as the pointer is used without a test.
        const EnumRow& row = *enum_row(id);
        int32_t& field = settings.*row.field;
        AddRow(CString(row.label()), value, id, &field, &field, 4);
    };
    auto named = [](int id, int32_t value) {
        const EnumRow& row = *enum_row(id);
        for (const Named& n : row.choices)
            if (n.value == value)
                return choice_text(row, n);
        // A stored value outside the table still gets a row, so the user can replace it.
        return CString(L"???");
    };

    flag({kRowRouteValues, &D::DisplayRouteValues, &InstrumentGlobals::routeGraphVisibility, false});
    flag({kRowRouteAutoSave, &D::RouteAutosave, &InstrumentGlobals::routeSave, false});
    flag({kRowRouteAutoForward, &D::RouteAutoforward, &InstrumentGlobals::routeForward, false});
    flag({kRowCheckRouteSensors, &D::CheckRouteSensors, &InstrumentGlobals::checkRouteSettings, true});
    flag({kRowSmallValues, &D::DisplaySmallValues, &InstrumentGlobals::smallNumVisible, false});
    flag({kRowStopIfIcpError, &D::StopIfIcpError, &InstrumentGlobals::stopIfIcpError, false});
    enumerated(kRowUnits, named(kRowUnits, g.unitsType));
    AddRow(CString(D::FreqUnit()), unit_name(g.frequencyUnit), kRowFrequencyUnit, &g.frequencyUnit,
           &g.frequencyUnit, 4);
    AddRow(CString(D::SpeedUnit()), unit_name(g.speedUnit), kRowSpeedUnit, &g.speedUnit, &g.speedUnit, 4);
    std::wstring unit;
    double factor = 1;
    FrequencyUnit(unit, factor);
    // The caption follows the frequency unit chosen above, because the value text carries no unit.
    const CString label = LineFrequencyCaption(CString(unit.c_str()));
    AddRow(label, LineFrequencyText(g.utilityFreq), kRowLineFrequency, &g.utilityFreq, &g.utilityFreq, 8);
    enumerated(kRowPhaseRange, PhaseRangeText(&g.phaseRange));
    CString cascade;
    cascade.Format(L"%d", g.cascadeSpectra);
    AddRow(CString(D::SpectraInCascade()), cascade, kRowCascade, &g.cascadeSpectra, &g.cascadeSpectra, 4);
    if (!IsPanelLayout()) {
        AddRow(CString(D::DateFormat()), DateFormatPatternText(&g.dateFormat), kRowDateFormat, &g.dateFormat,
               &g.dateFormat, 4);
        // With fewer than two languages there is nothing to choose. The row is bound to
        // languageIndex, a four-byte number like its choices, while its text shows the stored
        // name.
        if (languages.size() >= 2)
            AddRow(CString(D::Language()), CString(g.language), kRowLanguage, &languageIndex, &languageIndex,
                   4);
    }
    flag({kRowAlignGraphs, &D::AlignGraphs, &InstrumentGlobals::alignGraphs, false});
    flag({kRowGraphGrid, &D::Grid, &InstrumentGlobals::graphGrid, false});
    enumerated(kRowCursorType, named(kRowCursorType, g.cursorType));
    enumerated(kRowRecordSpeed, named(kRowRecordSpeed, g.recPlaySpeed));
    enumerated(kRowRecordStart, named(kRowRecordStart, g.recPlayStart));
    enumerated(kRowWavEncoding, named(kRowWavEncoding, g.wavEncoding));
    AddRow(CString(D::AnglesCounting()), RotationDirectionText(&g.anglesCounting), kRowAnglesCounting,
           &g.anglesCounting, &g.anglesCounting, 1);
    enumerated(kRowIsoOrder, named(kRowIsoOrder, g.isoFilteringOrder));
}

void CGlobalSettingsDialog::FillChoices(int id)
{
    // With offOffered false "on" is the sole choice; the rows for route saving and forwarding use
    // this while the route values are hidden.
    auto on_off = [this](bool offOffered, bool yesNo) {
        AddChoice<uint8_t>(CString(yesNo ? lang::Common::yes() : lang::Common::on()), 1);
        if (offOffered)
            AddChoice<uint8_t>(CString(yesNo ? lang::Common::no() : lang::Common::off()), 0);
    };
    switch (id) {
    case kRowRouteValues:
    case kRowSmallValues:
    case kRowStopIfIcpError:
    case kRowAlignGraphs:
    case kRowGraphGrid:
        on_off(true, false);
        return;
    case kRowRouteAutoSave:
    case kRowRouteAutoForward:
        // Without the route values shown a route must save by itself.
        on_off(settings.routeGraphVisibility, false);
        return;
    case kRowCheckRouteSensors:
        on_off(true, true);
        return;
    case kRowFrequencyUnit:
    case kRowSpeedUnit:
        // Both unit rows offer the same four units, and the stored value is the unit's id, not its
        // place in the list.
        for (int32_t unit : kFrequencyUnits)
            AddChoice<int32_t>(unit_name(unit), unit);
        return;
    case kRowLineFrequency:
        // 0.0 is the value that LineFrequencyText words as undefined. The other two are stored in
        // Hz, although their texts are in the user's unit.
        AddChoice<double>(CString(lang::GlobalDlg::PowerFrequencyUndef()), 0.0);
        AddChoice<double>(LineFrequencyText(50.0), 50.0);
        AddChoice<double>(LineFrequencyText(60.0), 60.0);
        // A typed value for this row comes in through SetTextValue, which ignores the other ids.
        AddUserChoice();
        return;
    case kRowPhaseRange:
        for (int32_t range : {0, 1})
            AddChoice<int32_t>(PhaseRangeText(&range), range);
        return;
    case kRowCascade:
        for (int32_t count : kCascadeCounts) {
            CString text;
            text.Format(L"%d", count);
            AddChoice<int32_t>(text, count);
        }
        return;
    case kRowDateFormat:
        for (int32_t format = 0; format < 3; ++format)
            AddChoice<int32_t>(DateFormatPatternText(&format), format);
        return;
    case kRowLanguage:
        // The choice's value is the index into languages; ApplyChoice turns it back into a name.
        for (size_t i = 0; i < languages.size(); ++i)
            AddChoice<int32_t>(CString(languages[i]), static_cast<int32_t>(i));
        return;
    case kRowAnglesCounting:
        AddChoice<uint8_t>(angles_text(true), 1);
        AddChoice<uint8_t>(angles_text(false), 0);
        return;
    default:
        break;
    }
    // Reached by the table rows without a case above, such as the units or the cursor type. An id
    // that is not in the table adds no choices.
    if (const EnumRow* row = enum_row(id))
        for (const Named& n : row->choices)
            AddChoice<int32_t>(choice_text(*row, n), n.value);
}

bool CGlobalSettingsDialog::SetTextValue(const CString& text, int id)
{
    if (id != kRowLineFrequency)
        return true;
    std::wstring unit;
    double factor = 1;
    // The text is in the unit the row shows, so it is divided by the factor that LineFrequencyText
    // multiplies by: with 60, "3000" is stored as 50 Hz. The sign is dropped, so "-3000" gives 50
    // as well.
    FrequencyUnit(unit, factor);
    // An unreadable text reads as 0 (undefined).
    settings.utilityFreq = std::fabs(std::wcstod(text.str().c_str(), nullptr) / factor);
    return true;
}

void CGlobalSettingsDialog::ApplyChoice()
{
    // Must come first, since the code below reads the field the choice has just changed.
    StoreChoiceValue();
    if (GetCurId() == kRowLanguage) {
        // The index is -1 when the stored language was not found, so it is checked before it is
        // used.
        if (languageIndex >= 0 && static_cast<size_t>(languageIndex) < languages.size())
            settings.language = languages[static_cast<size_t>(languageIndex)];
        return;
    }
    // Keeps the rule that a route saves by itself while its values are hidden. Hiding the values
    // switches routeSave on at once; showing them again leaves it on until the user changes it.
    if (!settings.routeGraphVisibility)
        settings.routeSave = true;
}
