#pragma once
// The legend of the four ISO machine groups: a title and a description per
// group, in the bottom-right corner of the page, shown behind the group's
// choice list while the user chooses. It never takes input.

#include "platform/gui/wnd.h"
#include "ui/widgets/mystaticdisplay.h"

class HelperWindow : public CWnd
{
  public:
    static constexpr int kGroups = 4;

    HelperWindow() = default;
    ~HelperWindow() override;

    // Builds the window hidden, as a child of the main window; the caller
    // shows and hides it.
    BOOL Create();
    // The top edge in the parent's coordinates.
    int GetTop() const;

    const MyStaticDisplay& Title(int group) const { return titles_[group]; }
    const MyStaticDisplay& Description(int group) const { return descriptions_[group]; }

  protected:
    void OnPaint() override;

  private:
    MyStaticDisplay titles_[kGroups];
    MyStaticDisplay descriptions_[kGroups];
};
