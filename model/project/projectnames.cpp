/*
 * Builds the paths of a project's folders and files as plain strings, and checks names before they
 * are used for folders. A path grows in steps: the project folder, a fixed sub-folder, then a name
 * made from the item id, and for images and records a time-stamp name below that. The builders
 * ending in "_in" take the folder directly, so the project versions only choose the folder and
 * pass it on. Both name checks run the same character test first and differ in how they measure
 * length. Nothing is kept between calls.
 */
#include "model/project/projectnames.h"

#include <cwchar>

#include "core/base/textconv.h"
#include "core/fs/filesystem.h"
#include "model/buffer/datafile.h"
#include "model/buffer/reference.h"

namespace k7700
{

namespace
{

constexpr size_t kIndexBuffer = 31;
constexpr size_t kJoinBuffer = 256;
constexpr int32_t kErrorEmptyName = 18;

std::wstring cut(std::wstring text, size_t limit)
{
    // Without this test, resize would pad a shorter text with null characters up to the limit.
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// The character rules shared by project and item names.
int32_t check_name_characters(const std::wstring& name)
{
    // Must come first: back() below is undefined on an empty string.
    if (name.empty())
        return kErrorEmptyName;
    for (wchar_t c : name) {
        if (is_forbidden_name_char(c))
            return kResultInvalidName;
    }
    // Windows drops a dot or blank at the end of a name, so "Test." would become the folder
    // "Test". Inside or in front they are accepted.
    const wchar_t last = name.back();
    if (last == L'.' || last == L' ')
        return kResultInvalidName;
    return kResultOk;
}

} // namespace

std::wstring format_index(const wchar_t* pattern, int32_t id)
{
    // Five digits are a minimum: id 7 gives "Data_00007.bin", id 123456 keeps all six.
    return cut(format_text(pattern, id).GetString(), kIndexBuffer);
}

std::wstring join_indexed_name(const wchar_t* pattern, int32_t id, const std::wstring& dir)
{
    // Two limits apply in turn: 31 characters for the name alone, then 256 for the whole path.
    return cut(join_path(dir, format_index(pattern, id)), kJoinBuffer);
}

std::wstring timestamp_name(const sys::FILETIME& time)
{
    sys::SYSTEMTIME st{};
    sys::FileTimeToSystemTime(time, st);
    // Zero-padded fields from year down to millisecond make text order equal time order, for
    // example "2024_03_05_14_07_09_042", which at 23 characters stays below the cut.
    const CString text = format_text(L"%04d_%02d_%02d_%02d_%02d_%02d_%03d", st.wYear, st.wMonth, st.wDay,
                                     st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    return cut(text.GetString(), kIndexBuffer);
}

std::wstring project_data_dir(const std::wstring& project)
{
    return join_path(project, kDataFolder);
}

std::wstring project_data_file(const std::wstring& project, int32_t id)
{
    return data_file_in(project_data_dir(project), id);
}

std::wstring project_images_dir(const std::wstring& project)
{
    return join_path(project, kImagesFolder);
}

std::wstring project_images_subdir(const std::wstring& project, int32_t id)
{
    return join_indexed_name(kImagesPattern, id, project_images_dir(project));
}

std::wstring project_image_file(const std::wstring& project, int32_t id, const sys::FILETIME& time)
{
    // The 256-character cut covers the folder part only; the time-stamp name is added after it.
    return join_path(project_images_subdir(project, id), timestamp_name(time));
}

std::wstring project_records_dir(const std::wstring& project)
{
    return join_path(project, kRecordsFolder);
}

std::wstring project_records_subdir(const std::wstring& project, int32_t id)
{
    return records_dir_in(project_records_dir(project), id);
}

std::wstring records_dir_in(const std::wstring& dir, int32_t id)
{
    return join_indexed_name(kRecordsPattern, id, dir);
}

std::wstring project_record_dir(const std::wstring& project, int32_t id, const sys::FILETIME& time)
{
    return join_path(project_records_subdir(project, id), timestamp_name(time));
}

std::wstring project_ref_dir(const std::wstring& project)
{
    return join_path(project, kRefFolder);
}

std::wstring project_ref_file(const std::wstring& project, int32_t id)
{
    return ref_file_in(project_ref_dir(project), id);
}

std::wstring ref_file_in(const std::wstring& dir, int32_t id)
{
    return cut(reference_file_in(dir, id), kJoinBuffer);
}

std::wstring project_notices_dir(const std::wstring& project)
{
    return join_path(project, kNoticesFolder);
}

std::wstring project_notices_file(const std::wstring& project, int32_t id)
{
    return notices_file_in(project_notices_dir(project), id);
}

std::wstring notices_file_in(const std::wstring& dir, int32_t id)
{
    return join_indexed_name(kNoticesFilePattern, id, dir);
}

std::wstring project_borders_dir(const std::wstring& project)
{
    return join_path(project, kBordersFolder);
}

bool is_forbidden_name_char(wchar_t c)
{
    // The first test also answers the null character, which wcschr would otherwise find as the end
    // of its list.
    return c < 0x20 || c == 0x7F || std::wcschr(L"/\\:*?\"<>|", c) != nullptr;
}

int32_t check_project_name(const std::wstring& name)
{
    const int32_t code = check_name_characters(name);
    if (code != kResultOk)
        return code;
    // 49 characters pass, 50 do not.
    return name.size() > kProjectNameLength ? kResultInvalidName : kResultOk;
}

int32_t check_item_name(const std::wstring& name, uint32_t codePage)
{
    const int32_t code = check_name_characters(name);
    if (code != kResultOk)
        return code;
    std::string bytes;
    if (!to_multibyte(name.c_str(), codePage, bytes))
        return kResultInvalidName;
    // Bytes count here, not characters: 25 characters of two bytes each make 50 and are refused.
    return bytes.size() > kItemNameBytes ? kResultInvalidName : kResultOk;
}

} // namespace k7700
