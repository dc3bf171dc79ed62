#pragma once
// Conversions between the program's wide texts and the narrow texts of
// files, settings, stored records and network peers. Code page 0 means UTF-8
// here; when a code page cannot be used at all, the ANSI code page is tried.
// Each conversion has a returning form and an into form that writes into the
// caller's text and reports success.

#include "platform/sys/cstring.h"

#include <string>
#include <string_view>

// Narrow (NUL-terminated) -> wide. A null source gives false / an empty text.
CString MultiToWide(const char* source, unsigned codePage);
bool MultiToWideInto(const char* source, unsigned codePage, CString& out);

// Wide (NUL-terminated) -> narrow. Characters the code page cannot hold
// become '?'. A null source gives false / an empty text.
std::string WideToMulti(const wchar_t* source, unsigned codePage);
bool WideToMultiInto(const wchar_t* source, unsigned codePage, std::string& out);

// A plain copy; the code page is ignored and a null source gives an empty
// text. The into form always succeeds.
CString WideToWide(const wchar_t* source, unsigned codePage);
bool WideToWideInto(const wchar_t* source, unsigned codePage, CString& out);

// UTF-8 shorthands. The view forms stop at the first NUL, like the pointer forms.
CString FromUtf8(const char* source);
CString FromUtf8(std::string_view source);
std::string ToUtf8(const wchar_t* text);
std::string ToUtf8(std::wstring_view text);

// Stores the UTF-8 form of `text` into a fixed field of `size` bytes: at most
// size - 1 bytes and a terminating 0. A text that does not fit is cut before
// the character that would not fit whole, so the field always holds valid
// UTF-8. A size of 0 (or less) writes nothing; the bytes after the
// terminator are left as they were.
void WriteUtf8(const wchar_t* text, char* buffer, int size);

// Appends one blank to a text that is not empty (before the next word of a
// composite label).
void AppendSpaceIfNotEmpty(CString& text);
