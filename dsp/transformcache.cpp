/*
 * Keeps a drawable version of a spectrum and redoes it when key or settings differ from the last
 * update. The input is recognised by its pointer, count and ids, not by its values, so data
 * changed in place needs a changed id to be noticed.
 */
#include "dsp/transformcache.h"

#include <algorithm>

void TransformCacheBase::Convert(Proc& proc)
{
    const int n = std::max(key_.count, 0);
    output_.resize(static_cast<size_t>(n), 0.0);
    // Taken after the resize, which may move the array.
    result_ = output_.data();
    if (key_.data != nullptr)
        proc.Run(key_.data, output_.data(), n);
}

bool AmplitudeTransformCache::Update(const SpectrumKey& key, const SpectrumDescriptor& settings)
{
    if (key == key_ && settings.order == settings_.order && settings.f0 == settings_.f0 &&
        settings.df == settings_.df)
        return false;
    // The key is stored first because PassThrough and Convert both read it.
    key_ = key;
    settings_ = settings;
    if (settings.order == 0)
        PassThrough();
    else
        Convert(*make_ampl_proc(settings));
    return true;
}

bool PhaseTransformCache::Update(const SpectrumKey& key, const PhaseDescriptor& settings)
{
    if (key == key_ && settings.order == settings_.order && settings.callerFlag == settings_.callerFlag &&
        settings.phaseSignFlag == settings_.phaseSignFlag)
        return false;
    key_ = key;
    settings_ = settings;
    // Order 0 with the caller flag set copies, so the result never holds the
    // values of an earlier input.
    if (settings.order == 0 && settings.callerFlag == 0)
        PassThrough();
    else
        Convert(*make_phase_proc(settings));
    return true;
}
