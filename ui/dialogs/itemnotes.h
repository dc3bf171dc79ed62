#pragma once
// The notes of a project item and the plain notices text file: each is read,
// edited in its dialog, and written back, or deleted when it became empty.
// A read error lets the user choose between going on with what was read and
// leaving the file untouched; a list that did not change is never written.

#include "platform/sys/cstring.h"

#include <string>

// Edits the notes of one item, stored in `noticesFile` inside
// `noticesFolder` (created when the first note is saved). `changed` tells
// whether the file was written or deleted. False when the user gave up
// after a read error, or when writing or deleting failed (the message was
// shown). `option1` and `option2` are the notes dialog's time stamp.
bool EditItemNotes(const std::wstring& itemFolder, const std::wstring& noticesFolder,
                   const std::wstring& noticesFile, const CString& subtitle, bool* changed, int option1,
                   int option2);
// The same for an item of the analyser's project: the notices folder
// "notices" of the item folder and the file of `noteIndex` in it.
bool EditAnalyserItemNotes(const std::wstring& itemFolder, unsigned noteIndex, const CString& subtitle,
                           bool* changed, int option1, int option2);
// Edits a notices text file (UTF-16 with its mark when written); an empty
// text deletes the file. False for an empty path or when saving failed.
bool EditNoticesFile(const std::wstring& path, const CString& subtitle);
