#pragma once
// The pixel writer behind every GDI drawing call: one object per primitive,
// clipped to the DC's drawable region, applying the mixing mode (SetROP2).
// With a mode other than R2_COPYPEN the primitive is first drawn into a
// scratch image over its bounds and then mixed in once, so that pixels where
// a fill and its outline meet are mixed one time only.

#include "platform/gui/gdi_internal.h"
#include "platform/gui/textlog.h"

#include <QPainter>

#include <memory>
#include <optional>
#include <vector>

inline QRgb gdi_rop2(int code, QRgb pen, QRgb dest)
{
    const unsigned table = static_cast<unsigned>(code - 1);
    QRgb r = 0;
    if (table & 1)
        r |= ~pen & ~dest;
    if (table & 2)
        r |= ~pen & dest;
    if (table & 4)
        r |= pen & ~dest;
    if (table & 8)
        r |= pen & dest;
    return (r & 0x00FFFFFFu) | 0xFF000000u;
}

// `code` is bits 16..23 of a raster operation: the truth table over pattern
// (bit 2 of the index), source (bit 1) and destination (bit 0).
inline QRgb gdi_rop3(uint8_t code, QRgb pattern, QRgb source, QRgb dest)
{
    QRgb r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i)))
            continue;
        r |= ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) & ((i & 1) ? dest : ~dest);
    }
    return (r & 0x00FFFFFFu) | 0xFF000000u;
}

class GdiRaster
{
  public:
    // `bounds`: device pixels the primitive may touch; `mark`: what it draws
    // over text, `cover` what of it is painted opaquely (see TextInkWatch).
    GdiRaster(DcState* st, int rop2, const QRect& bounds, gui::TextMark mark = gui::TextMark::Line,
              const QRegion& cover = QRegion());
    ~GdiRaster();
    GdiRaster(const GdiRaster&) = delete;
    GdiRaster& operator=(const GdiRaster&) = delete;

    bool active() const { return active_; }
    void plot(int x, int y, QRgb color);
    // An aliased painter in device pixels, clipped.
    QPainter& painter();
    void finish();

  private:
    void endPainter();
    bool inClip(int x, int y) const;

    DcState* st_;
    QImage* target_ = nullptr;
    int rop_ = R2_COPYPEN;
    bool active_ = false;
    bool scratchMode_ = false;
    QRegion clip_;
    QRect box_;
    bool simpleClip_ = true;
    std::vector<QRect> clipRects_;
    QImage scratch_;
    std::unique_ptr<QPainter> painter_;
    std::optional<gui::TextInkWatch> watch_;
};
