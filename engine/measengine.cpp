#include "engine/measengine.h"
#include "online/trendstore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>
#include <tuple>

#include "core/base/freqtables.h"
#include "core/base/textconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentname.h"
#include "device/instrument/modulsettings.h"
#include "device/links/multiplexer.h"
#include "device/links/temperatureboard.h"
#include "dsp/anglescounting.h"
#include "dsp/coeffiles.h"
#include "dsp/processors/densityprocessor.h"
#include "dsp/processors/innerreadingtap.h"
#include "dsp/processors/mcaprocessor.h"
#include "dsp/processors/merolprocessor.h"
#include "dsp/processors/sorvuprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/processors/ultrasoundprocessor.h"
#include "engine/cellsettings.h"
#include "engine/dataprocessorrecord.h"
#include "engine/hwmodul.h"
#include "engine/meascountdown.h"
#include "engine/onlineioboard.h"
#include "engine/sources/signalsource.h"
#include "engine/sources/signalsourcestored.h"
#include "engine/speedsourcecreator.h"
#include "engine/valuefile.h"
#include "model/buffer/buffererrornames.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/frespdisplay.h"
#include "model/buffer/trendname.h"
#include "model/param/speedsource.h"
#include "model/project/isozoneclassifier.h"
#include "model/project/machineclass.h"
#include "model/project/measdef.h"
#include "model/project/projectbufferlink.h"
#include "online/onlinecfg.h"
#include "online/onlineio.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "text/channelnames.h"
#include "text/langtexts.h"

using SignalAnalysis::DataProcessor;

namespace
{

CString located_message(const wchar_t* message, int line)
{
    CString text;
    text.Format(L"%s, file: %s, line: %d", message, L"measengine", line);
    return text;
}

// The cell measured at the module's rate (every processor of a module
// takes its samples as they come): a spectrum keeps its line spacing with
// as many more lines as the rate is higher; a value keeps its record's
// length in seconds.
void at_module_rate(SignalAnalysis::CellSettings& cell, double rate)
{
    if (!(cell.sampleRate > 0.0) || !(rate > 0.0) || cell.sampleRate == rate)
        return;
    if (cell.lines > 0) {
        cell.lines = int(std::lround(cell.lines * rate / cell.sampleRate));
        cell.lineSpacing = rate / k7700::fft_size_for_lines(cell.lines);
    }
    cell.sampleRate = rate;
}

// The cells of a Sorvu point's hidden masters on the point's channel, each
// as the module measures it: the velocity and the acceleration spectrum of
// the point's spectrum settings, the overall velocity over the velocity
// spectrum's band and the VFD bearing value over the acceleration
// spectrum (the other settings the defaults of their types); all at the
// point's rate.
bool sorvu_point_settings(const k7700::DataCellTypeParam& type, const SignalAnalysis::CellSettings& cell,
                          const ModulSettings& modul, uint32_t acPerModul,
                          SignalAnalysis::SorvuPointSettings& point, std::vector<CString>& errors)
{
    const k7700::SorvuPointParams& p = type.params.sorvuPoint;
    point.machineId = int32_t(p.machine_id);
    point.channel = cell.channel;
    point.accelerationOnly = p.diagnostic_type == 1;
    point.harmonics = GlobalSettings().numHarms;
    auto master = [&](k7700::DataType dataType, auto fill, SignalAnalysis::CellSettings& out) {
        k7700::DataCellTypeParam record = k7700::DataCellTypeParam::Default();
        record.SetType(dataType, 0, true);
        fill(record.params);
        out = cell_settings_of(record);
        at_module_rate(out, cell.sampleRate);
        out.channel = cell.channel;
        out.modulValue = cell.modulValue;
        apply_modul_trigger(out, modul);
        return apply_modul_sensors(out, record, modul, acPerModul, errors);
    };
    const auto channel = uint8_t(p.channel);
    auto spectrum = [channel](const k7700::SpecParams& spec) {
        return [&spec, channel](k7700::DataCellParams& params) {
            params.spec = spec;
            params.spec.channel = channel;
            params.spec.full = false;
        };
    };
    auto overall = [&p, channel](k7700::DataCellParams& params) {
        params.wideband.channel = channel;
        params.wideband.fmin = p.vel_spec.fmin;
        params.wideband.fmax = p.vel_spec.fmax;
        params.wideband.unit = p.vel_spec.unit;
    };
    if (!master(k7700::DT_SPEC, spectrum(p.vel_spec), point.velocitySpectrum) ||
        !master(k7700::DT_SPEC, spectrum(p.acc_spec), point.accelerationSpectrum) ||
        !master(k7700::DT_WIDEBAND, overall, point.overall))
        return false;
    // The order spectrum of a point without a speed source: the velocity
    // spectrum's band, unit and window in 1600 lines up to order 50 (32
    // revolutions per block), at the rate its order analysis asks for. A
    // cell the module cannot measure leaves the point without it.
    {
        k7700::DataCellTypeParam record = k7700::DataCellTypeParam::Default();
        record.SetType(k7700::DT_ORDER_SPECTRUM, 0, true);
        k7700::OrderSpectrumParams& orders = record.params.orderSpectrum;
        orders.channel = channel;
        orders.unit = p.vel_spec.unit;
        orders.fmin = p.vel_spec.fmin;
        orders.fmax = p.vel_spec.fmax;
        orders.window = p.vel_spec.window;
        orders.lines = 1600;
        orders.numOrders = 50.0f;
        orders.full = false;
        SignalAnalysis::CellSettings cellOfOrders = cell_settings_of(record);
        cellOfOrders.channel = cell.channel;
        cellOfOrders.lowFrequency = double(p.vel_spec.fmin);
        cellOfOrders.modulValue = cell.modulValue;
        apply_modul_trigger(cellOfOrders, modul);
        std::vector<CString> refusals;
        if (apply_modul_sensors(cellOfOrders, record, modul, acPerModul, refusals))
            point.orderSpectrum = cellOfOrders;
    }
    // The bearing value over the acceleration spectrum's lines, single
    // frames free-running, smoothed by the instrument's median.
    point.bearing = point.accelerationSpectrum;
    point.bearing.dataType = k7700::DT_VFD_BEARING;
    point.bearing.averages = 1;
    point.bearing.specAveraging = 0;
    point.bearing.statAveraging = 0;
    point.bearing.bearingMedianHalfSize = GlobalSettings().bearMedianMaskHalfSize;
    // The machine runs while a reading reaches the point's level: the
    // overall velocity's, or for an acceleration-only point the
    // acceleration spectrum's total. The other masters have none.
    constexpr double kNoLevel = std::numeric_limits<double>::max();
    point.velocitySpectrum.tresholdLevel = kNoLevel;
    point.bearing.tresholdLevel = kNoLevel;
    point.accelerationSpectrum.tresholdLevel = point.accelerationOnly ? double(p.acc_th) : kNoLevel;
    point.overall.tresholdLevel = point.accelerationOnly ? kNoLevel : double(p.vel_th);
    return true;
}

// A cell of a child buffer (its own record) as the parent cell's processor
// runs it: at the parent's rate, on its channel, with its conversion factors
// and its trigger; it reports no progress of its own.
SignalAnalysis::CellSettings child_cell(k7700::DataBuffer& child, const SignalAnalysis::CellSettings& cell)
{
    k7700::DataCellTypeParam record;
    {
        std::lock_guard<sys::CriticalSection> guard(child.GetLock());
        record = child.item.typeParam;
    }
    SignalAnalysis::CellSettings settings = cell_settings_of(record);
    at_module_rate(settings, cell.sampleRate);
    settings.channel = cell.channel;
    settings.scale = cell.scale;
    settings.offset = cell.offset;
    settings.conversionOrder = cell.conversionOrder;
    settings.triggerType = cell.triggerType;
    settings.freeRunning = cell.freeRunning;
    settings.background = cell.background;
    settings.defaultSpeed = cell.defaultSpeed;
    settings.reportProgress = false;
    return settings;
}

// A spectrum of a motor-current cell (the main or a phase spectrum, from
// its child buffer's record): currents, not integrated.
SignalAnalysis::CellSettings mca_spectrum_cell(k7700::DataBuffer& child,
                                               const SignalAnalysis::CellSettings& cell)
{
    SignalAnalysis::CellSettings spectrum = child_cell(child, cell);
    spectrum.conversionOrder = 0;
    return spectrum;
}

// An inner overall value of an ultrasound cell (from its inner buffer's
// record: the band, the block, the detection and the averaging): read for
// as long as the parent reads.
SignalAnalysis::CellSettings ultrasound_inner_cell(k7700::DataBuffer& child,
                                                   const SignalAnalysis::CellSettings& cell)
{
    SignalAnalysis::CellSettings inner = child_cell(child, cell);
    inner.readings = 0;
    return inner;
}

std::atomic<MeasEngine::SpeedCheckSource> g_speedCheckSource{nullptr};

// The measurement definition a buffer's processor serves, by which its
// module shares processors (k7700::MeasDefinition::SameProcessing): the
// project's definition of the buffer's item, or the ties the item itself
// carries (condition and treshold) for a buffer of no project. The type
// record stays the default one: the module compares the cells by their
// settings. The caller holds the buffer's lock.
std::shared_ptr<const k7700::MeasDefinition> processing_of(const k7700::DataBuffer& buffer)
{
    auto definition = std::make_shared<k7700::MeasDefinition>();
    const auto* link = dynamic_cast<const k7700::ProjectBufferLink*>(buffer.project);
    if (const k7700::MeasDefinition* own = link != nullptr ? link->GetDefinition(buffer.item.id) : nullptr) {
        *definition = *own;
    } else {
        definition->condition_id = buffer.item.conditionId;
        definition->threshold_id = buffer.item.tresholdId;
    }
    definition->cell_type = k7700::DataCellTypeParam::Default();
    return definition;
}

} // namespace

k7700::DataCellTypeParam speed_source_spectrum_type(int32_t acChannel)
{
    k7700::DataCellTypeParam type = k7700::DataCellTypeParam::Default();
    type.SetType(k7700::DT_SPEC, 0, true);
    auto* bytes = reinterpret_cast<uint8_t*>(&type);
    std::fill(bytes + 16, bytes + 140, uint8_t{0});
    const auto put = [bytes](size_t offset, auto value) {
        std::memcpy(bytes + offset, &value, sizeof(value));
    };
    put(16, int32_t{124});
    put(20, 10.0f);
    put(24, 1600.0f);
    put(28, static_cast<uint8_t>(acChannel));
    put(32, int32_t{1600});
    put(36, int16_t{1});
    put(40, int32_t{20});
    put(56, 100.0f);
    put(60, int32_t{36});
    put(64, int32_t{5});
    put(68, int32_t{5});
    put(104, 6400.0f);
    put(108, int16_t{256});
    put(112, int32_t{20});
    put(128, 100.0f);
    put(132, int32_t{1});
    return type;
}

// The output of a processor made for a dependent: no page shows it, but a
// spectrum or a value keeps its readings in a hidden buffer of its own, so
// that the machine groups can read them as they read the pages' buffers.
class HiddenOutput : public SignalAnalysis::InnerReadingTap
{
  public:
    explicit HiddenOutput(const SignalAnalysis::CellSettings& cell)
    {
        const int type = SignalAnalysis::effective_data_type(cell);
        if (type == k7700::DT_SPEC || type == k7700::DT_WIDEBAND || type == k7700::DT_VFD_BEARING)
            buffer_.reset(k7700::DataBuffer::CreateForType(type, type, nullptr));
        if (buffer_) {
            // The machine's threshold group reads the level from the buffer.
            buffer_->tresholdLevel = cell.tresholdLevel;
            output_ = std::make_unique<k7700::BufferOutput>(*buffer_);
            output_->SetTriggerType(cell.triggerType);
            downstream = output_.get();
        }
    }
    k7700::DataBuffer* Buffer() const { return buffer_.get(); }
    // The readings also go to a page's buffer (a Merol cell's spectrum).
    void AlsoWriteTo(k7700::DataBuffer& buffer, int32_t triggerType)
    {
        shown_ = std::make_unique<k7700::BufferOutput>(buffer);
        shown_->SetTriggerType(triggerType);
        tee_ = std::make_unique<TeeOutput>(downstream, shown_.get());
        downstream = tee_.get();
    }

    const DataProcessor* processor = nullptr;

  private:
    // Every write to both outputs (the first may be null).
    class TeeOutput : public SignalAnalysis::ProcessorOutput
    {
      public:
        TeeOutput(ProcessorOutput* first, ProcessorOutput* second) : first_(first), second_(second) {}
        void Lock() override
        {
            Each([](ProcessorOutput& o) { o.Lock(); });
        }
        void Unlock() override
        {
            Each([](ProcessorOutput& o) { o.Unlock(); });
        }
        void SetAbscissa(int lines, double lineSpacing, double x0) override
        {
            Each([&](ProcessorOutput& o) { o.SetAbscissa(lines, lineSpacing, x0); });
        }
        void SetSpectrum(const double* amplitude, const double* transform, int lines) override
        {
            Each([&](ProcessorOutput& o) { o.SetSpectrum(amplitude, transform, lines); });
        }
        void SetHarmonics(const double* values) override
        {
            Each([&](ProcessorOutput& o) { o.SetHarmonics(values); });
        }
        void SetTimeRecord(const double* samples, const uint8_t* marks, int n) override
        {
            Each([&](ProcessorOutput& o) { o.SetTimeRecord(samples, marks, n); });
        }
        void SetValue(double value, double raw) override
        {
            Each([&](ProcessorOutput& o) { o.SetValue(value, raw); });
        }
        void SetRecordValues(const double* values, int n) override
        {
            Each([&](ProcessorOutput& o) { o.SetRecordValues(values, n); });
        }
        void StoreReading(const SignalAnalysis::ReadingHeader& header, bool complete, bool forced) override
        {
            Each([&](ProcessorOutput& o) { o.StoreReading(header, complete, forced); });
        }

      private:
        template <class F> void Each(F&& f)
        {
            if (first_ != nullptr)
                f(*first_);
            f(*second_);
        }
        ProcessorOutput* first_;
        ProcessorOutput* second_;
    };

    std::unique_ptr<k7700::DataBuffer> buffer_;
    std::unique_ptr<k7700::BufferOutput> output_;
    std::unique_ptr<k7700::BufferOutput> shown_;
    std::unique_ptr<TeeOutput> tee_;
};

// The module's processors as a dependent sees them. Cells name global AC
// channels; `base` is the global number of the module's local channel 0.
class MeasEngine::ModulProcessors : public SignalAnalysis::ProcessorProvider
{
  public:
    // `requester` is the measurement definition of the processor that asks
    // (null: a speed source, which asks for an equal cell alone): the
    // processors made for it serve that definition.
    ModulProcessors(MeasEngine& engine, HwModul& device, int32_t base,
                    std::shared_ptr<const k7700::MeasDefinition> requester = nullptr)
        : engine_(engine), device_(device), base_(base), requester_(std::move(requester))
    {
    }

    DataProcessor* GetOrCreateProcessor(const SignalAnalysis::CellSettings& cell,
                                        std::vector<CString>& errors) override
    {
        const int32_t channel = cell.channel - base_;
        if (cell.channel < 0 || channel < 0) {
            errors.push_back(CString(lang::Messages::IncorrectChannels().c_str()));
            return nullptr;
        }
        std::lock_guard guard(engine_.devicesLock_);
        // A processor following a speed source of its own measures other
        // speeds than the module's, which the asked cell follows.
        if (DataProcessor* found = device_.FindProcessor(cell, channel, requester_.get()))
            if (!engine_.processorSpeedSets_.contains(found))
                return found;
        std::unique_ptr<DataProcessor> processor = MeasEngine::CreateProcessor(cell);
        if (!processor) {
            errors.push_back(CString(lang::Messages::UnknownDataType().c_str()));
            return nullptr;
        }
        MainLog.LogFormat(0, L"HwModul::AddAdditional: %s", processor->DefinitionText().GetString());
        auto output = std::make_unique<HiddenOutput>(cell);
        processor->SetInputs(&device_.Inputs());
        SignalAnalysis::ChannelLists channels;
        channels.Add(false, channel);
        if (cell.channel2 >= 0)
            channels.Add(false, cell.channel2 - base_);
        processor->SetChannels(channels);
        SignalAnalysis::InitReport report;
        // The new processor's own masters are asked for on its behalf.
        ModulProcessors masters(engine_, device_, base_, requester_);
        const bool ok =
            processor->Init(output.get(), &report) && processor->SetDependencyInput(masters, errors);
        errors.insert(errors.end(), report.errors.begin(), report.errors.end());
        int32_t code = kBufferErrorOk;
        DataProcessor* made = processor.get();
        // Made for another processor: the count-down does not follow it.
        StartRole role;
        role.additional = true;
        if (!ok || !device_.AddMeas(std::move(processor), channel, code, errors, role, requester_))
            return nullptr;
        masters.JoinRequester(*made);
        output->processor = made;
        engine_.hiddenOutputs_.push_back(std::move(output));
        return made;
    }

    DataProcessor* GetOrCreateRelatedProcessor(const SignalAnalysis::CellSettings& cell,
                                               DataProcessor* related, std::vector<CString>& errors) override
    {
        DataProcessor* processor = GetOrCreateProcessor(cell, errors);
        if (processor != nullptr && related != nullptr) {
            std::lock_guard guard(engine_.devicesLock_);
            device_.StartTogether(*related, *processor);
            joined_.push_back(processor);
            joined_.push_back(related);
        }
        return processor;
    }

    // Once the requesting processor is on the module: it starts together
    // with the masters it asked to start together, so that none of them
    // begins a new reading before it has taken their last ones.
    void JoinRequester(const DataProcessor& requester)
    {
        std::lock_guard guard(engine_.devicesLock_);
        for (const DataProcessor* master : joined_)
            device_.StartTogether(requester, *master);
        joined_.clear();
    }

    k7700::DataBuffer* BufferOf(const DataProcessor& processor) override
    {
        std::lock_guard guard(engine_.devicesLock_);
        for (const auto& tap : engine_.hiddenOutputs_)
            if (auto* hidden = dynamic_cast<HiddenOutput*>(tap.get());
                hidden && hidden->processor == &processor)
                return hidden->Buffer();
        for (const auto& [output, listener] : engine_.buttonListeners_)
            if (listener == &processor)
                if (auto* buffer = dynamic_cast<const k7700::BufferOutput*>(output))
                    return &const_cast<k7700::BufferOutput*>(buffer)->Buffer();
        return nullptr;
    }

  private:
    MeasEngine& engine_;
    HwModul& device_;
    int32_t base_;
    std::shared_ptr<const k7700::MeasDefinition> requester_;
    // The processors this requester asked to start together.
    std::vector<const DataProcessor*> joined_;
};

MeasEngine::MeasEngine() = default;

MeasEngine::~MeasEngine()
{
    Close();
}

namespace
{

std::mutex preparationLock;
std::function<void(const std::wstring&)>& preparation()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

} // namespace

void MeasEngine::InstallPreparation(std::function<void(const std::wstring& name)> hook)
{
    std::lock_guard guard(preparationLock);
    preparation() = std::move(hook);
}

bool MeasEngine::BeginInit(std::vector<CString>& errors, const std::wstring& name)
{
    Close();
    // The first data of the new measurement set the trends' time origin.
    k7700::TrendOrigin::Instance().Release();
    std::function<void(const std::wstring&)> prepare;
    {
        std::lock_guard guard(preparationLock);
        prepare = preparation();
    }
    if (prepare)
        prepare(name);
    // The count-down follows only measurements at least as long as the
    // settings' two minimums; the cells read the graph's minimum as they
    // are added.
    MeasCountDown::Global().SetMinimums(GlobalSettings().minimalMeasCountDownGraph,
                                        GlobalSettings().minimalMeasCountDownGlobal);
    Instrument& instrument = instrument_ != nullptr ? *instrument_ : GlobalInstrument();
    if (instrument.AnyPulsesPerRotationInvalid()) {
        errors.push_back(CString(lang::Messages::TachoPulsesPerRotationInvalidValue().c_str()));
        return false;
    }
    CreatePeripherals(instrument);
    return true;
}

std::unique_ptr<DataProcessor> MeasEngine::CreateProcessor(const SignalAnalysis::CellSettings& cell)
{
    return SignalAnalysis::CreateProcessor(cell);
}

std::unique_ptr<DataProcessor>
MeasEngine::CreateAndInitProcessor(const MeasDefinition& meas, int32_t& errorCode,
                                   std::vector<CString>& errors, std::vector<CString>& warnings,
                                   SignalAnalysis::SignalInputs* inputs, RecordInput* recordInput)
{
    errorCode = kBufferErrorUnknown;
    if (meas.output == nullptr) {
        errors.push_back(located_message(L"null buffer", 888));
        return nullptr;
    }
    std::unique_ptr<DataProcessor> processor;
    if (meas.record != nullptr && recordInput != nullptr)
        processor = std::make_unique<DataProcessorRecord>(meas.cell, meas.record, recordInput);
    else if (meas.record == nullptr)
        processor = CreateProcessor(meas.cell);
    if (!processor) {
        errorCode = kBufferErrorUnknownDataType;
        errors.push_back(CString(lang::Messages::UnknownDataType().c_str()));
        return nullptr;
    }
    processor->SetInputs(inputs);
    processor->SetLinks(meas.links);
    // The channels whose board flags its readings carry.
    SignalAnalysis::ChannelLists channels;
    for (const MeasDefinition::SourceChannel& c : meas.sourceChannels)
        channels.Add(c.dc, c.local);
    processor->SetChannels(channels);
    if (meas.configure && !meas.configure(*processor, errors)) {
        errorCode = kBufferErrorUnknown;
        return nullptr;
    }
    SignalAnalysis::InitReport report;
    const bool ok = processor->Init(meas.output, &report);
    errors.insert(errors.end(), report.errors.begin(), report.errors.end());
    warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
    if (!ok) {
        errorCode = report.errorCode != 0 ? report.errorCode : kBufferErrorUnknown;
        return nullptr;
    }
    return processor;
}

HwModul* MeasEngine::PrepareModul(const MeasDefinition& meas, std::unique_ptr<HwModul>& fresh,
                                  int32_t& errorCode, std::vector<CString>& errors)
{
    errorCode = kBufferErrorUnknown;
    if (meas.modul == nullptr) {
        errors.push_back(located_message(L"null pModul", 971));
        return nullptr;
    }
    {
        std::lock_guard guard(devicesLock_);
        if (SameKey(meas.keyFlag))
            for (Device& d : devices_)
                if (d.device->Modul() == meas.modul)
                    return d.device.get();
    }
    if (meas.modul->IsPulsesPerRotationInvalid()) {
        errors.push_back(CString(lang::Messages::TachoPulsesPerRotationInvalidValue().c_str()));
        return nullptr;
    }
    fresh = std::make_unique<HwModul>();
    if (!fresh->Init(meas.modul, meas.keyFlag, meas.keyNumber, errorCode, errors)) {
        fresh.reset();
        return nullptr;
    }
    return fresh.get();
}

bool MeasEngine::AddMeas(const MeasDefinition& requested, int32_t& errorCode, std::vector<CString>& errors,
                         std::vector<CString>& warnings)
{
    errorCode = kBufferErrorOk;
    // The processor takes its hub inputs from the module it joins. The
    // module's errors count only when the processor itself can be made.
    std::unique_ptr<HwModul> fresh;
    int32_t modulCode = kBufferErrorUnknown;
    std::vector<CString> modulErrors;
    HwModul* device = PrepareModul(requested, fresh, modulCode, modulErrors);
    // A cell whose rate the module's source lacks is measured at the
    // lowest rate it can still be measured with (or the module's own when
    // that is higher): its processor is made for that rate.
    MeasDefinition meas = requested;
    if (device != nullptr) {
        const int32_t rate = device->RateFor(meas.cell, meas.record != nullptr);
        if (rate > 0 && static_cast<double>(rate) < meas.cell.sampleRate)
            meas.cell.sampleRate = rate;
    }
    // A recording writes what its module reads: without the module there is
    // nothing to make it from, and the module's errors say why.
    if (device == nullptr && meas.record != nullptr) {
        errors.insert(errors.end(), modulErrors.begin(), modulErrors.end());
        errorCode = modulCode != kBufferErrorOk ? modulCode : kBufferErrorUnknown;
        return false;
    }
    std::unique_ptr<DataProcessor> processor = CreateAndInitProcessor(
        meas, errorCode, errors, warnings, device != nullptr ? &device->Inputs() : nullptr, device);
    if (!processor)
        return false;
    if (device == nullptr) {
        errors.insert(errors.end(), modulErrors.begin(), modulErrors.end());
        errorCode = modulCode != kBufferErrorOk ? modulCode : kBufferErrorUnknown;
        return false;
    }
    // A stored signal (a record or WAV file) must hold every input the cell
    // reads; each missing one is named.
    bool missing = false;
    auto* stored = dynamic_cast<SignalSourceStored*>(device->Source());
    for (const MeasDefinition::SourceChannel& c : meas.sourceChannels) {
        if (stored == nullptr)
            break;
        const bool available =
            c.dc ? stored->IsDcChannelAvailable(c.local) : stored->IsAcChannelAvailable(c.local);
        if (available)
            continue;
        CString text;
        text.Format(c.dc ? lang::Messages::RecordNotContainsDcChannel().c_str()
                         : lang::Messages::RecordNotContainsAcChannel().c_str(),
                    (c.dc ? DcChannelName(c.global) : ChannelName(c.global)).GetString());
        errors.push_back(text);
        missing = true;
    }
    if (missing) {
        errorCode = kBufferErrorChannelsSettings;
        return false;
    }
    std::lock_guard guard(devicesLock_);
    // A processor that computes from other processors' readings finds or
    // makes them on its module first; without them it cannot run.
    ModulProcessors module(*this, *device, meas.cell.channel - meas.channel, meas.processing);
    const size_t errorsBefore = errors.size();
    if (!processor->SetDependencyInput(module, errors)) {
        errorCode =
            processor->DependencyErrorCode() != 0 ? processor->DependencyErrorCode() : kBufferErrorUnknown;
        // The user learns why the cell is not measured.
        if (errors.size() == errorsBefore)
            errors.push_back(located_message(L"invalid dependencies", __LINE__));
        return false;
    }
    SignalAnalysis::DataProcessor* const listener = processor.get();
    if (!device->AddMeas(std::move(processor), meas.channel, errorCode, errors, meas.role, meas.processing)) {
        if (errorCode == kBufferErrorOk)
            errorCode = kBufferErrorUnknown;
        return false;
    }
    module.JoinRequester(*listener);
    // A replayed record or WAV file is measured at its own time: the
    // readings carry the time of the module's blocks, not the day of the
    // replay.
    if (stored != nullptr)
        if (auto* output = dynamic_cast<k7700::BufferOutput*>(meas.output))
            output->SetClock([device] { return sys::u64_to_filetime(device->BlockTime()); });
    // The processor answers the monitoring system's buttons for the cell
    // of the buffer it fills.
    if (meas.output != nullptr)
        buttonListeners_[meas.output] = listener;
    if (meas.speedSource)
        processorSpeedSets_[listener] = meas.speedSource;
    if (fresh) {
        devices_.push_back(Device{std::move(fresh)});
        AddPosition(static_cast<int32_t>(meas.modul->mpxPosition));
    }
    return true;
}

bool MeasEngine::AddMeas(k7700::DataBuffer* buffer, const std::vector<k7700::DataBuffer*>& /*setBuffers*/,
                         int32_t& errorCode, std::vector<CString>& errors, std::vector<CString>& warnings)
{
    errorCode = kBufferErrorOk;
    MeasDefinition meas;
    if (buffer == nullptr)
        return AddMeas(meas, errorCode, errors, warnings);
    buffers_.push_back(buffer);
    // The buffer's record carries the code it was taken with, so the page
    // can tell a refused buffer from one still waiting for its reading.
    struct RecordCode {
        k7700::DataBuffer& buffer;
        const int32_t& code;
        ~RecordCode()
        {
            std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
            buffer.errorCode = code;
        }
    } recordCode{*buffer, errorCode};
    k7700::DataCellTypeParam type;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        buffer->longRecord = 0;
        type = buffer->item.typeParam;
        meas.links.id = buffer->item.id;
        // Density and min/max cells are not linked to a treshold cell
        // (LinkTresholds).
        if (type.dataType != k7700::DT_DENSITY && type.dataType != k7700::DT_MIN_MAX)
            meas.links.tresholdId = buffer->item.tresholdId;
        meas.links.conditionSource = buffer->item.conditionId;
        // A cell that carries a value condition (set by the online
        // monitoring) reads first in every pass: the cells it gates test
        // its fresh reading.
        meas.role.conditional = buffer->condition != nullptr;
    }
    // A binary input is read by an IO board: inputs 4 and up by the second
    // of two boards. Without a board the buffer stays unmeasured.
    if (buffer->IsBinary()) {
        uint8_t input = 0;
        type.GetChannel(input);
        OnlineIoBoard* board = input >= 4 ? secondIo_ : firstIo_;
        if (board != nullptr)
            board->AddBinaryBuffer(buffer, errorCode, errors);
        return true;
    }
    bool valid = true;
    bool limited = false;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        valid = buffer->item.active != 0;
        limited = !buffer->GetLimitsDefinition().isNull();
    }
    // A measurement the project no longer measures stays empty.
    if (!valid) {
        MainLog.LogFormat(0, L"meas %s not valid", OnlineItemText(*buffer).c_str());
        buffer->Clear();
        return true;
    }
    // Pictures and values typed in by hand are not computed from samples,
    // so no limits can be checked on them.
    if (type.dataType == k7700::DT_IR_CAMERA || type.dataType == k7700::DT_IMAGE || type.IsManualEntry()) {
        if (!limited)
            return true;
        errorCode = kBufferErrorUnknown;
        buffer->Clear();
        return false;
    }
    buffer->Clear();
    Instrument& instrument = instrument_ != nullptr ? *instrument_ : GlobalInstrument();
    // DC cells (DC values, centre line) read the hub's DC values: their DC
    // channels pick the module.
    const std::vector<uint8_t> dcChannels = type.GetDcChannels();
    const bool byDc = !dcChannels.empty() && type.GetAcChannels().empty();
    const std::vector<uint8_t> channels = byDc ? dcChannels : type.GetAcChannels();
    const uint32_t perModul =
        std::max<uint32_t>(byDc ? instrument.GetDcPerModul() : instrument.GetAcPerModul(), 1);
    const uint32_t first = channels.empty() ? 0 : channels.front();
    meas.cell = cell_settings_of(type);
    meas.cell.channel = static_cast<int>(first);
    // The measurement's speed factor, and the speed source of its own.
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        if (buffer->project != nullptr) {
            k7700::MeasSpeedSettings speed = buffer->project->GetSpeedSettings(buffer->item.id);
            meas.cell.speedFactor = speed.factor;
            meas.speedSource = std::move(speed.source);
        }
        meas.processing = processing_of(*buffer);
        // The definition's repeat count is how many readings one start of
        // the cell takes (1 and 0 both take one); the master of an order
        // cell reads the blocks of that many measurements.
        meas.cell.readings = meas.processing->repeat_count;
        meas.cell.measurementCount = meas.processing->repeat_count;
    }
    SetIsoZones(meas.cell, *buffer, instrument.GetChannelMachine(first));
    const uint32_t dcPerModul = std::max<uint32_t>(instrument.GetDcPerModul(), 1);
    for (size_t i = 0; i < dcChannels.size() && i < 2; ++i)
        meas.cell.dcChannels[i] = static_cast<int>(dcChannels[i] % dcPerModul);
    // A record at least as long as the count-down's graph minimum shows how
    // far it has come.
    meas.cell.reportProgress = meas.cell.sampleRate >= 1.0 &&
                               meas.cell.recordDuration >= double(MeasCountDown::Global().GraphMinimum());
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        buffer->longRecord = meas.cell.reportProgress ? 1 : 0;
    }
    meas.modul = instrument.GetModul(first / perModul);
    meas.channel = static_cast<int32_t>(first % perModul);
    {
        const uint32_t acPerModul = std::max<uint32_t>(instrument.GetAcPerModul(), 1);
        for (uint8_t c : type.GetAcChannels())
            meas.sourceChannels.push_back({false, int32_t(c % acPerModul), int32_t(c)});
        for (uint8_t c : dcChannels)
            meas.sourceChannels.push_back({true, int32_t(c % dcPerModul), int32_t(c)});
    }
    if (meas.modul != nullptr) {
        // A channel whose sensor is derived from another device is measured
        // by a device of its own.
        std::tie(meas.keyFlag, meas.keyNumber) =
            meas.modul->GetCellChannelKey(type.GetAcChannels(), instrument.GetAcPerModul());
        // The running speed a page handed to the module (Hz) is the speed
        // of readings that find none of their own; the point's nominal
        // speed serves the Merol cells alone.
        const ModulSettings::ReferenceValue& typed = meas.modul->reference;
        if (typed.value > 0.0 && (typed.flag == 0 || type.IsMerol()))
            meas.cell.defaultSpeed = typed.value;
        meas.cell.modulValue = modul_value(*meas.modul);
    }
    // Every AC channel of the cell must lie on one module the instrument has.
    const bool oneModul = std::all_of(channels.begin(), channels.end(), [&](uint8_t channel) {
        return channel / perModul == first / perModul;
    });
    if (meas.modul == nullptr || !oneModul) {
        errorCode = kBufferErrorChannelsSettings;
        errors.push_back(CString(lang::Messages::IncorrectChannels().c_str()));
        return false;
    }
    apply_modul_trigger(meas.cell, *meas.modul);
    if (!apply_modul_sensors(meas.cell, type, *meas.modul, instrument.GetAcPerModul(), errors) ||
        !apply_modul_dc_sensors(meas.cell, type, *meas.modul, instrument.GetDcPerModul(),
                                instrument.GetInputSettings(), errors)) {
        errorCode = kBufferErrorSensorSettings;
        return false;
    }
    if (!apply_sensor_angles(meas.cell, type, *meas.modul, instrument.GetAcPerModul(),
                             instrument.GetDcPerModul(), errors)) {
        errorCode = SignalAnalysis::kInitErrorSensorAngles;
        return false;
    }
    apply_dc_gaps(meas.cell, type, *meas.modul, instrument.GetAcPerModul(), instrument.GetInputSettings(),
                  warnings);
    // The records keep the sensors they were measured with: the graphs take
    // the probes' mounting angles from them.
    {
        const uint32_t acPerModul = std::max<uint32_t>(instrument.GetAcPerModul(), 1);
        const uint32_t dcPerModul = std::max<uint32_t>(instrument.GetDcPerModul(), 1);
        const std::vector<uint8_t> ac = type.GetAcChannels();
        for (size_t i = 0; i < ac.size(); ++i)
            if (const k7700::Sensor* sensor = meas.modul->GetSensor(ac[i] % acPerModul))
                buffer->SetSensor(uint32_t(i), *sensor);
        for (size_t i = 0; i < dcChannels.size(); ++i)
            if (const k7700::SensorType* record = meas.modul->GetSensorType(dcChannels[i] % dcPerModul))
                buffer->SetSensorType(uint32_t(i), *record);
    }
    // A frequency response's network takes its units from the sensors just
    // set, its phases' sign from the angle counting and its views from the
    // display settings, so that what it shows while measuring is right
    // before any graph builds it again.
    if (buffer->IsFrequencyResponse()) {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        buffer->BuildSignals(SignalAnalysis::angles_counting());
        buffer->ApplyDisplaySettings(k7700::fresp_display_settings(GlobalSettings()));
    }
    auto output = std::make_unique<k7700::BufferOutput>(*buffer);
    output->SetTriggerType(meas.cell.triggerType);
    output->SetAgainstRotation(SignalAnalysis::angles_counting());
    meas.output = output.get();
    if (type.dataType == k7700::DT_SORVU_POINT)
        meas.configure = [&, buffer](DataProcessor& processor, std::vector<CString>& reasons) {
            auto* sorvu = dynamic_cast<SignalAnalysis::DataProcessorSorvu*>(&processor);
            if (sorvu == nullptr)
                return true;
            SignalAnalysis::SorvuPointSettings point;
            if (!sorvu_point_settings(type, meas.cell, *meas.modul, instrument.GetAcPerModul(), point,
                                      reasons))
                return false;
            point.rejectsSpeed = [buffer](double speed) { return buffer->IsOutsideDefinitionRange(speed); };
            int32_t id;
            std::wstring name;
            k7700::MeasSpeedSettings speed;
            {
                std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
                id = buffer->GetItem().id;
                name = buffer->GetItem().name;
                if (buffer->project != nullptr)
                    speed = buffer->project->GetSpeedSettings(id);
            }
            // The point's measurement definition gives its speed factor and
            // range; the machine's speed comes from the cell's own speed
            // source or the module's.
            point.speedFactor = speed.factor;
            point.hasSpeedSource = k7700::gives_speed(speed.source.get()) ||
                                   k7700::gives_speed(meas.modul->pointSettings.speed_source.get());
            sorvu->SetPoint(point);
            // Automatic limits are fixed at the middle of the point's speed
            // range.
            k7700::SorvuPointParams params = type.params.sorvuPoint;
            k7700::update_severities(params, speed.minimum, speed.maximum);
            sorvu->SetSorvuContext(uint32_t(id), name, params.machine_severity, params.bearing_severity);
            return true;
        };
    std::vector<std::unique_ptr<k7700::BufferOutput>> childOutputs;
    if (type.dataType == k7700::DT_MCSA)
        meas.configure = [&, buffer](DataProcessor& processor, std::vector<CString>&) {
            auto* mca = dynamic_cast<SignalAnalysis::DataProcessorMca*>(&processor);
            auto* motor = dynamic_cast<k7700::DataBufferMca*>(buffer);
            if (mca == nullptr || motor == nullptr)
                return true;
            // The cell's line and speed frequencies, else those a page
            // handed to the module (the line frequency falling back on the
            // engine's default) and the reading's default speed.
            const k7700::McsaParams& p = type.params.mcsa;
            const double handed = meas.modul != nullptr ? meas.modul->speed2Value : 0.0;
            const double supply = p.mcsaValue1 > 0.0f ? double(p.mcsaValue1)
                                  : handed > 0.0      ? handed
                                                      : defaultLineFrequency_;
            const double speed = p.mcsaValue2 > 0.0f ? double(p.mcsaValue2) : meas.cell.defaultSpeed;
            motor->SetMotorFrequencies(supply, speed);
            mca->SetMotor(motor_frequencies_of(*motor));
            mca->SetPhaseChannels(
                {int(p.channel % perModul), int(p.channel2 % perModul), int(p.channel3 % perModul)});
            mca->SetSpectrumCells(mca_spectrum_cell(*motor->mainSpectrum, meas.cell),
                                  mca_spectrum_cell(*motor->phaseSpectra[0], meas.cell));
            std::array<SignalAnalysis::ProcessorOutput*, 3> phases{};
            for (int k = 0; k < 3; ++k) {
                childOutputs.push_back(std::make_unique<k7700::BufferOutput>(*motor->phaseSpectra[k]));
                phases[size_t(k)] = childOutputs.back().get();
            }
            childOutputs.push_back(std::make_unique<k7700::BufferOutput>(*motor->mainSpectrum));
            mca->SetSpectrumOutputs(childOutputs.back().get(), phases);
            std::array<SignalAnalysis::ProcessorOutput*, 3> shifts{};
            for (int k = 0; k < 3; ++k)
                if (k7700::DataBuffer* shift = motor->GetPhaseShift(k)) {
                    childOutputs.push_back(std::make_unique<k7700::BufferOutput>(*shift));
                    shifts[size_t(k)] = childOutputs.back().get();
                }
            mca->SetPhaseShiftOutputs(shifts);
            // The supply check goes with the phase-shift buffers; the
            // analysis follows the one its first phase-shift buffer carries.
            const SpeedCheckSettings check = SignalAnalysis::DataProcessorMca::SupplyCheck(mca->Cell());
            for (int k = 0; k < 3; ++k)
                if (k7700::DataBuffer* shift = motor->GetPhaseShift(k)) {
                    std::lock_guard<sys::CriticalSection> guard(shift->GetLock());
                    shift->speedCheck = check;
                }
            if (k7700::DataBuffer* first = motor->GetPhaseShift(0)) {
                std::lock_guard<sys::CriticalSection> guard(first->GetLock());
                mca->SetSupplyCheck(first->speedCheck);
            }
            return true;
        };
    if (type.dataType == k7700::DT_ULTRASOUND)
        meas.configure = [&, buffer](DataProcessor& processor, std::vector<CString>&) {
            auto* ultrasound = dynamic_cast<SignalAnalysis::DataProcessorUltrasound*>(&processor);
            auto* values = dynamic_cast<k7700::DataBufferUltrasound*>(buffer);
            if (ultrasound == nullptr || values == nullptr)
                return true;
            // The 0-P and the crest of the band, each measured into its
            // inner buffer.
            for (int k = 0; k < 2; ++k) {
                if (!values->inner[k])
                    continue;
                ultrasound->SetInnerCell(k, ultrasound_inner_cell(*values->inner[k], meas.cell));
                childOutputs.push_back(std::make_unique<k7700::BufferOutput>(*values->inner[k]));
                ultrasound->SetInnerOutput(k, childOutputs.back().get());
            }
            return true;
        };
    if (auto* density = dynamic_cast<k7700::DataBufferDensity*>(buffer); density != nullptr)
        meas.configure = [&, density](DataProcessor& processor, std::vector<CString>&) {
            auto* counter = dynamic_cast<SignalAnalysis::DataProcessorDensity*>(&processor);
            if (counter == nullptr)
                return true;
            // The inner buffer of the cell's inner type takes the inner
            // readings; the histogram counts in the cell's classes.
            density->PrepareInner();
            if (density->inner) {
                childOutputs.push_back(std::make_unique<k7700::BufferOutput>(*density->inner));
                counter->SetInnerOutput(childOutputs.back().get());
            }
            return true;
        };
    if (type.dataType == k7700::DT_RECORD)
        meas.record = dynamic_cast<k7700::DataBufferRecord*>(buffer);
    SignalAnalysis::DataProcessorMerol* merolProcessor = nullptr;
    if (type.dataType == k7700::DT_MEROL)
        meas.configure = [&merolProcessor, buffer](DataProcessor& processor, std::vector<CString>&) {
            merolProcessor = dynamic_cast<SignalAnalysis::DataProcessorMerol*>(&processor);
            // The inner buffers take the cell's channel and bands, and the
            // amplitude and phase a fresh live trend.
            if (auto* merol = dynamic_cast<k7700::DataBufferMerol*>(buffer); merol != nullptr)
                merol->PrepareChildren();
            return true;
        };
    if (!AddMeas(meas, errorCode, errors, warnings))
        return false;
    std::lock_guard guard(devicesLock_);
    // The Merol cell's spectrum shows the spectrum its evaluation reads,
    // when that was made for it alone.
    auto* merol = dynamic_cast<k7700::DataBufferMerol*>(buffer);
    // Its fourth inner buffer shows the first order's amplitude and phase.
    if (merolProcessor != nullptr && merol != nullptr)
        for (const auto& tap : hiddenOutputs_) {
            auto* hidden = dynamic_cast<HiddenOutput*>(tap.get());
            if (hidden == nullptr)
                continue;
            if (merol->inner[2] && hidden->processor == merolProcessor->SpectrumProcessor())
                hidden->AlsoWriteTo(*merol->inner[2], meas.cell.triggerType);
            if (merol->inner[3] && merolProcessor->OrdersProcessor() != nullptr &&
                hidden->processor == merolProcessor->OrdersProcessor())
                hidden->AlsoWriteTo(*merol->inner[3], meas.cell.triggerType);
        }
    outputs_.push_back(std::move(output));
    for (std::unique_ptr<k7700::BufferOutput>& child : childOutputs)
        outputs_.push_back(std::move(child));
    return true;
}

void MeasEngine::SetIsoZones(SignalAnalysis::CellSettings& cell, k7700::DataBuffer& buffer,
                             const k7700::MachineClass* machine)
{
    // A Merol cell classifies its overall velocity, whose settings its
    // first inner cell holds.
    const k7700::DataCellTypeParam* record = &buffer.item.typeParam;
    if (auto* merol = dynamic_cast<k7700::DataBufferMerol*>(&buffer); merol != nullptr && merol->inner[0])
        record = &merol->inner[0]->item.typeParam;
    k7700::IsoZoneClassifier classifier;
    classifier.Setup(record, machine);
    const std::vector<double> borders = classifier.Limits();
    cell.isoZones = borders.size() == 3;
    if (cell.isoZones) {
        std::copy(borders.begin(), borders.end(), cell.isoBorders.begin());
        cell.machineClass = machine->Pack();
    }
}

HwModul* MeasEngine::GetModul(ModulSettings* modul, bool keyFlag, int32_t keyNumber)
{
    if (modul == nullptr)
        return nullptr;
    std::lock_guard guard(devicesLock_);
    if (SameKey(keyFlag))
        for (Device& d : devices_)
            if (d.device->Modul() == modul)
                return d.device.get();
    auto device = std::make_unique<HwModul>();
    int32_t code = 0;
    std::vector<CString> errors;
    if (!device->Init(modul, keyFlag, keyNumber, code, errors)) {
        MainLog.LogFormat(0, L"MeasEngine::GetModul: Error while initializing hw modul %s",
                          k7700::buffer_error_name(code));
        return nullptr;
    }
    HwModul* result = device.get();
    devices_.push_back(Device{std::move(device)});
    AddPosition(static_cast<int32_t>(modul->mpxPosition));
    return result;
}

void MeasEngine::SetSpeedCheckSource(SpeedCheckSource source)
{
    g_speedCheckSource.store(source, std::memory_order_release);
}

void MeasEngine::SetPointSpeedSource(const k7700::SpeedSourceParam* set)
{
    pointSpeedSource_ =
        set != nullptr ? std::shared_ptr<const k7700::SpeedSourceParam>(set->Clone()) : nullptr;
}

std::shared_ptr<SignalAnalysis::SpeedSource> MeasEngine::CreateSpeedSource(const k7700::SpeedSourceParam* set)
{
    if (!speedSources_)
        // The modules of the engine's own instrument give the sources their
        // signals.
        speedSources_ = std::make_unique<SpeedSourceCreator>(
            instrument_ != nullptr ? *instrument_ : GlobalInstrument(),
            [this](ModulSettings* modul) { return GetModul(modul, false, 0); },
            [this](int32_t acChannel) { return GetDataProcessorForSpectrumSpeedSource(acChannel); },
            static_cast<double>(GlobalSettings().speedDetectionTolerancePercent));
    return speedSources_->Create(set);
}

SignalAnalysis::DataProcessorSpec* MeasEngine::GetDataProcessorForSpectrumSpeedSource(int32_t acChannel)
{
    Instrument& instrument = instrument_ != nullptr ? *instrument_ : GlobalInstrument();
    const uint32_t perModul = instrument.GetAcPerModul();
    if (acChannel < 0 || perModul == 0)
        return nullptr;
    const auto address = static_cast<uint32_t>(acChannel) / perModul;
    const auto channel = static_cast<int32_t>(static_cast<uint32_t>(acChannel) % perModul);
    MainLog.LogFormat(-1, L"MeasEngine::GetDataProcessorForSpectrumSpeedSource: acChannel = %d, addr = %d",
                      acChannel, static_cast<int32_t>(address));
    ModulSettings* settings = instrument.GetModul(address);
    const auto [keyFlag, keyNumber] =
        settings != nullptr ? settings->GetCellChannelKey({static_cast<uint8_t>(acChannel)}, perModul)
                            : std::pair<bool, int32_t>{false, 0};
    HwModul* modul = GetModul(settings, keyFlag, keyNumber);
    if (modul == nullptr) {
        MainLog.LogFormat(0,
                          L"MeasEngine::GetDataProcessorForSpectrumSpeedSource error: hw module not found");
        return nullptr;
    }
    std::lock_guard guard(devicesLock_);
    // The velocity spectrum of a Sorvu point or a Merol cell on the channel
    // serves as it is; one of another channel lends its definition. A
    // Sorvu point's comes first.
    SignalAnalysis::DataProcessorSpec* otherSorvuSpectrum = nullptr;
    SignalAnalysis::DataProcessorSpec* merolSpectrum = nullptr;
    SignalAnalysis::DataProcessorSpec* otherMerolSpectrum = nullptr;
    for (Device& d : devices_)
        for (size_t i = 0; i < d.device->ProcessorCount(); ++i) {
            DataProcessor* processor = d.device->Processor(i);
            if (const auto* sorvu = dynamic_cast<const SignalAnalysis::DataProcessorSorvu*>(processor)) {
                SignalAnalysis::DataProcessorSpec* spectrum = sorvu->VelocitySpectrumProcessor();
                if (spectrum == nullptr)
                    continue;
                if (spectrum->Cell().channel == acChannel) {
                    MainLog.LogFormat(
                        -1,
                        L"MeasEngine::GetDataProcessorForSpectrumSpeedSource: spec vel on sorvu point found");
                    return spectrum;
                }
                otherSorvuSpectrum = spectrum;
                continue;
            }
            const auto* merol = dynamic_cast<const SignalAnalysis::DataProcessorMerol*>(processor);
            SignalAnalysis::DataProcessorSpec* spectrum =
                merol != nullptr ? merol->SpectrumProcessor() : nullptr;
            if (spectrum == nullptr)
                continue;
            (spectrum->Cell().channel == acChannel ? merolSpectrum : otherMerolSpectrum) = spectrum;
        }
    SignalAnalysis::CellSettings cell;
    if (otherSorvuSpectrum != nullptr) {
        MainLog.LogFormat(
            -1, L"MeasEngine::GetDataProcessorForSpectrumSpeedSource: spec vel on other sorvu point found");
        cell = otherSorvuSpectrum->Cell();
    } else if (merolSpectrum != nullptr) {
        MainLog.LogFormat(-1, L"MeasEngine::GetDataProcessorForSpectrumSpeedSource: spec vel on merol found");
        return merolSpectrum;
    } else if (otherMerolSpectrum != nullptr) {
        MainLog.LogFormat(
            -1, L"MeasEngine::GetDataProcessorForSpectrumSpeedSource: spec vel on other merol found");
        cell = otherMerolSpectrum->Cell();
    } else {
        MainLog.LogFormat(
            -1,
            L"MeasEngine::GetDataProcessorForSpectrumSpeedSource: spec vel not found, default will be used");
        cell = cell_settings_of(speed_source_spectrum_type(acChannel));
    }
    cell.channel = acChannel;
    // An equal measurement on the module, or a new one that no page shows.
    ModulProcessors module(*this, *modul, acChannel - channel);
    std::vector<CString> errors;
    DataProcessor* processor = module.GetOrCreateProcessor(cell, errors);
    if (processor == nullptr) {
        CString texts;
        for (const CString& text : errors) {
            if (!texts.IsEmpty())
                texts += L" ";
            texts += text;
        }
        MainLog.LogFormat(
            0,
            L"MeasEngine::GetDataProcessorForSpectrumSpeedSource error: cannot create data buffer "
            L"err code = %d, %s",
            kBufferErrorUnknown, texts.GetString());
        return nullptr;
    }
    return dynamic_cast<SignalAnalysis::DataProcessorSpec*>(processor);
}

void MeasEngine::AddPosition(int32_t address)
{
    if (std::find(positions_.begin(), positions_.end(), address) == positions_.end())
        positions_.push_back(address);
}

bool MeasEngine::HasData() const
{
    std::lock_guard guard(devicesLock_);
    return std::any_of(devices_.begin(), devices_.end(),
                       [](const Device& d) { return d.device->HasProcessors(); }) ||
           std::any_of(ioBoards_.begin(), ioBoards_.end(),
                       [](const std::unique_ptr<OnlineIoBoard>& board) { return board->BinaryCount() > 0; });
}

bool MeasEngine::EndInitialisation(std::vector<CString>& errors)
{
    std::lock_guard guard(devicesLock_);
    Instrument& peripheralsOf = instrument_ != nullptr ? *instrument_ : GlobalInstrument();
    ConnectTemperatureBoard(peripheralsOf);
    MeasCountDown& countDown = MeasCountDown::Global();
    countDown.Reset();
    // Each module follows the measured point's speed source, or else the
    // one of its settings' set, made (or shared) before the modules ask
    // their sources for their channels.
    for (size_t i = 0; i < devices_.size(); ++i) {
        HwModul& device = *devices_[i].device;
        const ModulSettings* modul = device.Modul();
        if (modul == nullptr)
            continue;
        const k7700::SpeedSourceParam* set =
            pointSpeedSource_ ? pointSpeedSource_.get() : modul->pointSettings.speed_source.get();
        if (set == nullptr)
            continue;
        const int index = static_cast<int>(i);
        MainLog.LogFormat(-1, L"MeasEngine::EndInitialisation: Creating speed source for modul %d...", index);
        std::shared_ptr<SignalAnalysis::SpeedSource> source = CreateSpeedSource(set);
        MainLog.LogFormat(-1,
                          source ? L"MeasEngine::EndInitialisation: Speed source for modul %d created."
                                 : L"MeasEngine::EndInitialisation: Speed source for modul %d not created.",
                          index);
        device.SetSpeedSource(std::move(source));
    }
    // The measurements with a speed source of their own: made (or shared)
    // before any module asks its source for its channels, since a spectrum
    // source may add a processor to a module.
    for (size_t i = 0; i < devices_.size(); ++i)
        devices_[i].device->CreateProcessorSpeedSources(
            [this](const DataProcessor& processor) -> const k7700::SpeedSourceParam* {
                const auto found = processorSpeedSets_.find(&processor);
                return found != processorSpeedSets_.end() ? found->second.get() : nullptr;
            },
            [this](const k7700::SpeedSourceParam& set) { return CreateSpeedSource(&set); });
    CreateOnline();
    LinkTresholds();
    LinkConditionSources();
    CreateMachineGroups();
    // The speed check runs on the module of its channel.
    const SpeedCheckSource source = g_speedCheckSource.load(std::memory_order_acquire);
    const SpeedCheckSettings check = ownSpeedCheck_ || source == nullptr ? speedCheck_ : source();
    Instrument& instrument = instrument_ != nullptr ? *instrument_ : GlobalInstrument();
    const uint32_t perModul = std::max<uint32_t>(instrument.GetAcPerModul(), 1);
    for (Device& d : devices_) {
        // A module settings record the instrument does not list counts as
        // its first module.
        int32_t first = 0;
        for (uint32_t m = 0; m < instrument.GetModulCount(); ++m)
            if (instrument.GetModul(m) == d.device->Modul())
                first = static_cast<int32_t>(m * perModul);
        d.device->SetSpeedCheck(check, first);
    }
    WatchValueFiles();
    bool ok = true;
    for (Device& d : devices_)
        if (!d.device->EndInitialisation(errors)) {
            ok = false;
            break;
        }
    // The binary inputs' cells; the boards watch every module's health.
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->AttachCells(onlineInterface_.get(), online_.item);
    countDown.Init();
    positionIndex_ = 0;
    std::sort(positions_.begin(), positions_.end());
    // With a multiplexer and several positions the worker cycles through
    // them; each module then ends by itself when its readings are done.
    const bool cycling = multiplexer_ && positions_.size() >= 2;
    device_loop_settings().multiplexerCycling = cycling;
    if (cycling)
        for (Device& d : devices_)
            d.device->multiplexed = true;
    if (onlineInterface_) {
        MainLog.LogFormat(0, L"MeasEngine: creating OnlineServer");
        onlineInterface_->SetSorvuRoot(sorvuRoot_);
        // Runs on a server thread. No engine lock: Close holds it while it
        // deletes the interface and joins that thread; the speed sources
        // stay until the interface is gone.
        onlineInterface_->SetSpeedSources([this](uint32_t id, double hz) {
            std::shared_ptr<SignalAnalysis::ValueSpeedSource> source =
                speedSources_ ? speedSources_->ServerSource(static_cast<int32_t>(id)) : nullptr;
            if (!source)
                return false;
            source->SetValue(hz);
            return true;
        });
        onlineInterface_->CreateServers();
    }
    return ok;
}

void MeasEngine::CreateOnline()
{
    CloseOnline();
    OnlineQueueCfg& config = TheOnlineQueueCfg();
    config.Load(online_.configPath.empty() ? k7700::GetOnlineCfgPath() : online_.configPath);
    if (!config.UseOnline())
        return;
    MainLog.LogFormat(0, L"MeasEngine: registering OnlineInterface");
    OnlineInterfaceSettings settings = online_.interface;
    settings.server = ServerSettingsOf(config);
    if (settings.dataDirectory.empty()) {
        settings.dataDirectory = k7700::app_paths().data_dir;
        settings.regulatorDirectory = k7700::GetRegulatorDir();
        // A project name that would lead out of the data folder names no file.
        settings.regulatorsFile = k7700::GetRegulatorsCfgPath(online_.projectName);
    }
    if (settings.logDirectory.empty())
        settings.logDirectory = k7700::GetOnlineCellLogDir();
    onlineInterface_ =
        std::make_unique<OnlineInterface>(online_.projectName, online_.dataLogger, config, settings);
    // A PC program watching the configuration folder learns which
    // instrument measures on line; a failed write is logged and the
    // measurement goes on.
    if (instrument_ != nullptr) {
        const std::wstring& settingsFile = k7700::app_paths().settings_file;
        const std::wstring infoDirectory = !online_.infoDirectory.empty() ? online_.infoDirectory
                                           : settingsFile.empty()         ? std::wstring()
                                                                          : k7700::parent_path(settingsFile);
        if (!infoDirectory.empty())
            instrument_->WriteInfoFile(infoDirectory, InstrumentGeneration());
    }
    for (const std::unique_ptr<k7700::BufferOutput>& output : outputs_) {
        k7700::DataBuffer& buffer = output->Buffer();
        OnlineCellItem item;
        if (!online_.item || !online_.item(buffer.GetItem().id, item))
            item = OnlineCellItem::FromBuffer(buffer);
        const std::string name = k7700::to_utf8(buffer.GetItem().name);
        const auto listener = buttonListeners_.find(output.get());
        SignalAnalysis::DataProcessor* processor =
            listener != buttonListeners_.end() ? listener->second : nullptr;
        // The cell's regulator sets its change thresholds per scalar value.
        if (processor != nullptr)
            output->SizeScalarValues(processor->GetScalarCount());
        OnlineCell* cell = onlineInterface_->CreateCell(&buffer, processor, name, item);
        if (cell == nullptr)
            continue;
        if (processor != nullptr)
            processor->SetOnlineLog(cell->GetDetailLog());
        auto slot = std::make_shared<CellSlot>();
        slot->cell = cell;
        // Called under the buffer's lock when a reading is committed; the
        // cell decides on saving only once the reading is complete, not at
        // each of its averages.
        slot->listener = buffer.AddRecordListener([slot, &buffer](const k7700::DataBuffer*) {
            if (slot->cell != nullptr && buffer.IsReadingComplete())
                slot->cell->CheckSave();
        });
        cellSlots_.emplace_back(&buffer, std::move(slot));
    }
}

void MeasEngine::CloseOnline()
{
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->DetachCells();
    // The listener goes with its cell: a buffer measured again keeps no
    // listener of an earlier measurement.
    for (auto& [buffer, slot] : cellSlots_) {
        std::lock_guard guard(buffer->GetLock());
        slot->cell = nullptr;
        buffer->RemoveRecordListener(slot->listener);
    }
    cellSlots_.clear();
    onlineInterface_.reset();
}

std::vector<std::shared_ptr<InstrumentStatus>> MeasEngine::GetModuls()
{
    std::lock_guard guard(devicesLock_);
    std::vector<std::shared_ptr<InstrumentStatus>> list;
    for (Device& d : devices_)
        list.push_back(d.device->StatusShare());
    return list;
}

bool MeasEngine::CheckCoefFiles(std::vector<CString>& errors)
{
    std::vector<std::wstring> files;
    {
        std::lock_guard guard(devicesLock_);
        for (const Device& d : devices_)
            d.device->CoefFiles(files);
    }
    const std::string failure = SignalAnalysis::check_coef_files(files);
    if (failure.empty())
        return true;
    errors.push_back(CString(sys::utf8_to_wide(failure).c_str()));
    return false;
}

bool MeasEngine::Start(std::vector<CString>& errors)
{
    std::lock_guard life(lifeCycle_);
    // A filter whose coefficient file cannot serve would fail the modules'
    // set-up after the start: said before anything runs instead.
    if (!CheckCoefFiles(errors))
        return false;
    // A run still going is stopped and its worker joined first: two
    // workers never drive the same devices.
    if (running_)
        StopAll();
    loop_ = false;
    JoinWorker();
    // The temperature board polls from now on until Close.
    if (temperature_)
        temperature_->Start();
    running_ = true;
    loop_ = true;
    try {
        worker_ = std::thread([this] {
            MeasLoop();
            SetStopped();
            if (endNotice_)
                endNotice_();
        });
    } catch (const std::system_error&) {
        SetStopped();
        loop_ = false;
        return false;
    }
    // Not running_: a run with nothing to do may already have ended.
    return true;
}

void MeasEngine::SetStopped()
{
    {
        std::lock_guard guard(stoppedLock_);
        running_ = false;
    }
    stopped_.notify_all();
}

bool MeasEngine::WaitUntilStopped(uint32_t ms)
{
    std::unique_lock guard(stoppedLock_);
    return stopped_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !running_; });
}

void MeasEngine::JoinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void MeasEngine::MeasLoop()
{
    positionIndex_ = 0;
    {
        std::lock_guard guard(devicesLock_);
        if (devices_.empty() && ioBoards_.empty())
            loop_ = false;
    }
    SetMeasStart();
    if (loop_) {
        SwitchPosition();
        if (loop_)
            StartIoBoards();
    }
    while (loop_) {
        WaitPositionDevices();
        for (Device& d : devices_)
            d.device->PollItems();
        // Without positions to cycle through, one pass ends the run (the IO
        // boards keep it going until it is stopped).
        if (!device_loop_settings().multiplexerCycling) {
            WaitIoBoards();
            loop_ = false;
            break;
        }
        bool wrapped = false;
        if (!NextPosition(wrapped)) {
            StopAll();
            continue;
        }
        if (wrapped) {
            std::lock_guard guard(devicesLock_);
            for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
                board->SetNewCycle();
        }
        SwitchPosition();
    }
    MainLog.SetDefaultLevel(0);
    StopAll();
    WaitPositionDevices();
    for (Device& d : devices_)
        d.device->PollItems();
    WaitIoBoards();
}

void MeasEngine::WaitPositionDevices()
{
    for (HwModul* device : positionDevices_)
        device->WaitLoopEnd();
    positionDevices_.clear();
}

void MeasEngine::StopAll(bool keepBuffered, bool askProcessors)
{
    loop_ = false;
    std::lock_guard guard(devicesLock_);
    for (Device& d : devices_)
        d.device->StopModul(keepBuffered, askProcessors);
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->Board().RequestStop();
    if (paused_) {
        paused_ = false;
        for (Device& d : devices_)
            d.device->Restart();
    }
}

void MeasEngine::Pause()
{
    std::lock_guard guard(devicesLock_);
    // Hardware cannot pause.
    for (Device& d : devices_)
        if (d.device->Source() != nullptr && d.device->Source()->IsHardware())
            return;
    paused_ = true;
    for (Device& d : devices_)
        d.device->Pause();
}

void MeasEngine::Resume()
{
    std::lock_guard guard(devicesLock_);
    if (!paused_)
        return;
    paused_ = false;
    for (Device& d : devices_)
        d.device->Restart();
}

void MeasEngine::PressControl()
{
    std::lock_guard guard(devicesLock_);
    for (Device& d : devices_)
        d.device->PressControl();
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->SetNewCycle();
}

void MeasEngine::LockModuls()
{
    devicesLock_.lock();
    for (Device& d : devices_)
        d.device->ModulLock().lock();
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->Lock();
}

void MeasEngine::UnlockModuls()
{
    for (Device& d : devices_)
        d.device->ModulLock().unlock();
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->Unlock();
    devicesLock_.unlock();
}

bool MeasEngine::IsEndOfRecord()
{
    std::lock_guard guard(devicesLock_);
    return std::any_of(devices_.begin(), devices_.end(),
                       [](const Device& d) { return d.device->Status().IsSourceFinished(); });
}

bool MeasEngine::HasTriggeredModul()
{
    std::lock_guard guard(devicesLock_);
    return std::any_of(devices_.begin(), devices_.end(), [](const Device& d) {
        const ModulSettings* modul = d.device->Modul();
        return modul != nullptr &&
               (modul->trigger.source == k7700::TRIGGER_MANUAL ||
                modul->trigger.source == k7700::TRIGGER_MANUAL_SEQUENTIAL || modul->startMode == 5);
    });
}

void MeasEngine::Close()
{
    std::lock_guard life(lifeCycle_);
    MainLog.LogFormat(-1, L"MeasEngine close begin");
    StopAll();
    JoinWorker();
    SetStopped();
    // The IO boards' threads read the modules' status: they end first,
    // outside the devices lock that their health check takes.
    StopIoBoards();
    {
        std::lock_guard guard(devicesLock_);
        // The cells and the servers go first: the cells call the
        // processors on the monitoring system's buttons, and the modules
        // and the IO boards delete their processors.
        CloseOnline();
    }
    ClosePeripherals();
    {
        std::lock_guard guard(devicesLock_);
        for (Device& d : devices_)
            d.device->StopAll();
        buttonListeners_.clear();
        processorSpeedSets_.clear();
        {
            std::lock_guard files(valueFilesLock_);
            valueFiles_.clear();
        }
        devices_.clear();
        if (speedSources_)
            speedSources_->Clear();
        outputs_.clear();
        hiddenOutputs_.clear();
        UnlinkTresholds();
        buffers_.clear();
        positionDevices_.clear();
        positions_.clear();
        positionIndex_ = 0;
    }
    // The next measurement's records are named anew.
    k7700::set_current_trend_name(L"");
    MainLog.LogFormat(-1, L"MeasEngine close end");
}

void MeasEngine::WatchValueFiles()
{
    for (const std::unique_ptr<k7700::BufferOutput>& output : outputs_) {
        const auto found = buttonListeners_.find(output.get());
        if (found == buttonListeners_.end() || !found->second->IsStaticResult())
            continue;
        DataProcessor* processor = found->second;
        k7700::DataBuffer* buffer = &output->Buffer();
        processor->AddStoredListener([this, processor, buffer](const SignalAnalysis::ReadingHeader&) {
            std::shared_ptr<ValueFile> file;
            {
                std::lock_guard guard(valueFilesLock_);
                const auto it = valueFiles_.find(processor);
                if (it != valueFiles_.end())
                    file = it->second;
            }
            if (file)
                file->Write(*buffer);
        });
    }
}

bool MeasEngine::ExportText(const std::wstring& folder)
{
    const bool convert = GlobalSettings().csvInViewUnit;
    std::lock_guard guard(devicesLock_);
    for (const std::unique_ptr<k7700::BufferOutput>& output : outputs_) {
        const auto found = buttonListeners_.find(output.get());
        if (found == buttonListeners_.end() || !found->second->IsStaticResult())
            continue;
        k7700::DataBuffer& buffer = output->Buffer();
        int32_t index;
        int32_t id;
        {
            std::lock_guard<sys::CriticalSection> lock(buffer.GetLock());
            index = buffer.spareIndex;
            id = buffer.GetItem().id;
        }
        auto file = std::make_shared<ValueFile>();
        if (!file->Open(folder, index, id, convert) || !file->Write(buffer))
            return false;
        std::lock_guard files(valueFilesLock_);
        valueFiles_[found->second] = std::move(file);
    }
    return true;
}
