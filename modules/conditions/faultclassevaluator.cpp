/*
 * Turns each result of a point into a zero-length sample for a long-term averager; the factory at
 * the end builds one evaluator per slot, whose constructor takes the four averaging spans from the
 * global settings.
 */
#include "modules/conditions/faultclassevaluator.h"

namespace k7700
{
namespace
{

// FILETIME counts in steps of 100 ns, so an interval of 60 seconds becomes 600000000 ticks.
constexpr uint64_t kTicksPerSecond = 10000000ULL;

uint64_t span(int index)
{
    return uint64_t(GlobalLongTermSettings().intervals[size_t(index)]) * kTicksPerSecond;
}

} // namespace

FaultClassEvaluator::FaultClassEvaluator(SorvuPointRecord& slot, const std::wstring& backupPath)
    : averager_(slot, backupPath, true, 1, span(0), span(1), span(2), span(3))
{
}

void FaultClassEvaluator::Add(const sys::FILETIME& time, double value, uint32_t status, bool counts)
{
    LongTermSample sample;
    sample.begin = time;
    sample.end = time;
    sample.value = value;
    sample.status = status;
    sample.valid = counts ? 1 : 0;
    averager_.AddSample(sample);
}

SignalAnalysis::FaultClassEvaluatorFactory long_term_evaluators()
{
    return [](SorvuPointRecord& slot, const SignalAnalysis::FaultClassName& name) {
        return std::make_unique<FaultClassEvaluator>(
            slot, MakeLongTermBackupPath(name.point, name.id, name.channel, name.faultClass));
    };
}

} // namespace k7700
