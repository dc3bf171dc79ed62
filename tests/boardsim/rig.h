#pragma once
// The rig file of the simulated board: the signals a test puts on the
// boards' inputs ($KR7SIM_RIG names it), and the signal itself as a function
// of the time since the start command. The file is lines "key = numbers",
// '#' starts a comment, in sections "[board N]", "[board N channel C]" and
// "[rotor]" (boards and channels counted from 1); docs/rig.md describes it.

#include <complex>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace boardsim
{

constexpr int32_t kRigBoards = 8;
constexpr int32_t kRigChannels = 4;

// A·sin(2π·hz·t + phase).
struct RigTone {
    double hz = 0.0;
    double amplitude = 0.0; // peak counts
    double phase = 0.0;     // degrees at the start command
};

// A·cos(2π·order·(turns since the first rising edge) − lag): the peak comes
// lag / order degrees of a turn after each rising edge of the tacho.
struct RigOrder {
    double order = 1.0;
    double amplitude = 0.0; // peak counts
    double lag = 0.0;       // degrees
};

// Every `every` seconds from 0.5 s on: A·e^(−τ/tau)·sin(2π·hz·τ), τ the time
// since the impact.
struct RigImpact {
    double every = 1.0; // s
    double hz = 0.0;
    double amplitude = 0.0; // peak counts at the impact
    double tau = 1.0;       // s
};

// A motor phase current, A·sin(2π·line·t), with rotor-bar sidebands of
// `sideband` peak counts at line·(1 ± 2·slip). The poles name the motor (its
// shaft turns at 2·line·(1 − slip) / poles); the current does not use them.
struct RigCurrent {
    double line = 50.0; // Hz
    double amplitude = 0.0;
    double slip = 0.0;
    double poles = 2.0;
    double sideband = 0.0;
};

// The tacho input's speed: `from` Hz at the start command, rising or falling
// linearly to `to` Hz over `seconds`, then held (seconds 0: constant).
// A square wave with one rising edge a turn, at half a turn, 1.5 turns, ...
struct RigTacho {
    double from = 25.0;
    double to = 25.0;
    double seconds = 0.0;

    bool Constant() const { return seconds <= 0.0 || from == to; }
    // Turns since the start command at time t (s).
    double Turns(double t) const;
    // Hz at time t.
    double Speed(double t) const;
};

// What one channel carries besides the noise.
struct ChannelSignal {
    std::vector<RigTone> tones;
    std::vector<RigOrder> orders;
    std::vector<RigImpact> impacts;
    std::vector<RigCurrent> currents;

    // In counts at time t (s), not rounded; the order tones follow `tacho`
    // and are silent on a shaft that stands (a constant 0 Hz).
    double Value(const RigTacho& tacho, double t) const;
};

struct RigChannel {
    bool listed = false; // a section names the channel: its signal replaces the default tone
    ChannelSignal signal;
    std::optional<uint16_t> dc;
    // The channel's factor that the board reports in its set-up answer (1.0
    // on a calibrated board), by which the program scales the channel's
    // samples.
    std::optional<double> gain;
    // The channel's sensor draws no ICP supply current: the board sets the
    // channel's fault bit in every block header ("icp fault = 1").
    bool icpFault = false;
};

struct RigBoard {
    std::optional<int32_t> noise; // peak counts
    uint64_t seed = 1;
    std::optional<RigTacho> tacho;
    RigChannel channels[kRigChannels];
};

// A rotor whose 1x vibration at a channel is the sum over the planes of the
// influence coefficient times the plane's unbalance and weights.
struct RigRotor {
    std::map<int32_t, std::complex<double>> planes; // grams at an angle, weights included
    struct Influence {
        int32_t board = 0;   // from 0
        int32_t channel = 0; // from 0
        int32_t plane = 1;
        std::complex<double> coefficient; // peak counts per gram at the angle of lag
    };
    std::vector<Influence> influences;

    // The order-1 tone of a channel; none when no coefficient names it.
    std::optional<RigOrder> OrderOf(int32_t board, int32_t channel) const;
};

struct Rig {
    RigBoard boards[kRigBoards];
    RigRotor rotor;
};

// The rig of a file's text; false with "line N: ..." in `error` at the first
// line that cannot be read (`rig` is then undefined).
bool ParseRig(const std::string& text, Rig& rig, std::string& error);
// The rig of a file; false with the reason in `error` when it cannot be read
// or parsed.
bool LoadRig(const std::string& path, Rig& rig, std::string& error);

} // namespace boardsim
