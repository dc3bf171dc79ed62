/*
 * Takes a data-cell type record apart and hands its values to the text functions of the same names
 * that work on plain numbers and flags. Channel texts and captions go by the effective type, so a
 * Density or MinMax cell reads like the type it condenses.
 */
#include "core/celltype/celltypetexts.h"

#include "core/celltype/datacelltype.h"
#include "text/channelnames.h"
#include "text/fixedformat.h"

namespace
{

// The flag that makes a spectrum or an order spectrum a measurement of two
// channels. A drive-bearing spectrum (54) keeps the spectrum's record.
bool TwoChannelFlag(const k7700::DataCellTypeParam& type)
{
    // The parameter record is that of the effective type, so the type must be settled before a
    // member is read. Types without a case here count as single-channel.
    switch (type.GetEffectiveType()) {
    case k7700::DT_SPEC:
    case k7700::DT_VFD_BEARING_SPEC:
        return type.params.spec.full;
    case k7700::DT_ORDER_SPECTRUM:
        return type.params.orderSpectrum.full;
    default:
        return false;
    }
}

} // namespace

void MeasChannelsText(CString& out, const k7700::DataCellTypeParam& type, int32_t width,
                      const CString& separator)
{
    MeasChannelsText(out, type.GetChannel(), type.GetChannel2(), type.GetEffectiveType(), width, separator);
}

CString MeasChannelsText(const k7700::DataCellTypeParam& type, int32_t width, const CString& separator)
{
    // Starts empty, so the result holds only what this one call puts into it.
    CString text;
    MeasChannelsText(text, type, width, separator);
    return text;
}

void FirstChannelCaption(CString& out, const k7700::DataCellTypeParam& type)
{
    FirstChannelCaption(out, type.GetEffectiveType(), TwoChannelFlag(type));
}

void SecondChannelCaption(CString& out, const k7700::DataCellTypeParam& type)
{
    SecondChannelCaption(out, type.GetEffectiveType());
}

void ThirdChannelCaption(CString& out, const k7700::DataCellTypeParam& type)
{
    ThirdChannelCaption(out, type.GetEffectiveType());
}

CString BandText(const k7700::DataCellTypeParam& type, bool rangeForm)
{
    return BandText(type.GetFmin(), type.GetFmax(), type.GetSampleRate(), rangeForm);
}

CString BminText(const k7700::DataCellTypeParam& type)
{
    return BminText(type.GetZoktFmin(), type.GetEnvFmin());
}
