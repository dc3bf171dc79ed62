/*
 * Supplies the texts of settings values, row labels and item names. Settings with consecutive
 * codes go through a static table and TableText, where the position in the table is the code; the
 * others test their special values by hand. The tables hold addresses of text functions rather
 * than texts, so building a table once does not freeze its wording. Most texts come as a pair, in
 * which the into form holds the logic and the returning form calls it with a fresh string. The ISO
 * class text is put together from the foundation and group texts, and the OPC item text from the
 * item name text.
 */
#include "text/settingstexts.h"

#include "platform/sys/codepage.h"
#include "text/channelnames.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textencoding.h"
#include "text/unittexts.h"

using fmtdetail::TableText;
using fmtdetail::TextFn;

void TrigEdgeText(CString& out, const int32_t* value)
{
    // The index is the stored code, 0 rising and 1 falling, so entries must not be reordered and
    // new ones belong at the end.
    static const TextFn table[] = {&lang::TachoSensorDlg::TrigEdgeRising,
                                   &lang::TachoSensorDlg::TrigEdgeFalling};
    TableText(out, value, table);
}

CString TrigEdgeText(const int32_t* value)
{
    CString text;
    TrigEdgeText(text, value);
    return text;
}

void InterfaceStyleText(CString& out, const int32_t* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    // Codes 0 and 1 share the same language text and differ only in the fixed addition in
    // brackets, so that addition is what tells them apart.
    switch (*value) {
    case 0:
        out.Format(L"%s (KR7 I)", lang::GlobalDlg::InterfaceStyleOld().c_str());
        break;
    case 1:
        out.Format(L"%s (KR7 II)", lang::GlobalDlg::InterfaceStyleOld().c_str());
        break;
    case 2:
        out.Format(L"%s (KR8)", lang::GlobalDlg::InterfaceStyleNew().c_str());
        break;
    default:
        out = UnknownValueText();
        break;
    }
}

CString InterfaceStyleText(const int32_t* value)
{
    CString text;
    InterfaceStyleText(text, value);
    return text;
}

void SpectrumScaleText(CString& out, const int32_t* value)
{
    // The order is that of the stored codes: 0 and 1 are the amplitude and power spectrum, 2 to 4
    // the amplitude, power and energy densities.
    static const TextFn table[] = {
        &lang::GraphPropertiesDlg::AmplitudeSpectrum,        &lang::GraphPropertiesDlg::PowerSpectrum,
        &lang::GraphPropertiesDlg::AmplitudeSpectralDensity, &lang::GraphPropertiesDlg::PowerSpectralDensity,
        &lang::GraphPropertiesDlg::EnergySpectralDensity,
    };
    TableText(out, value, table);
}

CString SpectrumScaleText(const int32_t* value)
{
    CString text;
    SpectrumScaleText(text, value);
    return text;
}

void GraphLinesText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::GraphPropertiesDlg::GraphLinesContinuous,
                                   &lang::GraphPropertiesDlg::GraphLinesDiscrete};
    TableText(out, value, table);
}

CString GraphLinesText(const int32_t* value)
{
    CString text;
    GraphLinesText(text, value);
    return text;
}

void GraphLinesText3(CString& out, const int32_t* value)
{
    // The first two entries match those of GraphLinesText, so codes 0 and 1 read the same in both;
    // code 2, both styles together, has a text only here.
    static const TextFn table[] = {&lang::GraphPropertiesDlg::GraphLinesContinuous,
                                   &lang::GraphPropertiesDlg::GraphLinesDiscrete,
                                   &lang::GraphPropertiesDlg::GraphLinesBoth};
    TableText(out, value, table);
}

CString GraphLinesText3(const int32_t* value)
{
    CString text;
    GraphLinesText3(text, value);
    return text;
}

void AxisScaleText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::GraphPropertiesDlg::AxisLinear,
                                   &lang::GraphPropertiesDlg::AxisLogaritmic,
                                   &lang::GraphPropertiesDlg::AxisDb};
    TableText(out, value, table);
}

CString AxisScaleText(const int32_t* value)
{
    CString text;
    AxisScaleText(text, value);
    return text;
}

void ScaleModeText(CString& out, const uint8_t* value)
{
    // Every value other than 0 counts as fixed, so this setting has no unknown text.
    if (value == nullptr)
        out = MissingValueText();
    else
        out = *value == 0 ? lang::GraphPropertiesDlg::ScaleAuto() : lang::GraphPropertiesDlg::ScaleFix();
}

CString ScaleModeText(const uint8_t* value)
{
    CString text;
    ScaleModeText(text, value);
    return text;
}

namespace
{

// The two ranges are written the same in every language, but the table in PhaseRangeText takes
// functions, so each is wrapped in one. The static string keeps the returned reference valid after
// the call.
const std::wstring& HalfTurnRange()
{
    static const std::wstring text(L"-180\u00B0;180\u00B0");
    return text;
}

const std::wstring& FullTurnRange()
{
    static const std::wstring text(L"0\u00B0;360\u00B0");
    return text;
}

} // namespace

void PhaseRangeText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&HalfTurnRange, &FullTurnRange};
    TableText(out, value, table);
}

CString PhaseRangeText(const int32_t* value)
{
    CString text;
    PhaseRangeText(text, value);
    return text;
}

void IsoFilteringOrderText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::GlobalDlg::IsoFilteringOrderStandard,
                                   &lang::GlobalDlg::IsoFilteringOrderHigh};
    // Null is caught before the table and gives the unknown text here, not the missing text that
    // ScaleModeText and IsoGroupText give.
    if (value == nullptr)
        out = UnknownValueText();
    else
        TableText(out, value, table);
}

CString IsoFilteringOrderText(const int32_t* value)
{
    CString text;
    IsoFilteringOrderText(text, value);
    return text;
}

void FoundationText(CString& out, const uint8_t* value)
{
    static const TextFn table[] = {&lang::IsoSettingsDlg::FoundationRigid,
                                   &lang::IsoSettingsDlg::FoundationFlexible};
    TableText(out, value, table);
}

CString FoundationText(const uint8_t* value)
{
    CString text;
    FoundationText(text, value);
    return text;
}

void IsoGroupText(CString& out, const uint8_t* value)
{
    // Null is tested before the value is read. Then 0 gives the undefined text, 1 to 4 the number
    // itself, and 5 to 255 the unknown text.
    if (value == nullptr)
        out = MissingValueText();
    else if (*value == 0)
        out = lang::IsoSettingsDlg::GroupUndef();
    else if (*value <= 4)
        out.Format(L"%d", static_cast<int>(*value));
    else
        out = UnknownValueText();
}

CString IsoGroupText(const uint8_t* value)
{
    CString text;
    IsoGroupText(text, value);
    return text;
}

void DisplayTurnOffText(CString& out, int32_t value)
{
    // 0 means that the display is not turned off and gets words; any other value is written as a
    // bare number without a unit.
    if (value == 0)
        out = lang::GlobalDlg::DisplayTurnoffNever();
    else
        IntToText(out, value);
}

CString DisplayTurnOffText(int32_t value)
{
    CString text;
    DisplayTurnOffText(text, value);
    return text;
}

void DcGapChannelText(CString& out, const uint8_t* value)
{
    // 255 marks that no channel is assigned and must be caught before ChannelNumberText, which
    // would otherwise receive it as a channel. A null pointer is passed on to that function.
    if (value != nullptr && *value == 255)
        out = lang::SensorDlg::DcGapChannelUndef();
    else
        ChannelNumberText(out, value, 1);
}

CString DcGapChannelText(const uint8_t* value)
{
    CString text;
    DcGapChannelText(text, value);
    return text;
}

void BoardLetterText(CString& out, const uint16_t* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        LetterText(out, *value + CurrentFormatSettings().moduleOffset);
}

CString BoardLetterText(const uint16_t* value)
{
    CString text;
    BoardLetterText(text, value);
    return text;
}

void CursorComponentText(CString& out, int32_t view, const uint8_t* component)
{
    // Component 2 is tested before the view because its text is the same in all views. After that,
    // view 1 chooses between real and imaginary part and any other view between amplitude and
    // phase; component 1 is the second of each pair, and every remaining value falls to the first.
    if (component == nullptr)
        out = MissingValueText();
    else if (*component == 2)
        out = lang::GraphPropertiesDlg::PrimaryCursorCoh();
    else if (view == 1)
        out = *component == 1 ? lang::GraphPropertiesDlg::PrimaryCursorImag()
                              : lang::GraphPropertiesDlg::PrimaryCursorReal();
    else
        out = *component == 1 ? lang::GraphPropertiesDlg::PrimaryCursorPhase()
                              : lang::GraphPropertiesDlg::PrimaryCursorAmpl();
}

CString CursorComponentText(int32_t view, const uint8_t* component)
{
    CString text;
    CursorComponentText(text, view, component);
    return text;
}

void CursorNameText(CString& out, int32_t view, const uint8_t* cursor)
{
    // View 1 names its cursors A and B, all other views X and Y. Only cursor 1 gets the second
    // name, so an unexpected number shows as the first.
    if (cursor == nullptr)
        out = MissingValueText();
    else if (view == 1)
        out = *cursor == 1 ? lang::GraphPropertiesDlg::PrimaryCursorB()
                           : lang::GraphPropertiesDlg::PrimaryCursorA();
    else
        out = *cursor == 1 ? lang::GraphPropertiesDlg::PrimaryCursorY()
                           : lang::GraphPropertiesDlg::PrimaryCursorX();
}

CString CursorNameText(int32_t view, const uint8_t* cursor)
{
    CString text;
    CursorNameText(text, view, cursor);
    return text;
}

CString TrigEdgeLabel()
{
    // The language text is fetched at each call, here and in the labels below; a caller that
    // stores the result keeps the wording of that moment.
    return lang::TachoSensorDlg::TrigEdge();
}

CString DcGapChannelLabel()
{
    return lang::SensorDlg::DcGapChannel();
}

CString IcpLabel()
{
    return lang::SensorDlg::Icp();
}

CString PulsesPerRotationLabel()
{
    return lang::TachoSensorDlg::TachoPulsesPerRotation();
}

CString PretrigLabel()
{
    return lang::TrigDlg::Pretrig();
}

void OffsetLabel(CString& out)
{
    // Follows the same dcInputInMa setting as the DC sensitivity headers, so offset and
    // sensitivity are labelled in the same unit.
    const wchar_t* unit = CurrentFormatSettings().dcInputInMa ? L"mA" : L"mV";
    out.Format(L"%s [%s]", lang::SensorDlg::Offset().c_str(), unit);
}

CString OffsetLabel()
{
    CString text;
    OffsetLabel(text);
    return text;
}

void NoticesMarkText(CString& out, bool present)
{
    const std::wstring& notices = lang::MenuProject::Notices();
    // The mark is the first letter of the menu text, so it changes with the language: "Notices"
    // gives "(N)". The test for an empty text keeps the index valid.
    if (present && !notices.empty())
        out.Format(L"(%c)", notices[0]);
    else
        out.Empty();
}

CString NoticesMarkText(bool present)
{
    CString text;
    NoticesMarkText(text, present);
    return text;
}

void UnitOrSameText(CString& out, const k7700::Unit* unit)
{
    // A unit that is present but set to none means that the unit of the measurement is used. Null
    // is a different case and is left to UnitText.
    if (unit != nullptr && unit->IsNone())
        out = lang::GraphPropertiesDlg::sameAsMeas();
    else
        UnitText(out, unit);
}

CString UnitOrSameText(const k7700::Unit* unit)
{
    CString text;
    UnitOrSameText(text, unit);
    return text;
}

void LabelWithUnitText(CString& out, const CString& label, const k7700::Unit* unit)
{
    // Null is handled here so that the brackets are kept, with a dash in them.
    if (unit == nullptr)
        out.Format(L"%s [-]", label);
    else
        out.Format(L"%s [%s]", label, UnitText(unit));
}

CString LabelWithUnitText(const CString& label, const k7700::Unit* unit)
{
    CString text;
    LabelWithUnitText(text, label, unit);
    return text;
}

void OverText(CString& out, double value, const CString* unitText)
{
    // The negated comparison rejects NaN along with zero and negative values, so no limit text
    // appears for them.
    if (unitText == nullptr || !(value > 0.0)) {
        out.Empty();
        return;
    }
    // No blank is put between the number and the unit, so unitText must bring its own: 12.5 with "
    // mm/s" ends in "12.5 mm/s".
    out.Format(L"%s %s%s", lang::Common::Over().c_str(), FormatNumber(value, 3, true, true, true, false),
               *unitText);
}

CString OverText(double value, const CString* unitText)
{
    CString text;
    OverText(text, value, unitText);
    return text;
}

void IsoClassText(CString& out, const uint8_t* code)
{
    if (code == nullptr) {
        out = MissingValueText();
        return;
    }
    // The low six bits hold the group and bit 6 the foundation; bit 7 is ignored. Code 0x42 gives
    // group 2 and foundation 1, flexible. Code 0x45 gives group 5, which is above 4, is set to 0
    // and so reads as not used.
    uint8_t group = *code & 0x3F;
    if (group > 4)
        group = 0;
    if (group == 0) {
        out = lang::IsoSettingsDlg::NotUsed();
        return;
    }
    const uint8_t foundation = (*code >> 6) & 1;
    // FoundationText takes a pointer, hence the local copy of the bit, which can only be 0 or 1
    // and so always matches a table entry.
    CString foundationText = FoundationText(&foundation);
    if (!foundationText.IsEmpty()) {
        // Only the first letter is raised; the rest keeps the case of the language text.
        CString first = foundationText.Left(1);
        first.MakeUpper();
        foundationText = first + foundationText.Mid(1);
    }
    // Nothing separates the group word from the number, so any blank between them has to be part
    // of the language text.
    out.Format(L"%s%s, %s", lang::IsoSettingsDlg::Group().c_str(), IsoGroupText(&group), foundationText);
}

CString IsoClassText(const uint8_t* code)
{
    CString text;
    IsoClassText(text, code);
    return text;
}

void FrfFormatText(CString& out, const int32_t* format, const k7700::Unit& first, const k7700::Unit& second)
{
    static const TextFn table[] = {
        &lang::GraphPropertiesDlg::default_,         &lang::GraphPropertiesDlg::accelerance,
        &lang::GraphPropertiesDlg::mobility,         &lang::GraphPropertiesDlg::compliance,
        &lang::GraphPropertiesDlg::dynamicmass,      &lang::GraphPropertiesDlg::mechanicalimpedance,
        &lang::GraphPropertiesDlg::dynamicstiffness,
    };
    TableText(out, format, table);
    // The name is already in out at this point, so returning here just leaves the units off. That
    // applies to null, to the default format 0, to codes beyond the table and to a first unit of
    // none.
    if (format == nullptr || *format < 1 || *format > 6 || first.IsNone())
        return;
    // The second unit is the numerator: with N as first and m/s as second unit, the addition is "
    // [m/s / N]".
    out.AppendFormat(L" [%s / %s]", UnitText(&second), UnitText(&first));
}

CString FrfFormatText(const int32_t* format, const k7700::Unit& first, const k7700::Unit& second)
{
    CString text;
    FrfFormatText(text, format, first, second);
    return text;
}

void ItemNameText(CString& out, const k7700::TextWithCodePage* name)
{
    if (name == nullptr) {
        out = MissingValueText();
        return;
    }
    // The name is converted with the code page stored beside it. If that fails, the system's ANSI
    // code page is used, so that the item still shows a name, though some letters may differ.
    if (!MultiToWideInto(name->text.c_str(), name->codePage, out))
        out = sys::multibyte_to_wide(sys::CP_ACP, name->text.c_str());
}

CString ItemNameText(const k7700::TextWithCodePage* name)
{
    CString text;
    ItemNameText(text, name);
    return text;
}

void OpcItemText(CString& out, const k7700::TextWithCodePage& name, const std::string& opcName)
{
    // The two names take different routes: the item name uses its own code page through
    // ItemNameText, while the OPC name has none stored with it and is converted with 0. The labels
    // are fixed and not taken from the language texts.
    out = L"name: " + ItemNameText(&name) + L", opcname: " + MultiToWide(opcName.c_str(), 0);
}

CString OpcItemText(const k7700::TextWithCodePage& name, const std::string& opcName)
{
    CString text;
    OpcItemText(text, name, opcName);
    return text;
}
