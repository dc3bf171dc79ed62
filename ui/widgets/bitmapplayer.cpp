#include "ui/widgets/bitmapplayer.h"

#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "platform/gui/wnddc.h"
#include "platform/sys/codepage.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

fs::path to_path(const std::wstring& p)
{
    return fs::path(sys::wide_to_utf8(p));
}

std::wstring player_wide(const fs::path& p)
{
    return sys::utf8_to_wide(p.string());
}

bool is_thumbs(const std::wstring& name)
{
    std::wstring lower = name;
    for (wchar_t& ch : lower)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return lower == L"thumbs.db";
}

} // namespace

BitmapPlayer::~BitmapPlayer()
{
    DestroyWindow();
    Clear();
}

BOOL BitmapPlayer::Create(CWnd* parent)
{
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, parent, 1);
}

void BitmapPlayer::Clear()
{
    playing = 0;
    backgroundReady = 0;
    if (IsWindow()) {
        KillTimer(kTimerBackwards);
        KillTimer(kTimerForwards);
    }
    frames.clear();
}

bool BitmapPlayer::Load(const wchar_t* folder, int maxHeight, bool makeBackground)
{
    Clear();
    currentFrame = 0;
    std::error_code ec;
    std::wstring chosen;
    int chosenHeight = -1;
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(to_path(folder ? folder : L""), ec))
        if (entry.is_directory(ec))
            names.push_back(player_wide(entry.path().filename()));
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        int w = 0, h = 0;
        if (name.empty() || name[0] == L'.' || std::swscanf(name.c_str(), L"%dx%d", &w, &h) != 2)
            continue;
        if (h <= maxHeight && h > chosenHeight) {
            chosenHeight = h;
            chosen = k7700::join_path(folder, name);
        }
    }
    if (chosen.empty()) {
        MainLog.Log(0, L"Loading bitmaps ERROR path empty");
        return false;
    }
    std::vector<fs::directory_entry> files;
    fs::directory_iterator it(to_path(chosen), ec);
    if (ec) {
        MainLog.LogFormat(0, L"Loading bitmaps ERROR FindFirstFile %s",
                          k7700::join_path(chosen, L"*").c_str());
    } else {
        for (const auto& entry : it)
            files.push_back(entry);
        std::sort(files.begin(), files.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
            return a.path() < b.path();
        });
    }
    for (const auto& entry : files) {
        const std::wstring name = player_wide(entry.path().filename());
        if (entry.is_directory(ec) || name.empty() || name[0] == L'.')
            continue;
        const std::wstring path = k7700::join_path(chosen, name);
        if (is_thumbs(name)) {
            MainLog.LogFormat(0, L"Deleting thumbs: %s", path.c_str());
            k7700::delete_file(nullptr, path);
            continue;
        }
        auto frame = std::make_unique<MemBitmap>();
        // A picture that cannot be held (its pixels too many for memory)
        // is left out like one that cannot be read.
        try {
            if (frame->CreateFrom(path.c_str()))
                frames.push_back(std::move(frame));
            else
                MainLog.LogFormat(0, L"Loading bitmaps ERROR load from file %s", path.c_str());
        } catch (const std::exception&) {
            MainLog.LogFormat(0, L"Loading bitmaps ERROR exception occured %s", path.c_str());
        }
    }
    if (frames.empty()) {
        MainLog.Log(0, L"Loading bitmaps ERROR no bitmaps");
        return false;
    }
    if (makeBackground)
        MakeBackground();
    return true;
}

void BitmapPlayer::MakeBackground()
{
    MemBitmap& first = *frames.front();
    const int w = first.width;
    const int h = first.height;
    if (!background.Create(w, h))
        return;
    std::vector<COLORREF> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                first.GetPixel(x, y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
                for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx) {
                    const COLORREF c =
                        pixels[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx)];
                    r += GetRValue(c);
                    g += GetGValue(c);
                    b += GetBValue(c);
                    ++n;
                }
            r /= n;
            g /= n;
            b /= n;
            background.SetPixel(x, y, r > 250 && g > 250 && b > 250 ? RGB(230, 230, 230) : RGB(r, g, b));
        }
    backgroundReady = 1;
}

void BitmapPlayer::GetFrameSize(SIZE* out)
{
    if (frames.empty()) {
        out->cx = out->cy = 0;
        return;
    }
    frames.front()->GetSize(out);
}

void BitmapPlayer::ShowAt(int x, int y)
{
    SIZE size;
    GetFrameSize(&size);
    MoveWindow(x, y, size.cx, size.cy, TRUE);
    ShowWindow(SW_SHOW);
}

void BitmapPlayer::ShowAtBottomRight(int x, int y)
{
    SIZE size;
    GetFrameSize(&size);
    ShowAt(x - size.cx, y - size.cy);
}

void BitmapPlayer::Play(bool backwards, int interval, int total)
{
    playing = 0;
    KillTimer(kTimerBackwards);
    KillTimer(kTimerForwards);
    currentFrame = 0;
    Invalidate(TRUE);
    if (IsWindowEnabled() && !frames.empty()) {
        if (total > 0)
            interval =
                static_cast<int>(static_cast<unsigned>(interval) *
                                 (static_cast<unsigned>(total) / static_cast<unsigned>(frames.size())));
        SetTimer(backwards ? kTimerBackwards : kTimerForwards, static_cast<UINT>(interval));
        playing = 1;
    }
    Invalidate(TRUE);
}

void BitmapPlayer::Stop()
{
    playing = 0;
    KillTimer(kTimerBackwards);
    KillTimer(kTimerForwards);
    currentFrame = 0;
    Invalidate(TRUE);
}

void BitmapPlayer::OnDestroy()
{
    Clear();
    CWnd::OnDestroy();
}

void BitmapPlayer::OnEnable(BOOL enable)
{
    CWnd::OnEnable(enable);
    Invalidate(TRUE);
}

void BitmapPlayer::OnPaint()
{
    CPaintDC dc(this);
    if (currentFrame < 0 || currentFrame >= static_cast<int>(frames.size()))
        return;
    if (IsWindowEnabled())
        frames[static_cast<size_t>(currentFrame)]->DrawAt(&dc, 0, 0);
    else if (backgroundReady)
        background.DrawAt(&dc, 0, 0);
}

void BitmapPlayer::OnTimer(UINT_PTR id)
{
    const int count = static_cast<int>(frames.size());
    if (count == 0)
        return;
    if (id == kTimerBackwards)
        currentFrame = (currentFrame ? currentFrame : count) - 1;
    else
        currentFrame = currentFrame + 1 >= count ? 0 : currentFrame + 1;
    Invalidate(TRUE);
}
