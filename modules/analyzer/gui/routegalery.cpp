/*
 * Shows the pictures belonging to a list's current entry in a window beside that list. A change of
 * entry reads the file names from the folder named after the entry's id, while a move of the list
 * only places the window anew. Paging and the show/hide switch work on the names already read. The
 * analyser page makes a gallery for its open item list and replaces it when another list takes
 * over.
 */
#include "modules/analyzer/gui/routegalery.h"

#include "modules/analyzer/gui/screenmodulanalyser.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/myselectdlg.h"

#include "core/fs/filesystem.h"
#include "ui/widgets/cellbox.h"
#include "ui/widgets/listbox.h"

#include <algorithm>

RECT list_side_area(const MyCellBox& list)
{
    WINDOWPLACEMENT wp{};
    list.GetWindowPlacement(&wp);
    RECT area{wp.rcNormalPosition.right, 0, 0, 0};
    if (const auto* box = dynamic_cast<const MyListBox*>(&list)) {
        const MyListBox::Placement& p = box->GetPlacement();
        area.top = p.top;
        area.right = p.maxX;
        area.bottom = p.maxY;
    }
    return area;
}

// Without a list or its parent the window is never created, so the handlers that touch it test its
// handle first.
RouteGalery::RouteGalery(const std::wstring& pictureRoot, MyCellBox* list, bool shown, int32_t defaultItemId)
    : defaultItemId_(defaultItemId), shown_(shown), root_(pictureRoot), list_(list)
{
    window_ = std::make_unique<ImageWnd>();
    // The program's own background, with the gallery's dark text.
    window_->SetBackgroundBrush(dialog_skin().background);
    window_->SetCaptionColor(RGB(27, 16, 19));
    window_->SetGallery(this);
    CWnd* parent = list_ != nullptr ? list_->GetParent() : nullptr;
    if (parent != nullptr) {
        const RECT none{0, 0, 0, 0};
        window_->CreateStyled(parent, WS_CHILD | WS_CLIPSIBLINGS, none, 0);
        window_->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (list_ == nullptr)
        return;
    link_ = follow_list(*list_, this);
    // Both handlers run once here, so the window has its place and first picture before the list
    // reports a change.
    OnListMoved(*list_);
    OnCurrentChanged(*list_);
}

RouteGalery::~RouteGalery()
{
    // The list may outlive the gallery: its listener must not call in.
    unfollow_list(link_);
    if (window_ && window_->m_hWnd)
        window_->DestroyWindow();
}

void RouteGalery::ToggleShown()
{
    shown_ = !shown_;
    ShowCurrent();
}

void RouteGalery::Previous()
{
    if (current_ > 0) {
        --current_;
        ShowCurrent();
    }
}

void RouteGalery::Next()
{
    // The size is made signed before the subtraction: an empty folder gives -1 and nothing moves,
    // where an unsigned 0 - 1 would wrap.
    if (current_ < static_cast<int32_t>(names_.size()) - 1) {
        ++current_;
        ShowCurrent();
    }
}

void RouteGalery::OnCurrentChanged(const MyCellBox& list)
{
    // Without a current row, -1 empties the names, which lets the default item's pictures step in.
    Load(list.CurIndex() < 0 ? -1 : list.GetCurId());
    if (names_.empty() && defaultItemId_ != -1)
        Load(defaultItemId_);
    ShowCurrent();
}

void RouteGalery::OnListMoved(const MyCellBox& list)
{
    if (!window_->m_hWnd)
        return;
    WINDOWPLACEMENT wp{};
    list.GetWindowPlacement(&wp);
    RECT area = list_side_area(list);
    area.top += (area.bottom - area.top) / 2;
    // With the list from 0 to 900 and a right limit of 1200, the left edge is min(900, 1200 - 400)
    // = 800: the pictures get at least a third of the width, even over the list.
    area.left =
        std::min<LONG>(wp.rcNormalPosition.right, area.right - (area.right - wp.rcNormalPosition.left) / 3);
    window_->MoveWindow(&area, TRUE);
    // Each picture then takes its own shape inside that area.
    window_->SetFitArea(area);
}

void RouteGalery::Load(int32_t id)
{
    folder_ = k7700::join_path(root_, std::to_wstring(id));
    names_.clear();
    current_ = 0;
    k7700::DirEntries entries;
    if (id < 0 || k7700::list_entries(entries, folder_, L"*") != 0)
        return;
    for (const sys::WIN32_FIND_DATAW& e : entries) {
        const std::wstring name = e.cFileName;
        if (!k7700::is_dot(name) && !k7700::is_dot_dot(name))
            names_.push_back(name);
    }
}

void RouteGalery::ShowCurrent()
{
    if (!window_->m_hWnd)
        return;
    // An empty folder also ends here, since 0 >= 0.
    if (!shown_ || current_ >= static_cast<int32_t>(names_.size())) {
        window_->ShowWindow(SW_HIDE);
        return;
    }
    window_->ShowWindow(SW_SHOW);
    window_->SetImageFile(CString(k7700::join_path(folder_, names_[static_cast<size_t>(current_)])));
}

// ---- the page's gallery ---------------------------------------------------------------

void ScreenModulAnalyser::UpdateGalery()
{
    MySelectDlg* list = IsProjectOpen() && IsItemListOpen() ? SecondList() : nullptr;
    if (list != nullptr && galery_ && galery_->Follows(list))
        return;
    if (galery_) {
        // The user's show/hide choice is saved before the old gallery goes, so the next one starts
        // with it.
        galeryShown_ = galery_->IsShown();
        galery_.reset();
    }
    if (list == nullptr)
        return;
    const std::wstring root =
        k7700::join_path(k7700::join_path(analyzer_.GetProjectPath().str(), L"notices"), L"images");
    const k7700::k7700_item* current = analyzer_.GetCurrentItem();
    galery_ = std::make_unique<RouteGalery>(root, list, galeryShown_, current != nullptr ? current->id : -1);
}
