#pragma once
// Names inside a project folder: the sub-folders and the files of each
// measurement, named after the item id ("%05d"), and the time-stamp names of
// stored records. The functions only compose names; they never touch the
// disc. Also the check of a name the user enters for a project or an item,
// since such names become folder names.

#include <cstdint>
#include <string>

#include "platform/sys/wintime.h"

namespace k7700
{

inline constexpr const wchar_t* kDataFolder = L"data";
inline constexpr const wchar_t* kImagesFolder = L"images";
inline constexpr const wchar_t* kRecordsFolder = L"records";
inline constexpr const wchar_t* kRefFolder = L"ref";
inline constexpr const wchar_t* kNoticesFolder = L"notices";
inline constexpr const wchar_t* kBordersFolder = L"borders";

inline constexpr const wchar_t* kDataFilePattern = L"Data_%05d.bin";
inline constexpr const wchar_t* kImagesPattern = L"Images_%05d";
inline constexpr const wchar_t* kRecordsPattern = L"Records_%05d";
inline constexpr const wchar_t* kRefFilePattern = L"Ref_%05d.bin";
inline constexpr const wchar_t* kNoticesFilePattern = L"Notices_%05d.txt";

// The pattern (one integer conversion) with the id, cut to 31 characters.
std::wstring format_index(const wchar_t* pattern, int32_t id);
// dir joined with format_index (pattern, id), cut to 256 characters.
std::wstring join_indexed_name(const wchar_t* pattern, int32_t id, const std::wstring& dir);
// "%04d_%02d_%02d_%02d_%02d_%02d_%03d" of the time's calendar fields, with no
// time-zone conversion.
std::wstring timestamp_name(const sys::FILETIME& time);

std::wstring project_data_dir(const std::wstring& project);
std::wstring project_data_file(const std::wstring& project, int32_t id);
// (The data file in any folder is data_file_in of model/buffer/datafile.h.)
std::wstring project_images_dir(const std::wstring& project);
std::wstring project_images_subdir(const std::wstring& project, int32_t id);
std::wstring project_image_file(const std::wstring& project, int32_t id, const sys::FILETIME& time);
std::wstring project_records_dir(const std::wstring& project);
std::wstring project_records_subdir(const std::wstring& project, int32_t id);
std::wstring records_dir_in(const std::wstring& dir, int32_t id);
std::wstring project_record_dir(const std::wstring& project, int32_t id, const sys::FILETIME& time);
std::wstring project_ref_dir(const std::wstring& project);
std::wstring project_ref_file(const std::wstring& project, int32_t id);
std::wstring ref_file_in(const std::wstring& dir, int32_t id);
std::wstring project_notices_dir(const std::wstring& project);
std::wstring project_notices_file(const std::wstring& project, int32_t id);
std::wstring notices_file_in(const std::wstring& dir, int32_t id);
std::wstring project_borders_dir(const std::wstring& project);

// ------------------------------------------------------------ entered names

// The longest project name the name entry takes, in characters.
constexpr size_t kProjectNameLength = 49;
// The longest item name, in bytes of its code page.
constexpr size_t kItemNameBytes = 49;

// Whether a file or folder name cannot hold the character: a path separator,
// a control character or one of : * ? " < > |.
bool is_forbidden_name_char(wchar_t c);

// 0 when `name` can name a project folder; otherwise the core's error code,
// whose text (ErrorCodeText) the page shows under its heading: 18 for an
// empty name, 12 for a name longer than kProjectNameLength characters or one
// holding a path separator, a control character or a character folder names
// cannot hold (: * ? " < > |), for a name ending in a dot or a blank, and so
// for "." and "..".
int32_t check_project_name(const std::wstring& name);
// The same rules for an item name, whose limit is kItemNameBytes bytes in
// `codePage`.
int32_t check_item_name(const std::wstring& name, uint32_t codePage);

} // namespace k7700
