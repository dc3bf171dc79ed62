/*
 * Reads semicolon-separated fields in order from a text the caller owns and keeps alive; Init
 * comes first, and each successful read moves the shared cursor past its field.
 */
#include "files/csvfieldreader.h"

#include <cwchar>

void CsvFieldReader::Init(std::wstring& text)
{
    text_ = &text;
    cursor_ = 0;
}

size_t CsvFieldReader::FieldEnd() const
{
    const size_t end = text_->find(L';', cursor_);
    return end == std::wstring::npos ? text_->size() : end;
}

void CsvFieldReader::SkipField()
{
    if (AtEnd())
        return;
    const size_t end = FieldEnd();
    // In "a;b" the cursor goes from 0 to 2, then to 3, the end.
    cursor_ = end < text_->size() ? end + 1 : end;
}

bool CsvFieldReader::ReadInt(int& out)
{
    if (AtEnd())
        return false;
    // Parsing stops at the semicolon; an empty field gives 0 and still counts as read.
    out = static_cast<int>(std::wcstol(text_->c_str() + cursor_, nullptr, 10));
    SkipField();
    return true;
}

bool CsvFieldReader::ReadDouble(double& out)
{
    if (AtEnd())
        return false;
    const size_t end = FieldEnd();
    // Changes the caller's text, but only within this field: "3,5" becomes "3.5".
    for (size_t i = cursor_; i < end; ++i)
        if ((*text_)[i] == L',')
            (*text_)[i] = L'.';
    out = std::wcstod(text_->c_str() + cursor_, nullptr);
    SkipField();
    return true;
}

bool CsvFieldReader::ReadQuoted(wchar_t* buffer, size_t size)
{
    if (AtEnd())
        return false;
    const size_t end = FieldEnd();
    const size_t open = text_->find(L'"', cursor_);
    if (open == std::wstring::npos || open >= end)
        return false;
    const size_t close = text_->find(L'"', open + 1);
    if (close == std::wstring::npos || close >= end)
        return false;
    const size_t length = close - open - 1;
    // A refused field leaves the cursor where it was.
    if (size == 0 || length > size - 1)
        return false;
    text_->copy(buffer, length, open + 1);
    buffer[length] = L'\0';
    SkipField();
    return true;
}
