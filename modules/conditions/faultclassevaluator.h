#pragma once
// The long-term evaluation of one fault class of a Sorvu point: every
// result of the point becomes a sample of the class's long-term averager at
// the result's time, so that the slot's live value and its four averages
// follow the point. The averager's state file
// is named after the point, its id, its channel and the class, in the
// "Averaging" folder.

#include <memory>

#include "dsp/processors/faultclassevaluator.h"
#include "modules/conditions/longtermaverager.h"

namespace k7700
{

class FaultClassEvaluator : public SignalAnalysis::IFaultClassEvaluator
{
  public:
    // The four spans are those of the settings (seconds); `backupPath`
    // empty keeps no state file.
    FaultClassEvaluator(SorvuPointRecord& slot, const std::wstring& backupPath);

    // The result is a sample that begins and ends at its time.
    void Add(const sys::FILETIME& time, double value, uint32_t status, bool counts) override;

  private:
    LongTermAverager averager_;
};

// What the program installs for the points (DataProcessorSorvu::
// InstallEvaluators): evaluators with their state files.
SignalAnalysis::FaultClassEvaluatorFactory long_term_evaluators();

} // namespace k7700
