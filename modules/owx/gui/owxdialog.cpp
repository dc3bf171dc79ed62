/*
 * Adds the module's own settings to the graph settings dialog and turns typed text back into
 * values. Init copies the settings before it starts the base class, BuildRows hands AddRow
 * pointers into that copy, and SetTextValue writes typed entries to the same fields, passing ids
 * it does not know to the base class. The animation frequency is shown times the user's unit
 * factor and divided by it again on entry.
 */
#include "modules/owx/gui/owxdialog.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

#include "core/base/instrumentlimits.h"
#include "core/base/textconv.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"
#include "ui/dialogs/msgdlg.h"

namespace owx
{

namespace
{

constexpr k7700::DataType kTypes[] = {k7700::DT_APS, k7700::DT_ORDERS, k7700::DT_FRESP};

} // namespace

void ParseDoubleText(const CString& text, double* out)
{
    if (out == nullptr)
        return;
    std::wistringstream stream(text.str());
    double value = 0.0;
    stream >> value;
    if (stream.fail())
        return;
    // Trailing blanks are skipped before the end test, so "2.5 " is taken, while "2.5 3" leaves
    // the target as it was.
    stream >> std::ws;
    if (!stream.eof())
        return;
    *out = value;
}

void OwxDialog::Init(const k7700::MeasDefinition& definition, const Settings& settings_, bool keepTriggers)
{
    settings = settings_;
    CGraphDialog::Init(definition, &k7700::instrument_limits(), false, false, false, keepTriggers);
}

k7700::MeasDefinition OwxDialog::GetDefinition() const
{
    k7700::MeasDefinition kept;
    GetResult(kept, nullptr);
    return kept;
}

void OwxDialog::BuildRows()
{
    CGraphDialog::BuildRows();
    // SetTextValue stores the scale as typed, and the limit is applied here: a typed 1.5 becomes 1
    // when the rows are next built.
    settings.vibrationScale = std::clamp(settings.vibrationScale, 0.0, 1.0);
    if (Committed().cell_type.dataType == k7700::DT_FRESP) {
        CString value;
        value.Format(L"%u", static_cast<unsigned>(settings.referenceDirection));
        AddRow(CString(lang::OWX::Reference()), value, kRowReference, &settings.referenceDirection,
               &settings.referenceDirection, 4);
        CString label;
        label.Format(L"%s [%s]", lang::OWX::Freq().c_str(), FrequencyUnitLabel().c_str());
        AddRow(label, FormatInUserUnitA(settings.animationFrequency * FrequencyUnitFactor(), 3, true),
               kRowFrequency, &settings.animationFrequency, &settings.animationFrequency, 8);
    }
    AddRow(CString(lang::OWX::VibrationScale()),
           FormatNumber(settings.vibrationScale, 3, true, false, false, false), kRowVibrationScale,
           &settings.vibrationScale, &settings.vibrationScale, 8);
}

void OwxDialog::AdjustChoices(int id, const k7700::Param& param, k7700::VariableList& choices)
{
    CString key;
    // Both the row id and the parameter's own key must match, so another parameter that lands on
    // the type row's id keeps its choices.
    if (id != kRowType || param.GetKey(key) != CString(L"type"))
        return;
    choices.clear();
    for (k7700::DataType type : kTypes)
        choices.push_back(std::make_shared<k7700::VariableTemplate<k7700::DataType>>(type));
}

bool OwxDialog::SetTextValue(const CString& text, int id)
{
    switch (id) {
    case kRowReference:
        try {
            settings.referenceDirection = static_cast<int32_t>(k7700::text_to_int(text.str()));
        } catch (...) {
            // Not an integer in range: the value stays.
            MsgDlgOk(CString(lang::Messages::Error()), CString(lang::Messages::InvalidValue()));
            return false;
        }
        return true;
    case kRowFrequency: {
        double value = 0.0;
        ParseDoubleText(text, &value);
        const double factor = FrequencyUnitFactor();
        // With a factor of 60, a typed 3000 is stored as 50. A factor of 0 cannot be divided by,
        // so the number is then kept as typed.
        settings.animationFrequency = factor != 0.0 ? value / factor : value;
        return true;
    }
    case kRowVibrationScale:
        ParseDoubleText(text, &settings.vibrationScale);
        return true;
    default:
        return CGraphDialog::SetTextValue(text, id);
    }
}

bool OwxDialog::IsTextRow(int id)
{
    return id == kRowReference || id == kRowFrequency || id == kRowVibrationScale ||
           CGraphDialog::IsTextRow(id);
}

} // namespace owx
