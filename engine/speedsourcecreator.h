#pragma once
// Turns speed-source parameter sets into live speed sources: connects each
// to the module, channel or spectrum processor it listens to, and keeps
// every set made (with its source, or none) so that equal sets share one
// source. The measurement engine holds one for the life of a measurement.
//
// Threads: used on the page's thread while the engine is initialised,
// before the modules start; the sources it makes are then read and fed from
// the modules' threads (they guard themselves).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/speedsources.h"
#include "model/param/speedsource.h"

class HwModul;
class Instrument;
class ModulSettings;

class SpeedSourceCreator
{
  public:
    // The module of a settings record (made when missing); null when it
    // cannot be made.
    using ModulLookup = std::function<HwModul*(ModulSettings* modul)>;
    // The spectrum processor a spectrum source of a global AC channel
    // follows; null when there is none.
    using SpectrumLookup = std::function<SignalAnalysis::DataProcessorSpec*(int32_t acChannel)>;

    // tolerancePercent: the speed-detection tolerance [%] of line-frequency
    // intervals.
    SpeedSourceCreator(Instrument& instrument, ModulLookup modul, SpectrumLookup spectrum,
                       double tolerancePercent);

    // The source of a set; none for no set, a set of kind 0, or a set that
    // cannot be made (the reason is logged). Equal sets share one source.
    std::shared_ptr<SignalAnalysis::SpeedSource> Create(const k7700::SpeedSourceParam* set);
    // The server source of an id (the newest made for it); null when none.
    std::shared_ptr<SignalAnalysis::ValueSpeedSource> ServerSource(int32_t id) const;
    // Forgets every set and source.
    void Clear();

  private:
    std::shared_ptr<SignalAnalysis::SpeedSource> Make(const k7700::SpeedSourceParam& set);
    // The module at a module address; logs "hw module not found" when it
    // cannot be had.
    HwModul* ModulAt(int32_t address);
    double MinimumSpeed(int32_t address) const;
    // The spectrum processor of a global AC channel; logs "spectrum dp not
    // created" when there is none.
    SignalAnalysis::DataProcessorSpec* SpectrumProcessor(int32_t acChannel);

    Instrument& instrument_;
    ModulLookup modul_;
    SpectrumLookup spectrum_;
    double tolerancePercent_;
    std::vector<
        std::pair<std::unique_ptr<k7700::SpeedSourceParam>, std::shared_ptr<SignalAnalysis::SpeedSource>>>
        made_;
    std::map<int32_t, std::shared_ptr<SignalAnalysis::ValueSpeedSource>> server_;
};
