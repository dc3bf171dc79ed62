#pragma once
// The zoom mixer stage: shifts the band around a centre frequency of its
// source down to 0 Hz (multiplication by a complex tone turning the other
// way) and decimates the real and imaginary parts to the zoom rate, each
// part through its own decimator set. The tone's phase starts at π/2 and
// carries over from block to block, so blocks join without a jump.

#include "dsp/filternode.h"
#include "dsp/firchains.h"

#include <vector>

class ZoomMixerStage
{
  public:
    ZoomMixerStage() = default;
    ZoomMixerStage(const ZoomMixerStage&) = delete;
    ZoomMixerStage& operator=(const ZoomMixerStage&) = delete;

    bool Init(const FilterNode* source, double fcentral);
    // Decimates both parts to the request's zoomFs; the end nodes come back
    // in real and imaginary (unchanged when the ratio does not split).
    void Connect(const FilterRequest& request, const FilterNode*& real, const FilterNode*& imaginary);
    void Process();
    void Free();

    const FilterNode* Source() const { return source_; }
    double Centre() const { return realNode_.fcentral; }
    const FilterNode& RealNode() const { return realNode_; }
    const FilterNode& ImaginaryNode() const { return imagNode_; }

  private:
    struct Complex {
        double re;
        double im;
    };

    const FilterNode* source_ = nullptr;
    int n_ = 0;
    FilterNode realNode_;
    FilterNode imagNode_;
    std::vector<double> real_;
    std::vector<double> imag_;
    std::vector<Complex> block_;
    std::vector<Complex> tone_;
    double rFreq_ = 0.0;                // fcentral / source fs
    double phase_ = 1.5707963267948966; // of the next sample's tone, radians
    DecimatorSet realSet_;
    DecimatorSet imagSet_;
};
