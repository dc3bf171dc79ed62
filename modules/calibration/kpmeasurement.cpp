/*
 * Turns raw blocks of a calibration signal into RMS values, frequencies and curves in the wanted
 * unit. KpUnitRelation::Compute comes first: it relates the sensor's unit to the output unit,
 * takes the sensitivity from the record or a file, and yields the coefficient and the number of
 * integrations. KpMeasurement::Setup takes both and has KpFilterChain build its stages;
 * ProcessBlock then fades, filters and collects the samples until a measurement is full. Filters
 * and frequency count carry state between blocks, so blocks must follow one another without gaps.
 */
#include "modules/calibration/kpmeasurement.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <string_view>

#include <unistd.h>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/syserror.h"
#include "dsp/coeffiles.h"
#include "dsp/firchains.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

namespace
{

// The factor brings a unit to its quantity's base unit; the integration is minus the number of
// integrations that lead from acceleration to it, so mm/s has -1 and um -2. Units relate when
// their quantities are the same text.
struct UnitRow {
    const wchar_t* unit;
    const wchar_t* quantity;
    double factor;
    int32_t integration;
};

constexpr UnitRow kUnitTable[] = {
    {L"V", L"V", 1.0, 0},
    {L"mV", L"V", 0.001, 0},
    {L"g", L"m/s2", 9.81, 0},
    {L"m/s2", L"m/s2", 1.0, 0},
    {L"mm/s", L"m/s2", 0.001, -1},
    {L"um", L"m/s2", 0.000001, -2},
    {L"\u00b5m", L"m/s2", 0.000001, -2},
    {L"in/s", L"m/s2", 0.0254, -1},
    {L"mil", L"m/s2", 0.0000254, -2},
    {L"???", L"???", 1.0, 0},
};

const UnitRow* FindUnit(const std::wstring& unit)
{
    for (const UnitRow& row : kUnitTable)
        if (unit == row.unit)
            return &row;
    return nullptr;
}

// A number as a narrow text stream reads it: leading white space, a sign,
// digits with a point and an exponent. No "inf", "nan" or hexadecimal forms;
// a value beyond the range of a double fails.
bool ReadNumber(std::string_view text, size_t& pos, double& value)
{
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\v' || text[pos] == '\f'))
        ++pos;
    size_t start = pos;
    if (start < text.size() && text[start] == '+')
        ++start;
    const size_t digit = start < text.size() && text[start] == '-' ? start + 1 : start;
    if (digit >= text.size() || !((text[digit] >= '0' && text[digit] <= '9') || text[digit] == '.'))
        return false;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value))
        return false;
    // The position stops right after the number. The rest up to the next ";" is passed over, so
    // "50 Hz;1;2" reads as 50, 1 and 2.
    pos = static_cast<size_t>(end - text.data());
    return true;
}

// Moves past the next ";"; false when there is none.
bool SkipPastSemicolon(std::string_view text, size_t& pos)
{
    const size_t at = text.find(';', pos);
    if (at == std::string_view::npos) {
        pos = text.size();
        return false;
    }
    pos = at + 1;
    return true;
}

// `path` names a file inside `folder` (after resolving links and "..").
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    // The paths are compared part by part, not as text: a folder "/a/cal" does not contain
    // "/a/calib/x". The folder itself does not count as inside, since nothing is left of `full`
    // after it.
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty() && std::next(b) == base.end())
            break; // a trailing separator
        if (f == full.end() || *f != *b)
            return false;
    }
    return f != full.end();
}

// Finds the entry whose key lies closest; keys beyond either end give the end entry. With keys 10
// and 20, 15 gives 10 and 16 gives 20. An empty map gives end(), which must not be dereferenced.
template <typename Key, typename Value> auto Nearest(const std::map<Key, Value>& map, double key)
{
    auto after = map.lower_bound(key);
    if (after == map.begin())
        return after;
    auto before = std::prev(after);
    if (after == map.end())
        return before;
    // On equal distance the smaller key wins.
    return key - before->first <= after->first - key ? before : after;
}

} // namespace

void KpResults::Clear()
{
    a.clear();
    b.clear();
    c.clear();
    d.clear();
    e.clear();
}

bool KpResults::CopyIfNewer(const KpResults& source, KpResults& target)
{
    if (source.stamp == target.stamp)
        return false;
    target = source;
    return true;
}

double KpMedian(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

double KpMaxDeviation(double value, const std::vector<double>& values)
{
    double largest = 0.0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v - value));
    return largest;
}

double KpPercentOf(double reference, double deviation)
{
    return reference == 0.0 ? 0.0 : std::fabs(deviation * 100.0 / reference);
}

double KpRms(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(values.size()));
}

// The amplitude ratio of a sine after n integrations, (2 pi f)^-n. At 159.155 Hz one integration
// gives 0.001 and n = -1, a differentiation, gives 1000. A positive n needs f above 0.
double KpIntegrationFactor(int32_t n, double f)
{
    return std::pow(2.0 * M_PI * f, -static_cast<double>(n));
}

bool KpRelateUnits(const std::wstring& from, const std::wstring& to, double& factor, int32_t& integration)
{
    if (from == to) {
        factor = 1.0;
        integration = 0;
        return true;
    }
    const UnitRow* a = FindUnit(from);
    const UnitRow* b = FindUnit(to);
    if (a == nullptr || b == nullptr || std::wstring(a->quantity) != b->quantity)
        return false;
    factor = a->factor / b->factor;
    integration = a->integration - b->integration;
    return true;
}

std::wstring KpCalibrationFolder()
{
    return k7700::join_path(k7700::app_paths().data_dir, L"Calibration");
}

void KpUnitRelation::Compute(const KpSensor& sensor, const std::wstring& outputUnit, double amplitude,
                             double frequency)
{
    error.clear();
    coefficient = 1.0;
    integration = 0;
    double factor = 1.0;
    int32_t count = 0;
    if (!KpRelateUnits(sensor.unit, outputUnit, factor, count)) {
        error = L"Error unit relation";
        return;
    }
    coefficient = factor;
    integration = count;
    // The wanted output amplitude is taken back to the sensor's unit, in which the table's
    // amplitudes are looked up: 10 mm/s at 159.155 Hz with a g sensor is 10 / 9810 / 0.001, about
    // 1.02 g.
    double a = amplitude / factor;
    const double f = frequency < 0.1 ? 0.1 : frequency;
    a = a / KpIntegrationFactor(count, f);
    frequencyKey = f;
    amplitudeKey = a;
    sensitivity = sensor.sensitivity;
    fromTable = false;
    sensorUnit = sensor.unit;
    if (sensor.file.empty()) {
        loadedFile.clear();
    } else {
        if (sensor.file != loadedFile && !LoadSensitivities(sensor.file))
            return;
        loadedFile = sensor.file;
        // The nearest frequency row is chosen first and the nearest amplitude within that row
        // second; there is no interpolation. The keys found replace the requested ones.
        const auto row = Nearest(table, f);
        frequencyKey = row->first;
        const auto entry = Nearest(row->second, a);
        amplitudeKey = entry->first;
        sensitivity = entry->second;
        fromTable = true;
    }
    // A sensitivity of 0 (or none at all) would make every result infinite.
    if (!std::isfinite(sensitivity) || sensitivity == 0.0) {
        error = L"Error unit relation";
        return;
    }
    coefficient = factor / sensitivity;
}

bool KpUnitRelation::LoadSensitivities(const std::wstring& file)
{
    table.clear();
    const std::filesystem::path base(folder.empty() ? KpCalibrationFolder() : folder);
    const std::filesystem::path path = base / std::filesystem::path(file);
    auto failed = [this](const wchar_t* text, int err) {
        table.clear();
        error = text + GetWinErrorText(sys::win32_from_errno(err));
        return false;
    };
    // The file is held open from the first step to the last, so that its
    // opening, reading and closing each report their own failure.
    const int fd = IsInside(base, path) ? sys::open_regular_file(path.wstring()) : -EACCES;
    if (fd < 0)
        return failed(L"Error open sensitivities\n", -fd);
    std::string bytes;
    if (const int failure = sys::read_bounded_file(path.wstring(), bytes); failure != 0) {
        ::close(fd);
        return failed(L"Error read sensitivities\n", failure);
    }
    std::string_view text(bytes);
    size_t start = 0;
    int32_t lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A line break at the very end opens no further line, but an empty line in between fails
        // as a format error.
        start = end + 1;
        ++lineNumber;
        size_t pos = 0;
        double frequency = 0.0, amplitude = 0.0, value = 0.0;
        bool ok = ReadNumber(line, pos, frequency);
        ok = ok && SkipPastSemicolon(line, pos) && ReadNumber(line, pos, amplitude);
        ok = ok && SkipPastSemicolon(line, pos) && ReadNumber(line, pos, value);
        if (!ok) {
            ::close(fd);
            table.clear();
            wchar_t buffer[64];
            std::swprintf(buffer, 64, L"Error format sensitivities (line %d)", lineNumber);
            error = buffer;
            return false;
        }
        // A repeated frequency and amplitude pair keeps the value of its last line.
        table[frequency][amplitude] = value;
    }
    if (table.empty()) {
        ::close(fd);
        error = L"Error no sensitivities";
        return false;
    }
    if (::close(fd) != 0)
        return failed(L"Error close sensitivities\n", errno);
    return true;
}

// The two conditions have to match those with which Configure builds the high-pass and low-pass
// stages, or the files checked beforehand would not be those in use.
std::vector<std::wstring> KpFilterChain::CoefFiles(const KpFilters& filters, int32_t integration)
{
    std::vector<std::wstring> files;
    if (filters.hp > 0.0 || integration > 0) // the stage of InitHighPass
        files.push_back(integration == 1 || integration == 2 ? high_pass_coef_path(integration, false)
                                                             : GetHpCoefPath(false));
    if (filters.lp > 0.0)
        files.push_back(GetLpCoefPath(false));
    return files;
}

void KpFilterChain::Configure(const KpFilters& filters, int32_t integration, int32_t sampleRate,
                              double constant1, double constant2)
{
    // Stages whose own settings changed are dropped and rebuilt below; the rest keep their filter
    // state, so a new low-pass limit does not make the DC canceler settle again. A new sample rate
    // drops them all.
    if (sampleRate == sampleRate_) {
        if (filters.useDcCanceler != filters_.useDcCanceler)
            dc_.reset();
        if (filters.useFir != filters_.useFir)
            fir_.reset();
        if (filters.hp != filters_.hp || integration != integration_)
            highPass_.reset();
        if (filters.lp != filters_.lp)
            lowPass_.reset();
        if (filters.useEnvelope != filters_.useEnvelope)
            envelope_.reset();
    } else {
        dc_.reset();
        fir_.reset();
        highPass_.reset();
        lowPass_.reset();
        envelope_.reset();
    }
    if (constant1 != constant1_ || constant2 != constant2_)
        highPass_.reset();

    const double fs = static_cast<double>(sampleRate);
    if (filters.useDcCanceler && !dc_) {
        dc_ = std::make_unique<SignalAnalysis::DcBlocker>();
        dc_->Init(fs);
    }
    if (filters.useFir && !fir_) {
        fir_ = std::make_unique<FirState>();
        fir_->Init(KpFirTaps, KpFirTapCount);
    }
    if ((filters.hp > 0.0 || integration > 0) && !highPass_) {
        highPass_ = std::make_unique<SignalAnalysis::IirFilter>();
        const double cutoff = filters.hp > 0.0 ? filters.hp : 1.0;
        highPass_->InitHighPass(false, fs, cutoff, integration, constant1, constant2);
    }
    if (filters.lp > 0.0 && !lowPass_) {
        lowPass_ = std::make_unique<SignalAnalysis::IirFilter>();
        // Without a usable cut-off the stage passes the signal unchanged.
        if (!lowPass_->InitLowPass(false, fs, filters.lp))
            lowPass_->Free();
    }
    if (filters.useEnvelope && !envelope_) {
        envelope_ = std::make_unique<Envelope>();
        // The share of the peak left after one sample: at 48000 samples per second about 0.9956,
        // so it falls to 37 % in about 226 samples.
        envelope_->release = std::exp(-212.7659574468085 / fs);
    }
    filters_ = filters;
    integration_ = integration;
    sampleRate_ = sampleRate;
    constant1_ = constant1;
    constant2_ = constant2;
}

void KpFilterChain::Apply(double* samples, int count)
{
    if (dc_)
        dc_->FilterInPlace(samples, count);
    if (fir_)
        fir_->FilterInPlace(samples, count);
    if (highPass_)
        highPass_->FilterInPlace(samples, count);
    if (lowPass_ && lowPass_->IsBuilt())
        lowPass_->FilterInPlace(samples, count);
    if (envelope_) {
        for (int i = 0; i < count; ++i) {
            // A higher sample is followed at once; otherwise the peak decays. With release 0.99
            // and peak 2, the samples 3 and 1 become 3 and 2.97. The signed value counts, not its
            // magnitude.
            envelope_->y = samples[i] > envelope_->y ? samples[i] : envelope_->release * envelope_->y;
            samples[i] = envelope_->y;
        }
    }
}

bool KpMeasurement::Setup(const KpProc& proc, const KpFilters& filters, double sampleRate, double coefficient,
                          int32_t integration, double constant1, double constant2)
{
    // The lengths are checked before anything is changed, so a refused call leaves the previous
    // set-up in place.
    if (proc.measLen > kKpMaxSamples || proc.settlingLen > static_cast<int32_t>(kKpMaxSamples))
        return false;
    measLen_ = proc.measLen;
    measCnt_ = proc.measCnt;
    sampleRate_ = sampleRate;
    coefficient_ = coefficient;
    frequencyFactor_ = constant1;
    settlingRemaining_ = proc.settlingLen;
    // The rising half of a Hann window over the first samples after the
    // set-up.
    const int32_t fadeLength = proc.useSettlingHann == 1   ? proc.settlingLen
                               : proc.useSettlingHann == 2 ? proc.settlingLen / 2
                                                           : 0;
    fade_.Init(std::max(fadeLength, 0));
    chain_.Configure(filters, integration, static_cast<int32_t>(sampleRate), constant1, constant2);
    measurement_.clear();
    measurement_.reserve(measLen_);
    crossing_.InitHysteresis(0.1, 0.1);
    triggerCount_ = 0;
    sampleCount_ = 0;
    frequency_ = 0.0;
    results_.Clear();
    results_.stamp = KpNewStamp();
    return true;
}

void KpMeasurement::ProcessBlock(const double* x, int n)
{
    if (n <= 0)
        return;
    // The filters work in place, while the crossing detection below needs the unfiltered `x`.
    work_.assign(x, x + n);
    fade_.Apply(work_.data(), n);
    chain_.Apply(work_.data(), n);

    // Enough measurements are in. The filters have still run, which keeps their state continuous.
    // A count of 1 goes on and replaces its result each time.
    if (results_.a.size() == measCnt_ && measCnt_ != 1)
        return;
    if (settlingRemaining_ > 0) {
        // Settling goes in whole blocks: a length of 1000 with blocks of 512 takes two, 1024
        // samples, and measuring starts with the third. The crossing threshold ends up at 0.7
        // times the maximum of the last settling block.
        settlingRemaining_ -= n;
        results_.stamp = KpNewStamp();
        results_.c.insert(results_.c.end(), work_.begin(), work_.end());
        const double m = *std::max_element(x, x + n);
        crossing_.InitHysteresis(0.7 * m, 0.7 * m);
        return;
    }
    measurement_.insert(measurement_.end(), work_.begin(), work_.end());
    for (int i = 0; i < n; ++i) {
        if (crossing_.Update(x[i])) {
            if (triggerCount_ == 0) {
                triggerCount_ = 1;
                sampleCount_ = 0;
            } else {
                // triggerCount_ is here the number of whole periods since the first crossing, so
                // the estimate averages over all of them. At 48000 samples per second with
                // crossings 480 apart and a factor of 1, it is 1 * 48000 / 480, then 2 * 48000 /
                // 960, both 100 Hz.
                frequency_ =
                    triggerCount_ * frequencyFactor_ * sampleRate_ / static_cast<double>(sampleCount_);
                ++triggerCount_;
            }
        }
        ++sampleCount_;
    }
    if (measurement_.size() < measLen_)
        return;
    // Scaling comes before the RMS and the swap, so the value and the published curve share the
    // output unit.
    for (double& v : measurement_)
        v *= coefficient_;
    const double amplitude = KpRms(measurement_);
    if (results_.a.size() == measCnt_) {
        results_.a.clear();
        results_.b.clear();
    }
    results_.stamp = KpNewStamp();
    results_.a.push_back(amplitude);
    results_.b.push_back(frequency_);
    // Swapping hands over the curve without copying it. frequency_ is not reset, so a measurement
    // with fewer than two crossings reports the last estimate.
    results_.c.swap(measurement_);
    measurement_.clear();
    triggerCount_ = 0;
}
