/*
 * Keeps a text file with the shown values of a buffer's current record, one per line. Open creates
 * the file and fixes the conversion; each Write then replaces the whole content, so the file holds
 * the latest record and no history.
 */
#include "engine/valuefile.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/fs/filesystem.h"
#include "engine/channelseries.h"
#include "model/buffer/databuffer.h"

std::wstring ValueFile::NameOf(int32_t index, int32_t id)
{
    wchar_t name[40];
    // Index 4 with id 123 gives "005_00123.txt"; a negative index leaves out the prefix and gives
    // "00123.txt".
    if (index >= 0)
        std::swprintf(name, std::size(name), L"%03d_%05d.txt", index + 1, id);
    else
        std::swprintf(name, std::size(name), L"%05d.txt", id);
    return name;
}

bool ValueFile::Open(const std::wstring& folder, int32_t index, int32_t id, bool convert)
{
    convert_ = convert;
    const std::wstring path = k7700::join_path(folder, NameOf(index, id));
    return file_.Open(path.c_str(), sys::GENERIC_WRITE, sys::FILE_SHARE_READ, sys::CREATE_ALWAYS);
}

bool ValueFile::Write(k7700::DataBuffer& buffer)
{
    if (!file_.IsOpen())
        return false;
    std::string text;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
        // Having no record is no failure: the file keeps what it held.
        if (buffer.hasRecord == 0)
            return true;
        const ChannelSeries series(buffer, ChannelSeries::Mode::Current, convert_,
                                   ChannelSeries::Form::Shown);
        const auto count = static_cast<int>(buffer.currentHeader->valueCount);
        char line[64];
        for (int j = 0; j < count && series.Count() > 0; ++j) {
            std::snprintf(line, sizeof line, "%-32.6g\n", series.ValueAt(0, j));
            text += line;
        }
    }
    // Runs after the buffer's lock is released, so a slow disk does not hold up the buffer's other
    // users. SetEnd cuts off what a longer earlier record left behind.
    return file_.Seek(0, sys::FILE_BEGIN) && file_.Write(text.data(), static_cast<uint32_t>(text.size())) &&
           file_.SetEnd();
}
