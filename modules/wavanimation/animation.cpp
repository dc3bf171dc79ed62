/*
 * Holds a structure model with its playback parameters and supplies a displacement per measurement
 * direction and time. Animation owns the model and tells the attached view to stop, reset and
 * refit when they change; derived classes supply the samples and peaks. WavAnimation takes them
 * from recorded time signals, through two maps by direction: the buffer pointers in use, and the
 * buffer keys, which outlive the pointers. After a load or a ClearData the pointers come back
 * through Bind or Rebind.
 */
#include "modules/wavanimation/animation.h"

#include <algorithm>
#include <cmath>

#include "core/base/json.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/owx/deflection.h"
#include "platform/sys/codepage.h"

namespace
{

constexpr double kLimit = 1000.0;

// The buffer of the list with the key when it holds a time signal.
k7700::DataBufferTime* FindTimeBuffer(const std::vector<k7700::DataBuffer*>& buffers, int32_t key)
{
    // A buffer with the right key but of another kind does not end the search.
    for (k7700::DataBuffer* buffer : buffers)
        if (buffer != nullptr && buffer->GetItem().id == key)
            if (auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer))
                return time;
    return nullptr;
}

// The current record's samples; 0 when there is no valid one.
uint32_t SampleCount(const k7700::DataBufferTime* buffer)
{
    if (buffer == nullptr || buffer->hasRecord == 0 || buffer->currentHeader == nullptr)
        return 0;
    const uint32_t n = buffer->currentHeader->valueCount;
    // The header's count is capped by the values really held, so an index below the result stays
    // inside the vector.
    return std::min<size_t>(n, buffer->values.size());
}

} // namespace

// ---------------------------------------------------------------- Animation

void Animation::Replace(const std::wstring& name, const owx::Model& model,
                        const AnimationParameters& parameters)
{
    // The timer stops before the data goes, so no tick draws a half-replaced animation. The view
    // is refitted last, because FitToWindow reads the new model and scale.
    if (view_ != nullptr)
        view_->KillAnimationTimer();
    ClearData();
    name_ = name;
    model_ = model;
    parameters_ = parameters;
    OnModelChanged();
    if (view_ != nullptr) {
        view_->ResetView();
        view_->FitToWindow();
    }
}

void Animation::LoadJson(const Json::Value& json)
{
    std::string name;
    k7700::json_take(json, "model name", name);
    // Model and parameters are read into fresh objects, so a missing member yields an empty model
    // or the defaults, not what was loaded before.
    owx::Model model;
    if (const Json::Value* member = k7700::json_find(json, "model"))
        model = owx::ModelFromJson(*member);
    AnimationParameters parameters;
    if (const Json::Value* member = k7700::json_find(json, "parameters"))
        ReadParameters(*member, parameters);
    Replace(sys::utf8_to_wide(name), model, parameters);
}

void Animation::Set(const std::wstring& name, const owx::Model& model, const AnimationParameters& parameters)
{
    Replace(name, model, parameters);
}

void Animation::SetNameAndParameters(const std::wstring& name, const AnimationParameters& parameters)
{
    // Compared before the old value is overwritten. The vibration scale is part of the room
    // FitToWindow reserves; the playback speed is not.
    const bool scaleChanged = parameters.vibrationScale != parameters_.vibrationScale;
    name_ = name;
    parameters_ = parameters;
    if (view_ != nullptr && scaleChanged)
        view_->FitToWindow();
}

void Animation::Refresh()
{
    OnModelChanged();
    if (view_ != nullptr) {
        view_->ResetView();
        view_->FitToWindow();
    }
}

void Animation::Stop()
{
    if (view_ != nullptr)
        view_->KillAnimationTimer();
    ClearData();
}

void Animation::ParametersToJson(Json::Value& json) const
{
    k7700::json_make_object(json);
    k7700::json_set(json["vibration scale"], parameters_.vibrationScale);
    k7700::json_set(json["playback speed"], parameters_.playbackSpeed);
}

void Animation::ReadParameters(const Json::Value& json, AnimationParameters& parameters)
{
    // Defaults first, so that a missing key does not leave the caller's earlier value standing.
    parameters = AnimationParameters();
    k7700::json_take(json, "vibration scale", parameters.vibrationScale);
    k7700::json_take(json, "playback speed", parameters.playbackSpeed);
}

void Animation::ToJson(Json::Value& json) const
{
    k7700::json_make_object(json);
    json["model name"] = sys::wide_to_utf8(name_);
    json["model"] = owx::ModelToJson(model_);
    ParametersToJson(json["parameters"]);
}

owx::Vec3 Animation::GetCentroid() const
{
    return owx::GetCentroid(model_);
}

double Animation::GetRadius(const owx::Vec3& point) const
{
    const double radius = owx::GetLargestDistance(model_, point);
    // Never 0, so callers can divide by it.
    return radius > 0.0 ? radius : 1.0;
}

double Animation::GetLargestPeak()
{
    double largest = 0.0;
    for (const owx::Direction& direction : model_.directions)
        largest = std::max(largest, GetPeak(direction.id));
    return largest;
}

double Animation::GetAmplitudeFactor()
{
    const double peak = GetLargestPeak();
    // Without any signal the factor is 0, which also avoids the division below.
    if (peak == 0.0)
        return 0.0;
    // With scale 50, radius 2 and peak 4 the factor is 0.25, so the peak moves its point by 1,
    // half the radius.
    return parameters_.vibrationScale / 100.0 * GetRadius(GetCentroid()) / peak;
}

void Animation::IncreaseVibrationScale()
{
    double& s = parameters_.vibrationScale;
    // A tenth of the value but at least 1: 50 becomes 55, 5 becomes 6.
    s = std::clamp(s + std::max(1.0, std::fabs(s) / 10.0), 0.0, kLimit);
}

void Animation::DecreaseVibrationScale()
{
    double& s = parameters_.vibrationScale;
    // Not the exact reverse of an increase, as the tenth is taken from the larger value: 55
    // becomes 49.5.
    s = std::clamp(s - std::max(1.0, std::fabs(s) / 10.0), 0.0, kLimit);
}

void Animation::IncreasePlaybackSpeed()
{
    double& v = parameters_.playbackSpeed;
    // Works on the magnitude and puts the sign back, so a backward speed of -10 becomes -11. The
    // least step of 0.001 lets the speed leave 0.
    const double m = std::clamp(std::fabs(v) + std::max(0.001, std::fabs(v) / 10.0), 0.0, kLimit);
    v = std::copysign(m, v);
}

void Animation::DecreasePlaybackSpeed()
{
    double& v = parameters_.playbackSpeed;
    // The magnitude stops at 0 and does not turn the direction round; copysign keeps the sign even
    // on zero, so a later increase goes the same way.
    const double m = std::clamp(std::fabs(v) - std::max(0.001, std::fabs(v) / 10.0), 0.0, kLimit);
    v = std::copysign(m, v);
}

// ------------------------------------------------------------- WavAnimation

k7700::DataBufferTime* WavAnimation::GetBuffer(int directionId) const
{
    // find instead of the index operator, which would add an empty entry for an unknown direction.
    const auto found = buffers_.find(directionId);
    return found != buffers_.end() ? found->second : nullptr;
}

double WavAnimation::GetSample(int directionId, double& time)
{
    k7700::DataBufferTime* buffer = GetBuffer(directionId);
    const uint32_t n = SampleCount(buffer);
    if (n == 0)
        return 0.0;
    const double dt = buffer->GetDeltaX();
    // Rejects a zero, negative or NaN spacing and an infinite quotient before the conversion to an
    // integer.
    if (!(dt > 0.0) || !std::isfinite(time / dt))
        return 0.0;
    // With a spacing of 0.25 and 4 samples, time 1.25 is index 5, wraps to 1 and snaps to 0.25.
    // Time -0.25 gives -1, which the correction below turns into 3, time 0.75.
    const double index = std::fmod(std::round(time / dt), static_cast<double>(n));
    int64_t k = static_cast<int64_t>(index);
    if (k < 0)
        k += n;
    time = static_cast<double>(k) * dt;
    return buffer->values[static_cast<size_t>(k)];
}

double WavAnimation::GetPeak(int directionId)
{
    k7700::DataBufferTime* buffer = GetBuffer(directionId);
    return SampleCount(buffer) == 0 ? 0.0 : buffer->maximum;
}

void WavAnimation::Bind(int directionId, k7700::DataBufferTime* buffer)
{
    buffers_[directionId] = buffer;
    // Binding null keeps the earlier key, so a Rebind can restore the direction.
    if (buffer != nullptr)
        bufferKeys_[directionId] = buffer->GetItem().id;
}

void WavAnimation::Clear()
{
    buffers_.clear();
    bufferKeys_.clear();
}

void WavAnimation::LoadJson(const Json::Value& json, const std::vector<k7700::DataBuffer*>& buffers)
{
    Animation::LoadJson(json);
    // The base load has dropped the pointers through ClearData; this drops the old keys as well,
    // even when the list is missing from the JSON.
    Clear();
    const Json::Value* list = k7700::json_find(json, "dirs to buffers");
    if (list == nullptr || !list->isArray())
        return;
    for (const Json::Value& element : *list) {
        const int direction = owx::JsonToInt(element["dir id"]);
        const int32_t key = owx::JsonToInt(element["buf id"]);
        bufferKeys_[direction] = key;
        buffers_[direction] = FindTimeBuffer(buffers, key);
    }
}

void WavAnimation::Rebind(const std::vector<k7700::DataBuffer*>& buffers)
{
    buffers_.clear();
    // Each key gets an entry again, a null one when its buffer is not in the list.
    for (const auto& [direction, key] : bufferKeys_)
        buffers_[direction] = FindTimeBuffer(buffers, key);
}

bool WavAnimation::SameChannels(const std::map<int, uint8_t>& channels) const
{
    // With equal sizes, finding every direction of the map below proves that no other one is
    // bound. Null entries count here and fail in the loop.
    if (buffers_.size() != channels.size())
        return false;
    for (const auto& [direction, channel] : channels) {
        const k7700::DataBufferTime* buffer = GetBuffer(direction);
        if (buffer == nullptr)
            return false;
        uint8_t bound = 0;
        if (!buffer->GetItem().typeParam.GetChannel(bound) || bound != channel)
            return false;
    }
    return true;
}

void WavAnimation::ToJson(Json::Value& json) const
{
    Animation::ToJson(json);
    // The remembered key, so that a direction whose buffer is missing now
    // keeps its binding for the next load.
    for (const auto& [direction, key] : bufferKeys_) {
        // A null buffer still has an entry and is written; a direction with no entry at all is
        // left out.
        if (buffers_.find(direction) == buffers_.end())
            continue;
        Json::Value element;
        element["dir id"] = direction;
        element["buf id"] = key;
        json["dirs to buffers"].append(std::move(element));
    }
}
