/*
 * Finds the display name of a data type by searching a constant table from the top, and can set
 * that name into a message. A row names its type either through a language function, called at
 * each lookup, or through a fixed English text. DataTypeMessage builds on DataTypeText, so both
 * give the same name for the same type.
 */
#include "text/datatypetexts.h"

#include "text/formatdetail.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

using fmtdetail::TextFn;

namespace
{

// One row per named type: its language text, or the core's English name
// for a type that no language section registers.
struct DataTypeName {
    // The key of the search. The first matching row wins, so a second row for the same type would
    // not be reached.
    k7700::DataType type;
    // Null marks a row with a fixed name. The table keeps the function and not its text, so
    // setting up the table does not call for any language text.
    TextFn text;
    // Used only when text is null, and then without a further test, so every row needs one of the
    // two.
    const wchar_t* english;
};

// clang-format off
const DataTypeName kNames[] = {
    {k7700::DT_WIDEBAND, &lang::MeasDlg::DataTypeWideband, nullptr},
    {k7700::DT_TIME, &lang::MeasDlg::DataTypeTime, nullptr},
    {k7700::DT_ORBIT, &lang::MeasDlg::DataTypeOrbit, nullptr},
    {k7700::DT_SPEC, &lang::MeasDlg::DataTypeSpec, nullptr},
    {k7700::DT_SPEED, &lang::MeasDlg::DataTypeSpeed, nullptr},
    {k7700::DT_ZOKT_TIME, &lang::MeasDlg::DataTypeZoktTime, nullptr},
    {k7700::DT_ORDERS, &lang::MeasDlg::DataTypeOrders, nullptr},
    {k7700::DT_APS, &lang::MeasDlg::DataTypeAps, nullptr},
    {k7700::DT_FRESP, &lang::MeasDlg::DataTypeFresp, nullptr},
    {k7700::DT_DEMOD_WIDEBAND, &lang::MeasDlg::DataTypeDemodWideband, nullptr},
    {k7700::DT_DEMOD_SPEC, &lang::MeasDlg::DataTypeDemodSpec, nullptr},
    {k7700::DT_DEMOD_TIME, &lang::MeasDlg::DataTypeDemodTime, nullptr},
    {k7700::DT_DC, &lang::MeasDlg::DataTypeDc, nullptr},
    {k7700::DT_CENTER_LINE, &lang::MeasDlg::DataTypeCenterLine, nullptr},
    {k7700::DT_SMAX, &lang::MeasDlg::DataTypeSmax, nullptr},
    {k7700::DT_BINARY_INPUT, &lang::MeasDlg::DataTypeBinaryInput, nullptr},
    {k7700::DT_OCTAVE_SPECTRUM, &lang::MeasDlg::DataTypeOctaveSpectrum, nullptr},
    {k7700::DT_SOUND_LEVEL, &lang::MeasDlg::DataTypeSoundLevel, nullptr},
    {k7700::DT_EQ_SOUND_LEVEL, &lang::MeasDlg::DataTypeEqSoundLevel, nullptr},
    {k7700::DT_CEPSTRUM, &lang::MeasDlg::DataTypeCepstrum, nullptr},
    {k7700::DT_MEROL, &lang::MeasDlg::DataTypeMerol, nullptr},
    {k7700::DT_PHASE_SHIFT, &lang::MeasDlg::DataTypePhaseShift, nullptr},
    {k7700::DT_RECORD, &lang::MeasDlg::DataTypeRecord, nullptr},
    {k7700::DT_ULTRASOUND, &lang::MeasDlg::DataTypeUltrasound, nullptr},
    {k7700::DT_FILTERED_ORBIT, &lang::MeasDlg::DataTypeFilteredOrbit, nullptr},
    {k7700::DT_ORDER_SPECTRUM, &lang::MeasDlg::DataTypeOrderSpectrum, nullptr},
    {k7700::DT_IR_CAMERA, &lang::MeasDlg::DataTypeIRCamera, nullptr},
    {k7700::DT_IMAGE, &lang::MeasDlg::DataTypeImage, nullptr},
    {k7700::DT_MCSA, &lang::MeasDlg::DataTypeMcsa, nullptr},
    {k7700::DT_COMPLEX_SMAX, &lang::MeasDlg::DataTypeComplexSmax, nullptr},
    {k7700::DT_DENSITY, &lang::MeasDlg::DataTypeDensity, nullptr},
    {k7700::DT_MIN_MAX, &lang::MeasDlg::DataTypeMinMax, nullptr},
    {k7700::DT_ZOKT_DEMOD_TIME, &lang::MeasDlg::DataTypeZoktDemodTime, nullptr},
    {k7700::DT_ZOKT_SPEC, nullptr, L"Zokt spectrum"},
    {k7700::DT_ZOKT_DEMOD_SPEC, &lang::MeasDlg::DataTypeZoktDemodSpec, nullptr},
    {k7700::DT_ZOKT_WIDEBAND, nullptr, L"Zokt overall"},
    {k7700::DT_ZOKT_DEMOD_WIDEBAND, nullptr, L"Zokt g-demod overall"},
    {k7700::DT_SORVU_POINT, &lang::MeasDlg::DataTypeSorvuPoint, nullptr},
    {k7700::DT_VFD_BEARING, &lang::MeasDlg::DataTypeVfdBearing, nullptr},
    {k7700::DT_VFD_BEARING_SPEC, nullptr, L"vfd bearing spectrum"},
    {k7700::DT_ORDER_TIME, nullptr, L"order time"},
    {k7700::DT_ORDER_ANALYZER, nullptr, L"order analyzer"},
};
// clang-format on

} // namespace

void DataTypeText(CString& out, k7700::DataType type)
{
    for (const DataTypeName& name : kNames) {
        // The order of the rows has no influence on the result as long as each type occurs once.
        if (name.type != type)
            continue;
        // The language function has priority over the fixed name. For DT_ZOKT_SPEC the function is
        // null, so the result is "Zokt spectrum".
        out = name.text != nullptr ? CString(name.text()) : CString(name.english);
        return;
    }
    // Reached only after the whole table has been passed, so a new type shows the unknown text
    // until it gets a row.
    out = UnknownValueText();
}

CString DataTypeText(k7700::DataType type)
{
    CString text;
    DataTypeText(text, type);
    return text;
}

CString DataTypeMessage(const std::wstring& format, int type)
{
    CString text;
    // The format must hold exactly one %s for a wide text, as nothing here checks it. The name is
    // a temporary that lives to the end of the full expression, so its pointer stays valid while
    // Format reads it. A number without a row puts the unknown text into the message.
    text.Format(format.c_str(),
                static_cast<const wchar_t*>(DataTypeText(static_cast<k7700::DataType>(type))));
    return text;
}
