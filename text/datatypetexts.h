#pragma once
// The name of a data type as the user reads it: a word of the user's
// language for most types, the measurement core's English name for the few
// types that no language section names. File names and the messages of the
// parameter checks use it as the type's short name. Returning and into forms
// as in text/numberformat.h.

#include <string>

#include "core/base/datatype.h"
#include "platform/sys/cstring.h"

// MeasDlg.DataType... of the type ("spectrum", "orbit"); "Zokt spectrum",
// "Zokt overall", "Zokt g-demod overall", "vfd bearing spectrum", "order
// time" and "order analyzer" (never translated) for 48, 50, 51, 54, 55, 56;
// UnknownValueText for 0, 5, 8, 26, 36 to 46 and every other number.
CString DataTypeText(k7700::DataType type);
void DataTypeText(CString& out, k7700::DataType type);
// A message format with one %s filled with DataTypeText of the type
// ("measurement (%s) is not allowed with external trigger").
CString DataTypeMessage(const std::wstring& format, int type);
