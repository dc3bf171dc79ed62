/*
 * Two message boxes that poll on a timer and end their own modal loop with the OK code, so the
 * caller cannot tell this from a press of OK. Both start the timer once the base dialog is
 * initialised, and pass timers other than their own to the base class.
 */
#include "ui/dialogs/blockingwnd.h"

#include "core/base/timespanms.h"
#include "core/fs/filesystem.h"
#include "text/langtexts.h"

#include <stdexcept>
#include <utility>

namespace
{

std::function<std::wstring()>& disc_lookup()
{
    static std::function<std::wstring()> lookup;
    return lookup;
}

// Runs while the base class is being constructed, before the callback is moved into remaining_, so
// an empty callback throws before any box exists.
uint32_t first_value(const std::function<uint32_t()>& remaining)
{
    if (!remaining)
        throw std::invalid_argument("BlockingWndWithCountDown needs a remaining-time callback");
    return remaining();
}

} // namespace

// ---- BlockingWnd --------------------------------------------------------------

BlockingWnd::BlockingWnd(const CString& text, uint8_t extraButtons)
    : CMsgDlg(text, extraButtons + msgbtn::Ok, 0, lang::Messages::SafelyRemoveWarning())
{
}

// The lookup is shared by all BlockingWnd boxes; setting an empty function brings back
// find_data_disc.
void BlockingWnd::SetDiscLookup(std::function<std::wstring()> lookup)
{
    disc_lookup() = std::move(lookup);
}

bool BlockingWnd::OnInitDialog()
{
    const bool result = CMsgDlg::OnInitDialog();
    SetTimer(kPollTimer, 1000);
    return result;
}

void BlockingWnd::OnTimer(UINT_PTR id)
{
    if (id != kPollTimer) {
        CMsgDlg::OnTimer(id);
        return;
    }
    const std::wstring drive = disc_lookup() ? disc_lookup()() : k7700::find_data_disc();
    if (!drive.empty()) {
        KillTimer(kPollTimer);
        EndModalLoop(static_cast<int>(msgbtn::Ok));
    }
}

// ---- BlockingWndWithCountDown -------------------------------------------------

BlockingWndWithCountDown::BlockingWndWithCountDown(const CString& text, std::function<uint32_t()> remaining)
    : CMsgDlg(text, msgbtn::Ok, 0, CString(DurationText(first_value(remaining)))),
      remaining_(std::move(remaining))
{
    detailAlignment = 1;
}

BlockingWndWithCountDown::~BlockingWndWithCountDown()
{
    remaining_ = nullptr;
}

bool BlockingWndWithCountDown::OnInitDialog()
{
    const bool result = CMsgDlg::OnInitDialog();
    SetTimer(kTickTimer, 500);
    return result;
}

void BlockingWndWithCountDown::OnTimer(UINT_PTR id)
{
    if (id != kTickTimer) {
        CMsgDlg::OnTimer(id);
        return;
    }
    const uint32_t value = remaining_();
    UpdateDetail(CString(DurationText(value)));
    // The value is unsigned, so the callback has to stop at 0: a count wrapping below it would
    // read as a huge time and keep the box open.
    if (value == 0) {
        KillTimer(kTickTimer);
        EndModalLoop(static_cast<int>(msgbtn::Ok));
    }
}
