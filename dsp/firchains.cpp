/*
 * Builds and runs the stages that change a signal's rate or filter it with FIR taps or coefficient
 * files. Each Init inherits the source's node, adjusts its description and sizes a buffer; each
 * Process reads the source's current block and sets the length readers will use, so sources must
 * run first. The two sets chain such stages into a path from one rate to another. High-pass and
 * low-pass stages that filter alike can run side by side through ProcessTogether. Nodes point at
 * their source nodes, so a source must outlive its readers and stay in place.
 */
#include "dsp/firchains.h"

#include "core/base/freqtables.h"
#include "core/log/logger.h"
#include "dsp/coeffiles.h"
#include "dsp/ipp.h"
#include "platform/sys/codepage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{

// The most samples a step by `factor` can give from `n` input samples.
int32_t down_capacity(int32_t n, int factor)
{
    // Rounds up because a block can start on a kept sample: five samples by 2 keep the first,
    // third and fifth, so three.
    return (n + factor - 1) / factor;
}

int32_t source_capacity(const FilterNode* source)
{
    // A node may state only a length, so the larger of the two sizes the buffers.
    return std::max(source->capacity, source->length);
}

} // namespace

float band_limit_for_rate(int rate)
{
    // A rate of 65536 Hz gives 25600 Hz; rates over the table get a fixed limit instead.
    return k7700::is_fs_over_table(rate) ? 90000.0f : static_cast<float>(rate) / 2.56f;
}

// ---------------------------------------------------------------- FirStage

bool FirStage::Init(const FilterNode* source, int factor)
{
    Free();
    node = FilterNode();
    node.Inherit(source);
    buffer_.assign(size_t(source_capacity(source)), 0.0);
    node.data = buffer_.data();
    node.length = source->length;
    node.capacity = source_capacity(source);
    // The limit is that of the rate after division by factor: a 65536 Hz source with factor 2
    // gives 12800 Hz. In an interpolator the source is already raised, so this is the rate before
    // the raise. A narrower limit inherited from the source stays.
    const float limit = band_limit_for_rate(source->Rate() / factor);
    node.SetBandLimit(std::min(node.BandLimit(), limit));
    const int taps = factor == 3 ? kDecimFirTaps3 : kDecimFirTaps2;
    fir_.Init(factor == 3 ? DecimFirTaps3 : DecimFirTaps2, taps);
    // Half the taps is the filter's delay in its own samples, and the ratio turns it into channel
    // samples: 51 taps at a ratio of 4/1 would add 25 x 4 = 100.
    node.delay += (taps / 2) * node.ratioNum / node.ratioDen;
    ready = true;
    return true;
}

void FirStage::Process()
{
    const FilterNode* src = node.source;
    // The source's length may change from block to block, but the buffer is never outgrown.
    node.length = std::min(src->length, node.capacity);
    if (node.length > 0)
        fir_.Filter(src->data, node.data, node.length);
}

void FirStage::Free()
{
    fir_.Free();
    buffer_.clear();
    buffer_.shrink_to_fit();
    node.data = nullptr;
    node.length = node.capacity = 0;
    ready = false;
}

// -------------------------------------------------------------- rate steps

void SampleStep::Prepare(const FilterNode* source, int factorIn, int32_t length, int32_t capacity)
{
    // Releases the old buffer before the node is replaced, and restarts the phase, so the first
    // sample of the next block is again the start of a group.
    Release();
    factor = factorIn;
    node = FilterNode();
    node.Inherit(source);
    buffer_.assign(size_t(capacity), 0.0);
    node.data = buffer_.data();
    node.length = length;
    node.capacity = capacity;
    phase = 0;
    ready = true;
}

void SampleStep::Release()
{
    buffer_.clear();
    buffer_.shrink_to_fit();
    node.data = nullptr;
    node.length = node.capacity = 0;
    ready = false;
}

bool SampleDownStage::Init(const FilterNode* source, int factorIn)
{
    // The length is only a nominal value until the first Process, while the capacity covers the
    // longest block: a source of 5 samples by 2 gives length 2 and capacity 3.
    Prepare(source, factorIn, source->length / factorIn, down_capacity(source_capacity(source), factorIn));
    node.SetRate(node.Rate() / factor);
    node.ScaleRatioDown(factor);
    return true;
}

void SampleDownStage::Process()
{
    const FilterNode* src = node.source;
    // A source longer than it was sized for would overflow the buffer.
    const int n = std::min(src->length, node.capacity * factor);
    int produced = 0;
    if (n <= 0 || ippsSampleDown_64f(src->data, n, node.data, &produced, factor, &phase) != ippStsNoErr)
        produced = 0;
    // The count follows the carried phase: blocks of 5 samples by 2 give 3, then 2, then 3
    // samples. Readers must therefore take the length anew for each block.
    node.length = produced;
}

bool SampleUpStage::Init(const FilterNode* source, int factorIn)
{
    Prepare(source, factorIn, source->length * factorIn, source_capacity(source) * factorIn);
    node.SetRate(node.Rate() * factor);
    node.ScaleRatioUp(factor);
    return true;
}

void SampleUpStage::Process()
{
    const FilterNode* src = node.source;
    // Each input gives factor outputs, so the input is cut to what the buffer can hold.
    const int n = std::min(src->length, node.capacity / factor);
    int produced = 0;
    if (n <= 0 || ippsSampleUp_64f(src->data, n, node.data, &produced, factor, &phase) != ippStsNoErr) {
        node.length = 0;
        return;
    }
    // The inserted zeros lower the signal's level by factor; this gain makes up for it once the
    // low-pass that follows has smoothed them.
    ippsMulC_64f_I(double(factor), node.data, produced);
    node.length = produced;
}

// ----------------------------------------------- decimator and interpolator

bool FilterDecimator::Init(const FilterNode* input, int factor)
{
    fir.Init(input, factor);
    // The step down inherits from the filter's node, so the filter must be set up first for its
    // band limit and delay to carry over.
    down.Init(&fir.node, factor);
    ready = true;
    return true;
}

void FilterDecimator::Process()
{
    // The filter and the step down in one pass: every input goes through
    // the filter's delay line, but only the outputs kept are computed (the
    // values are those of the filter's full output stepped down).
    const FilterNode* src = fir.node.source;
    const int n = std::min(src->length, fir.node.capacity);
    // Only the length of the filter's node is set; its samples are not written on this path, so
    // readers must use the node of the step down.
    fir.node.length = n;
    int produced = 0;
    if (n <= 0 || !fir.Filter().FilterDown(src->data, n, std::min(n, down.node.capacity * down.factor),
                                           down.node.data, down.factor, &down.phase, &produced))
        produced = 0;
    down.node.length = produced;
}

bool FilterInterpolator::Init(const FilterNode* input, int factor)
{
    // The filter works at the raised rate, so it takes the step up as its source, and Process runs
    // the two in the same order.
    up.Init(input, factor);
    fir.Init(&up.node, factor);
    ready = true;
    return true;
}

void FilterInterpolator::Process()
{
    up.Process();
    fir.Process();
}

// ------------------------------------------------------------ DecimatorSet

void DecimatorSet::Reset(const FilterNode* owner)
{
    Clear();
    owner_ = owner;
}

void DecimatorSet::Connect(const FilterRequest& request, const FilterNode*& node)
{
    if (!owner_)
        return;
    int from = owner_->fs;
    int to = request.fs;
    // The starting rate depends on the owner: the Zokt rate in that domain, or fs divided by the
    // reduction, so 65536 Hz with zoktFactor 4 starts from 16384 Hz.
    if (owner_->zoktDomain) {
        from = owner_->zoktFs;
        to = request.zoktFs;
    } else if (owner_->zoktFactor > 1) {
        from = owner_->fs / owner_->zoktFactor;
    }
    std::vector<int> factors;
    // A rate that cannot be reached leaves the caller's node as it was.
    if (!k7700::decimation_factors(from, to, factors))
        return;
    const FilterNode* at = owner_;
    // Each step reads the node of the step before. With no factors the path ends at the owner
    // itself.
    for (const int f : factors)
        at = FindOrCreate(at, f);
    node = at;
}

// --------------------------------------------------------- InterpolatorSet

void InterpolatorSet::Reset(const FilterNode* source)
{
    Clear();
    source_ = source;
}

void InterpolatorSet::Connect(const FilterRequest& request, const FilterNode*& node)
{
    if (!source_)
        return;
    const int to = source_->zoktDomain ? request.zoktFs : request.fs;
    const int from = source_->Rate();
    std::vector<int> factors;
    // The factors are those for stepping down from the wanted rate to the source's, hence the
    // swapped arguments. Walking them backwards goes up through the same rates: factors 2, 3 down
    // become 3, 2 up.
    if (!k7700::decimation_factors(to, from, factors))
        return;
    const FilterNode* at = source_;
    for (auto f = factors.rbegin(); f != factors.rend(); ++f)
        at = FindOrCreate(at, *f);
    node = at;
}

// ---------------------------------------------------------------- IirStage

std::wstring high_pass_coef_path(int integration, bool iso)
{
    // Double integration has a single file whatever iso says. The empty path for other values
    // makes InitHighPass throw.
    switch (integration) {
    case 0:
        return GetHpCoefPath(iso);
    case 1:
        return GetIhpCoefPath(iso);
    case 2:
        return GetIihpCoefPath();
    default:
        return std::wstring();
    }
}

bool IirStage::InitHighPass(const FilterNode* source, bool iso, float fc, int integration, double kSingle,
                            double kDouble)
{
    Free();
    node = FilterNode();
    node.Inherit(source);
    // With no corner and no integration there is nothing to filter; a zero corner with integration
    // still needs its stage.
    if (fc == 0.0f && integration == 0)
        return false;
    int rate = 0;
    // In the Zokt domain the iso argument is not stored: the flag inherited from the source picks
    // the file below.
    if (node.zoktDomain) {
        rate = node.zoktFs;
        node.zoktF1 = fc;
        node.zoktIntegration = integration;
    } else {
        node.iso = iso ? 1 : 0;
        rate = node.fs;
        node.f1 = fc;
        node.integration = integration;
    }
    const std::wstring path = high_pass_coef_path(integration, node.iso != 0);
    if (path.empty()) {
        MainLog.Log(0, L"HP I ERR");
        throw std::runtime_error("HP I ERR");
    }
    if (rate <= 0)
        return false; // no key for a rate of 0
    // Files are keyed by the corner as it would be at 65536 Hz: 10 Hz at a rate of 16384 Hz looks
    // up 40.
    const float key = 65536.0f / static_cast<float>(rate) * fc;
    const bool read = ReadCoefFile(path, key, true) && Build(source);
    // Each integration brings one factor of 65536 / rate into the output gain: at 16384 Hz that is
    // 4 for single and 16 for double, times the owner's scale.
    const double scale = 65536.0 / static_cast<double>(rate);
    if (integration == 1)
        gainOut = kSingle * scale * gainOut;
    else if (integration == 2)
        gainOut = scale * kDouble * scale * gainOut;
    return read;
}

bool IirStage::InitLowPass(const FilterNode* source, bool iso, float fc)
{
    Free();
    node = FilterNode();
    node.Inherit(source);
    if (fc == 0.0f)
        return false;
    int rate = 0;
    if (node.zoktDomain) {
        rate = node.zoktFs;
        node.zoktF2 = fc;
    } else {
        rate = node.fs;
        node.f2 = fc;
        node.iso = iso ? 1 : 0;
    }
    // Limits too near the rate get no stage: at 65536 Hz, 25600 passes with 2.56 and 30000 fails
    // with 2.18. The negated test also refuses a NaN, and a rate of 0 ends here too.
    if (!(static_cast<float>(rate) / fc >= 2.5f))
        return false;
    const float key = 65536.0f / static_cast<float>(rate) * fc;
    return ReadCoefFile(GetLpCoefPath(node.iso != 0), key, true) && Build(source);
}

bool IirStage::Build(const FilterNode* source)
{
    // A new state starts with an empty delay line; ready is set only once the state and buffer
    // both exist.
    if (!iir_.Init(taps, SignalAnalysis::kCoefSections))
        return false;
    const int32_t cap = source_capacity(source);
    buffer_.assign(size_t(cap), 0.0);
    node.data = buffer_.data();
    node.length = source->length;
    node.capacity = cap;
    ready = true;
    return true;
}

bool IirStage::ReadCoefFile(const std::wstring& path, float key, bool useLast)
{
    using namespace SignalAnalysis;
    CoefBlock block;
    const CoefReadResult r = read_coef_block(path, key, useLast, CoefBlankLines::LineFeedSpaceTab, block);
    if (const std::string failure = coef_read_failure(path, r, block); !failure.empty())
        throw std::runtime_error(failure);
    if (r.status != CoefReadStatus::Ok)
        return false; // the key lies above every block
    // Taps and gains are taken over only from a block that was found, and Build then reads them
    // from the members.
    std::memcpy(taps, block.taps, sizeof taps);
    gainIn = block.gainIn;
    gainOut = block.gainOut;
    return true;
}

void IirStage::Process()
{
    const FilterNode* src = node.source;
    // A stage without a buffer has capacity 0, so its length becomes 0 and its readers get no
    // samples.
    node.length = std::min(src->length, node.capacity);
    if (!ready || node.length <= 0)
        return;
    // The scaled copy goes into the stage's own buffer, leaving the source intact for its other
    // readers.
    ippsMulC_64f(src->data, gainIn, node.data, node.length);
    iir_.FilterInPlace(node.data, node.length);
    ippsMulC_64f_I(gainOut, node.data, node.length);
}

void IirStage::PrepareTogether(IirStage* const* stages, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        IirStage& s = *stages[i];
        // Lengths must be current before GroupOf compares them, and the marks of the last block
        // must go or no stage would run.
        s.node.length = std::min(s.node.source->length, s.node.capacity);
        s.done_ = false;
    }
}

int IirStage::GroupOf(IirStage* const* stages, size_t count, size_t i, size_t* members)
{
    constexpr int kGroup = 8;
    const IirStage& first = *stages[i];
    if (!first.ready || first.node.length <= 0)
        return 0;
    int lanes = 0;
    // Members need not be neighbours: of stages A, B, A the first call returns 0 and 2. The caller
    // must pass an i not yet done, so that it is the first member.
    for (size_t j = i; j < count && lanes < kGroup; ++j) {
        const IirStage& s = *stages[j];
        // One call gives all lanes the same length and gains, so these must be equal along with
        // the sections.
        if (s.done_ || !s.ready || s.node.length != first.node.length || s.gainIn != first.gainIn ||
            s.gainOut != first.gainOut || !s.iir_.SameCascade(first.iir_))
            continue;
        members[lanes++] = j;
    }
    return lanes;
}

void IirStage::RunGroups(IirStage* const* stages, size_t count)
{
    // Groups of up to eight stages that filter alike, a stage with no
    // partner as a group of one (the vector kernels take any count of lanes
    // at a full group's cost, below what the one-sample-at-a-time cascade
    // costs); a stage that is not ready, or whose group the lanes refuse,
    // runs alone. Each stage's done_ marks it run in this call (a member,
    // so that no list is made each block).
    for (size_t i = 0; i < count; ++i) {
        if (stages[i]->done_)
            continue;
        IirStage& first = *stages[i];
        size_t members[8];
        const int lanes = GroupOf(stages, count, i, members);
        IirState* states[8];
        const double* src[8];
        double* dst[8];
        for (int k = 0; k < lanes; ++k) {
            IirStage& s = *stages[members[k]];
            states[k] = &s.iir_;
            src[k] = s.node.source->data;
            dst[k] = s.node.data;
        }
        // No lanes means stage i is not ready or has no samples; Process then only settles its
        // length.
        if (lanes > 0 &&
            IirState::FilterLanes(states, src, dst, lanes, first.node.length, first.gainIn, first.gainOut)) {
            for (int k = 0; k < lanes; ++k)
                stages[members[k]]->done_ = true;
            continue;
        }
        first.Process();
        first.done_ = true;
    }
}

// First tries to run small groups of stages together with one reader each in a single pass, then
// leaves whatever is not marked done to RunGroups.
void IirStage::ProcessTogether(IirStage* const* stages, size_t count, IirStage* const* readers,
                               size_t readerCount)
{
    // The readers' lengths come from their sources', set first.
    PrepareTogether(stages, count);
    PrepareTogether(readers, readerCount);
    constexpr int kChain = 4;
    for (size_t i = 0; i < count; ++i) {
        if (stages[i]->done_)
            continue;
        size_t members[8];
        const int lanes = GroupOf(stages, count, i, members);
        // A larger group is passed over at this i, but later starts see fewer members: of six
        // alike, i = 0 and 1 find six and five, and i = 2 can chain the last four.
        if (lanes < 1 || lanes > kChain)
            continue;
        // Each member's first reader not run yet, all of them filtering
        // alike over the member's whole node.
        IirStage* reader[kChain] = {};
        for (int k = 0; k < lanes; ++k) {
            const IirStage& s = *stages[members[k]];
            for (size_t r = 0; r < readerCount && !reader[k]; ++r)
                if (!readers[r]->done_ && readers[r]->node.source == &s.node)
                    reader[k] = readers[r];
            const IirStage* r0 = reader[0];
            if (!reader[k] || !reader[k]->ready || reader[k]->node.length != s.node.length ||
                reader[k]->gainIn != r0->gainIn || reader[k]->gainOut != r0->gainOut ||
                !reader[k]->iir_.SameCascade(r0->iir_)) {
                // A null first reader marks the whole group as unfit, since the chain needs a
                // matching reader for each lane.
                reader[0] = nullptr;
                break;
            }
        }
        if (!reader[0])
            continue;
        IirState* first[kChain];
        IirState* second[kChain];
        const double* src[kChain];
        double* mid[kChain];
        double* dst[kChain];
        for (int k = 0; k < lanes; ++k) {
            IirStage& s = *stages[members[k]];
            first[k] = &s.iir_;
            second[k] = &reader[k]->iir_;
            src[k] = s.node.source->data;
            // The first filter's output is still written to the stage's own node, because other
            // readers may need it.
            mid[k] = s.node.data;
            dst[k] = reader[k]->node.data;
        }
        const IirStage& lead = *stages[i];
        // A refusal has changed no state, so the stages stay unmarked and are filtered below in
        // the ordinary way.
        if (!IirState::FilterChainLanes(first, second, src, mid, dst, lanes, lead.node.length, lead.gainIn,
                                        lead.gainOut, reader[0]->gainIn, reader[0]->gainOut))
            continue;
        for (int k = 0; k < lanes; ++k) {
            stages[members[k]]->done_ = true;
            reader[k]->done_ = true;
        }
    }
    // The remaining stages must finish before the remaining readers, which take their samples from
    // them. A second reader of a chained stage also runs here.
    RunGroups(stages, count);
    RunGroups(readers, readerCount);
}

void IirStage::Free()
{
    iir_.Free();
    buffer_.clear();
    buffer_.shrink_to_fit();
    // Clearing the pointer and sizes keeps the node from offering samples of a buffer that is
    // gone.
    node.data = nullptr;
    node.length = node.capacity = 0;
    ready = false;
}
