#pragma once
// The pictures of the current row of the analyser page's item list: a
// machine's, a measuring point's or a measurement's pictures, stored in the
// project's "notices/images/<item id>" folder, shown one at a time in an
// image window in the lower half of the area beside the list. A swipe over
// the picture pages through them. The window follows the list's current
// row; it is hidden while the user has switched the pictures off or the item
// has none.

#include "ui/widgets/cellbox.h"
#include "ui/widgets/imagewnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The area beside a list (parent coordinates): from the list's right edge to
// the right, top and bottom of the list's layout area.
RECT list_side_area(const MyCellBox& list);

// Registers a window beside the list: at each change of the list's current
// row it is placed beside the list (OnListMoved) and shows the new row
// (OnCurrentChanged). The list keeps the link, so it expires with the
// list; a follower that goes first calls unfollow_list.
template <class Follower> std::weak_ptr<Follower*> follow_list(MyCellBox& list, Follower* follower)
{
    auto link = std::make_shared<Follower*>(follower);
    list.AddCurrentListener([link](const MyCellBox& l) {
        if (Follower* f = *link) {
            f->OnListMoved(l);
            f->OnCurrentChanged(l);
        }
    });
    return link;
}

template <class Follower> void unfollow_list(const std::weak_ptr<Follower*>& link)
{
    if (const std::shared_ptr<Follower*> held = link.lock())
        *held = nullptr;
}

class RouteGalery : public ImageWnd::IGalery
{
  public:
    // `pictureRoot`: the project's picture folder; `defaultItemId`: the item
    // whose pictures stand in when the current item has none (-1: none).
    RouteGalery(const std::wstring& pictureRoot, MyCellBox* list, bool shown, int32_t defaultItemId);
    ~RouteGalery() override;
    RouteGalery(const RouteGalery&) = delete;
    RouteGalery& operator=(const RouteGalery&) = delete;

    bool IsShown() const { return shown_; }
    void ToggleShown();
    void Previous() override;
    void Next() override;

    // Loads the pictures of the list's current item and shows the first.
    void OnCurrentChanged(const MyCellBox& list);
    // Places the image window beside the list.
    void OnListMoved(const MyCellBox& list);

    // True while `list` is the list followed and still exists.
    bool Follows(const MyCellBox* list) const { return list == list_ && !link_.expired(); }

    ImageWnd& Window() { return *window_; }
    const std::wstring& Folder() const { return folder_; }
    const std::vector<std::wstring>& Names() const { return names_; }
    int32_t CurrentIndex() const { return current_; }

  private:
    void Load(int32_t id);
    void ShowCurrent();

    int32_t defaultItemId_;
    bool shown_;
    std::wstring root_;
    MyCellBox* list_;
    std::unique_ptr<ImageWnd> window_;
    std::wstring folder_;
    std::vector<std::wstring> names_;
    int32_t current_ = 0;
    // The listener the list keeps holds the link: it expires with the list,
    // and the gallery clears it when it goes first.
    std::weak_ptr<RouteGalery*> link_;
};
