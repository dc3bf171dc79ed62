/*
 * Builds the object that delivers a machine speed from a parameter set, and hands out the same
 * object again for equal sets. Create does the lookup, the logging and the catching of exceptions,
 * while Make chooses by kind and connects the source to a hardware module, a spectrum processor or
 * a server id. A source derived from the line frequency goes back through Create for its inner
 * source. Failure is reported as a null pointer plus log lines, and Clear forgets what was made.
 */
#include "engine/speedsourcecreator.h"

#include <exception>

#include "core/base/json.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "engine/hwmodul.h"

using SignalAnalysis::SpeedSource;

namespace
{

// A channel count of 0 would divide by zero: such an instrument has no
// module for any channel.
void split_channel(int32_t channel, uint32_t perModul, int32_t& address, int32_t& modulChannel)
{
    const int32_t n = perModul > 0 ? static_cast<int32_t>(perModul) : 1;
    // With 4 channels per module, channel 5 is channel 1 of module 1. A negative channel gives -1
    // for both, which ModulAt later turns into a failure.
    address = channel >= 0 ? channel / n : -1;
    modulChannel = channel >= 0 ? channel % n : -1;
}

template <class T> const T* as(const k7700::SpeedSourceParam& set)
{
    // The kind a set reports and its actual class are separate facts, so the cast is checked; on a
    // mismatch the callers give up with a null source. The pointer returned refers to the caller's
    // set and owns nothing.
    const T* typed = dynamic_cast<const T*>(&set);
    if (typed == nullptr)
        MainLog.LogFormat(0, L"MeasEngine::CreateSpeedSource: error uncompatible params");
    return typed;
}

} // namespace

// Either lookup may be empty: both are tested before they are called, and an empty one counts as
// nothing found.
SpeedSourceCreator::SpeedSourceCreator(Instrument& instrument, ModulLookup modul, SpectrumLookup spectrum,
                                       double tolerancePercent)
    : instrument_(instrument), modul_(std::move(modul)), spectrum_(std::move(spectrum)),
      tolerancePercent_(tolerancePercent)
{
}

std::shared_ptr<SpeedSource> SpeedSourceCreator::Create(const k7700::SpeedSourceParam* set)
{
    // No set and the common kind both yield null before anything is logged or remembered.
    if (set == nullptr || set->GetKind() == k7700::SPEED_SOURCE_COMMON)
        return nullptr;
    const std::string json = k7700::json_to_string(k7700::WriteTypedJson(set));
    MainLog.LogFormat(-1, L"MeasEngine::CreateSpeedSource: %s", CString(json.c_str()).GetString());
    // Sets are compared by content, not by address. An entry whose creation failed holds a null
    // source and is passed over, so the same request is tried again next time.
    for (const auto& [copy, source] : made_)
        if (source && copy->Equals(*set)) {
            MainLog.LogFormat(-1, L"MeasEngine::CreateSpeedSource: already created");
            return source;
        }
    std::shared_ptr<SpeedSource> source;
    try {
        // Make may call Create again and thereby append to made_. That is harmless to the loop
        // above, which has finished, and the reason not to move this call inside it.
        source = Make(*set);
    } catch (const std::exception& e) {
        MainLog.LogFormat(0, L"MeasEngine::CreateSpeedSource: unknown error");
        MainLog.LogFormat(0, L"%s", CString(e.what()).GetString());
        source = nullptr;
    }
    MainLog.LogFormat(-1, source ? L"MeasEngine::CreateSpeedSource: created"
                                 : L"MeasEngine::CreateSpeedSource: not created");
    // The clone keeps the key valid after the caller changes or frees its set. An inner source
    // made on the way is entered before the outer one, and it stays even when the outer one fails.
    made_.emplace_back(set->Clone(), source);
    return source;
}

std::shared_ptr<SignalAnalysis::ValueSpeedSource> SpeedSourceCreator::ServerSource(int32_t id) const
{
    // Null for an id for which no server source was created since the last Clear.
    const auto found = server_.find(id);
    return found != server_.end() ? found->second : nullptr;
}

void SpeedSourceCreator::Clear()
{
    // Sources still held elsewhere live on, but a later Create with an equal set builds a new one,
    // and ServerSource no longer finds the old.
    made_.clear();
    server_.clear();
}

HwModul* SpeedSourceCreator::ModulAt(int32_t address)
{
    // The address is tested before the cast, since -1 would become a huge unsigned index. A
    // missing module, missing settings and an empty lookup end in the same log line and null.
    ModulSettings* settings = address >= 0 ? instrument_.GetModul(static_cast<uint32_t>(address)) : nullptr;
    HwModul* modul = settings != nullptr && modul_ ? modul_(settings) : nullptr;
    if (modul == nullptr)
        MainLog.LogFormat(0, L"MeasEngine::CreateSpeedSource error: hw module not found");
    return modul;
}

double SpeedSourceCreator::MinimumSpeed(int32_t address) const
{
    const ModulSettings* settings =
        address >= 0 ? static_cast<const Instrument&>(instrument_).GetModul(static_cast<uint32_t>(address))
                     : nullptr;
    // Tacho record 0 supplies the limit for DC and AC sources too. Without a module or a record
    // the default tacho's limit applies, so a bad address passes here and is rejected by ModulAt.
    const k7700::SensorTacho* tacho = settings != nullptr ? settings->GetTachoRecord(0) : nullptr;
    return (tacho != nullptr ? *tacho : k7700::SensorTacho::Default()).minSpeedHz;
}

SignalAnalysis::DataProcessorSpec* SpeedSourceCreator::SpectrumProcessor(int32_t acChannel)
{
    // The lookup takes the instrument-wide channel, not the module's channel that split_channel
    // yields.
    SignalAnalysis::DataProcessorSpec* processor = spectrum_ ? spectrum_(acChannel) : nullptr;
    if (processor == nullptr)
        MainLog.LogFormat(0, L"MeasEngine::CreateSpeedSource error: spectrum dp not created");
    return processor;
}

std::shared_ptr<SpeedSource> SpeedSourceCreator::Make(const k7700::SpeedSourceParam& set)
{
    int32_t address = 0;
    int32_t modulChannel = 0;
    switch (set.GetKind()) {
    case k7700::SPEED_SOURCE_NO_SPEED:
        // A source that reports 0 is a valid result, unlike the null returned for a failure.
        return std::make_shared<SignalAnalysis::ValueSpeedSource>(0.0);
    case k7700::SPEED_SOURCE_DC: {
        const auto* p = as<k7700::SpeedSourceDcParam>(set);
        if (p == nullptr)
            return nullptr;
        split_channel(p->channel, instrument_.GetDcPerModul(), address, modulChannel);
        MainLog.LogFormat(-1,
                          L"MeasEngine::CreateSpeedSource DC: dcChannel = %d, addr = %d, modulChannel = %d",
                          p->channel, address, modulChannel);
        // The source is handed to the module only after the module has been found; on failure it
        // is simply released here and no module knows of it.
        auto source = std::make_shared<SignalAnalysis::DcSpeedSource>(modulChannel, MinimumSpeed(address));
        HwModul* modul = ModulAt(address);
        if (modul == nullptr)
            return nullptr;
        modul->AddDcSpeedSource(source);
        return source;
    }
    case k7700::SPEED_SOURCE_VALUE: {
        const auto* p = as<k7700::SpeedSourceValueParam>(set);
        // A constant speed needs neither module nor processor, so it fails just on a mismatched
        // set.
        return p != nullptr ? std::make_shared<SignalAnalysis::ValueSpeedSource>(p->value) : nullptr;
    }
    case k7700::SPEED_SOURCE_AC_SIGNAL: {
        const auto* p = as<k7700::SpeedSourceAcSignalParam>(set);
        if (p == nullptr)
            return nullptr;
        split_channel(p->channel, instrument_.GetAcPerModul(), address, modulChannel);
        MainLog.LogFormat(-1,
                          L"MeasEngine::CreateSpeedSource AC: acChannel = %d, addr = %d, modulChannel = %d",
                          p->channel, address, modulChannel);
        auto source =
            std::make_shared<SignalAnalysis::AcSignalSpeedSource>(modulChannel, MinimumSpeed(address));
        HwModul* modul = ModulAt(address);
        if (modul == nullptr)
            return nullptr;
        modul->AddAcSpeedSource(source);
        return source;
    }
    case k7700::SPEED_SOURCE_SPECTRUM: {
        const auto* p = as<k7700::SpeedSourceSpectrumParam>(set);
        SignalAnalysis::DataProcessorSpec* processor = p != nullptr ? SpectrumProcessor(p->channel) : nullptr;
        if (processor == nullptr)
            return nullptr;
        // The threshold is passed on squared: a minimum RMS of 0.5 arrives as 0.25.
        return std::make_shared<SignalAnalysis::SpectrumSpeedSource>(
            *processor,
            std::make_shared<SignalAnalysis::SpeedIntervalValues>(p->minimumSpeed, p->maximumSpeed),
            p->minimumPeakRms * p->minimumPeakRms);
    }
    case k7700::SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ: {
        const auto* p = as<k7700::SpeedSourceSpectrumWithLineFreqParam>(set);
        SignalAnalysis::DataProcessorSpec* processor = p != nullptr ? SpectrumProcessor(p->channel) : nullptr;
        if (processor == nullptr)
            return nullptr;
        MainLog.LogFormat(-1, L"MeasEngine::CreateSpeedSource: creating speed source for line freq...");
        // Going through Create rather than Make lets this source share an equal one made earlier.
        // An absent inner set or one of the common kind gives null, and the whole request then
        // fails.
        std::shared_ptr<SpeedSource> line = Create(p->lineFreqSource.get());
        if (!line) {
            MainLog.LogFormat(0,
                              L"MeasEngine::CreateSpeedSource error: speed source for line freq not created");
            return nullptr;
        }
        MainLog.LogFormat(-1, L"MeasEngine::CreateSpeedSource: speed source for line freq created");
        // Here the search interval is tied to the inner source, with the coefficient and the
        // creator's tolerance in percent, where the plain spectrum kind uses two fixed limits.
        auto interval = std::make_shared<SignalAnalysis::SpeedIntervalSpeedSource>(
            std::move(line), p->lineFreqCoef, tolerancePercent_);
        return std::make_shared<SignalAnalysis::SpectrumSpeedSource>(*processor, std::move(interval),
                                                                     p->minimumPeakRms * p->minimumPeakRms);
    }
    case k7700::SPEED_SOURCE_TACHO: {
        const auto* p = as<k7700::SpeedSourceTachoParam>(set);
        if (p == nullptr)
            return nullptr;
        MainLog.LogFormat(-1, L"MeasEngine::CreateSpeedSource Tacho: addr = %d", p->board);
        auto source = std::make_shared<SignalAnalysis::TachoSpeedSource>();
        // The set names the board directly, so no channel is split and no minimum speed is looked
        // up.
        HwModul* modul = ModulAt(p->board);
        if (modul == nullptr)
            return nullptr;
        modul->AddTachoSpeedSource(source);
        return source;
    }
    case k7700::SPEED_SOURCE_SERVER: {
        const auto* p = as<k7700::SpeedSourceServerParam>(set);
        if (p == nullptr)
            return nullptr;
        MainLog.LogFormat(-1, L"MeasEngine::CreateSpeedSource server: id = %d", p->id);
        auto source = std::make_shared<SignalAnalysis::ValueSpeedSource>();
        // Entering it under its id is what lets ServerSource find it for new values. A second set
        // with the same id but other content replaces the entry, while the earlier source stays in
        // made_.
        server_[p->id] = source;
        return source;
    }
    default:
        // A kind not handled above ends as a failed creation, which Create logs and remembers with
        // a null source.
        return nullptr;
    }
}
