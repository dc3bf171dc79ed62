#pragma once
// The stages of a channel's filter tree: the anti-aliasing FIR, the sample-
// rate steps down and up, the decimator and interpolator that pair them, the
// sets that turn a rate ratio into a chain of factors 3 and 2 and share
// stages between requests, and the IIR stage (high-pass with optional single
// or double integration, or low-pass) whose coefficients come from the
// coefficient files (dsp/coeffiles.h).
//
// Every stage owns the FilterNode it produces and reads the node of its
// source. Init sizes the buffers once (for the most samples a block can give)
// and Process runs one block without allocating; delay lines and sampling
// phases carry over from block to block, so a stage must see consecutive
// blocks of its source. A source must outlive its readers.

#include "dsp/filternode.h"
#include "dsp/filters.h"

#include <memory>
#include <vector>

// The anti-aliasing tables (dsp/decimtaps_table.cpp, written by
// tools/filter_design.py): linear-phase equiripple low-pass designs.
// DecimFirTaps2: pass band to 1/5.12 of the FIR's rate, stop band from 1/4,
// at least 98 dB down; DecimFirTaps3: 1/7.68 and 1/6, at least 97.8 dB.
constexpr int kDecimFirTaps2 = 87;
constexpr int kDecimFirTaps3 = 130;
extern const double DecimFirTaps2[kDecimFirTaps2];
extern const double DecimFirTaps3[kDecimFirTaps3];

class FirStage
{
  public:
    // The anti-aliasing FIR for a change of rate by `factor` at the source's
    // rate: limits the band to (rate / factor) / 2.56 and adds the table's
    // delay (half its taps) in channel samples.
    bool Init(const FilterNode* source, int factor);
    void Process();
    void Free();
    // The filter itself, for a caller that steps its output down as it goes.
    FirState& Filter() { return fir_; }

    FilterNode node;
    bool ready = false;

  private:
    FirState fir_;
    std::vector<double> buffer_;
};

// What the two sample-rate steps share: their node, factor and carried phase.
class SampleStep
{
  public:
    void Release();

    FilterNode node;
    bool ready = false;
    int factor = 1;
    int phase = 0;

  protected:
    // Inherits from the source and sizes the buffer for `capacity` samples.
    void Prepare(const FilterNode* source, int factorIn, int32_t length, int32_t capacity);

    std::vector<double> buffer_;
};

// Keeps every factor-th sample of its source, from a phase carried across
// blocks. length = source length / factor at Init; a block whose length is
// not a multiple of the factor may give one sample more, which the buffer
// holds.
class SampleDownStage : public SampleStep
{
  public:
    bool Init(const FilterNode* source, int factor);
    void Process();
};

// Puts factor − 1 zeros after every source sample and multiplies the block by
// the factor, so that the amplitude survives the zeros.
class SampleUpStage : public SampleStep
{
  public:
    bool Init(const FilterNode* source, int factor);
    void Process();
};

// The names under which the recorded-signal side knows the two rate steps.
using DownSamplingStage = SampleDownStage;
using UpSamplingStage = SampleUpStage;

// FIR at the input rate, then every factor-th sample.
class FilterDecimator
{
  public:
    bool Init(const FilterNode* input, int factor);
    void Process();

    const FilterNode* Input() const { return fir.node.source; }
    const FilterNode* Output() const { return &down.node; }
    int Factor() const { return down.factor; }

    bool ready = false;
    FirStage fir;
    SampleDownStage down;
};

// Zeros inserted, then the FIR at the higher rate.
class FilterInterpolator
{
  public:
    bool Init(const FilterNode* input, int factor);
    void Process();

    const FilterNode* Input() const { return up.node.source; }
    const FilterNode* Output() const { return &fir.node; }
    int Factor() const { return up.factor; }

    bool ready = false;
    SampleUpStage up;
    FirStage fir;
};

// The stages of a set, found again by their input and factor. Members are
// appended after the member they read, so list order is source-before-reader
// order, the order ProcessAll runs them in.
template <typename Stage> class StageList
{
  public:
    const FilterNode* FindOrCreate(const FilterNode* input, int factor)
    {
        for (const auto& s : list_) {
            if (s->Input() == input && s->Factor() == factor)
                return s->Output();
        }
        auto s = std::make_shared<Stage>();
        s->Init(input, factor);
        list_.push_back(s);
        return s->Output();
    }
    void ProcessAll()
    {
        for (const auto& s : list_)
            s->Process();
    }
    // Only the members whose output `keep` takes.
    template <typename Keep> void ProcessAll(const Keep& keep)
    {
        for (const auto& s : list_)
            if (keep(s->Output()))
                s->Process();
    }
    void Clear() { list_.clear(); }
    size_t Count() const { return list_.size(); }

  private:
    std::vector<std::shared_ptr<Stage>> list_;
};

// The decimation chains that start from one owner node.
class DecimatorSet : public StageList<FilterDecimator>
{
  public:
    void Reset(const FilterNode* owner);
    // Sets node to the end of the chain from the owner to the request's rate;
    // a ratio that does not split into 3s and 2s leaves node as it was.
    void Connect(const FilterRequest& request, const FilterNode*& node);
    const FilterNode* Owner() const { return owner_; }

  private:
    const FilterNode* owner_ = nullptr;
};

// The interpolation chains from one source node; the factors are applied in
// reverse order of the decimation split (2s first, then 3s).
class InterpolatorSet : public StageList<FilterInterpolator>
{
  public:
    void Reset(const FilterNode* source);
    void Connect(const FilterRequest& request, const FilterNode*& node);
    const FilterNode* Source() const { return source_; }

  private:
    const FilterNode* source_ = nullptr;
};

// The coefficient file of a high-pass stage: "hp" without integration,
// "ihp" integrating once, "iihp" twice ("iso" variants of the first two);
// empty for any other integration.
std::wstring high_pass_coef_path(int integration, bool iso);

// Five biquad sections between an input and an output gain, from a
// coefficient file.
class IirStage
{
  public:
    // False (and no stage) for a corner of 0 without integration; integration
    // other than 0, 1, 2 logs "HP I ERR" and throws std::runtime_error. The
    // output gain of the integrating kinds is rescaled for the rate: a block
    // designed at 65536 Hz integrates 65536 / rate times too little.
    bool InitHighPass(const FilterNode* source, bool iso, float fc, int integration, double kSingle,
                      double kDouble);
    // False (and no stage) for a corner of 0 or at or above rate / 2.5.
    bool InitLowPass(const FilterNode* source, bool iso, float fc);
    void Process();
    // Process on every stage of `stages` and then of `readers`, whose
    // sources are nodes of `stages` or nodes processed already, with stages
    // of the same coefficients and block length (those of several
    // channels) filtered side by side, and up to four stages filtering
    // alike whose nodes as many readers filtering alike read filtered with
    // them as one chain (IirState::FilterChainLanes); the same output, bit
    // for bit. Each stage's source other than those must be processed
    // already.
    static void ProcessTogether(IirStage* const* stages, size_t count, IirStage* const* readers,
                                size_t readerCount);
    void Free();
    // Reads the block for `key`; an unreadable file or one ending inside the
    // block taken logs "ERROR READ FILTER COEFS ..." and throws
    // std::runtime_error; false when the key lies above every block and
    // useLast is clear.
    bool ReadCoefFile(const std::wstring& path, float key, bool useLast);

    FilterNode node;
    bool ready = false;
    double gainIn = 1.0;
    double gainOut = 1.0;
    double taps[30] = {};

  private:
    bool Build(const FilterNode* source);
    // ProcessTogether's parts: the lengths set and no stage run yet; the
    // group that stages[i] leads (its members' indices, stages[i] first,
    // up to eight; 0 when stages[i] cannot run in lanes); every stage not
    // run yet, in groups.
    static void PrepareTogether(IirStage* const* stages, size_t count);
    static int GroupOf(IirStage* const* stages, size_t count, size_t i, size_t* members);
    static void RunGroups(IirStage* const* stages, size_t count);

    IirState iir_;
    std::vector<double> buffer_;
    bool done_ = false; // ProcessTogether: run already in this call
};

// The rate and band limit a chain of `factor` reaches from a rate: r / 2.56,
// or 90000 Hz for the extended 196608 Hz rate.
float band_limit_for_rate(int rate);
