#pragma once
// Signal generators: synthetic signals produced one sample at a time, built
// from JSON descriptions ("type" selects the kind; composite kinds hold
// further generator objects, so a description is a tree). They feed the
// generator signal source, which packs their samples into board blocks.
//
// Descriptions come from files the user edits, so building one is guarded:
// templates and "from file" descriptions that lead back to themselves stop at
// a nesting limit, file paths are resolved against the folder of the
// description that names them and must stay inside the context's root
// folder, and kinds whose waveform is undefined (a shocks generator without a
// positive frequency, an integrated or derived sine of frequency 0) are
// refused when they are read.
//
// A generator tree is used by one thread at a time; generators have no locks.

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/loaderror.h"
#include "core/base/recordheader.h"

constexpr double kGeneratorTwoPi = 6.283185307179586;
constexpr double kGeneratorDegToRad = 0.017453292519943295;

// The failure of building or loading a generator.
using GeneratorError = k7700::LoadError;

// Reads the first raw block of a stored record: its header record, the
// block's bytes and whether the block header stands before the samples.
// False when the record cannot be opened or read. The recorder project
// supplies it; without one a "from record" generator has no samples.
using RecordBlockReader = std::function<bool(const std::wstring& name, k7700::RecordHeader& header,
                                             std::vector<uint8_t>& block, bool& headerFirst)>;

// The reader over the records of a recorder folder: the record's header and
// its first whole block of "data", the block header's place told by the
// block itself.
RecordBlockReader RecorderBlockReader(const std::wstring& recordDir);

// Where a description's files are looked up.
struct GeneratorContext {
    static constexpr int kMaxDepth = 16; // nested templates and files

    std::wstring folder;    // relative "from file" and "sines" paths start here
    std::wstring root;      // every file path must stay inside this folder
    std::wstring templates; // the templates folder
    RecordBlockReader recordReader;
    int depth = 0; // templates and files passed on the way here

    // The generators folder as folder and root, the templates folder of the
    // work directory, the records of the recorder folder.
    static GeneratorContext Default();
    // One level deeper, for a description loaded from the file at `path`
    // (its folder becomes the folder). Throws GeneratorError beyond kMaxDepth.
    GeneratorContext Nested(const std::wstring& path) const;
    // `path` made absolute against the folder and normalised; throws
    // GeneratorError when it is empty or lies outside the root.
    std::wstring Resolve(const std::wstring& path) const;
};

class Generator
{
  public:
    virtual ~Generator() = default;
    virtual bool IsNul() const { return false; }
    // Prepares `fs` samples per second; `source` gives a frequency to the
    // sine kinds (may be null).
    virtual void Init(double fs, Generator* source) = 0;
    virtual double NextSample() = 0;
    virtual double GetFrequency() const { return 0.0; }
    virtual double GetPhase() const { return 0.0; }
    // "type" and every key of the kind.
    virtual void WriteJson(Json::Value& object) const = 0;
    // Keys that are absent or of another JSON type keep their value. Throws
    // GeneratorError for a description that cannot give a waveform.
    virtual void ReadJson(const Json::Value& object) = 0;

    // The context nested generators and files of this one are built in.
    void SetContext(const GeneratorContext& context) { context_ = context; }

  protected:
    GeneratorContext context_;
};

using GeneratorPtr = std::shared_ptr<Generator>;

// Never null: an unknown, missing or non-text "type" gives a nul generator.
// Throws GeneratorError from template resolution and refused descriptions.
GeneratorPtr CreateGenerator(const Json::Value& object);
GeneratorPtr CreateGenerator(const Json::Value& object, const GeneratorContext& context);
// The generator of the template file named by "file" in the templates folder.
GeneratorPtr CreateGeneratorFromTemplate(const Json::Value& object, const GeneratorContext& context);
// Loads a file that holds one generator object (the caller wraps errors).
Json::Value LoadGeneratorJson(const std::wstring& path);

// ------------------------------------------------ angle conventions

// Degrees into [0, 360); the no-value marker passes unchanged.
double NormaliseGeneratorAngle(double degrees);
// Adds the step; above 2 pi, subtracts 2 pi once. True when it wrapped.
bool AdvanceGeneratorPhase(double& phase, double step);
// Nearest integer, halves away from zero, held within the 32-bit range.
int32_t RoundGeneratorCount(double value);

// ------------------------------------------------ periodic kinds

class GeneratorNul : public Generator
{
  public:
    bool IsNul() const override { return true; }
    void Init(double, Generator*) override {}
    double NextSample() override { return 0.0; }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value&) override {}
};

class GeneratorDc : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override { return value_; }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void SetPhaseDeg() {}

    double value_ = 0.0;
};

class GeneratorSine : public Generator
{
  public:
    GeneratorSine() = default;
    GeneratorSine(double ampl, double freq, double phase);
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    // Running phase from the effective phase.
    void SetPhaseDeg();

    double ampl_ = 0.0;
    double freq_ = 0.0;
    double phase_ = 0.0; // degrees
    int32_t integrations_ = 0;
    double coef_ = 1.0;
    double offset_ = 0.0;

  private:
    double effAmpl_ = 0.0;
    double effPhase_ = 0.0; // degrees
    double running_ = 0.0;  // radians
    double step_ = 0.0;     // radians per sample
};

class GeneratorCosine : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void SetPhaseDeg();

    double ampl_ = 0.0;
    double freq_ = 0.0;
    double phase_ = 0.0;

  private:
    double running_ = 0.0;
    double step_ = 0.0;
};

class GeneratorSquare : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    double ampl_ = 0.0;
    double freq_ = 0.0;
    double phase_ = 0.0;
    double duty_ = 50.0; // percent of the period at the high level

  private:
    double running_ = 0.0;
    double step_ = 0.0;
    double switching_ = 0.0;
};

class GeneratorPulse : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    double low_ = 0.0;
    double high_ = 0.0;
    double freq_ = 0.0;
    double rising_ = 0.0; // degrees
    double rised_ = 0.0;
    double falling_ = 0.0;
    double falled_ = 0.0;

  private:
    struct Edge {
        bool present = false;
        double a = 0.0;
        double b = 0.0;
    };
    double running_ = 0.0;
    double step_ = 0.0;
    double t1_ = 0.0, t2_ = 0.0, t3_ = 0.0, t4_ = 0.0; // radians
    Edge risingEdge_;
    Edge fallingEdge_;
};

class GeneratorNeedle : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;

    double ampl_ = 0.0;
    double freq_ = 0.0;
    double phase_ = 0.0;

  private:
    double running_ = 0.0;
    double step_ = 0.0;
};

class GeneratorShocks : public Generator
{
  public:
    void Init(double fs, Generator* source) override;
    double NextSample() override;
    void WriteJson(Json::Value& object) const override;
    // Refuses a "freq" that is not above 0 (no shock rate).
    void ReadJson(const Json::Value& object) override;

    double ampl_ = 0.0;
    double freq_ = 0.0;
    double phase_ = 0.0;
    double tau_ = 0.0047;    // seconds
    double innerFreq_ = 0.0; // 0 or less: no inner sine

  private:
    double running_ = 0.0;
    double step_ = 0.0;
    double envelope_ = 0.0;
    double decay_ = 0.0; // per sample
    std::unique_ptr<GeneratorSine> inner_;
};
