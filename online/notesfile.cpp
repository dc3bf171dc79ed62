/*
 * Reads and writes timed notes as a JSON document, reads their older UTF-16 text form, and reads
 * and writes a separate plain notices text. NotesReader::Read tells the two note forms apart by
 * the byte-order mark and appends what it finds to the caller's list; NotesWriter::Write produces
 * JSON only. Both classes keep the outcome of their last call in status_ and errno_, from which
 * ErrorText makes its message.
 */
#include "online/notesfile.h"

#include "core/base/json.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wholefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace k7700
{

namespace
{

constexpr size_t kMaxErrorText = 1023;

std::string SystemErrorText(int error)
{
    std::string text = std::strerror(error);
    if (text.size() > kMaxErrorText)
        text.resize(kMaxErrorText);
    return text;
}

void SetTime(Note& note, const int (&f)[6])
{
    note.year = f[0];
    note.month = f[1];
    note.day = f[2];
    note.hour = f[3];
    note.minute = f[4];
    note.second = f[5];
}

// A member of a note object as text: numbers and booleans in their text
// form, a missing member as "". False for an object or an array.
bool MemberText(const Json::Value& note, const char* key, std::string& text)
{
    // An element that is no object counts as one with the member missing, so it gives an empty
    // text and true.
    const Json::Value* member = note.isObject() ? note.find(key, key + std::strlen(key)) : nullptr;
    if (!member || member->isNull()) {
        text.clear();
        return true;
    }
    // Refused here because asString throws for objects and arrays.
    if (member->isObject() || member->isArray())
        return false;
    text = member->asString();
    return true;
}

// The old text form: UTF-16 after the byte-order mark, a date-time line
// starting each note.
// The older form: UTF-16LE text behind a byte-order mark.
bool is_old_form(const std::string& bytes)
{
    // The casts matter where char is signed: the byte 0xFF would compare as -1 and not match.
    return bytes.size() > 1 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

void ReadOldForm(std::string_view utf16, NoteList& notes)
{
    // An odd last byte is half a character and is dropped: 7 bytes are read as 6. The text also
    // ends at the first null character.
    std::wstring wide = sys::utf16le_to_wide(utf16.substr(0, utf16.size() & ~size_t{1}));
    if (const size_t end = wide.find(L'\0'); end != std::wstring::npos)
        wide.resize(end);
    const std::string text = sys::wide_to_utf8(wide);

    Note current;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = text.size();
            // For "a\n" the second pass starts at 2, the end of the text. Without this break it
            // would add an empty line to the note. An empty file passes on with start at 0 and
            // yields no note.
            if (start == end && start > 0)
                break; // the line end of the last line starts no line
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Note header;
        if (ParseNoteHeader(line, header)) {
            // A header closes the note before it. One with no text below it is dropped, and text
            // ahead of the first header becomes a note of its own.
            if (!current.text.empty())
                notes.push_back(current);
            current = header;
            current.text.clear();
        } else {
            // Line ends go between lines only, so blank lines before the text vanish while inner
            // ones stay: "", "a", "", "b" gives "a\n\nb".
            if (!current.text.empty())
                current.text += '\n';
            current.text += line;
        }
        if (last)
            break;
        start = end + 1;
    }
    if (!current.text.empty())
        notes.push_back(current);
}

} // namespace

std::string FormatNoteTime(const Note& note)
{
    // Six int values of at most 11 characters, five hyphens and the terminator need 72 bytes, so
    // even odd field values are not cut.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d-%02d-%02d", note.year, note.month, note.day,
                  note.hour, note.minute, note.second);
    return text;
}

void ParseNoteTime(const std::string& text, Note& note)
{
    // Fields that sscanf does not reach keep these values: "2024-03" gives 1 March 2024, 00:00:00,
    // and an empty text 1 January 2000. Ranges are not checked.
    int f[6] = {2000, 1, 1, 0, 0, 0};
    std::sscanf(text.c_str(), "%d-%d-%d-%d-%d-%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    SetTime(note, f);
}

// Tries three date forms in turn and sets the note's time only on a match, so a plain text line
// leaves the note untouched. Text after the time does not prevent a match.
bool ParseNoteHeader(const std::string& line, Note& note)
{
    const std::string padded = line + ' ';
    const char* s = padded.c_str();
    int d = 0, m = 0, y = 0, f[6] = {0, 0, 0, 0, 0, 0};
    // Day.month.year
    if (std::sscanf(s, "%d.%d.%d %d:%d:%d", &d, &m, &y, &f[3], &f[4], &f[5]) == 6) {
        f[0] = y, f[1] = m, f[2] = d;
        SetTime(note, f);
        return true;
    }
    // Year/month/day
    f[3] = f[4] = f[5] = 0;
    // The year limit separates the two slash forms: "3/5/2024 10:20:30" reads here as year 3, is
    // refused and goes on to the month-first form below.
    if (std::sscanf(s, "%d/%d/%d %d:%d:%d", &y, &m, &d, &f[3], &f[4], &f[5]) == 6 && y > 1600) {
        f[0] = y, f[1] = m, f[2] = d;
        SetTime(note, f);
        return true;
    }
    // Month/day/year with a word after the time.
    f[3] = f[4] = f[5] = 0;
    char word[16] = {};
    // The word is optional: 6 fields are a time without it, 7 a time with it. "3/5/2024 1:20:30
    // p.m." becomes 13:20:30. The width 15 leaves room for the terminator in word.
    const int read = std::sscanf(s, "%d/%d/%d %d:%d:%d %15s", &m, &d, &y, &f[3], &f[4], &f[5], word);
    if (read >= 6 && y > 1600) {
        f[0] = y, f[1] = m, f[2] = d;
        // 12 p.m. is noon: only the hours 1 to 11 move to the afternoon.
        if (read == 7 && std::strcmp(word, "p.m.") == 0 && f[3] < 12)
            f[3] += 12;
        SetTime(note, f);
        return true;
    }
    return false;
}

bool NotesReader::Read(const std::wstring& path, NoteList& notes)
{
    // A damaged file gives way to its previous version; without a whole
    // one, the file itself is read for the error it gives.
    std::string bytes;
    // The check accepts what the code below can read: the old form, or JSON up to the first null
    // byte. The two have to change together, or a readable file would be passed over for its
    // previous version.
    const sys::LoadResult loaded = sys::safe_load(path, bytes, [](const std::string& read) {
        if (is_old_form(read))
            return true;
        std::string errors;
        Json::Value document;
        const std::string text = read.substr(0, read.find('\0'));
        return json_parse_text(errors, text.data(), text.data() + text.size(), document);
    });
    // If this direct read succeeds, the damaged content goes on to the parser, which then supplies
    // the error text.
    errno_ = loaded.Ok() ? 0 : sys::read_whole_file(path, bytes);
    if (errno_ != 0) {
        status_ = kFileError;
        return false;
    }
    parseErrors_.clear();
    // Tested before JSON, since UTF-16 text would fail the parser. The two bytes of the mark are
    // skipped.
    if (is_old_form(bytes)) {
        ReadOldForm(std::string_view(bytes).substr(2), notes);
        status_ = kOk;
        return true;
    }
    if (const size_t end = bytes.find('\0'); end != std::string::npos)
        bytes.resize(end);
    Json::Value document;
    if (!json_parse_text(parseErrors_, bytes.data(), bytes.data() + bytes.size(), document)) {
        status_ = kJsonError;
        return false;
    }
    static constexpr std::string_view kNotesKey = "notes";
    const Json::Value* list =
        document.isObject() ? document.find(kNotesKey.data(), kNotesKey.data() + kNotesKey.size()) : nullptr;
    // A document without a "notes" array is no error: it is read as having no notes.
    if (list && list->isArray()) {
        for (const Json::Value& element : *list) {
            Note note;
            std::string time;
            if (!MemberText(element, "time", time))
                continue;
            ParseNoteTime(time, note);
            if (!MemberText(element, "text", note.text))
                note.text = "???";
            notes.push_back(std::move(note));
        }
    }
    status_ = kOk;
    return true;
}

std::string NotesReader::ErrorText() const
{
    switch (status_) {
    case kFileError:
        return SystemErrorText(errno_);
    case kJsonError:
        return parseErrors_;
    default:
        return "no error";
    }
}

Json::Value NotesDocument(const NoteList& notes)
{
    Json::Value document(Json::objectValue);
    Json::Value& list = document["notes"] = Json::Value(Json::arrayValue);
    for (const Note& note : notes) {
        Json::Value element(Json::objectValue);
        element["time"] = FormatNoteTime(note);
        element["text"] = note.text;
        list.append(std::move(element));
    }
    return document;
}

bool NotesWriter::Write(const std::wstring& path, const NoteList& notes)
{
    // The previous notes stay as the file's previous version.
    const std::string text = NotesDocument(notes).toStyledString();
    sys::SaveOptions options;
    // The new file is read back and has to equal the text byte for byte to count as saved.
    options.verify = [&text](const std::wstring& fresh) {
        std::string back;
        return sys::read_whole_file(fresh, back) == 0 && back == text;
    };
    const sys::SaveResult saved = sys::safe_save(path, text, options);
    // A failed save may carry no error number; EIO stands in, because 0 would be reported as
    // success.
    errno_ = saved.Ok() ? 0 : (saved.error != 0 ? saved.error : EIO);
    status_ = errno_ == 0 ? kOk : kFileError;
    return status_ == kOk;
}

std::string NotesWriter::ErrorText() const
{
    return status_ == kFileError ? SystemErrorText(errno_) : "no error";
}

// Picks the encoding by the byte-order mark, with UTF-8 and then the system code page for files
// without a UTF-16 mark. A file that cannot be read leaves the caller's text unchanged.
bool ReadNoticesText(const std::wstring& path, std::wstring& text)
{
    std::string bytes;
    if (sys::read_kept_file(path, bytes) != 0)
        return false;
    const bool little = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool big = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (little || big) {
        // Whole units only: of 7 bytes, 2 are the mark, 4 are kept and the odd last one is
        // dropped. Big-endian units are swapped so that one conversion serves both orders.
        std::string units = bytes.substr(2, (bytes.size() - 2) / 2 * 2);
        if (big)
            for (size_t i = 0; i + 1 < units.size(); i += 2)
                std::swap(units[i], units[i + 1]);
        // Steps by whole units, as two zero bytes can also meet across a boundary: "A" followed by
        // U+0100 is 41 00 00 01.
        for (size_t i = 0; i + 1 < units.size(); i += 2)
            if (units[i] == 0 && units[i + 1] == 0) {
                units.resize(i);
                break;
            }
        text = sys::utf16le_to_wide(units);
        return true;
    }
    std::string_view view(bytes);
    view = view.substr(0, view.find('\0'));
    if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix(3);
    // Bytes that are not valid UTF-8 are taken as text in the system's ANSI code page.
    if (!sys::try_utf8_to_wide(view, text))
        text = sys::multibyte_to_wide(sys::CP_ACP, view);
    return true;
}

int WriteNoticesText(const std::wstring& path, const std::wstring& text)
{
    // The mark in front makes ReadNoticesText take its little-endian branch when the file is read
    // again.
    return sys::replace_kept_file(path, "\xFF\xFE" + sys::wide_to_utf16le(text));
}

} // namespace k7700
