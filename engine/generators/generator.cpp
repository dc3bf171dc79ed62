/*
 * Turns JSON descriptions into generator objects and implements the constant, nul and phase-driven
 * kinds. CreateGenerator picks a kind by its "type", gives it the context and then lets it read
 * its keys; a template is first located, checked and loaded, and its content goes through
 * CreateGenerator again with the depth raised. Init has to run before samples are drawn: for the
 * phase-driven kinds it turns degrees and hertz into radians and radians per sample. Their
 * NextSample then works from that running phase and moves it on by one step.
 */
#include "engine/generators/generator.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/base/ampphase.h"
#include "core/base/helpers.h"
#include "core/base/json.h"
#include "core/base/undef.h"
#include "core/fs/apppaths.h"
#include "core/log/logger.h"
#include "engine/generators/composite.h"
#include "engine/generators/internal.h"
#include "model/buffer/rawchannelblock.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"

namespace fs = std::filesystem;

namespace
{

// Paths are held as wide text but pass through the filesystem library as UTF-8; from_path is the
// inverse, and both must keep the same encoding.
fs::path to_path(const std::wstring& text)
{
    return fs::path(sys::wide_to_utf8(text));
}

std::wstring from_path(const fs::path& path)
{
    return sys::utf8_to_wide(path.string());
}

// True when `path` (normalised) is `root` or lies below it.
bool is_inside(const fs::path& path, const fs::path& root)
{
    // Compares whole components, not characters: with root "/gen", the path "/gen2/a" is refused
    // because "gen2" differs from "gen", where a text prefix test would accept it.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // Root "/gen/" has the components "/", "gen" and an empty one, which would match nothing
        // in "/gen/a", so it is skipped before the comparison.
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

} // namespace

// ------------------------------------------------ context

RecordBlockReader RecorderBlockReader(const std::wstring& recordDir)
{
    // The folder is captured by copy, so the reader can outlive the caller's string. The header
    // and headerFirst are set on success alone, but the block may already be resized when reading
    // fails.
    return [recordDir](const std::wstring& name, k7700::RecordHeader& header, std::vector<uint8_t>& block,
                       bool& headerFirst) {
        k7700::ProjectRecorder record;
        if (record.Open(recordDir, name) != 0)
            return false;
        const k7700::RecordHeader& stored = record.GetInfo().header;
        // The block is bounded by the data there is before it is allocated.
        const uint64_t size = stored.GetBlockSize();
        // The size must also fit 32 bits, since ReadData takes a 32-bit length; the data file is
        // opened last, once the header has passed.
        if (stored.blockHeaderSize != k7700::kBlockHeaderSize || size > record.GetDataFileSize() ||
            size > UINT32_MAX || record.OpenData() != 0)
            return false;
        block.resize(static_cast<size_t>(size));
        if (record.ReadData(block.data(), static_cast<uint32_t>(size)) != 0)
            return false;
        header = stored;
        headerFirst = k7700::RawChannelBlock::IsHeaderFirst(block.data(), block.size());
        return true;
    };
}

GeneratorContext GeneratorContext::Default()
{
    GeneratorContext context;
    context.folder = k7700::GetGeneratorDir();
    context.root = context.folder;
    context.templates = k7700::GetGeneratorTemplatesDir();
    context.recordReader = RecorderBlockReader(k7700::app_paths().recorder_dir);
    return context;
}

GeneratorContext GeneratorContext::Nested(const std::wstring& path) const
{
    // Starting from depth 0, sixteen nested calls succeed and the seventeenth throws. Without the
    // limit a template that names itself would recurse until the stack runs out.
    if (depth >= kMaxDepth)
        throw GeneratorError(L"Generator description nests too deeply (a template or file that leads back "
                             L"to itself?): " +
                             path);
    // Root, templates folder and record reader carry over; a file from a subfolder changes where
    // relative paths start, not how far they may reach.
    GeneratorContext nested = *this;
    nested.depth = depth + 1;
    nested.folder = from_path(to_path(path).parent_path());
    return nested;
}

std::wstring GeneratorContext::Resolve(const std::wstring& path) const
{
    if (path.empty())
        throw GeneratorError(L"Generator file path is empty");
    fs::path p = to_path(path);
    if (p.is_relative())
        p = to_path(folder) / p;
    // Collapses ".." before the check: from the folder "/gen/a", "../b" becomes "/gen/b" and stays
    // inside the root "/gen", while "../../b" becomes "/b" and is refused.
    p = p.lexically_normal();
    const fs::path r = to_path(root).lexically_normal();
    // Symbolic links are followed for the check, so a link cannot lead out.
    std::error_code error;
    // The weak form also accepts a path whose last parts do not exist, so a missing file is
    // reported by the loading and not here.
    const fs::path real = fs::weakly_canonical(p, error);
    const fs::path realRoot = fs::weakly_canonical(r, error);
    // An empty root refuses any path, so a context needs its root set before it can resolve files.
    if (root.empty() || !is_inside(p, r) || (!error && !is_inside(real, realRoot)))
        throw GeneratorError(L"Generator file lies outside its folder: " + path);
    // Returns the normalised path, not the one with links followed, so Nested derives its folder
    // from the path as it was named.
    return from_path(p);
}

// ------------------------------------------------ factory

namespace
{

// Gives the constructors of all kinds one function type, so that they fit in the table; a kind
// needs a default constructor.
template <typename Kind> GeneratorPtr make_kind()
{
    return std::make_shared<Kind>();
}

struct KindRow {
    const char* type;
    GeneratorPtr (*make)();
};

// In the order the types are compared.
const KindRow kKinds[] = {
    {"sum", make_kind<GeneratorSum>},
    {"mul", make_kind<GeneratorMul>},
    {"cascade", make_kind<GeneratorCascade>},
    {"dc", make_kind<GeneratorDc>},
    {"sine", make_kind<GeneratorSine>},
    {"cosine", make_kind<GeneratorCosine>},
    {"shocks", make_kind<GeneratorShocks>},
    {"square", make_kind<GeneratorSquare>},
    {"pulse", make_kind<GeneratorPulse>},
    {"needle", make_kind<GeneratorNeedle>},
    {"variable sine", make_kind<GeneratorVariableSine>},
    {"uniform", make_kind<GeneratorUniformDist>},
    {"normal", make_kind<GeneratorNormalDist>},
    {"steps", make_kind<GeneratorSteps>},
    {"from record", make_kind<GeneratorFromRecord>},
    {"from file", make_kind<GeneratorFromFile>},
    {"sines", make_kind<GeneratorSines>},
    {"sines fft", make_kind<GeneratorSinesFft>},
};

// Gives empty text when the value is not an object or lacks the key; as a type, that matches no
// row of kKinds.
std::string text_of(const Json::Value& object, const char* key)
{
    std::string text;
    if (const Json::Value* member = object.isObject() ? k7700::json_find(object, key) : nullptr)
        k7700::json_get(*member, text);
    return text;
}

} // namespace

GeneratorPtr CreateGenerator(const Json::Value& object)
{
    return CreateGenerator(object, GeneratorContext::Default());
}

GeneratorPtr CreateGenerator(const Json::Value& object, const GeneratorContext& context)
{
    const std::string type = text_of(object, "type");
    // Handled before the table because a template has no generator class of its own: the result is
    // whatever kind the file describes.
    if (type == "from template")
        return CreateGeneratorFromTemplate(object, context);
    for (const KindRow& row : kKinds) {
        if (type != row.type)
            continue;
        GeneratorPtr generator = row.make();
        // Must come before ReadJson, which may build nested parts or resolve files and takes the
        // context for them.
        generator->SetContext(context);
        if (object.isObject())
            generator->ReadJson(object);
        return generator;
    }
    return std::make_shared<GeneratorNul>();
}

Json::Value LoadGeneratorJson(const std::wstring& path)
{
    std::string errors;
    Json::Value value;
    // For code 27 the loader's own text is passed on; any other failure is reported by its number.
    const int code = k7700::json_load_file(errors, path, value, true);
    if (code == 27)
        throw GeneratorError(sys::utf8_to_wide(errors));
    if (code != 0)
        throw GeneratorError(L"Error while opening file (code " + std::to_wstring(code) + L")");
    return value;
}

GeneratorPtr CreateGeneratorFromTemplate(const Json::Value& object, const GeneratorContext& context)
{
    const std::wstring name = sys::utf8_to_wide(text_of(object, "file"));
    const std::wstring headline = L"Create Generator from template: Error while loading generator file ";
    // Set before Resolve, so that the error text names a path even when Resolve itself throws.
    std::wstring path = context.templates + L"/" + name;
    Json::Value loaded;
    GeneratorContext nested;
    try {
        // Both folder and root move to the templates folder, so neither the template's name nor
        // the files it names in turn can leave it, whatever folder the outer description came
        // from.
        GeneratorContext inTemplates = context;
        inTemplates.folder = context.templates;
        inTemplates.root = context.templates;
        path = inTemplates.Resolve(name);
        // Nested comes before the loading, so the depth limit is checked before the file is read.
        nested = inTemplates.Nested(path);
        loaded = LoadGeneratorJson(path);
    } catch (const GeneratorError& error) {
        throw GeneratorError(headline + path, error);
    }
    // Outside the try block: an error inside the loaded description is thrown on without this
    // template's headline.
    return CreateGenerator(loaded, nested);
}

// ------------------------------------------------ angle conventions

double NormaliseGeneratorAngle(double a)
{
    // Tested first, because the reduction below would turn the marker into an ordinary angle.
    if (k7700::is_undef(a))
        return a;
    // The remainder keeps the sign of its operand, so negative results need a turn added: -450
    // gives -90 and then 270, while 725 gives 5.
    if (a < 0.0 || a >= 360.0)
        a = std::fmod(a, 360.0);
    if (a >= 360.0)
        a -= 360.0;
    else if (a < 0.0)
        a += 360.0;
    return a;
}

bool AdvanceGeneratorPhase(double& phase, double step)
{
    // The excess is kept on wrapping, not reset to 0, so the frequency does not drift: with a step
    // of 2.5 the phase goes 2.5, 5.0, then 7.5 less 6.283, which is 1.217. One subtraction is
    // enough while the step is at most a full turn, that is, while the frequency does not exceed
    // the sample rate.
    phase += step;
    if (phase > kGeneratorTwoPi) {
        phase -= kGeneratorTwoPi;
        return true;
    }
    return false;
}

int32_t RoundGeneratorCount(double value)
{
    // NaN would fail both limit tests below and reach the cast, whose result is then undefined.
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    // The limits are applied to the double, since casting a value beyond the integer range is
    // undefined.
    if (r >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (r <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

// ------------------------------------------------ periodic kinds

using namespace generator_detail;

namespace generator_detail
{

double radians(double degrees)
{
    return NormaliseGeneratorAngle(degrees) * kGeneratorDegToRad;
}

double phase_step(double freq, double fs)
{
    // For example, 50 Hz at 1000 samples per second gives 0.314 radians, so 20 samples make one
    // period.
    return freq * kGeneratorTwoPi / fs;
}

void effective_amp_phase(double ampl, double coef, double phase, double freq, int32_t integrations,
                         const Generator* source, double& effAmpl, double& effPhase)
{
    effAmpl = coef * ampl;
    effPhase = phase;
    // The source affects the integration alone; GeneratorSine still runs at its own freq_, from
    // which its Init takes the step.
    const double f = source && source->GetFrequency() != 0.0 ? source->GetFrequency() : freq;
    k7700::integrate_amp_phase(&effAmpl, &effPhase, f * kGeneratorTwoPi, integrations, false);
    if (k7700::is_undef(effAmpl) || k7700::is_undef(effPhase)) {
        effAmpl = 0.0;
        effPhase = 0.0;
    }
}

void refuse_sine_without_frequency(const char* kind, double freq, int32_t integrations)
{
    // Checks the description's own frequency, since a source is not known until Init. Without
    // integrations a frequency of 0 is allowed and gives a constant value.
    if (integrations != 0 && freq == 0.0)
        throw GeneratorError(sys::utf8_to_wide(kind) +
                             L" generator: integrations or derivations need a frequency other than 0");
}

void take_text(const Json::Value& object, const char* key, std::wstring& target)
{
    std::string text;
    if (const Json::Value* member = k7700::json_find(object, key); member && k7700::json_get(*member, text))
        target = sys::utf8_to_wide(text);
}

void put_text(Json::Value& object, const char* key, const std::wstring& text)
{
    k7700::json_set(object[key], sys::wide_to_utf8(text));
}

void take_generators(const Json::Value& object, const char* key, const GeneratorContext& context,
                     std::vector<GeneratorPtr>& parts)
{
    const Json::Value* array = k7700::json_find(object, key);
    // Without an array the parts stay as they are; an array, even an empty one, replaces them all.
    if (!array || !array->isArray())
        return;
    parts.clear();
    // The context is passed on unchanged, since depth counts files, not levels within one
    // description. An element of unknown type becomes a nul generator, so the parts keep their
    // positions.
    for (const Json::Value& element : *array)
        parts.push_back(CreateGenerator(element, context));
}

void put_generators(Json::Value& object, const char* key, const std::vector<GeneratorPtr>& parts)
{
    Json::Value& array = object[key];
    for (const GeneratorPtr& part : parts) {
        Json::Value element;
        part->WriteJson(element);
        array.append(std::move(element));
    }
}

void take_generator(const Json::Value& object, const char* key, const GeneratorContext& context,
                    GeneratorPtr& part)
{
    const Json::Value* member = k7700::json_find(object, key);
    // In any other case the part stays as the caller set it.
    if (member && member->isObject())
        part = CreateGenerator(*member, context);
}

} // namespace generator_detail

void GeneratorNul::WriteJson(Json::Value& object) const
{
    // The table has no such row, so reading this back falls through it and gives a nul generator
    // again.
    object["type"] = "nul";
}

void GeneratorDc::Init(double, Generator*)
{
    SetPhaseDeg();
}

void GeneratorDc::WriteJson(Json::Value& object) const
{
    object["type"] = "dc";
    put(object, "value", value_);
}

void GeneratorDc::ReadJson(const Json::Value& object)
{
    take(object, "value", value_);
}

GeneratorSine::GeneratorSine(double ampl, double freq, double phase) : ampl_(ampl), freq_(freq), phase_(phase)
{
}

void GeneratorSine::Init(double fs, Generator* source)
{
    // Must come before SetPhaseDeg, which starts the running phase from effPhase_.
    effective_amp_phase(ampl_, coef_, phase_, freq_, integrations_, source, effAmpl_, effPhase_);
    step_ = phase_step(freq_, fs);
    SetPhaseDeg();
}

// Also called by GeneratorShocks to restart its inner sine at each shock.
void GeneratorSine::SetPhaseDeg()
{
    running_ = radians(effPhase_);
}

double GeneratorSine::NextSample()
{
    // Taken before the phase advances, so the first sample lies at the start phase: with effective
    // amplitude 2, effective phase 90 and offset 1 it is 3.
    const double value = effAmpl_ * std::sin(running_) + offset_;
    AdvanceGeneratorPhase(running_, step_);
    return value;
}

void GeneratorSine::WriteJson(Json::Value& object) const
{
    // Writes the described values, not the effective ones, so reading them back and calling Init
    // does not integrate twice.
    object["type"] = "sine";
    put(object, "ampl", ampl_);
    put(object, "freq", freq_);
    put(object, "phase", phase_);
    k7700::json_set(object["integrations"], integrations_);
    put(object, "coef", coef_);
    put(object, "offset", offset_);
}

void GeneratorSine::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "freq", freq_);
    take(object, "phase", phase_);
    take(object, "integrations", integrations_);
    take(object, "coef", coef_);
    take(object, "offset", offset_);
    // Comes after all keys are taken, as it needs the final frequency and integration count,
    // including values kept from before.
    refuse_sine_without_frequency("Sine", freq_, integrations_);
}

// Unlike the sine, it takes no account of the source and has no integrations or offset.
void GeneratorCosine::Init(double fs, Generator*)
{
    SetPhaseDeg();
    step_ = phase_step(freq_, fs);
}

void GeneratorCosine::SetPhaseDeg()
{
    running_ = radians(phase_);
}

double GeneratorCosine::NextSample()
{
    const double value = ampl_ * std::cos(running_);
    AdvanceGeneratorPhase(running_, step_);
    return value;
}

void GeneratorCosine::WriteJson(Json::Value& object) const
{
    object["type"] = "cosine";
    put(object, "ampl", ampl_);
    put(object, "freq", freq_);
    put(object, "phase", phase_);
}

void GeneratorCosine::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "freq", freq_);
    take(object, "phase", phase_);
}

void GeneratorSquare::Init(double fs, Generator*)
{
    running_ = radians(phase_);
    step_ = phase_step(freq_, fs);
    // A duty of 25 puts the switch at 1.571 radians: starting from phase 0, the first quarter of
    // the period is high and the rest is 0, not the negative amplitude.
    switching_ = duty_ * kGeneratorTwoPi / 100.0;
}

double GeneratorSquare::NextSample()
{
    const double value = running_ < switching_ ? ampl_ : 0.0;
    AdvanceGeneratorPhase(running_, step_);
    return value;
}

void GeneratorSquare::WriteJson(Json::Value& object) const
{
    object["type"] = "square";
    put(object, "ampl", ampl_);
    put(object, "freq", freq_);
    put(object, "phase", phase_);
    put(object, "duty", duty_);
}

void GeneratorSquare::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "freq", freq_);
    take(object, "phase", phase_);
    take(object, "duty", duty_);
}

void GeneratorPulse::Init(double fs, Generator*)
{
    // This kind has no start phase; its position in the period is set by the four angles.
    running_ = 0.0;
    step_ = phase_step(freq_, fs);
    t1_ = radians(rising_);
    t2_ = radians(rised_);
    t3_ = radians(falling_);
    t4_ = radians(falled_);
    risingEdge_ = Edge{};
    if (rising_ < rised_) {
        // Whether the edge exists is decided on the degrees as given, its slope on the normalised
        // angles. Rising 0 and rised 360 both become 0 radians, and the test keeps the division
        // from a zero width.
        const double a = t2_ == t1_ ? 0.0 : (high_ - low_) / (t2_ - t1_);
        // The line passes through low at t1. With low 0, high 10 and an edge from 0 to 90 degrees,
        // a is 6.366 and b is 0, so 45 degrees gives 5.
        risingEdge_ = Edge{true, a, low_ - a * t1_};
    }
    fallingEdge_ = Edge{};
    if (falling_ < falled_) {
        const double a = t4_ == t3_ ? 0.0 : (low_ - high_) / (t4_ - t3_);
        // This line passes through high at t3. With the same levels and an edge from 180 to 270
        // degrees, a is -6.366 and b is 30, so 225 degrees gives 5.
        fallingEdge_ = Edge{true, a, high_ - a * t3_};
    }
}

double GeneratorPulse::NextSample()
{
    const double x = running_;
    double value = low_;
    // The limits are tested in ascending order, so the low, rising, high, falling shape needs the
    // normalised angles in that order. Past the last limit the value set above remains low.
    if (x < t1_)
        value = low_;
    else if (x < t2_ && risingEdge_.present)
        value = risingEdge_.a * x + risingEdge_.b;
    else if (x < t3_)
        value = high_;
    else if (x < t4_ && fallingEdge_.present)
        value = fallingEdge_.a * x + fallingEdge_.b;
    AdvanceGeneratorPhase(running_, step_);
    return value;
}

void GeneratorPulse::WriteJson(Json::Value& object) const
{
    object["type"] = "pulse";
    put(object, "low", low_);
    put(object, "high", high_);
    put(object, "freq", freq_);
    put(object, "rising", rising_);
    put(object, "rised", rised_);
    put(object, "falling", falling_);
    put(object, "falled", falled_);
}

void GeneratorPulse::ReadJson(const Json::Value& object)
{
    take(object, "low", low_);
    take(object, "high", high_);
    take(object, "freq", freq_);
    take(object, "rising", rising_);
    take(object, "rised", rised_);
    take(object, "falling", falling_);
    take(object, "falled", falled_);
}

void GeneratorNeedle::Init(double fs, Generator*)
{
    running_ = radians(phase_);
    step_ = phase_step(freq_, fs);
}

double GeneratorNeedle::NextSample()
{
    // Gives one sample of full amplitude per wrap, with the phase advanced first. At 300 Hz, 1000
    // samples per second and phase 0, the step is 1.885, so the fourth and seventh samples are the
    // first needles.
    return AdvanceGeneratorPhase(running_, step_) ? ampl_ : 0.0;
}

void GeneratorNeedle::WriteJson(Json::Value& object) const
{
    object["type"] = "needle";
    put(object, "ampl", ampl_);
    put(object, "freq", freq_);
    put(object, "phase", phase_);
}

void GeneratorNeedle::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "freq", freq_);
    take(object, "phase", phase_);
}

void GeneratorShocks::Init(double fs, Generator*)
{
    running_ = radians(phase_);
    step_ = phase_step(freq_, fs);
    // Counts the samples the start phase lies after a shock. The division relies on ReadJson
    // having refused a frequency that is not above 0.
    const double n = std::round(running_ / step_);
    // The envelope falls to 1/e within tau: at 0.0047 s and 10000 samples per second the factor is
    // about 0.979, and 47 samples make one tau.
    decay_ = std::exp(-(1.0 / tau_) * (1.0 / fs));
    // Starts as if the last shock had already decayed: phase 180 at 10 Hz and 1000 samples per
    // second gives n = 50, and with tau 0.1 s the envelope starts at 0.607 of the amplitude.
    envelope_ = ampl_ * (n == 2.0 ? decay_ * decay_ : std::pow(decay_, n));
    if (innerFreq_ > 0.0) {
        // Has amplitude 1 because the envelope carries the shock's amplitude.
        inner_ = std::make_unique<GeneratorSine>(1.0, innerFreq_, 0.0);
        inner_->Init(fs, nullptr);
    }
}

double GeneratorShocks::NextSample()
{
    // A wrap is a shock: the envelope returns to full height and the inner sine to phase 0, so
    // shocks start alike wherever the sine stood. Since the phase advances first, the first sample
    // is already one step past the start phase.
    if (AdvanceGeneratorPhase(running_, step_)) {
        envelope_ = ampl_;
        if (inner_)
            inner_->SetPhaseDeg();
    } else {
        envelope_ *= decay_;
    }
    return inner_ ? inner_->NextSample() * envelope_ : envelope_;
}

void GeneratorShocks::WriteJson(Json::Value& object) const
{
    object["type"] = "shocks";
    put(object, "ampl", ampl_);
    put(object, "freq", freq_);
    put(object, "phase", phase_);
    put(object, "tau", tau_);
    put(object, "inner freq", innerFreq_);
}

void GeneratorShocks::ReadJson(const Json::Value& object)
{
    take(object, "ampl", ampl_);
    take(object, "freq", freq_);
    take(object, "phase", phase_);
    take(object, "tau", tau_);
    take(object, "inner freq", innerFreq_);
    // Written as a negated comparison so that NaN is refused too; a missing "freq" on a new
    // generator leaves 0 and is refused as well.
    if (!(freq_ > 0.0))
        throw GeneratorError(L"Shocks generator: the frequency must be above 0");
}
