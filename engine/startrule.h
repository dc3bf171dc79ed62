#pragma once
// When a hardware module starts the next reading of its processors: the
// start modes of the module settings (0 and 1 when any processor waits, 2
// when all wait, 3 after a time change, 4 after a speed change, 5 and 6 on
// the control key, 7 after a time or a speed change), the speed window that
// holds every start back, and the remaining delay of a time-change start.

#include <cfloat>
#include <cstdint>

struct StartRule {
    int32_t mode = 0;
    // Readings start only while the speed (Hz) lies inside this window.
    double speedMin = 0.0;
    double speedMax = FLT_MAX;
    double speedChange = 0.0; // Hz between starts (modes 4 and 7)
    int64_t timeChange = 0;   // 100 ns between starts (modes 3 and 7)
};

struct StartInputs {
    bool anyWaiting = false;
    bool allWaiting = false;
    double speed = 0.0;
    double lastStartSpeed = -DBL_MAX; // until the first start
    int64_t sinceLastStart = 0;       // 100 ns
    bool controlPressed = false;
};

struct StartDecision {
    bool start = false;
    bool speedOutside = false;
    // 100 ns still to wait for a time-change start (modes 3 and 7); 0 once
    // the time has passed.
    int64_t remainingDelay = 0;
};

StartDecision decide_start(const StartRule& rule, const StartInputs& in);

// How a processor takes part in its module's start logic, from its cell.
struct StartRole {
    // Processors of one non-zero start group start together: none of them
    // starts a reading before every member waits for one.
    int32_t startGroup = 0;
    // Processors of one non-zero retrigger group share one may-start flag
    // per block: while a member is still reading, no member starts.
    int32_t retrigGroup = 0;
    // The cell carries a condition: its processor runs its own start gate
    // at every block it waits, and the other processors start only once
    // every conditional processor has stored a reading in the pass. Its
    // idleness keeps no module waiting and the count-down does not follow
    // it.
    bool conditional = false;
    // Made for another processor (a master a dependent computes from, the
    // spectrum of a speed source): the count-down does not follow it.
    bool additional = false;
};
