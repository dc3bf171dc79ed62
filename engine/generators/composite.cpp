/*
 * Produces signals one sample at a time by combining other generators, drawing noise, ramping
 * between values or replaying records and files. ReadJson fills a generator's parameters, Init
 * turns them and the sampling rate into running state, and NextSample returns one value and moves
 * that state on, so Init has to come first. WriteJson stores the parameters, not the running
 * state. Generators that hold others pass these calls down to them. A record is read during Init,
 * while the path-based kinds only resolve their path there and load from NextSample, when
 * GeneratorFileWatch reports a changed file. A source that cannot be read gives zeros.
 */
#include "engine/generators/composite.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/log/logger.h"
#include "dsp/coeffiles.h"
#include "engine/generators/internal.h"
#include "model/buffer/rawchannelblock.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"

using namespace generator_detail;

namespace
{

// Gives the variability members an object from construction on, so Init, NextSample and WriteJson
// can call through them without a null test when the JSON names no variability generator.
GeneratorPtr nul_generator()
{
    return std::make_shared<GeneratorNul>();
}

// A double in [0, 1) from two 32-bit draws: (first + second x 2^32) / 2^64.
double next_unit(std::mt19937& engine)
{
    // The two draws stand in separate statements because the order of evaluation within one
    // expression is not fixed; swapping them would change the sequence a given seed produces.
    const double first = engine();
    const double second = engine();
    const double u = (first + second * 4294967296.0) / 18446744073709551616.0;
    // Two draws near their maximum sum to just under 2^64, which a double rounds up to 2^64, so u
    // can come out as exactly 1.0. The largest double below 1 is returned then, which keeps the
    // range half open.
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

} // namespace

// ------------------------------------------------ sum, mul

void GeneratorOperator::Init(double fs, Generator*)
{
    // The parts are independent signals, so they get no source, unlike the variability generators
    // of GeneratorVariableSine, which get the sine they belong to.
    for (const GeneratorPtr& part : parts_)
        part->Init(fs, nullptr);
}

void GeneratorOperator::WriteJson(Json::Value& object) const
{
    object["type"] = GetTypeKey();
    put_generators(object, "generators", parts_);
}

void GeneratorOperator::ReadJson(const Json::Value& object)
{
    take_generators(object, "generators", context_, parts_);
}

double GeneratorSum::NextSample()
{
    double sum = 0.0;
    for (const GeneratorPtr& part : parts_)
        sum += part->NextSample();
    return sum;
}

double GeneratorMul::NextSample()
{
    // An empty product would be 1 and put a constant offset on the output, hence the explicit 0.
    if (parts_.empty())
        return 0.0;
    double product = 1.0;
    // Each part is advanced even when the product is already 0; leaving the loop early would let
    // the remaining parts fall behind in time.
    for (const GeneratorPtr& part : parts_)
        product *= part->NextSample();
    return product;
}

// ------------------------------------------------ cascade

void GeneratorCascade::Init(double fs, Generator*)
{
    // The stages are initialised once here and not when the cascade switches, so a stage that
    // comes round again continues from where it stopped.
    for (const GeneratorPtr& stage : stages_)
        stage->Init(fs, nullptr);
    // Pads the parameter itself, so a later WriteJson also writes the added lengths. NextSample
    // relies on lengths_ being at least as long as stages_ when it indexes by current_. Surplus
    // lengths stay unused, because current_ wraps at the number of stages.
    while (lengths_.size() < stages_.size())
        lengths_.push_back(1);
    fs_ = fs;
    current_ = 0;
    left_ = lengths_.empty() ? 0 : RoundGeneratorCount(lengths_[0] * fs);
}

double GeneratorCascade::NextSample()
{
    if (stages_.empty())
        return 0.0;
    // left_ counts down the samples of the current stage. With 2 seconds at 1000 S/s it starts at
    // 2000, and the call that takes it below 0 moves on to the next stage, or from the last one
    // back to the first.
    if (--left_ < 0) {
        if (++current_ >= stages_.size())
            current_ = 0;
        left_ = RoundGeneratorCount(lengths_[current_] * fs_);
    }
    return stages_[current_]->NextSample();
}

void GeneratorCascade::WriteJson(Json::Value& object) const
{
    object["type"] = "cascade";
    put_generators(object, "generators", stages_);
    Json::Value& lengths = object["lengths"];
    for (int32_t length : lengths_)
        lengths.append(Json::Value(length));
}

void GeneratorCascade::ReadJson(const Json::Value& object)
{
    take_generators(object, "generators", context_, stages_);
    // Without a "lengths" array the present lengths stay, and Init fills up what is missing.
    if (const Json::Value* lengths = k7700::json_find(object, "lengths"); lengths && lengths->isArray())
        k7700::json_get_array(*lengths, lengths_, int32_t{0});
}

// ------------------------------------------------ variable sine

GeneratorVariableSine::GeneratorVariableSine()
    : amplVariability_(nul_generator()), freqVariability_(nul_generator())
{
}

// The effective amplitude and phase are worked out before the variability generators are
// initialised, because those receive this object as their source and GetPhase returns effPhase_.
// The running phase is kept in radians and starts at the effective phase.
void GeneratorVariableSine::Init(double fs, Generator* source)
{
    effective_amp_phase(ampl_, coef_, phase_, freq_, integrations_, source, effAmpl_, effPhase_);
    fs_ = fs;
    running_ = radians(effPhase_);
    amplVariability_->Init(fs, this);
    freqVariability_->Init(fs, this);
}

// The amplitude variation is added to the effective amplitude, after coefficient and integrations
// have been applied. The frequency variation changes only the size of the phase step, so the sine
// stays continuous when its frequency moves. The phase advances after the value is taken, so the
// first sample lies at the starting phase.
double GeneratorVariableSine::NextSample()
{
    const double a = amplVariability_->NextSample();
    const double b = freqVariability_->NextSample();
    const double value = std::sin(running_) * (effAmpl_ + a);
    AdvanceGeneratorPhase(running_, phase_step(freq_ + b, fs_));
    return value;
}

// Writes the amplitude and phase as they were set, not the effective ones; otherwise reading the
// object back and calling Init would apply coefficient and integrations twice.
void GeneratorVariableSine::WriteJson(Json::Value& object) const
{
    object["type"] = "variable sine";
    put(object, "ampl", ampl_);
    put(object, "freq", freq_);
    put(object, "phase", phase_);
    amplVariability_->WriteJson(object["ampl variability generator"]);
    freqVariability_->WriteJson(object["freq variability generator"]);
    k7700::json_set(object["integrations"], integrations_);
    put(object, "coef", coef_);
}

void GeneratorVariableSine::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "freq", freq_);
    take(object, "phase", phase_);
    take_generator(object, "ampl variability generator", context_, amplVariability_);
    take_generator(object, "freq variability generator", context_, freqVariability_);
    take(object, "integrations", integrations_);
    take(object, "coef", coef_);
    // Stands last because the check needs both the frequency and the number of integrations as
    // just read.
    refuse_sine_without_frequency("Variable sine", freq_, integrations_);
}

// ------------------------------------------------ noise

bool GeneratorBandLimit::Init(double fs, double fmin, double fmax)
{
    // The two filters are made independently: if one fails, the other is still tried and used. A
    // null pointer means that Filter leaves that stage out, which is also why both are reset
    // first, so that a repeated Init drops the filters of the earlier band.
    bool made = true;
    highPass_.reset();
    if (fmin > 0.0) {
        highPass_ = std::make_unique<SignalAnalysis::IirFilter>();
        if (!highPass_->InitHighPass(false, fs, fmin, 0, 1.0, 1.0)) {
            highPass_.reset();
            made = false;
        }
    }
    lowPass_.reset();
    // Testing fmax first keeps the division away from zero. At 1000 S/s a limit of 300 Hz gives a
    // ratio of 3.33 and a low-pass, while 400 Hz gives exactly 2.5 and none.
    if (fmax > 0.0 && fs / fmax > 2.5) {
        lowPass_ = std::make_unique<SignalAnalysis::IirFilter>();
        if (!lowPass_->InitLowPass(false, fs, fmax)) {
            lowPass_.reset();
            made = false;
        }
    }
    if (!made)
        MainLog.LogFormat(
            0,
            L"Generator: no filter for the band %.1f to %.1f Hz at %.0f S/s (coefficients in %s); "
            L"the noise is not band-limited",
            fmin, fmax, fs, GetCoefDirectory().c_str());
    return made;
}

// Filters in place, one sample per call. The filters are recursive, so the result depends on the
// samples before it; values must arrive in signal order, and each noise generator needs a band of
// its own.
double GeneratorBandLimit::Filter(double value)
{
    if (highPass_)
        highPass_->Filter(&value, &value, 1);
    if (lowPass_)
        lowPass_->Filter(&value, &value, 1);
    return value;
}

void GeneratorUniformDist::Init(double fs, Generator*)
{
    // The random engine is not seeded again here, so a second Init continues the sequence instead
    // of repeating it.
    band_.Init(fs, fmin_, fmax_);
}

double GeneratorUniformDist::NextSample()
{
    const double u = next_unit(engine_);
    // Maps [0, 1) to [-1, 1) before scaling: with an amplitude of 2, a draw of 0.75 becomes 0.5
    // and then 1.0. The amplitude bounds the value before the filters, not their output.
    return band_.Filter(ampl_ * (u * (1.0 - (-1.0)) + (-1.0)));
}

void GeneratorUniformDist::WriteJson(Json::Value& object) const
{
    object["type"] = "uniform";
    put(object, "ampl", ampl_);
    put(object, "fmin", fmin_);
    put(object, "fmax", fmax_);
}

void GeneratorUniformDist::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "fmin", fmin_);
    take(object, "fmax", fmax_);
}

GeneratorNormalDist::GeneratorNormalDist() : amplVariability_(nul_generator())
{
    // The seed source failing (no entropy device) is the one error the
    // creation raises, under its standard text.
    try {
        std::random_device device;
        engine_.seed(device());
    } catch (const std::exception&) {
        throw std::runtime_error("invalid random_device value");
    }
}

void GeneratorNormalDist::Init(double fs, Generator*)
{
    band_.Init(fs, fmin_, fmax_);
    amplVariability_->Init(fs, nullptr);
}

// Uses the polar method, which turns a random point inside the unit circle into two independent
// normal values. One is returned and the other kept for the next call, so new numbers are drawn on
// every second sample. For x1 = x2 = 0.5, s is 0.5, m is about 1.665 and both values are about
// 0.833.
double GeneratorNormalDist::NextSample()
{
    // Taken before the branch so that the variability advances once per sample, also when the
    // cached value is used.
    const double a = amplVariability_->NextSample();
    double z = 0.0;
    if (cacheValid_) {
        z = cached_;
        cacheValid_ = false;
    } else {
        double x1 = 0.0, x2 = 0.0, s = 0.0;
        // Points outside the circle are rejected, since the logarithm would turn positive and the
        // root invalid. The centre is rejected because it would mean log(0) and a division by
        // zero.
        do {
            x1 = 2.0 * next_unit(engine_) - 1.0;
            x2 = 2.0 * next_unit(engine_) - 1.0;
            s = x1 * x1 + x2 * x2;
        } while (s >= 1.0 || s == 0.0);
        const double m = std::sqrt(-2.0 * std::log(s) / s);
        // Cached without the amplitude, so the second value is scaled with the variability of its
        // own sample.
        cached_ = m * x2;
        cacheValid_ = true;
        z = m * x1;
    }
    return band_.Filter(z * (ampl_ + a));
}

void GeneratorNormalDist::WriteJson(Json::Value& object) const
{
    object["type"] = "normal";
    put(object, "ampl", ampl_);
    put(object, "fmin", fmin_);
    put(object, "fmax", fmax_);
    amplVariability_->WriteJson(object["ampl variability generator"]);
}

void GeneratorNormalDist::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "fmin", fmin_);
    take(object, "fmax", fmax_);
    take_generator(object, "ampl variability generator", context_, amplVariability_);
}

// ------------------------------------------------ steps

void GeneratorSteps::Init(double fs, Generator*)
{
    counts_.clear();
    active_ = false;
    target_ = 0.0;
    for (const Step& step : steps_) {
        // A negative length would never count down to its end.
        const int32_t count = std::max(0, RoundGeneratorCount(step.length * fs));
        counts_.push_back(Count{count, step.endValue});
        active_ = active_ || count > 0;
        target_ = step.endValue;
    }
    // No step lasts even one sample, so the output stays at the last end value, or at 0 without
    // steps. Leaving here is also what lets the loop in NextStep end, as it searches for a step
    // with a count above 0.
    if (!active_) {
        current_ = target_;
        return;
    }
    current_ = 0.0;
    index_ = 0;
    NextStep();
}

// Steps of zero samples take effect at once as jumps, and the next step with a length starts its
// ramp from there. A zero-length step to 1 followed by 4 samples to 3 starts at 1 with an
// increment of 0.5. The loop ends only because active_ guarantees a count above 0, which also
// keeps the division valid.
void GeneratorSteps::NextStep()
{
    while (counts_[index_].count == 0) {
        current_ = counts_[index_].endValue;
        index_ = index_ + 1 < counts_.size() ? index_ + 1 : 0;
    }
    left_ = counts_[index_].count;
    target_ = counts_[index_].endValue;
    increment_ = (target_ - current_) / left_;
}

double GeneratorSteps::NextSample()
{
    if (!active_)
        return current_;
    if (left_ == 0) {
        // Sets the exact end value, so rounding errors from the repeated additions do not build up
        // over the cycles. A first ramp of 4 samples to 1 gives 0, 0.25, 0.5 and 0.75, and the
        // fifth call gives 1 if no zero-length step follows.
        current_ = target_;
        index_ = index_ + 1 < counts_.size() ? index_ + 1 : 0;
        NextStep();
        --left_;
        return current_;
    }
    const double value = current_;
    --left_;
    current_ += increment_;
    return value;
}

void GeneratorSteps::WriteJson(Json::Value& object) const
{
    object["type"] = "steps";
    Json::Value& steps = object["steps"];
    for (const Step& step : steps_) {
        Json::Value element(Json::objectValue);
        put(element, "length", step.length);
        put(element, "end value", step.endValue);
        steps.append(std::move(element));
    }
}

void GeneratorSteps::ReadJson(const Json::Value& object)
{
    const Json::Value* steps = k7700::json_find(object, "steps");
    // A missing or malformed list leaves the present steps untouched.
    if (!steps || !steps->isArray())
        return;
    steps_.clear();
    for (const Json::Value& element : *steps) {
        Step step;
        // An element that is not an object still takes its place in the list, as a step of zero
        // length to 0.
        if (element.isObject()) {
            take(element, "length", step.length);
            take(element, "end value", step.endValue);
        }
        steps_.push_back(step);
    }
}

// ------------------------------------------------ from record

void GeneratorFromRecord::Init(double, Generator*)
{
    // Cleared before anything can fail, so each early return below leaves an empty stretch and
    // NextSample gives 0.
    index_ = 0;
    samples_.clear();
    period_ = 0;
    // A record name is one folder name in the recorder folder.
    const bool plainName = !name_.empty() && name_.find_first_of(L"/\\") == std::wstring::npos &&
                           name_ != L"." && name_ != L"..";
    k7700::RecordHeader header;
    std::vector<uint8_t> block;
    bool headerFirst = false;
    // The name is checked before the reader is called, so a name with a path separator never
    // reaches it.
    if (!plainName || !context_.recordReader || !context_.recordReader(name_, header, block, headerFirst)) {
        MainLog.Log(0, L"GeneratorFromRecord: cannot read record " + name_);
        return;
    }
    k7700::RawChannelBlock decoder;
    if (!decoder.Setup(header, headerFirst, false, false) || !decoder.Decode(block.data(), block.size())) {
        MainLog.Log(0, L"GeneratorFromRecord: damaged record " + name_);
        return;
    }
    // Searches in slot order, not by channel number: with slots holding -1, 3 and 1 and both
    // channels on, channel 3 is taken. The range test must come before channelOn is indexed.
    int32_t first = -1;
    for (int32_t slot = 0; slot < k7700::RecordHeader::kChannels && first < 0; ++slot) {
        const int32_t channel = header.slots[slot];
        if (channel >= 0 && channel < k7700::RecordHeader::kChannels && header.channelOn[channel])
            first = channel;
    }
    if (first < 0)
        return;
    const std::vector<double>& values = decoder.Values(first);
    // Held within the samples there are, so a stretch never reads past them.
    const size_t end = std::min<size_t>(sample2_, values.size());
    // sample2 is exclusive, and holding sample1 at or below the end makes a reversed pair an empty
    // stretch. With 1000 values, sample1 = 200 and sample2 = 5000 give 800 samples; a delay of 200
    // then makes the period 1000.
    const size_t begin = std::min<size_t>(sample1_, end);
    samples_.assign(values.begin() + static_cast<ptrdiff_t>(begin),
                    values.begin() + static_cast<ptrdiff_t>(end));
    period_ = samples_.size() + delay_;
}

double GeneratorFromRecord::NextSample()
{
    if (samples_.empty())
        return 0.0;
    if (index_ >= period_)
        index_ = 0;
    // Positions from the end of the samples up to period_ are the pause. Three samples with a
    // delay of 2 play as a, b, c, 0, 0, a.
    const double value = index_ < samples_.size() ? samples_[index_] : 0.0;
    ++index_;
    return value;
}

void GeneratorFromRecord::WriteJson(Json::Value& object) const
{
    object["type"] = "from record";
    put_text(object, "name", name_);
    k7700::json_set(object["sample1"], sample1_);
    k7700::json_set(object["sample2"], sample2_);
    k7700::json_set(object["delay"], delay_);
}

void GeneratorFromRecord::ReadJson(const Json::Value& object)
{
    take_text(object, "name", name_);
    take(object, "sample1", sample1_);
    take(object, "sample2", sample2_);
    take(object, "delay", delay_);
}

// ------------------------------------------------ file watch

namespace
{

// Seconds of the file's last write; the current time for a missing file.
int64_t file_write_seconds(const std::wstring& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(sys::wide_to_utf8(path)), error);
    // The current time keeps changing, so for a missing file Due goes on asking for a load at
    // later checks, and the file is picked up once it appears.
    if (error)
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The zero point of the file clock is left to the library, so this number is fit only for an
    // equality test against an earlier one. Two writes within the same second look alike.
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

} // namespace

void GeneratorFileWatch::Init(double fs)
{
    interval_ = RoundGeneratorCount(std::trunc(fs));
    // Starting with a full counter makes the first call of Due look at the file at once.
    counter_ = interval_;
}

// Measures time by counting its own calls, so it must be called once per sample. The file system
// is touched only when the counter has reached the interval.
bool GeneratorFileWatch::Due(const std::wstring& path)
{
    if (counter_ < interval_) {
        ++counter_;
        return false;
    }
    counter_ = 0;
    const int64_t time = file_write_seconds(path);
    if (time == loadedTime_)
        return false;
    // Remembered before the caller loads, whatever the outcome: an existing file that fails to
    // load is not tried again until its time changes, and a write during the load shows up at the
    // next check.
    loadedTime_ = time;
    return true;
}

// ------------------------------------------------ from file

namespace
{

// The resolved path, or empty when it may not be read.
std::wstring resolved_or_empty(const GeneratorContext& context, const std::wstring& path)
{
    // Lets Init finish for a path that cannot be resolved; the generator then stays silent instead
    // of failing as a whole.
    try {
        return context.Resolve(path);
    } catch (const GeneratorError&) {
        return std::wstring();
    }
}

} // namespace

void GeneratorFromFile::Init(double fs, Generator*)
{
    fs_ = fs;
    resolved_ = resolved_or_empty(context_, path_);
    watch_.Init(fs);
}

// Drops the old generator first, so a failed reload gives 0 and not the previous signal. The new
// one is moved into inner_ only after its Init has succeeded, so NextSample never meets a
// half-prepared generator.
void GeneratorFromFile::Load()
{
    inner_.reset();
    // Starts as the path as written and becomes the resolved one if resolving succeeds, so the
    // error text names the best path known at that point.
    std::wstring path = path_;
    try {
        try {
            path = context_.Resolve(path_);
            const GeneratorContext nested = context_.Nested(path);
            const Json::Value object = LoadGeneratorJson(path);
            GeneratorPtr inner = CreateGenerator(object, nested);
            inner->Init(fs_, nullptr);
            inner_ = std::move(inner);
        } catch (const GeneratorError& error) {
            throw GeneratorError(L"Error while creating generator from file: " + path, error);
        }
    } catch (const std::exception&) {
        // Already logged: the output stays 0 until the file changes.
    }
}

double GeneratorFromFile::NextSample()
{
    // Loading happens within the sample call, so the sample that notices a change waits for the
    // file to be read and its generator built.
    if (watch_.Due(resolved_))
        Load();
    return inner_ ? inner_->NextSample() : 0.0;
}

void GeneratorFromFile::WriteJson(Json::Value& object) const
{
    object["type"] = "from file";
    put_text(object, "path", path_);
}

void GeneratorFromFile::ReadJson(const Json::Value& object)
{
    take_text(object, "path", path_);
}

// ------------------------------------------------ sine components

namespace
{

// Reads a number with a decimal point whatever the locale. from_chars accepts neither leading
// blanks nor a plus sign, so both are skipped by hand. It stops at the first character that does
// not fit, so "50 Hz" gives 50 and "1,5" gives 1.
double parse_field(const std::string& field)
{
    size_t start = field.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0.0;
    double value = 0.0;
    const char* begin = field.data() + start;
    if (*begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, field.data() + field.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace

bool ReadSineComponents(const std::wstring& path, std::vector<SineComponent>& components)
{
    components.clear();
    // Read line by line, but as a whole: one beyond the size limit of whole
    // reads is set aside, not read (a line without end would fill memory).
    if (sys::is_oversized(path)) {
        (void)sys::set_aside_oversized(path);
        return false;
    }
    std::ifstream file(std::filesystem::path(sys::wide_to_utf8(path)), std::ios::binary);
    if (!file)
        return false;
    std::string line;
    // A file with fewer than two lines ends here without an error and yields an empty list and
    // true.
    for (int skipped = 0; skipped < 2 && std::getline(file, line); ++skipped) {
    }
    while (std::getline(file, line)) {
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        double fields[3] = {};
        size_t start = 0;
        for (double& field : fields) {
            // After the last field, start lies one past the end of the line, which leaves the
            // remaining fields at 0. For "50;1" it goes from 0 to 3 to 5, beyond the size of 4, so
            // the phase is 0. A fourth field is ignored.
            if (start > line.size())
                break;
            const size_t end = std::min(line.find(';', start), line.size());
            field = parse_field(line.substr(start, end - start));
            start = end + 1;
        }
        components.push_back(SineComponent{fields[0], fields[1], fields[2]});
    }
    return true;
}

void GeneratorSines::Init(double fs, Generator*)
{
    fs_ = fs;
    resolved_ = resolved_or_empty(context_, path_);
    watch_.Init(fs);
}

void GeneratorSines::Load()
{
    components_.clear();
    std::vector<SineComponent> read;
    if (resolved_.empty())
        return;
    // The result needs no test: on failure the list is empty and the sum becomes 0. New components
    // are built at each load, so a changed file restarts all sines at their phases.
    ReadSineComponents(resolved_, read);
    for (const SineComponent& c : read) {
        components_.emplace_back(2.0 * c.value, c.freq, c.phase);
        components_.back().Init(fs_, nullptr);
    }
}

double GeneratorSines::NextSample()
{
    if (watch_.Due(resolved_))
        Load();
    double sum = 0.0;
    for (GeneratorSine& component : components_)
        sum += component.NextSample();
    return sum;
}

void GeneratorSines::WriteJson(Json::Value& object) const
{
    object["type"] = "sines";
    put_text(object, "path", path_);
}

void GeneratorSines::ReadJson(const Json::Value& object)
{
    take_text(object, "path", path_);
}

void GeneratorSinesFft::Init(double fs, Generator*)
{
    fs_ = fs;
    resolved_ = resolved_or_empty(context_, path_);
    watch_.Init(fs);
}

void GeneratorSinesFft::Load()
{
    table_.clear();
    index_ = 0;
    std::vector<SineComponent> read;
    if (resolved_.empty())
        return;
    ReadSineComponents(resolved_, read);
    if (read.empty())
        return;
    // Each component at phase 0, or 180 degrees for a negative amplitude:
    // 2 * A * sin(2 * pi * f * t). The file's phase field is not used.
    std::vector<GeneratorSine> components;
    components.reserve(read.size());
    for (const SineComponent& c : read) {
        // A negative value becomes a positive amplitude with the phase turned by half a period:
        // -0.25 gives an amplitude of 0.5 at 180 degrees.
        components.emplace_back(2.0 * std::abs(c.value), c.freq, c.value < 0.0 ? 180.0 : 0.0);
        components.back().Init(fs_, nullptr);
    }
    table_.resize(kTableLength);
    // Sums the sines directly, sample by sample, so the work of a load grows with the number of
    // components and falls entirely on the NextSample call that triggered it. At 32768 S/s, 50 Hz
    // fits 100 periods into the table and loops smoothly, while 50.25 Hz ends after 100.5.
    for (double& sample : table_) {
        sample = 0.0;
        for (GeneratorSine& component : components)
            sample += component.NextSample();
    }
}

double GeneratorSinesFft::NextSample()
{
    if (watch_.Due(resolved_))
        Load();
    // Wraps before reading, since the previous call may have left the index one past the end of
    // the table.
    if (index_ >= table_.size())
        index_ = 0;
    if (table_.empty())
        return 0.0;
    return table_[index_++];
}

void GeneratorSinesFft::WriteJson(Json::Value& object) const
{
    object["type"] = "sines fft";
    put_text(object, "path", path_);
}

void GeneratorSinesFft::ReadJson(const Json::Value& object)
{
    take_text(object, "path", path_);
}
