#pragma once
// Drawn keys: the key caps of the on-screen keyboard and the keys of the
// calculator's layers. Neither is a window; their owner lays them out, paints
// them and hit-tests the pointer against them. KeyCapColours is the one place
// that says which theme colours a drawn key uses.

#include "platform/gui/gdi.h"
#include "platform/gui/wintypes.h"
#include "platform/sys/cstring.h"

#include <cstdint>

class CWnd;
class Ftion;

// The theme's colours of drawn keys (pointers into the theme, not owned).
struct KeyCapColours {
    CBrush* key = nullptr;         // a key at rest
    CBrush* pressed = nullptr;     // a pressed or lit key
    CBrush* alternative = nullptr; // a key that stands out from the layer
    CBrush* frame = nullptr;       // the one-pixel outline
    COLORREF text = 0;
    COLORREF dimmed = 0; // the caption of a disabled key
};
KeyCapColours key_cap_colours();

// Fills `rect` with `fill` (none when null), outlines it with `frame` (none
// when null) and draws `caption` centred on one line without prefix
// processing in the DC's font and text colour.
void DrawKeyCap(CDC& dc, const RECT& rect, CBrush* fill, CBrush* frame, const CString& caption);

// One key of a calculator layer: a caption placed in percent of the layer.
class LayerKey
{
  public:
    // Flags.
    static constexpr int32_t kLargeFont = 1;
    static constexpr int32_t kNoFrame = 2;
    static constexpr int32_t kFilled = 4;

    LayerKey(const CString& caption, float left, float top, float right, float bottom, Ftion* action,
             int32_t flags);

    // The pixel rectangle for a layer of cx x cy pixels: each side the
    // placement times the size over 100, rounded half away from zero.
    void Layout(int cx, int cy);
    // Paints the key and remembers the window the DC belongs to.
    void Draw(CDC& dc, bool pressed);
    // Repaints the key's rectangle when the state changes and the key has
    // been painted before.
    void SetEnabled(bool enabled);
    bool HitTest(POINT point) const;
    // Runs the action of an enabled key.
    void Invoke();
    bool IsRepeating() const;
    Ftion* GetAction() const { return action_; }

    const RECT& GetRect() const { return rect_; }
    void SetFont(CFont* font) { font_ = font; }
    CFont* GetFont() const { return font_; }
    const CString& GetCaption() const { return caption_; }
    void SetCaption(const CString& caption) { caption_ = caption; }
    bool UsesLargeFont() const { return (flags_ & kLargeFont) != 0; }
    bool IsEnabled() const { return enabled_ != 0; }

  private:
    CString caption_;
    CFont* font_ = nullptr;
    float placement_[4];
    RECT rect_{0, 0, 0, 0};
    Ftion* action_ = nullptr;
    int32_t flags_ = 0;
    uint8_t enabled_ = 1;
    // Kept as a handle: the window may be gone when the key changes.
    HWND window_ = nullptr;
};
