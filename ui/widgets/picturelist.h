#pragma once
// A list of vector pictures (".emf" names, read from our SVG drawings
// beside them), played one at a time into a rectangle: the frames of a
// small animation. For the user-interface thread.

#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/picture.h"

class PictureList
{
  public:
    PictureList() = default;
    ~PictureList();
    PictureList(const PictureList&) = delete;
    PictureList& operator=(const PictureList&) = delete;

    // Loads the file and keeps it when it could be loaded.
    bool Add(const std::wstring& path);
    // Picture `index` scaled into the rectangle; nothing beyond the list.
    void Play(CDC* dc, const RECT& rect, size_t index) const;
    void Clear();
    size_t Size() const { return pictures_.size(); }

  private:
    std::vector<HENHMETAFILE> pictures_;
};
