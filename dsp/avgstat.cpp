/*
 * Picks the averaging class for a statistic and mode, and hands it over ready for its first
 * reading.
 */
#include "dsp/avgstat.h"

namespace SignalAnalysis
{
namespace
{

template <template <class> class Block, template <class> class Moving>
std::unique_ptr<AvgStat<double>> make(uint32_t n, bool moving)
{
    if (moving)
        return std::make_unique<Moving<double>>(n);
    return std::make_unique<Block<double>>(n);
}

// Detections measured as an RMS (RMS itself and the two scaled peak values)
// are averaged by energy.
bool rms_like(int detectType)
{
    return detectType == 0 || detectType == 6 || detectType == 7;
}

} // namespace

std::unique_ptr<AvgStat<double>> CreateAvgStat(uint32_t n, int averagingType, int detectType, bool moving)
{
    std::unique_ptr<AvgStat<double>> avg;
    switch (averagingType) {
    case 1:
        avg = make<AvgStatMax, AvgStatFloatMax>(n, moving);
        break;
    case 2:
        avg = make<AvgStatMin, AvgStatFloatMin>(n, moving);
        break;
    case 3:
        avg = make<AvgStatMed, AvgStatFloatMed>(n, moving);
        break;
    default:
        // The detection type matters only here; maximum, minimum and median ignore it. Readings 3
        // and 4 average to √12.5 ≈ 3.54 by energy, against 3.5 arithmetically.
        if (rms_like(detectType))
            avg = make<AvgStatSqr, AvgStatFloatSqr>(n, moving);
        else
            avg = make<AvgStatLin, AvgStatFloatLin>(n, moving);
        break;
    }
    // The constructor sets count to n, which IsComplete would take for a finished block. For n ≤ 1
    // that is left standing, since each reading is its own result.
    if (n > 1) {
        avg->count = 0;
        avg->Reset();
    }
    return avg;
}

std::unique_ptr<AvgStat<double>> CreateAvgStat(const uint32_t* n, const int* averagingType,
                                               const int* detectType, bool moving)
{
    return CreateAvgStat(n ? *n : 1u, averagingType ? *averagingType : 0, detectType ? *detectType : 1,
                         moving);
}

} // namespace SignalAnalysis
