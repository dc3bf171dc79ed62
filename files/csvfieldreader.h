#pragma once
// A reader of one semicolon-separated line (the bearing-database table):
// fields are read in order from a cursor; each read moves past the field's
// ";" (or to the end of the line).

#include <cstddef>
#include <string>

class CsvFieldReader
{
  public:
    // The line stays the caller's; ReadDouble changes its "," to ".".
    void Init(std::wstring& text);
    void Rewind() { cursor_ = 0; }
    void SkipField();
    // The leading integer of the field; false at the end of the line.
    bool ReadInt(int& out);
    // The leading number of the field, "," read as "."; false at the end.
    bool ReadDouble(double& out);
    // The text between the field's double quotes, at most size - 1
    // characters; false at the end, without both quotes in the field, or
    // when the text does not fit.
    bool ReadQuoted(wchar_t* buffer, size_t size);

  private:
    bool AtEnd() const { return !text_ || cursor_ >= text_->size(); }
    size_t FieldEnd() const;

    std::wstring* text_ = nullptr;
    size_t cursor_ = 0;
};
