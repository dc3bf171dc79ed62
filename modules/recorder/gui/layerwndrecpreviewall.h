#pragma once
// The overview of one stored record on the recorder page: one plot per
// preview row (every recorded AC and DC channel and the speed), stacked from
// top to bottom, each with the row's minimum/maximum band over the displayed
// part of the record. A selection window (start S and end E, sample
// positions) is drawn across all plots. The four arrow keys act in one of
// three modes that Tab cycles: 0 moves and resizes the window, 1 zooms the
// displayed range into the window and back out (left/right) or the value
// axes (up/down), 2 pans the displayed range or moves the value axes. The
// mouse moves the window (a press nearer its start) or its end.
//
// Positions: the record holds samples Z0 = 0 .. Z1; the plots show L .. U;
// the window needs at least W samples (one block). CheckRanges keeps
// Z0 <= L <= S, S + W - 1 <= E <= U <= Z1, else resets to the whole record.
//
// Layer 0 holds the plots, layer 1 the window bracket, the read-out and the
// plot titles, so moving the window redraws layer 1 only. The record's
// preview is computed by its own worker; a timer redraws while it builds.

#include "graphs/gui/layerwnd.h"
#include "graphs/gui/signalwindow.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"
#include "ui/widgets/ftion.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace k7700
{
class RecordPlayer;
}

class LayerWndRecPreviewAll : public LayerWnd
{
  public:
    static constexpr UINT_PTR kBuildTimer = 1;
    static constexpr UINT kBuildTimerMs = 100;

    LayerWndRecPreviewAll();
    ~LayerWndRecPreviewAll() override;

    // Builds the record's preview, binds the record (not owned; `start` its
    // start time), places the window over the middle half of the record and
    // creates the window.
    BOOL Create(k7700::RecordPlayer* record, const sys::FILETIME& start, CWnd* parent, const RECT& rect,
                UINT id);
    BOOL DestroyWindow() override;

    // ---- the arrow keys (repeat: the page's key repeat count) and Tab
    void OnKeyLeft(int repeat);
    void OnKeyRight(int repeat);
    void OnKeyUp(int repeat);
    void OnKeyDown(int repeat);
    void NextMode();
    int Mode() const { return mode_; }
    void SetWindowMode() { mode_ = 0; }
    void SetZoomMode() { mode_ = 1; }
    void SetMoveMode() { mode_ = 2; }
    bool ModeHasAction(int mode) const;
    void CenterWindow();

    // ---- the operations (each refreshes what it changed)
    void WindowLeft(int repeat = 1);
    void WindowRight(int repeat = 1);
    void ShrinkWindow(int repeat = 1);
    void GrowWindow(int repeat = 1);
    void ZoomInX();
    void ZoomOutX();
    void PanLeft();
    void PanRight();
    void ZoomInY();
    void ZoomOutY();
    void MoveUpY();
    void MoveDownY();

    // ---- what the keys may do
    bool CanWindowLeft() const { return S_ > L_; }
    bool CanWindowRight() const { return S_ + W_ < U_; }
    bool CanShrink() const { return S_ + W_ < E_; }
    bool CanGrow() const { return E_ < U_; }
    bool CanZoomInX() const { return L_ < S_ || E_ < U_; }
    bool CanZoomOutX() const { return Z0_ < L_ || U_ < Z1_; }
    bool CanPanLeft() const { return Z0_ < L_; }
    bool CanPanRight() const { return U_ < Z1_; }
    bool CanZoomInY() const;
    bool CanZoomOutY() const;
    bool CanMoveUpY() const;
    bool CanMoveDownY() const;
    bool IsSubSelection() const { return Z0_ < S_ || E_ < Z1_; }

    // The blocks of the window's start and end; always true.
    bool GetSelection(int64_t* first, int64_t* last) const;
    void Refresh();
    // The key legend's arrow keys and side labels for the current mode.
    void UpdateKeysOld();

    // ---- positions, for the page and for whoever checks the window
    int64_t WindowStart() const { return S_; }
    int64_t WindowEnd() const { return E_; }
    int64_t ViewStart() const { return L_; }
    int64_t ViewEnd() const { return U_; }
    int64_t RecordEnd() const { return Z1_; }
    int64_t MinimumLength() const { return W_; }
    size_t ZoomDepth() const { return stack_.size(); }
    // The preview was still being computed at the last drawing.
    bool IsBuilding() const { return building_; }
    int ItemCount() const { return static_cast<int>(plots_.size()); }
    const SignalWindowProporcional& Plot(int i) const { return *plots_[static_cast<size_t>(i)]; }
    const CString& Name(int i) const { return names_[static_cast<size_t>(i)]; }
    const CString& CursorText() const { return cursorText_; }
    const CString& LengthText() const { return lengthText_; }
    // The sample position under a window point; -1 outside every plot.
    int64_t HitTest(CPoint point) const;

    void Layout() override;
    void DrawAllPreviews();
    void DrawSelection();

    // The twelve callbacks the page binds to its soft keys, each repeating.
    FtionVoid<LayerWndRecPreviewAll> zoomInXKey, zoomOutXKey, windowLeftKey, windowRightKey, shrinkWindowKey,
        growWindowKey, zoomInYKey, zoomOutYKey, moveUpYKey, moveDownYKey, panLeftKey, panRightKey;

  protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

  private:
    static void ClampRange(int64_t& start, int64_t& end, int64_t low, int64_t high);
    void CheckRanges();
    int64_t KeyStep(int repeat) const;
    // The displayed range changed: the preview computes it anew.
    void ApplyRange();
    void AfterX();
    void AfterY();
    void AfterWindow();
    void DrawItem(int i, int32_t columns);
    void SetBuildTimer(bool on);
    // Key callbacks without a repeat count.
    void WindowLeftKey() { WindowLeft(SoftKeyRepeat()); }
    void WindowRightKey() { WindowRight(SoftKeyRepeat()); }
    void ShrinkWindowKey() { ShrinkWindow(SoftKeyRepeat()); }
    void GrowWindowKey() { GrowWindow(SoftKeyRepeat()); }
    static int SoftKeyRepeat();

    k7700::RecordPlayer* record_ = nullptr;
    sys::FILETIME start_{};
    std::vector<std::unique_ptr<SignalWindowProporcional>> plots_;
    std::vector<CString> names_;
    std::vector<COLORREF> colours_;
    RECT titleRect_{0, 0, 0, 0};
    bool dragStart_ = false;
    bool building_ = false;
    bool timerOn_ = false;
    int mode_ = 0;
    int64_t W_ = 1, S_ = 0, E_ = 0, L_ = 0, U_ = 0, Z0_ = 0, Z1_ = 0;
    std::deque<std::pair<int64_t, int64_t>> stack_;
    CString cursorText_;
    CString lengthText_;
};
