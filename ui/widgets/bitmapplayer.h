#pragma once
// A window that loads the pictures of a folder, chosen by size, and shows
// them one after the other on a timer, forwards or backwards; disabled, it
// shows a blurred, pale copy of the first picture instead.

#include "platform/gui/wnd.h"
#include "ui/widgets/membitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

class BitmapPlayer : public CWnd
{
  public:
    static constexpr UINT_PTR kTimerBackwards = 1;
    static constexpr UINT_PTR kTimerForwards = 2;

    BitmapPlayer() = default;
    ~BitmapPlayer() override;

    using CWnd::Create;
    // A hidden child, control id 1.
    BOOL Create(CWnd* parent);
    // From the sub-folder "<w>x<h>" of `folder` with the largest height not
    // above maxHeight, every BMP picture (sorted by name); false, logged,
    // when none can be loaded.
    bool Load(const wchar_t* folder, int maxHeight, bool makeBackground);
    void GetFrameSize(SIZE* out);
    void ShowAt(int x, int y);
    void ShowAtBottomRight(int x, int y);
    // Steps every `interval` ms, or total / frames x interval when total > 0.
    void Play(bool backwards, int interval, int total);
    void Stop();
    void Clear();

    std::vector<std::unique_ptr<MemBitmap>> frames;
    uint8_t backgroundReady = 0;
    MemBitmap background;
    int32_t currentFrame = 0;
    uint8_t playing = 0;

  protected:
    void OnDestroy() override;
    void OnEnable(BOOL enable) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;

  private:
    void MakeBackground();
};
