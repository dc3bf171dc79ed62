#pragma once
// The notes users attach to their data: time-stamped texts, kept in one file
// per place. The file is written as a small JSON document; it is read either
// in that form or in the older UTF-16 text form in which every note starts
// with a line holding its date and time. Pages load a file, let the user
// edit the list and write it back only when it differs from what they read.

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

namespace k7700
{

struct Note {
    int32_t year = 2000;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    std::string text; // UTF-8, lines separated by "\n"

    bool operator==(const Note&) const = default;
};

using NoteList = std::vector<Note>;

// "YYYY-MM-DD-hh-mm-ss", zero-padded.
std::string FormatNoteTime(const Note& note);
// The six numbers of a time text in order, separated by "-"; fields after
// the last one that could be read keep 2000-01-01 00:00:00. Sets the time
// fields of `note` and leaves its text.
void ParseNoteTime(const std::string& text, Note& note);
// Whether `line` is a note header of the old text form ("5.3.2021 14:07:09",
// "2021/3/5 14:07:09" or "3/5/2021 2:07:09 p.m."); sets the time fields of
// `note` when it is.
bool ParseNoteHeader(const std::string& line, Note& note);

class NotesReader
{
  public:
    enum Status { kOk = 0, kFileError = 1, kJsonError = 2 };

    // Appends the notes of the file to `notes`.
    bool Read(const std::wstring& path, NoteList& notes);
    int GetStatus() const { return status_; }
    // The system's text of the file error, the parser's messages, or
    // "no error".
    std::string ErrorText() const;

  private:
    int status_ = kOk;
    int errno_ = 0;
    std::string parseErrors_;
};

class NotesWriter
{
  public:
    enum Status { kOk = 0, kFileError = 1 };

    // Writes the list in the JSON form. The file is replaced whole: a failed
    // write leaves the notes that were there.
    bool Write(const std::wstring& path, const NoteList& notes);
    int GetStatus() const { return status_; }
    std::string ErrorText() const;

  private:
    int status_ = kOk;
    int errno_ = 0;
};

// The document Write stores.
Json::Value NotesDocument(const NoteList& notes);

// A plain notices text file (a record's "notices.txt", an item's notices).
// Read in the form it has: UTF-16 little- or big-endian after its byte-order
// mark, else 8-bit text (UTF-8, or the ANSI code page when the bytes are no
// UTF-8); the text ends at the first zero. A file cut to nothing gives way
// to its previous version. False when the file cannot be read.
bool ReadNoticesText(const std::wstring& path, std::wstring& text);
// Replaces the file whole with the mark FF FE and the text in UTF-16LE,
// keeping the replaced file as its previous version: 0 or the errno of the
// failure (the file is then as it was).
int WriteNoticesText(const std::wstring& path, const std::wstring& text);

} // namespace k7700
