#include "modules/analyzer/measexport.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "core/fs/filesystem.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/codepage.h"

namespace
{

std::wstring without(const std::wstring& text, const wchar_t* removed)
{
    std::wstring out;
    for (wchar_t c : text)
        if (std::wcschr(removed, c) == nullptr)
            out += c;
    return out;
}

constexpr const wchar_t* kNameRemoved = L"/\\|?*<>:\"";
constexpr const wchar_t* kBaseRemoved = L"/\\|?*<>:\".";

std::filesystem::path fs_path(const std::wstring& path)
{
    return std::filesystem::path(sys::wide_to_utf8(path));
}

// The file layer's code of a failed step: a full volume is 23, a missing
// folder 11, anything else a failed write (24).
int error_code_of(const std::error_code& ec)
{
    if (!ec)
        return 0;
    if (ec.value() == ENOSPC)
        return k7700::kResultNoSpace;
    if (ec.value() == ENOENT)
        return 11;
    return k7700::kResultFailure;
}

} // namespace

std::wstring TimedTypeName(const std::wstring& typeText, int number, const sys::FILETIME& time)
{
    sys::SYSTEMTIME st{};
    sys::FileTimeToSystemTime(time, st);
    wchar_t stamp[64];
    std::swprintf(stamp, 64, L"%04d_%02d_%02d_%02d_%02d_%02d_%03d", int{st.wYear}, int{st.wMonth},
                  int{st.wDay}, int{st.wHour}, int{st.wMinute}, int{st.wSecond}, int{st.wMilliseconds});
    return without(typeText, kNameRemoved) + L"_" + std::to_wstring(number) + L"_" + stamp;
}

std::wstring IndexedTypeName(const std::wstring& typeText, int number)
{
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%03d", number);
    return without(typeText, kBaseRemoved) + L"_" + digits;
}

std::wstring MeasChannelText(const k7700::DataCellTypeParam& type)
{
    std::wstring text;
    // One channel, or the first two of a record over two (a frequency
    // response's reference and response, an orbit's pair).
    const int count = type.GetChannelCount() >= 2 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        uint8_t channel = 0;
        if (!type.GetChannelByIndex(i, channel))
            break;
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%03d", int{channel} + 1);
        text += (i > 0 ? L"and" : L"") + std::wstring(digits);
    }
    return text;
}

// ---- the staging folder ----------------------------------------------------------------

ExportStage::~ExportStage()
{
    Abandon();
}

int ExportStage::Open(const std::wstring& targetDir)
{
    Abandon();
    static std::atomic<unsigned> counter{0};
    target_ = targetDir;
    failed_.clear();
    const std::wstring name =
        L".export-" + std::to_wstring(::getpid()) + L"-" + std::to_wstring(++counter) + L".tmp";
    const std::wstring stage = k7700::join_path(targetDir, name);
    std::error_code ec;
    if (!std::filesystem::create_directory(fs_path(stage), ec) || ec)
        return ec ? error_code_of(ec) : k7700::kResultFailure;
    stage_ = stage;
    return 0;
}

std::wstring ExportStage::In(const std::wstring& name) const
{
    return k7700::join_path(stage_, name);
}

int ExportStage::Commit()
{
    if (stage_.empty())
        return 24;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fs_path(stage_), ec)) {
        const std::filesystem::path target = fs_path(target_) / entry.path().filename();
        // A folder of the same name goes first: a folder cannot be renamed
        // over one that holds files. (A missing target is no error.)
        std::error_code step;
        int code = 0;
        const std::wstring targetPath = sys::utf8_to_wide(target.string());
        if (k7700::is_real_dir(targetPath) && !k7700::delete_dir(nullptr, targetPath, nullptr))
            code = k7700::win_error_code(k7700::kResultFailure);
        if (code == 0) {
            std::filesystem::rename(entry.path(), target, step);
            if (step)
                code = error_code_of(step);
        }
        if (code != 0) {
            failed_ = sys::utf8_to_wide(entry.path().filename().string());
            Abandon();
            return code;
        }
    }
    if (ec) {
        const int code = error_code_of(ec);
        Abandon();
        return code;
    }
    Abandon();
    return 0;
}

void ExportStage::Abandon()
{
    if (stage_.empty())
        return;
    k7700::delete_dir(nullptr, stage_, nullptr);
    stage_.clear();
}
