/*
 * Binds the simulator's C functions at run time and offers each as a callable member, so a test
 * writes sim.reset(2) as if it were a method. The constructor opens the library and fills every
 * slot or throws, so a constructed object has no null slot. The simulated board's state belongs to
 * the library, not to this object, so two objects on the same loaded library steer the same
 * boards.
 */
#pragma once
// The control functions of the simulated measurement board
// (tests/boardsim/boardsim.h), looked up in the library the driver loader
// loaded: opening the same path again gives the same loaded library.

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "kr7_test_paths.h"
#include "tests/boardsim/boardsim.h"

class BoardSimControl
{
  public:
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the open
    // and not a later call. RTLD_LOCAL keeps its symbols from resolving references in libraries
    // loaded later.
    explicit BoardSimControl(const char* path = KR7_BOARDSIM_PATH)
        : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_ == nullptr)
            throw std::runtime_error(std::string("board simulator: ") + dlerror());
        Bind(reset, "kr7sim_reset");
        Bind(setPace, "kr7sim_set_pace");
        Bind(setTone, "kr7sim_set_tone");
        Bind(setNoise, "kr7sim_set_noise");
        Bind(setDc, "kr7sim_set_dc");
        Bind(setStat, "kr7sim_set_stat");
        Bind(setIcpFaults, "kr7sim_set_icp_faults");
        Bind(damageBlock, "kr7sim_damage_block");
        Bind(setSilent, "kr7sim_set_silent");
        Bind(setIoError, "kr7sim_set_io_error");
        Bind(failWrites, "kr7sim_fail_writes");
        Bind(setPresent, "kr7sim_set_present");
        Bind(setNeedsReset, "kr7sim_set_needs_reset");
        Bind(failSetups, "kr7sim_fail_setups");
        Bind(setAccessCode, "kr7sim_set_access_code");
        Bind(setTremix, "kr7sim_set_tremix");
        Bind(sample, "kr7sim_sample");
        Bind(noiseRun, "kr7sim_noise_run");
        Bind(lastSetup, "kr7sim_last_setup");
        Bind(commands, "kr7sim_commands");
        Bind(latency, "kr7sim_latency");
        Bind(isStreaming, "kr7sim_is_streaming");
        Bind(released, "kr7sim_released");
        Bind(openHandles, "kr7sim_open_handles");
        Bind(flash, "kr7sim_flash");
    }
    // Gives back only this object's reference; the library stays mapped while another opener holds
    // one. Pointers copied out of the slots must not outlive the last reference.
    ~BoardSimControl() { dlclose(handle_); }
    // A copy would close the same handle a second time.
    BoardSimControl(const BoardSimControl&) = delete;
    BoardSimControl& operator=(const BoardSimControl&) = delete;

    // decltype does not evaluate its operand, so these lines take the signature from the
    // simulator's header without needing the symbol at link time.
    decltype(&kr7sim_reset) reset = nullptr;
    decltype(&kr7sim_set_pace) setPace = nullptr;
    decltype(&kr7sim_set_tone) setTone = nullptr;
    decltype(&kr7sim_set_noise) setNoise = nullptr;
    decltype(&kr7sim_set_dc) setDc = nullptr;
    decltype(&kr7sim_set_stat) setStat = nullptr;
    decltype(&kr7sim_set_icp_faults) setIcpFaults = nullptr;
    decltype(&kr7sim_damage_block) damageBlock = nullptr;
    decltype(&kr7sim_set_silent) setSilent = nullptr;
    decltype(&kr7sim_set_io_error) setIoError = nullptr;
    decltype(&kr7sim_fail_writes) failWrites = nullptr;
    decltype(&kr7sim_set_present) setPresent = nullptr;
    decltype(&kr7sim_set_needs_reset) setNeedsReset = nullptr;
    decltype(&kr7sim_fail_setups) failSetups = nullptr;
    decltype(&kr7sim_set_access_code) setAccessCode = nullptr;
    decltype(&kr7sim_set_tremix) setTremix = nullptr;
    decltype(&kr7sim_sample) sample = nullptr;
    decltype(&kr7sim_noise_run) noiseRun = nullptr;
    decltype(&kr7sim_last_setup) lastSetup = nullptr;
    decltype(&kr7sim_commands) commands = nullptr;
    decltype(&kr7sim_latency) latency = nullptr;
    decltype(&kr7sim_is_streaming) isStreaming = nullptr;
    decltype(&kr7sim_released) released = nullptr;
    decltype(&kr7sim_open_handles) openHandles = nullptr;
    decltype(&kr7sim_flash) flash = nullptr;

  private:
    // P is deduced from the slot, which gives the cast its type. The compiler cannot compare the
    // name string with the slot, so a new function needs its member and its Bind line to name the
    // same symbol.
    template <typename P> void Bind(P& slot, const char* name)
    {
        slot = reinterpret_cast<P>(dlsym(handle_, name));
        if (slot == nullptr)
            throw std::runtime_error(std::string("board simulator lacks ") + name);
    }

    void* handle_;
};
