/*
 * Init sizes the buffers and points both part nodes at them, Connect hangs decimators on those
 * nodes, and Process then runs per source block, mixing before decimating. The source node is
 * borrowed and read on every Process call, so it must outlive that use.
 */
#include "dsp/zoommixer.h"

#include "dsp/ipp.h"

#include <algorithm>

static_assert(sizeof(Ipp64fc) == 2 * sizeof(double));

bool ZoomMixerStage::Init(const FilterNode* source, double fcentral)
{
    Free();
    source_ = source;
    // Process never resizes, since reallocation would leave the nodes' data pointers dangling.
    n_ = std::max(source->capacity, source->length);
    real_.assign(size_t(n_), 0.0);
    imag_.assign(size_t(n_), 0.0);
    block_.assign(size_t(n_), Complex{0.0, 0.0});
    tone_.assign(size_t(n_), Complex{0.0, 0.0});
    for (auto [node, data] : {std::pair{&realNode_, real_.data()}, std::pair{&imagNode_, imag_.data()}}) {
        *node = FilterNode();
        node->Inherit(source);
        node->data = data;
        node->length = source->length;
        node->capacity = n_;
        node->centred = 1;
        node->fcentral = fcentral;
        node->zoomFs = source->fs;
    }
    rFreq_ = fcentral / double(source->fs);
    phase_ = 1.5707963267948966;
    realSet_.Reset(&realNode_);
    imagSet_.Reset(&imagNode_);
    return true;
}

void ZoomMixerStage::Connect(const FilterRequest& request, const FilterNode*& real,
                             const FilterNode*& imaginary)
{
    FilterRequest r = request;
    r.fs = request.zoomFs;
    r.f2 = static_cast<float>(request.zoomFs);
    realSet_.Connect(r, real);
    imagSet_.Connect(r, imaginary);
}

void ZoomMixerStage::Process()
{
    if (!source_)
        return;
    const int n = std::min(source_->length, n_);
    realNode_.length = imagNode_.length = n;
    if (n <= 0)
        return;
    auto* block = reinterpret_cast<Ipp64fc*>(block_.data());
    auto* tone = reinterpret_cast<Ipp64fc*>(tone_.data());
    ippsRealToCplx_64f(source_->data, nullptr, block, n);
    // IPP writes the next sample's phase back into phase_: at rFreq_ 0.125, four samples advance
    // it by π.
    ippsTone_Direct_64fc(tone, n, 1.0, rFreq_, &phase_, ippAlgHintFast);
    // Conjugation turns the starting π/2 into −π/2, so a first sample x gives real 0 and imaginary
    // −x.
    ippsConj_64fc_I(tone, n);
    ippsMul_64fc_I(tone, block, n);
    ippsCplxToReal_64fc(block, real_.data(), imag_.data(), n);
    realSet_.ProcessAll();
    imagSet_.ProcessAll();
}

void ZoomMixerStage::Free()
{
    real_.clear();
    imag_.clear();
    block_.clear();
    tone_.clear();
    real_.shrink_to_fit();
    imag_.shrink_to_fit();
    block_.shrink_to_fit();
    tone_.shrink_to_fit();
    // With n_ at 0, Process returns before touching the emptied buffers.
    n_ = 0;
    realSet_.Clear();
    imagSet_.Clear();
}
