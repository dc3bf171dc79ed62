/*
 * Decides from a rule and the present inputs whether a reading may start. The speed window comes
 * before every mode; after it the mode picks which of the waiting, time, speed and key conditions
 * count, and an unknown mode starts nothing.
 */
#include "engine/startrule.h"

#include <algorithm>
#include <cmath>

StartDecision decide_start(const StartRule& rule, const StartInputs& in)
{
    StartDecision d;
    // Computed before the window check, so it is also set when the speed is outside: a timeChange
    // of 50 with 20 elapsed leaves 30, and 50 or more leaves 0.
    d.remainingDelay = std::max<int64_t>(rule.timeChange - in.sinceLastStart, 0);
    if (in.speed < rule.speedMin || in.speed > rule.speedMax) {
        d.speedOutside = true;
        return d;
    }
    // With no start yet the last speed is -DBL_MAX: the difference is
    // infinite and the first start needs no change.
    const bool timePassed = d.remainingDelay == 0;
    const bool speedChanged = std::fabs(in.speed - in.lastStartSpeed) >= rule.speedChange;
    switch (rule.mode) {
    case 0:
    case 1:
        d.start = in.anyWaiting;
        break;
    case 2:
        d.start = in.allWaiting;
        break;
    case 3:
        d.start = in.allWaiting && timePassed;
        break;
    case 4:
        d.start = in.allWaiting && speedChanged;
        break;
    case 5:
        d.start = in.allWaiting && in.controlPressed;
        break;
    case 6:
        d.start = in.anyWaiting && in.controlPressed;
        break;
    case 7:
        d.start = in.allWaiting && (timePassed || speedChanged);
        break;
    default:
        break;
    }
    return d;
}
