#pragma once
// Layer windows and the record preview overlay.
//
// LayerWnd keeps its picture in a stack of off-screen layers, each a bitmap
// of the window's size: drawing layer i starts from a copy of layer i - 1,
// and the window shows the top layer. Slow content (the plot of a whole
// record) goes into layer 0, quick content (a cursor and its read-out) into
// layer 1, so that moving the cursor redraws only the top layer.
//
// LayerWndRecPreview lays the overview of the record being played back over
// part of a page: one preview row (an AC channel, a DC channel or the speed)
// at a time as a min/max band, the playback position as a cursor line, the
// record's name, the row's channel and value range, its warnings and the
// position and length of the record. The arrow keys, the soft keys and the
// mouse move the position and change the row; with no record open the left
// and right arrows set the listening volume instead. The overlay never owns
// the record.
//
// User-interface thread only; the preview rows are computed by the record's
// own worker, and the overlay reads them through the record's locked
// accessors.

#include <memory>
#include <string>
#include <vector>

#include "graphs/gui/signalwindow.h"
#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "ui/widgets/ftion.h"

namespace k7700
{
class RecordPlayer;
}

// The height of the record preview overlay in pixels: the layout's text
// rows for it in lines of the graph font.
int RecordPreviewHeight();

class LayerWnd : public CWnd
{
  public:
    LayerWnd() = default;
    ~LayerWnd() override;
    LayerWnd(const LayerWnd&) = delete;
    LayerWnd& operator=(const LayerWnd&) = delete;

    // Frees the layers and makes n empty ones; their bitmaps come with the
    // next size change.
    void SetLayerCount(int n);
    int LayerCount() const { return static_cast<int>(layers.size()); }
    // Selects layer i into the layer DC (saving its pen, font, brush and
    // bitmap); a layer above 0 starts as a copy of the one below.
    void BeginLayer(int i);
    // Gives the layer DC back what BeginLayer took out of it.
    void EndLayer();
    // After every size change that leaves a non-empty size.
    virtual void Layout() {}

    // The layers and their DCs; subclasses draw into layerDC between
    // BeginLayer and EndLayer.
    std::vector<std::unique_ptr<CBitmap>> layers;
    CDC sourceDC;
    CDC layerDC;
    RECT clientRect{0, 0, 0, 0};
    CRgn region;
    int width = 0;
    int height = 0;

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

  private:
    void FreeLayers();
    CPen* savedPen_ = nullptr;
    CFont* savedFont_ = nullptr;
    CBrush* savedBrush_ = nullptr;
    CBitmap* savedBitmap_ = nullptr;
    bool inLayer_ = false;
};

class LayerWndRecPreview : public LayerWnd
{
  public:
    LayerWndRecPreview();
    ~LayerWndRecPreview() override;

    // Builds the record's preview, binds the record (shown under `name`),
    // takes its position range and creates the window (a visible child).
    BOOL Create(k7700::RecordPlayer* record, const std::wstring& name, CWnd* parent, const RECT& rect,
                UINT id);
    // Hides the side labels the overlay showed, then destroys the window.
    BOOL DestroyWindow() override;

    // ---- the arrow keys while the overlay is active; repeat is the page's
    // key repeat count
    // Left: the position back, or with no record open the volume up.
    void NextRecord(int repeat);
    // Right: the position forward, or with no record open the volume down.
    void PrevRecord(int repeat);
    // Up and down: the previous and the next preview row.
    void OnKeyPrev() { PrevItem(); }
    void OnKeyNext() { NextItem(); }

    void StepBack(int repeat);
    void StepForward(int repeat);
    void PrevItem();
    void NextItem();
    void VolumeUp();
    void VolumeDown();

    // ---- what the keys may do
    bool IsRecordOpen() const;
    bool CanStepBack() const;
    bool CanStepForward() const;
    bool CanLeft() const;
    bool CanRight() const;
    // A previous row exists / a next row exists / either.
    bool HasCurrent() const;
    bool HasNext() const;
    bool HasOtherItem() const { return HasCurrent() || HasNext(); }
    static bool CanVolumeUp();
    static bool CanVolumeDown();
    bool AlwaysAvailable() const { return true; }
    bool IsShowingAll() const { return active; }

    // Nothing when both flags are as they are; else the frame and the
    // cursor layer are drawn again (and with both set, the keys assigned).
    void SetMode(bool active, bool highlighted);
    // The cursor layer again / the whole picture again.
    void Update();
    void Refresh();
    // The arrow keys of the key legend and their side labels.
    void UpdateKeys();
    // The volume read-out in the lower side-label group: "overload" while
    // the output clips, else the volume + 50.
    static void ShowVolumeLabel();

    void Layout() override;
    void DrawPreview();
    void DrawCursor();
    void DrawFrame();

    // The text of the top line as it was drawn last (title, range, note) and
    // of the position read-out, for whoever checks what the overlay shows.
    const CString& TitleText() const { return titleText_; }
    const CString& NoteText() const { return noteText_; }
    const CString& MessageText() const { return messageText_; }
    const CString& PositionText() const { return positionText_; }
    // The preview column under a window point, or -1 outside the plot.
    int64_t HitTest(CPoint point);

    k7700::RecordPlayer* record = nullptr;
    std::wstring recordName;
    SignalWindowProporcional plot;
    RECT textRect{0, 0, 0, 0};
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    bool active = false;
    bool highlighted = false;
    // The soft-key callbacks, each repeating, in pairs: position back and
    // forward, previous and next row, volume up and down.
    FtionVoid<LayerWndRecPreview> stepBackKey, stepForwardKey, prevItemKey, nextItemKey, volumeUpKey,
        volumeDownKey;

  protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

  private:
    void KeyStepBack();
    void KeyStepForward();
    void MoveTo(int64_t position);
    void Repaint();

    CString titleText_, noteText_, messageText_, positionText_;
    bool timerOn_ = false;
};
