#pragma once
// Full-page modal menus: a dialog that covers the page below its key strips
// with a cell list and returns 1 when the user picks a cell (the caller
// reads the list's current id) or 2 when the user backs out. MainMenuDialog
// is the main menu of the panel layouts: a grid of settings and run actions.

#include "ui/dialogs/mydialog.h"
#include "ui/widgets/cellbox.h"
#include "ui/widgets/ftion.h"

#include <cstdint>
#include <vector>

class MenuDialog : public MyDialog
{
  public:
    MenuDialog();
    ~MenuDialog() override;

    MyCellBox& List() { return list_; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    // Adds the cells.
    virtual void FillItems() = 0;
    virtual void OnEscape();
    // Ends with 2 and asks the main window to leave the page when idle.
    virtual void OnHome();
    virtual void OnItemChosen();

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;

    MyCellBox list_;

  private:
    void BindKeys();

    FtionVoid<MenuDialog> escapeAction_, homeAction_, enterAction_;
};

// A main-menu entry of a page: the action, whether it is listed and whether
// it can be chosen.
struct MainMenuEntry {
    int32_t actionId = 0;
    bool shown = true;
    bool selectable = true;
};

class MainMenuDialog : public MenuDialog
{
  public:
    // The entries must outlive the run. Action 0 starts the settings
    // columns, 11 the second column, 30 the run column.
    explicit MainMenuDialog(const std::vector<MainMenuEntry>& entries) : entries_(entries) {}
    ~MainMenuDialog() override;

  protected:
    void FillItems() override;

  private:
    const std::vector<MainMenuEntry>& entries_;
};
