#pragma once
// An animation: a structure model, a source of displacement values per
// measurement direction and two playback parameters. The animated view
// draws from it; WavAnimation binds every direction to one recorded time
// signal of the analyser set.

#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modules/owx/owxmodel.h"

namespace k7700
{
class DataBuffer;
class DataBufferTime;
} // namespace k7700

// What the animation asks of the view that shows it (the view implements
// it; null when none is attached).
class IAnimationView
{
  public:
    virtual ~IAnimationView() = default;
    virtual void KillAnimationTimer() = 0;
    virtual void ResetView() = 0;
    virtual void FitToWindow() = 0;
};

struct AnimationParameters {
    double vibrationScale = 50.0; // percent of the model radius
    double playbackSpeed = 10.0;  // percent of real time
    bool operator==(const AnimationParameters&) const = default;
};

class Animation
{
  public:
    Animation() = default;
    virtual ~Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;

    // Displacement of the direction at `time`; may adjust the time.
    virtual double GetSample(int directionId, double& time) = 0;
    // Largest value of the direction.
    virtual double GetPeak(int directionId) = 0;
    // Forgets the per-direction data.
    virtual void ClearData() = 0;
    // Called after the model was replaced.
    virtual void OnModelChanged() = 0;

    void AttachWindow(IAnimationView* view) { view_ = view; }
    // Name, model and parameters (defaults for missing ones), replaced as Set does.
    void LoadJson(const Json::Value& json);
    void Set(const std::wstring& name, const owx::Model& model, const AnimationParameters& parameters);
    void SetNameAndParameters(const std::wstring& name, const AnimationParameters& parameters);
    void Refresh();
    void Stop();

    void ToJson(Json::Value& json) const;
    void ParametersToJson(Json::Value& json) const;
    // Missing or unreadable parameters keep their defaults.
    static void ReadParameters(const Json::Value& json, AnimationParameters& parameters);

    owx::Vec3 GetCentroid() const;
    // Largest vertex distance from the point; 1 without vertices or when 0.
    double GetRadius(const owx::Vec3& point) const;
    // Largest peak of the model's directions, from 0.
    double GetLargestPeak();
    double GetSpeedFactor() const { return parameters_.playbackSpeed / 100.0; }
    double GetScaleFactor() const { return parameters_.vibrationScale / 100.0; }
    // The largest peak is drawn as vibrationScale percent of the radius.
    double GetAmplitudeFactor();

    void IncreaseVibrationScale();
    void DecreaseVibrationScale();
    void IncreasePlaybackSpeed();
    void DecreasePlaybackSpeed();

    const owx::Model& GetModel() const { return model_; }
    const std::wstring& GetName() const { return name_; }
    const AnimationParameters& GetParameters() const { return parameters_; }

  private:
    void Replace(const std::wstring& name, const owx::Model& model, const AnimationParameters& parameters);

    IAnimationView* view_ = nullptr; // not owned
    std::wstring name_;
    owx::Model model_;
    AnimationParameters parameters_;
};

class WavAnimation : public Animation
{
  public:
    // The sample at round(time / dt) modulo the record's length; the time is
    // snapped to it. 0 and the time unchanged without a valid record.
    double GetSample(int directionId, double& time) override;
    double GetPeak(int directionId) override;
    void ClearData() override { buffers_.clear(); }
    void OnModelChanged() override {}

    void Bind(int directionId, k7700::DataBufferTime* buffer);
    void Clear();
    // Animation::LoadJson, then binds the directions to the time-signal
    // buffers of the list named by their keys; a key naming none stays
    // remembered, unbound, for a later Rebind.
    void LoadJson(const Json::Value& json, const std::vector<k7700::DataBuffer*>& buffers);
    void Rebind(const std::vector<k7700::DataBuffer*>& buffers);
    // Every direction of the map bound, on the map's measurement channel.
    bool SameChannels(const std::map<int, uint8_t>& channels) const;
    void ToJson(Json::Value& json) const;

    const std::map<int, int32_t>& GetBufferKeys() const { return bufferKeys_; }
    k7700::DataBufferTime* GetBuffer(int directionId) const;

  private:
    std::map<int, k7700::DataBufferTime*> buffers_; // not owned; may be null
    std::map<int, int32_t> bufferKeys_;
};
