#pragma once
// The running speed of one machine, found in the spectra of its points: each
// member is a spectrum buffer whose record carries the point's nominal
// speed; the group searches the strongest peak around that speed in every
// member and takes the speed of the strongest of them. Reference-counted;
// the Sorvu points of the machine and the engine share it.

#include <cstdint>
#include <map>
#include <mutex>

namespace k7700
{
class DataBuffer;
class DataBufferSpec;
} // namespace k7700

namespace SignalAnalysis
{

class SpeedDetectionGroup
{
  public:
    // The engine passes noCaching false: the speed is kept until
    // Invalidate.
    SpeedDetectionGroup(int32_t machineId, bool noCaching);

    int32_t GetMachineId() const { return machineId_; }
    // A spectrum buffer joins the group (once); its peak at the running
    // speed lies at `speedOrder` times the speed. False for a buffer that
    // holds no spectrum.
    bool Add(k7700::DataBuffer* buffer, double speedOrder = 1.0);
    // Forgets the speed found; the module calls it once per block.
    void Invalidate();
    // The machine's speed (Hz): recomputed when not kept. 0 when no member
    // has a nominal speed.
    double GetSpeed();
    // The search tolerance around the nominal speed (Hz); the setting
    // "speed detection tolerance [Hz]" unless set.
    void SetTolerance(double hz);

  private:
    double Compute() const;

    int32_t machineId_;
    bool alwaysCache_;
    mutable std::mutex mutex_; // members and speed: modules and processors of several threads
    std::map<k7700::DataBufferSpec*, double> members_; // by address, with their speed order
    bool cached_ = true;
    double speed_ = 0.0;
    double tolerance_ = -1.0; // < 0: the global setting
};

} // namespace SignalAnalysis
