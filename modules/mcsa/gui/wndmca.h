#pragma once
// The motor-current window: the evaluation graph of the fault groups, the
// phase currents and the motor values over the whole window. The window
// takes no input; its page refreshes it after a change and updates it from
// its timer while measuring.

#include "ui/widgets/wnddoublebuffer.h"

#include <array>
#include <memory>

class CGraphMca;
namespace k7700
{
class DataBuffer;
}

class WndMca : public CWndDoubleBuffer
{
  public:
    explicit WndMca(k7700::DataBuffer* buffer);
    ~WndMca() override;

    bool CreateOver(CWnd* parent, const RECT& rect);
    // After a change of data or settings: redrawn whole.
    void Refresh();
    // The page's timer: redrawn when the buffer changed.
    void Update();

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    // What the graph shows of the buffer's result: the phase currents,
    // the angles between phases 1-2, 2-3, 3-1 (degrees) and the line
    // frequency (Hz); zeros without a result.
    struct Shown {
        std::array<float, 3> currents{};
        std::array<float, 3> phasors{};
        float lineFrequency = 0.0f;
        bool valid = false;
    };
    Shown ShownResult() const;
    // Whether the graph was last drawn with a result.
    bool DrawnWithResult() const { return shownRecord_; }

  private:
    k7700::DataBuffer* buffer_;
    std::unique_ptr<CGraphMca> graph_;
    bool shownRecord_ = false;
};
