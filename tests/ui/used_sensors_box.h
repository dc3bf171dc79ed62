#pragma once
// The box in which a page that measures on sensors of its own (motor
// current, ultrasound) shows them when it opens and they differ from the
// instrument's: a script step that waits for it, keeps its lines and closes
// it with OK.

#include "platform/gui/msgloop.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"

#include "tests/ui/dialog_script.h"

#include <string>

namespace uitest
{

inline CMsgDlg* used_sensors_box()
{
    auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
    if (box == nullptr)
        return nullptr;
    const std::wstring title = box->MainText().str();
    return title == lang::Common::UsedSensors() || title == lang::Common::UsedSensor() ? box : nullptr;
}

// Adds to `script` a step for the first modal window that comes up: when it
// is the box, its lines go to `lines` (may be null) and OK closes it; any
// other window is left to the steps that follow (sensors the instrument
// already has, and has shown, bring no box).
inline DialogScript& close_used_sensors_box(DialogScript& script, std::wstring* lines = nullptr)
{
    script.when([] { return gui::current_modal_window() != nullptr; }, "a box or dialog of the page");
    script.then([lines] {
        if (CMsgDlg* box = used_sensors_box()) {
            if (lines != nullptr)
                *lines = box->DetailText().str();
            box->EndModalLoop(msgbtn::Ok);
        }
    });
    return script;
}

} // namespace uitest
