// Text import: records exported by another program as text files, one file
// per record, taken into a buffer and saved into the project's data folder.
//
//   line 1   anywhere in it "date:YYYY-MM-DD hh:mm:ss.mmm" (the record's time)
//   line 2   column titles, ignored
//   line 3+  one line per value index: a first field that is ignored, then
//            one field per value array, separated by ';'

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_typeinfo.h"

namespace k7700
{

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

// The number a field begins with ('.' as the decimal point), as far as it
// forms one; 0 when it begins with none.
double leading_number(const std::string& field)
{
    size_t at = field.find_first_not_of(" \t");
    if (at == std::string::npos)
        return 0.0;
    if (field[at] == '+')
        ++at;
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data() + at, field.data() + field.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0;
}

// The time stamp of line 1 as a FILETIME of the calendar fields (no
// time-zone change); false without one. The first "date:" followed by
// "YYYY-MM-DD hh:mm:ss.mmm" (digits where the form has letters) is taken.
bool time_stamp(const std::string& line, sys::FILETIME& time)
{
    static constexpr std::string_view kKey = "date:";
    static constexpr std::string_view kForm = "0000-00-00 00:00:00.000";
    for (size_t at = line.find(kKey); at != std::string::npos; at = line.find(kKey, at + 1)) {
        const std::string_view stamp = std::string_view(line).substr(at + kKey.size(), kForm.size());
        if (stamp.size() < kForm.size())
            return false;
        bool matches = true;
        for (size_t i = 0; matches && i < kForm.size(); ++i) {
            const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
            matches = kForm[i] == '0' ? digit : stamp[i] == kForm[i];
        }
        if (!matches)
            continue;
        const auto field = [&](size_t from, size_t width) {
            uint16_t value = 0;
            for (size_t i = from; i < from + width; ++i)
                value = static_cast<uint16_t>(value * 10 + (stamp[i] - '0'));
            return value;
        };
        sys::SYSTEMTIME st;
        st.wYear = field(0, 4);
        st.wMonth = field(5, 2);
        st.wDay = field(8, 2);
        st.wHour = field(11, 2);
        st.wMinute = field(14, 2);
        st.wSecond = field(17, 2);
        st.wMilliseconds = field(20, 3);
        return sys::SystemTimeToFileTime(st, time);
    }
    return false;
}

} // namespace

DataBuffer::TextImportResult DataBuffer::ImportTextFolder(const std::wstring& projectFolder,
                                                          const std::wstring& sourceFolder)
{
    TextImportResult result;
    DirEntries entries;
    list_dir(entries, sourceFolder, L"*");
    sort_dir_entries(entries);
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        const std::wstring name = entry.cFileName;
        if (ImportTextFile(projectFolder, sourceFolder, name))
            ++result.imported;
        else
            result.skipped.push_back(name);
    }
    return result;
}

bool DataBuffer::ImportTextFile(const std::wstring& projectFolder, const std::wstring& sourceFolder,
                                const std::wstring& fileName)
{
    const std::wstring dataFolder = join_path(projectFolder, L"data");
    if (!is_dir(dataFolder) && create_dirs(dataFolder) != 0)
        return false;
    const std::wstring path = join_path(sourceFolder, fileName);
    // Only a file that can be read becomes a record: a folder entry or a file
    // that cannot be opened would give a record of zeros.
    if (!is_file(path)) {
        MainLog.Log(0, L"Text import: not a file: " + path);
        return false;
    }
    std::FILE* f = open_read(path);
    if (!f) {
        MainLog.Log(0, L"Text import: cannot open " + path);
        return false;
    }

    Guard guard(lock);
    DataRecordHeader h;
    h.cellId = static_cast<uint32_t>(item.id);
    h.valueCount = currentHeader->valueCount;
    h.payloadSize = static_cast<uint32_t>(PayloadSize(h.valueCount));
    const uint32_t* averages = bufferinfo::avgnum(*currentType);
    h.readingsDone = averages ? *averages : 0;
    h.headerVersion = 1;

    std::string line;
    sys::FILETIME time;
    if (k7700::read_text_line(f, line) && time_stamp(line, time)) {
        h.time = time;
        h.firstTime = time;
    }
    Allocate(h.valueCount);
    std::vector<double*> arrays;
    for (double* values : channelValues)
        arrays.push_back(values);
    for (const auto& [first, second] : channelPairs) {
        arrays.push_back(first);
        arrays.push_back(second);
    }
    const uint32_t total = h.valueCount + extraValueCount;
    for (double* values : arrays)
        if (values)
            std::fill(values, values + total, 0.0);
    k7700::read_text_line(f, line); // column titles
    for (uint32_t i = 0; i < total && k7700::read_text_line(f, line); ++i) {
        size_t at = line.find(';');
        for (size_t j = 0; j < arrays.size() && at != std::string::npos; ++j) {
            const size_t next = line.find(';', at + 1);
            if (arrays[j])
                arrays[j][i] =
                    leading_number(line.substr(at + 1, next == std::string::npos ? next : next - at - 1));
            at = next;
        }
    }
    close_file(f);

    CommitRecord(h, true, true);
    return Save(dataFolder, currentHeader->time, projectFolder);
}

} // namespace k7700
