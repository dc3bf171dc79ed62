#pragma once
// Vector pictures drawn by index: the bar and oil graphs' scales and the
// picture window's drawings. Each is an ".emf" name read from our SVG
// drawing beside it (or the ".svg" file itself).

#include "platform/gui/gdi.h"
#include "platform/gui/picture.h"

#include <memory>
#include <string>
#include <vector>

class EmfPicture
{
  public:
    EmfPicture() = default;
    ~EmfPicture();
    EmfPicture(const EmfPicture&) = delete;
    EmfPicture& operator=(const EmfPicture&) = delete;

    // Drops the current picture and reads the file; false, with one
    // "Error loading picture" line in the main log, when it cannot be read.
    bool Load(const std::wstring& path);
    // Scaled into the rectangle; false when empty.
    bool Draw(CDC* dc, const RECT& rect) const;
    bool IsEmpty() const { return picture_ == nullptr; }

  private:
    void Free();
    HENHMETAFILE picture_ = nullptr;
};

class EmfPictureList
{
  public:
    // A picture that cannot be read is not added.
    bool Add(const std::wstring& path);
    // Picture `index`, or picture 0 for an index beyond the list; nothing
    // when the list is empty.
    void Draw(CDC* dc, const RECT& rect, size_t index) const;
    void Clear() { pictures_.clear(); }
    size_t Size() const { return pictures_.size(); }

  private:
    std::vector<std::unique_ptr<EmfPicture>> pictures_;
};
