#pragma once
// The keys of an animated view as the page binds them in its animation key
// contexts. The view belongs to a module above the pages and hands the page
// its key actions through this interface.

class Ftion;

class AnimationKeyTarget
{
  public:
    // The key actions in this order: zoom in, zoom out, move up, down, right,
    // left, elevation down, up, azimuth up, down, vibration scale up, down,
    // speed up, down (all repeating), start, stop, fit.
    enum Action : int {
        kZoomIn,
        kZoomOut,
        kMoveUp,
        kMoveDown,
        kMoveRight,
        kMoveLeft,
        kElevationDown,
        kElevationUp,
        kAzimuthUp,
        kAzimuthDown,
        kVibrationScaleUp,
        kVibrationScaleDown,
        kSpeedUp,
        kSpeedDown,
        kStartAnimation,
        kStopAnimation,
        kFitToWindow,
        kActionCount
    };

    virtual ~AnimationKeyTarget() = default;
    virtual bool IsAnimating() const = 0;
    // The action's key function; null outside the range.
    virtual Ftion* KeyAction(int action) const = 0;
};
