// Picture files: reading, writing, CImage and the SVG pictures that stand in
// for metafiles.

#include "platform/gui/picture.h"

#include "platform/gui/gdi_internal.h"
#include "platform/gui/textlog.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cerrno>

// `out` is written only on success. A directory or an empty path counts as NotFound; a file that
// exists but cannot be decoded is Unreadable.
ImageRead gdi_read_image(const std::wstring& path, QImage& out)
{
    const QString file = QString::fromStdWString(path);
    if (path.empty() || !QFileInfo(file).isFile())
        return ImageRead::NotFound;
    QImageReader reader(file);
    // An orientation stored in the file is not applied, so width, height and pixels stay as they
    // were saved.
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return ImageRead::Unreadable;
    out = std::move(image);
    return ImageRead::Ok;
}

// ---------------------------------------------------------------- CImage

namespace
{

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorAccessDenied = 5;

BitmapData* bitmap_of(const CBitmap& b)
{
    return gdi_data<BitmapData>(&b);
}

// The Qt writer format for a file extension, empty when none.
QByteArray writer_format(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("png"))
        return "PNG";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe") ||
        ext == QLatin1String("jfif"))
        return "JPEG";
    if (ext == QLatin1String("bmp") || ext == QLatin1String("dib") || ext == QLatin1String("rle"))
        return "BMP";
    return QByteArray();
}

} // namespace

CImage::CImage() = default;

CImage::~CImage()
{
    Destroy();
}

// The old picture is destroyed first, so a refused size or depth leaves the image empty. A
// negative height is taken as its absolute value: -100 creates 100 rows.
BOOL CImage::Create(int width, int height, int bpp, DWORD flags)
{
    Destroy();
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || (bpp != 24 && bpp != 32))
        return FALSE;
    // Transparency needs both 32 bits and the flag. Without the flag a 32-bit image reports a
    // depth of 32 but has no alpha channel.
    const bool alpha = bpp == 32 && (flags & createAlphaChannel);
    QImage image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return FALSE;
    // An alpha image starts fully transparent, any other one opaque black.
    image.fill(alpha ? 0u : 0xFF000000u);
    auto data = std::make_shared<BitmapData>();
    data->image = std::move(image);
    GdiAccess::hold(bitmap_, data);
    bpp_ = bpp;
    return TRUE;
}

// The DC goes before the bitmap, because GetDC selects the bitmap into it. Resetting the count
// makes a late ReleaseDC do nothing, and a DC obtained earlier must not be used any more.
void CImage::Destroy()
{
    dc_.DeleteDC();
    dcUsers_ = 0;
    bitmap_.DeleteObject();
    bpp_ = 0;
}

bool CImage::IsNull() const
{
    return bitmap_.m_hObject == nullptr;
}

// Points into the bitmap's own data, so it is usable only while that bitmap exists; null for an
// empty image.
const QImage* CImage::Pixels() const
{
    BitmapData* b = bitmap_of(bitmap_);
    return b ? &b->image : nullptr;
}

int CImage::GetWidth() const
{
    return Pixels() ? Pixels()->width() : 0;
}
int CImage::GetHeight() const
{
    return Pixels() ? Pixels()->height() : 0;
}
int CImage::GetBPP() const
{
    return bpp_;
}
bool CImage::HasAlphaChannel() const
{
    return Pixels() && Pixels()->hasAlphaChannel();
}

// The previous picture is gone even when loading fails. A null path is treated as an empty one and
// gives the file-not-found code.
HRESULT CImage::Load(const wchar_t* path)
{
    Destroy();
    QImage image;
    switch (gdi_read_image(path ? std::wstring(path) : std::wstring(), image)) {
    case ImageRead::NotFound:
        return HRESULT_FROM_WIN32(kErrorFileNotFound);
    case ImageRead::Unreadable:
        return E_FAIL;
    case ImageRead::Ok:
        break;
    }
    GdiAccess::hold(bitmap_, gdi_make_bitmap(image));
    // The depth tells only whether there is alpha, not how the file stored its pixels: an 8-bit
    // grey picture reports 24.
    bpp_ = image.hasAlphaChannel() ? 32 : 24;
    return S_OK;
}

// The extension alone picks the format, in any letter case: "a.JPG" is written as JPEG, and an
// unknown extension fails before anything is written.
HRESULT CImage::Save(const wchar_t* path) const
{
    const QImage* pixels = Pixels();
    if (!pixels || !path)
        return E_INVALIDARG;
    const QString file = QString::fromStdWString(path);
    const QByteArray format = writer_format(file);
    if (format.isEmpty())
        return E_FAIL;
    const QFileInfo info(file);
    if (!info.dir().exists())
        return HRESULT_FROM_WIN32(kErrorPathNotFound);
    QImage out;
    // Only PNG keeps transparency; for JPEG and BMP the alpha channel is dropped.
    if (HasAlphaChannel() && format == "PNG")
        out = pixels->convertToFormat(QImage::Format_ARGB32);
    else
        out = pixels->convertToFormat(QImage::Format_RGB888);
    QImageWriter writer(file, format);
    if (format == "JPEG")
        writer.setQuality(90);
    if (writer.write(out))
        return S_OK;
    if (writer.error() == QImageWriter::DeviceError)
        return HRESULT_FROM_WIN32(info.exists() && !info.isWritable() ? kErrorAccessDenied
                                                                      : kErrorPathNotFound);
    return E_FAIL;
}

// All users share one DC, created for the first and deleted by the last ReleaseDC. Each non-null
// result needs its own ReleaseDC. If a caller already holds the DC, with_dc raises the count from
// 1 to 2 and back, so the caller's DC survives a drawing call.
HDC CImage::GetDC() const
{
    if (IsNull())
        return nullptr;
    if (dcUsers_++ == 0) {
        dc_.CreateCompatibleDC(nullptr);
        dc_.SelectObject(const_cast<CBitmap*>(&bitmap_));
    }
    return dc_;
}

void CImage::ReleaseDC() const
{
    if (dcUsers_ <= 0)
        return;
    if (--dcUsers_ == 0)
        dc_.DeleteDC();
}

// The image keeps ownership: Destroy, Load and Create delete the bitmap behind this handle.
CImage::operator HBITMAP() const
{
    return bitmap_.m_hObject;
}

namespace
{

// Runs `draw` with the picture selected into a DC of its own.
template <class F> BOOL with_dc(const CImage& image, F draw)
{
    HDC src = image.GetDC();
    if (!src)
        return FALSE;
    const BOOL ok = draw(src);
    image.ReleaseDC();
    return ok;
}

} // namespace

BOOL CImage::BitBlt(HDC dest, int x, int y, DWORD rop) const
{
    if (!dest)
        return FALSE;
    return with_dc(*this,
                   [&](HDC src) { return dest->BitBlt(x, y, GetWidth(), GetHeight(), src, 0, 0, rop); });
}

BOOL CImage::StretchBlt(HDC dest, const RECT& r, DWORD rop) const
{
    if (!dest)
        return FALSE;
    return with_dc(*this, [&](HDC src) {
        // The right and bottom edges are exclusive: left 10 and right 30 give a width of 20. The
        // whole picture is scaled to that size.
        return dest->StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, GetWidth(),
                                GetHeight(), rop);
    });
}

BOOL CImage::TransparentBlt(HDC dest, const RECT& r, UINT keyColor) const
{
    if (!dest)
        return FALSE;
    return with_dc(*this, [&](HDC src) {
        return dest->TransparentBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, GetWidth(),
                                    GetHeight(), keyColor);
    });
}

BOOL CImage::AlphaBlend(HDC dest, const RECT& d, const RECT& s, BYTE sourceAlpha, BYTE blendOp) const
{
    if (!dest)
        return FALSE;
    // Per-pixel alpha is requested only when the picture has an alpha channel; otherwise
    // sourceAlpha alone sets the blending.
    BLENDFUNCTION blend{blendOp, 0, sourceAlpha, static_cast<BYTE>(HasAlphaChannel() ? AC_SRC_ALPHA : 0)};
    return with_dc(*this, [&](HDC src) {
        return dest->AlphaBlend(d.left, d.top, d.right - d.left, d.bottom - d.top, src, s.left, s.top,
                                s.right - s.left, s.bottom - s.top, blend);
    });
}

// Pictures with alpha must go through AlphaBlend, since a plain stretch would not blend their
// transparent parts with the destination.
BOOL CImage::Draw(HDC dest, const RECT& r) const
{
    if (HasAlphaChannel())
        return AlphaBlend(dest, r, RECT{0, 0, GetWidth(), GetHeight()});
    return StretchBlt(dest, r);
}

BOOL CImage::Draw(HDC dest, int x, int y) const
{
    return Draw(dest, RECT{x, y, x + GetWidth(), y + GetHeight()});
}

COLORREF CImage::GetPixel(int x, int y) const
{
    const QImage* p = Pixels();
    if (!p || x < 0 || y < 0 || x >= p->width() || y >= p->height())
        return CLR_INVALID;
    // Created alpha images store colours multiplied by alpha, so this is undone first: red 0x80 at
    // alpha 0x80 comes back as 0xFF. Opaque pixels are unchanged.
    return colorref_of(qUnpremultiply(p->pixel(x, y)));
}

void CImage::SetPixel(int x, int y, COLORREF color)
{
    BitmapData* b = bitmap_of(bitmap_);
    if (!b || x < 0 || y < 0 || x >= b->image.width() || y >= b->image.height())
        return;
    b->image.setPixel(x, y, qrgb_of(color));
}

// ---------------------------------------------------------------- vector pictures

struct EnhMetaFileData {
    QSvgRenderer renderer;
};

// Takes a metafile name but loads the SVG beside it: "plan.emf" loses its last 4 characters and
// becomes "plan.svg". Other names are used as given. The caller owns the result and frees it with
// DeleteEnhMetaFile.
HENHMETAFILE GetEnhMetaFile(const wchar_t* path)
{
    if (!path)
        return nullptr;
    QString file = QString::fromStdWString(path);
    if (file.endsWith(QLatin1String(".emf"), Qt::CaseInsensitive))
        file = file.left(file.size() - 4) + QLatin1String(".svg");
    if (!QFileInfo(file).isFile())
        return nullptr;
    auto data = std::make_unique<EnhMetaFileData>();
    if (!data->renderer.load(file) || !data->renderer.isValid())
        return nullptr;
    return data.release();
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE picture, const RECT* rect)
{
    if (!dc || !picture || !rect)
        return FALSE;
    QImage* target = dc->GetImage();
    // A DC without an image has nothing to paint on, which counts as success.
    if (!target)
        return TRUE;
    const QRectF dest(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // The area is given in device pixels: the rectangle is mapped by the DC's world transform and
    // rounded outwards to whole pixels.
    gui::TextInkWatch watch(target, gdi_world(dc->State()).mapRect(dest).toAlignedRect(),
                            gui::TextMark::Picture);
    QPainter p(target);
    // Set before the world transform, so that the clip region is taken in device pixels and not
    // transformed a second time.
    p.setClipRegion(dc->State()->drawable());
    p.setWorldTransform(gdi_world(dc->State()));
    p.setRenderHint(QPainter::Antialiasing, true);
    picture->renderer.render(&p, dest);
    p.end();
    return TRUE;
}

SIZE GetEnhMetaFileSize(HENHMETAFILE picture)
{
    if (!picture)
        return SIZE{0, 0};
    // The size the SVG itself declares, independent of any rectangle it is played into.
    const QSize size = picture->renderer.defaultSize();
    return SIZE{size.width(), size.height()};
}

BOOL DeleteEnhMetaFile(HENHMETAFILE picture)
{
    if (!picture)
        return FALSE;
    delete picture;
    return TRUE;
}
