#pragma once
// The texts of a measurement that depend on its data-cell type record: the
// numbers of its channels, the captions of its channel rows and the band
// part of its description. Each picks the record's fields by the effective
// type (the inner type of a density or min/max record) and hands them to
// the formatters of text/channelnames.h and text/fixedformat.h, so no
// caller has to know where a type keeps its channels or its band.

#include <cstdint>

#include "platform/sys/cstring.h"

namespace k7700
{
struct DataCellTypeParam;
} // namespace k7700

// The first channel's number and, when the record has a second channel,
// the separator and the second one's ("01-02"), each as the input kind of
// the effective type names it (TypedChannelNumberText). A record without a
// channel (a value typed in by hand among them) gives an empty text.
CString MeasChannelsText(const k7700::DataCellTypeParam& type, int32_t width, const CString& separator);
void MeasChannelsText(CString& out, const k7700::DataCellTypeParam& type, int32_t width,
                      const CString& separator);

// The names of the measurement's channels ("AC 1", "DC 2"; binary and tacho
// inputs by their number), each written through `format` (one "%s"), the
// second one, when the record has one, behind the separator. The effective
// type decides the kind of input. No first channel gives an empty text.
CString ChannelsText(const k7700::DataCellTypeParam& type, const CString& format, const CString& separator);

// Captions of the channel rows by the effective type. A spectrum (4, 54)
// passes its full-spectrum flag and an order spectrum (29) its two-channel
// flag as the choice between "Channel A" and "Channel"; the third caption
// leaves the out text as it is for every type but motor current (32).
void FirstChannelCaption(CString& out, const k7700::DataCellTypeParam& type);
void SecondChannelCaption(CString& out, const k7700::DataCellTypeParam& type);
void ThirdChannelCaption(CString& out, const k7700::DataCellTypeParam& type);

// BandText of the record's band (GetFmin and GetFmax: no lower limit for a
// zoomed spectrum, none at all for a type without a band) and its sampling
// rate.
CString BandText(const k7700::DataCellTypeParam& type, bool rangeForm);
// BminText of the lower limit of the demodulation band: the Zokt one of 7,
// 8, 48 and 50, else the envelope one of 12, 13, 14, 47, 49 and 51; an
// empty text for every other type.
CString BminText(const k7700::DataCellTypeParam& type);

// The name of a measurement-parameter row (`row` 1 to 62, the rows of the
// parameter dialogs) for the record: some names depend on the effective
// type, the full-spectrum, trigger and density settings; frequency rows
// carry the user's frequency unit. Rows 9 (for a type other than 32) and 49
// leave `out` as it is; rows without a name give UnknownValueText.
void ParamNameText(CString& out, int32_t row, const k7700::DataCellTypeParam& type);
CString ParamNameText(int32_t row, const k7700::DataCellTypeParam& type);
