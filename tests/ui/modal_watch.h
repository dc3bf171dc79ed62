#pragma once
// The deadline of the window tests' modal loops. A modal window that stays
// on top longer than the limit while no dialog script is under way has no
// one to close it: the test fails naming the window and what it says, and
// the loop is ended as its Cancel would end it, so that the test runs on to
// its end instead of waiting for the test program's time limit. A script
// under way keeps its own deadline (DialogScript::limit).
//
// Every window-side test program runs one watch (tests/support/gui_main.cpp);
// it looks from a Qt timer, which runs in every modal loop and in every
// PumpMessages.

#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/msgdlg.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace uitest
{

// A helper that answers modal windows step by step (a DialogScript): while
// one drives, the watch leaves the modal loops to it.
class ModalDriver
{
  public:
    ModalDriver() { drivers().push_back(this); }
    virtual ~ModalDriver() { std::erase(drivers(), this); }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // True from its start until its last step has run.
    virtual bool Driving() const = 0;

    static bool AnyDriving()
    {
        const std::vector<ModalDriver*>& all = drivers();
        return std::any_of(all.begin(), all.end(), [](const ModalDriver* d) { return d->Driving(); });
    }

  private:
    // The window thread's drivers (scripts live on the window thread).
    static std::vector<ModalDriver*>& drivers()
    {
        static std::vector<ModalDriver*> all;
        return all;
    }
};

// What a modal window says, for a failure: its class, its title, a message
// box's main and detail texts and the texts of its children.
inline std::string describe_modal(CWnd& window)
{
    const char* mangled = typeid(window).name();
    int status = -1;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      &std::free);
    std::string out = status == 0 && plain ? plain.get() : mangled;
    std::vector<std::wstring> texts;
    const auto add = [&texts](const std::wstring& t) {
        if (!t.empty() && std::find(texts.begin(), texts.end(), t) == texts.end())
            texts.push_back(t);
    };
    CString title;
    window.GetWindowText(title);
    add(title.str());
    if (const auto* box = dynamic_cast<const CMsgDlg*>(&window)) {
        add(box->MainText().str());
        add(box->DetailText().str());
    }
    for (CWnd* child = window.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        CString text;
        child->GetWindowText(text);
        add(text.str());
    }
    for (const std::wstring& t : texts)
        out += " \"" + sys::wide_to_utf8(t) + "\"";
    return out;
}

class ModalWatch
{
  public:
    // Under the sanitizers the program runs several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::chrono::seconds kDefaultLimit{180};
#else
    static constexpr std::chrono::seconds kDefaultLimit{60};
#endif

    explicit ModalWatch(std::chrono::milliseconds limit = kDefaultLimit) : limit_(limit)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(100);
    }

    // Looks at the modal window on top now (the timer calls it).
    void Look()
    {
        CWnd* modal = gui::current_modal_window();
        if (modal == nullptr || ModalDriver::AnyDriving()) {
            seen_ = nullptr;
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (modal->m_hWnd != seen_) {
            seen_ = modal->m_hWnd;
            since_ = now;
            return;
        }
        if (now - since_ < limit_)
            return;
        seen_ = nullptr;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit_).count();
        ADD_FAILURE() << "A modal " << describe_modal(*modal) << " stayed open " << seconds
                      << " s with no dialog script to close it; it is cancelled";
        modal->EndModalLoop(IDCANCEL);
    }

  private:
    const std::chrono::milliseconds limit_;
    QTimer timer_;
    HWND seen_ = nullptr; // the modal window on top at the last look; handles are never reused
    std::chrono::steady_clock::time_point since_;
};

} // namespace uitest
