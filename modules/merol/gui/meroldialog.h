#pragma once
// The fault-identification settings: the measured AC channel and the low
// cut-offs and limit factors of the velocity and acceleration values, as
// the rows of a fault-identification cell, each checked as the cell's
// parameter checks it.

#include "model/celltype/datacelltype.h"
#include "model/celltype/paramlist.h"
#include "ui/dialogs/paramsnewdlg.h"

#include <memory>

struct MerolCellRecord {
    // A fault-identification cell with `params`, the instrument's AC
    // channels as its channel choices.
    explicit MerolCellRecord(const k7700::MerolParams& params = k7700::MerolParams{});
    k7700::ParamList ToParamList() { return cell.ToParamList(conditions, true); }

    k7700::DataCellTypeParam cell;
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> conditions;
};

using MerolDialog = ParamsNewDlgTemplate<MerolCellRecord>;
