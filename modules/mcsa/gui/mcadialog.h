#pragma once
// The motor-current settings: the phases and their channels, the pole
// pairs, the rotor bars, the line and the speed frequency, as the rows of a
// motor-current cell, each checked as the cell's parameter checks it.

#include "model/celltype/datacelltype.h"
#include "model/celltype/paramlist.h"
#include "ui/dialogs/paramsnewdlg.h"

#include <memory>

struct McaCellRecord {
    // A motor-current cell with `params`, the instrument's AC channels as
    // its channel choices.
    explicit McaCellRecord(const k7700::McsaParams& params = k7700::McsaParams{});
    k7700::ParamList ToParamList() { return cell.ToParamList(conditions, true); }

    k7700::DataCellTypeParam cell;
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> conditions;
};

using McaDialog = ParamsNewDlgTemplate<McaCellRecord>;
