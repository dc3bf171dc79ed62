#pragma once
// The texts of a whole measurement from its data-cell type record: the
// value text of each parameter row and the one-line description that names
// a measurement created without a name.

#include <cstdint>

#include "platform/sys/cstring.h"

namespace k7700
{
struct DataCellTypeParam;
} // namespace k7700

// MissingValueText when the record's effective type has no such field (and
// always for row 49); UnknownValueText for a row without a value text (3,
// 4, 6, 10, 23 to 25, 30, 41, 42, 50, 60, 61, anything outside 1 to 62).
// `always` goes to the band-limit rows: a limit of 0 is written as 0 with it
// set and as MeasDlg.FminNone without.
void ParamValueText(CString& out, int32_t row, const k7700::DataCellTypeParam& type, bool always);
CString ParamValueText(int32_t row, const k7700::DataCellTypeParam& type, bool always);

// A compact one-line description: a fixed English keyword of the type, the
// channels after "ch:" and the parameters that tell the measurement from
// others of its type ("time ch:1 B:0-1000Hz FS:2560Hz NS:1024"); a value
// typed in by hand gives MeasDlg.ManualEntry. `ownType` clear describes the
// inner type of a density or min/max record; `cut` keeps the first 49
// characters of a longer text.
void MeasDescriptionText(CString& out, const k7700::DataCellTypeParam& type, bool ownType, bool cut);
CString MeasDescriptionText(const k7700::DataCellTypeParam& type, bool ownType, bool cut);
