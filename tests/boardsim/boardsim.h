#pragma once
// The control interface of the simulated measurement board, a shared
// library with the D2XX entry points that the program loads through its FTDI
// driver loader like the real driver. Tests reach these functions by opening
// the same library again (dlopen returns the loaded one) and looking them up.
//
// Boards 0..7 answer to the descriptions "KR7" (board 0) and "KR7_<n>" and
// to the serial numbers "KR7SIM0<n>"; the second instrument answers to "ZZ"
// once kr7sim_set_tremix enabled it. At load the environment may set the
// number of boards ($KR7SIM_BOARDS, default 1) and the pace
// ($KR7SIM_PACE, default 1: real time; 0: as fast as it is read).
// $KR7SIM_RIG names a rig file (tests/boardsim/rig.h) with the boards'
// signals and the channel factors of their set-up answers, read at load and
// again at every set-up and start command; its signals replace whatever the
// kr7sim_set_* functions set. $KR7SIM_FLASH names a file that holds the
// flash (528 bytes) after every write, for a test outside the program. The tacho bits
// mark one sample a turn, where the tacho's square wave rises (the board's
// trigger output), as the program's speed estimator reads them.

#include <cstdint>

namespace boardsim
{

// kr7sim_damage_block kinds.
enum Damage : int32_t {
    DAMAGE_CHECK_BYTE = 1, // the header's check byte is wrong
    DAMAGE_GAP = 2,        // the block number skips one
    DAMAGE_DROP = 3,       // the block is not sent at all (a gap follows)
    DAMAGE_SIGNATURE = 4,  // the header's signature is wrong
};

// kr7sim_fail_setups kinds: how the next set-up commands are answered.
enum SetupFault : int32_t {
    SETUP_ANSWER_ERROR = 1, // byte 1 is 0xEF: the board wants a reset
    SETUP_ANSWER_XOR = 2,   // the answer's check byte is wrong
    SETUP_NO_ANSWER = 3,
};

} // namespace boardsim

extern "C" {
// All boards back to their defaults: `boards` present, tones of 50 + 100·c
// + 10·b Hz at 1000000 counts, noise of ±1000 counts seeded with 1, DC
// words 0x1000 + c, a 25 Hz tacho, no faults, no damage; second instrument
// off. A set-up is answered with the six board values of a calibrated board,
// 1.0 each. (A rig file applies again at the next start command.)
void kr7sim_reset(int32_t boards);
void kr7sim_set_pace(double factor);
void kr7sim_set_tone(int32_t board, int32_t channel, double hz, double amplitude);
void kr7sim_set_noise(int32_t board, uint64_t seed, int32_t amplitude);
void kr7sim_set_dc(int32_t board, int32_t channel, uint16_t word);
// The statistics answer: the tacho period (bytes 30-33), the battery word
// (18-19), the inner (26-27) and outer (28-29) temperature words. Reset:
// 503316 (25 Hz), 56722 (7.40 V), 15408 (35.0 °C), 14758 (22.0 °C). From
// then on the board answers every read while it is in the statistics mode
// (before: one answer per command).
void kr7sim_set_stat(int32_t board, uint32_t period, uint16_t battery, uint16_t inner, uint16_t outer);
// Bit c (0..3): ICP fault of channel c in every following block header.
void kr7sim_set_icp_faults(int32_t board, uint32_t bits);
// Damages block `block` (counted from 0 at each start command).
void kr7sim_damage_block(int32_t board, uint32_t block, int32_t kind);
// A silent board takes every write and answers nothing.
void kr7sim_set_silent(int32_t board, int32_t on);
// Reads and writes fail with FT_IO_ERROR.
void kr7sim_set_io_error(int32_t board, int32_t on);
// The next `count` writes of a command packet whose first byte is `code`
// fail with FT_IO_ERROR (the command is not taken).
void kr7sim_fail_writes(int32_t board, uint8_t code, int32_t count);
void kr7sim_set_present(int32_t board, int32_t on);
// The state query answers "reset first" until a reset command came.
void kr7sim_set_needs_reset(int32_t board, int32_t on);
void kr7sim_fail_setups(int32_t board, int32_t count, int32_t kind);
void kr7sim_set_access_code(const char* code);
// The second instrument streams blocks of `channelMask` at `rate`, starting
// `leadBytes` bytes before a block header.
void kr7sim_set_tremix(uint32_t channelMask, int32_t rate, int32_t leadBytes);

// The signal of a channel at sample n of the last stream (counted from its
// start command, at the rate it started with), in
// counts of the 24-bit samples.
int32_t kr7sim_sample(int32_t board, int32_t channel, uint64_t n);
// The noise values of `count` samples from sample n on, computed the way a
// block's values are (a run at a time, on the processor's vector copy):
// SplitMix64 of key ^ (n + i) modulo `span`, less `noise`. Returns `count`,
// or 0 (nothing written) for a span of 0 or of 2^20 and more, which blocks
// take sample by sample instead.
int32_t kr7sim_noise_run(uint64_t key, uint64_t n, int32_t count, uint64_t span, int32_t noise, int32_t* out);
// The set-up packets received; the last one into `packet` (62 bytes).
int32_t kr7sim_last_setup(int32_t board, uint8_t* packet);
// Every command code received, in order; returns how many there were.
int32_t kr7sim_commands(int32_t board, uint8_t* codes, int32_t capacity);
int32_t kr7sim_latency(int32_t board);
int32_t kr7sim_is_streaming(int32_t board);
// Bytes of the stream handed out by reads since the last start.
uint64_t kr7sim_released(int32_t board);
int32_t kr7sim_open_handles();
// The flash content (528 bytes) and its number of writes.
int32_t kr7sim_flash(uint8_t* content);
}
