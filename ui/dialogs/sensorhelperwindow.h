#pragma once
// The picture of the sensor mounting angles ("SensorAngles.emf" of the
// program's pictures), shown beside the choice list of a Position row while
// the user chooses. It never takes input. Without a readable picture it
// shows a crossed frame, and the log names the file.

#include "platform/gui/wnd.h"
#include "ui/widgets/emfpicture.h"

class SensorHelperWindow : public CWnd
{
  public:
    SensorHelperWindow() = default;
    ~SensorHelperWindow() override;

    // Builds the window hidden, as a child of the main window in the
    // bottom-right corner of the page; the caller shows and hides it.
    BOOL Create();
    int GetWidth() const;
    bool HasPicture() const { return !picture_.IsEmpty(); }

  protected:
    void OnPaint() override;

  private:
    EmfPicture picture_;
};
