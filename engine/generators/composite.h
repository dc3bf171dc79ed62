#pragma once
// The generator kinds that combine other generators (sum, mul, cascade,
// variable sine), draw random numbers (uniform, normal), follow a programmed
// course (steps) or take their signal from files (from record, from file,
// sines, sines fft).

#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/iirfilter.h"
#include "engine/generators/generator.h"

class GeneratorOperator : public Generator
{
  public:
    virtual const char* GetTypeKey() const = 0;
    void Init(double fs, Generator* source) override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::vector<GeneratorPtr> parts_;
};

// Without parts: 0.
class GeneratorSum : public GeneratorOperator
{
  public:
    const char* GetTypeKey() const override { return "sum"; }
    double NextSample() override;
};

// Without parts: 0, not 1.
class GeneratorMul : public GeneratorOperator
{
  public:
    const char* GetTypeKey() const override { return "mul"; }
    double NextSample() override;
};

// The stages one after another, each for its length in whole seconds; the
// cycle repeats. Missing lengths become 1 second.
class GeneratorCascade : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::vector<GeneratorPtr> stages_;
    std::vector<int32_t> lengths_;

  private:
    double fs_ = 0.0;
    size_t current_ = 0;
    int32_t left_ = 0;
};

class GeneratorVariableSine : public Generator
{
  public:
    GeneratorVariableSine();
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    double GetFrequency() const override { return freq_; }
    double GetPhase() const override { return effPhase_; }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    double ampl_ = 0.0;
    double freq_ = 0.0;
    double phase_ = 0.0;
    int32_t integrations_ = 0;
    double coef_ = 1.0;
    GeneratorPtr amplVariability_;
    GeneratorPtr freqVariability_;

  private:
    double fs_ = 0.0;
    double effAmpl_ = 0.0;
    double effPhase_ = 0.0;
    double running_ = 0.0;
};

// The optional high-pass ("fmin") and low-pass ("fmax") of the noise kinds.
// A low-pass at or above a 2.5th of the rate is not needed (the rate
// limits the band already).
class GeneratorBandLimit
{
  public:
    // False (and logged) when a filter the band asks for could not be made
    // (no coefficient file): the noise then runs without it.
    bool Init(double fs, double fmin, double fmax);
    double Filter(double value);

  private:
    std::unique_ptr<SignalAnalysis::IirFilter> highPass_;
    std::unique_ptr<SignalAnalysis::IirFilter> lowPass_;
};

// Uniform noise in ["ampl" x -1, "ampl" x 1): a Mersenne Twister seeded with
// 5489, so every new generator gives the same sequence.
class GeneratorUniformDist : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    double ampl_ = 0.0;
    double fmin_ = 0.0;
    double fmax_ = 0.0;

  private:
    std::mt19937 engine_{5489u};
    GeneratorBandLimit band_;
};

// Normal noise of standard deviation "ampl" + variability; seeded from the
// system's random source, so two generators differ.
class GeneratorNormalDist : public Generator
{
  public:
    GeneratorNormalDist();
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    double ampl_ = 0.0;
    double fmin_ = 0.0;
    double fmax_ = 0.0;
    GeneratorPtr amplVariability_;

  private:
    std::mt19937 engine_;
    double cached_ = 0.0;
    bool cacheValid_ = false;
    GeneratorBandLimit band_;
};

// Linear ramps to the end value of each step, cycling.
class GeneratorSteps : public Generator
{
  public:
    struct Step {
        double length = 0.0; // seconds
        double endValue = 0.0;
    };

    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::vector<Step> steps_;

  private:
    struct Count {
        int32_t count = 0; // samples, never below 0
        double endValue = 0.0;
    };
    void NextStep();

    std::vector<Count> counts_;
    bool active_ = false;
    size_t index_ = 0;
    int32_t left_ = 0;
    double current_ = 0.0;
    double target_ = 0.0;
    double increment_ = 0.0;
};

// A stretch of the first channel of a stored record, repeated, each
// repetition followed by "delay" zero samples. "sample1" and "sample2" are
// held within the samples of the record's first block.
class GeneratorFromRecord : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::wstring name_;
    uint32_t sample1_ = 0;
    uint32_t sample2_ = 0;
    uint32_t delay_ = 0;

  private:
    std::vector<double> samples_;
    uint64_t period_ = 0;
    uint64_t index_ = 0;
};

// The state shared by the kinds that reload a file when it changes: the file
// is checked once per second of signal, the first sample checks at once.
class GeneratorFileWatch
{
  public:
    void Init(double fs);
    // True when the file's time differs from the time of the last load; the
    // new time is then remembered.
    bool Due(const std::wstring& path);

  private:
    int32_t interval_ = 0;
    int32_t counter_ = 0;
    int64_t loadedTime_ = INT64_MIN; // seconds; no load yet
};

// The generator described by the JSON file "path", reloaded when the file
// changes; 0 while it cannot be loaded.
class GeneratorFromFile : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::wstring path_;

  private:
    void Load();

    double fs_ = 0.0;
    std::wstring resolved_; // the path inside the root, empty when it leads out
    GeneratorFileWatch watch_;
    GeneratorPtr inner_;
};

// One component of a sine-component file: frequency, amplitude value and
// phase in degrees (the amplitude of the sine is twice the value).
struct SineComponent {
    double freq = 0.0;
    double value = 0.0;
    double phase = 0.0;
};
// The components of a file: two lines skipped, then "f;A;phase" per line;
// unreadable fields are 0. False when the file cannot be opened.
bool ReadSineComponents(const std::wstring& path, std::vector<SineComponent>& components);

class GeneratorSines : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::wstring path_;

  private:
    void Load();

    double fs_ = 0.0;
    std::wstring resolved_; // the path inside the root, empty when it leads out
    GeneratorFileWatch watch_;
    std::vector<GeneratorSine> components_;
};

// The sum of the components, computed once per load into a table of
// kTableLength samples (the first samples of the sum from time 0) that is
// played round and round. Each component is 2 * A * sin(2 * pi * f * t): the
// phase is 0, or 180 degrees for a negative amplitude, whatever the file's
// phase field says. The table repeats every kTableLength samples whatever the
// frequencies (2 s at 32768 S/s), so a component that does not fit a whole
// number of periods into it jumps at the seam.
class GeneratorSinesFft : public Generator
{
  public:
    static constexpr size_t kTableLength = 65536;

    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    std::wstring path_;

  private:
    void Load();

    double fs_ = 0.0;
    std::wstring resolved_; // the path inside the root, empty when it leads out
    GeneratorFileWatch watch_;
    std::vector<double> table_;
    size_t index_ = 0;
};
