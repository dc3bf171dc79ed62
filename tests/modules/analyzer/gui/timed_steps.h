#pragma once
// Steps that drive the running window's modal dialogs from a timer: on each
// tick the current step runs once and the list moves on when it reports
// itself done. Unlike a script that posts itself messages, nothing is
// posted while a step waits, so a busy note or a test pumping messages
// outside a modal loop is never kept busy by it.

#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/listbox.h"

#include "tests/ui/dialog_script.h"

#include <functional>
#include <string>
#include <vector>

namespace analysertest
{

// The rows and the open choice list of a modal parameter dialog of type
// `Dialog`, and the texts the steps move by.
template <class Dialog> struct ParamDialogLists {
    static Dialog* Current() { return dynamic_cast<Dialog*>(gui::current_modal_window()); }
    // The rows while no choice list is open.
    static MyListBox* Rows()
    {
        Dialog* d = Current();
        return d != nullptr && d->Submenu() == nullptr ? d : nullptr;
    }
    static MyListBox* Choices()
    {
        Dialog* d = Current();
        return d != nullptr ? d->Submenu() : nullptr;
    }
    static std::wstring LabelOf(const MyListBoxCell& c) { return c.label.str(); }
    static std::wstring ValueOf(const MyListBoxCell& c) { return c.valueText.str(); }
};

class TimedSteps : public CWnd
{
  public:
    // Done when it returns true; it may press keys on the way.
    using Step = std::function<bool()>;

    TimedSteps() { Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0); }
    ~TimedSteps() override
    {
        KillTimer(1);
        DestroyWindow();
    }

    TimedSteps& step(Step s)
    {
        steps_.push_back(std::move(s));
        return *this;
    }
    TimedSteps& then(std::function<void()> run)
    {
        return step([run = std::move(run)] {
            run();
            return true;
        });
    }
    TimedSteps& when(std::function<bool()> ready) { return step(std::move(ready)); }
    // A key press once nothing is queued (see Quiet).
    TimedSteps& key(UINT vk)
    {
        return step([vk] {
            if (!Quiet())
                return false;
            uitest::DialogScript::press(vk);
            return true;
        });
    }
    // The next message box: its main and detail texts into `shown`, then
    // `vk`.
    TimedSteps& box(std::vector<std::wstring>& shown, UINT vk = VK_RETURN)
    {
        when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; });
        return then([&shown, vk] {
            auto* b = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            shown.push_back(b->MainText().str() + L"|" + b->DetailText().str());
            uitest::DialogScript::press(vk);
        });
    }
    // Types `text` into the text editor when it is up, then Enter.
    TimedSteps& type(const std::wstring& text)
    {
        when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; });
        then([text] {
            for (wchar_t c : text)
                CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
        });
        return key(VK_RETURN);
    }
    // Moves the list's current row to the one whose `text` of a row is
    // `wanted` (one key per tick); a list without it fails the test.
    TimedSteps& moveTo(std::function<MyListBox*()> list,
                       std::function<std::wstring(const MyListBoxCell&)> text, const std::wstring& wanted)
    {
        return step([list, text, wanted] {
            MyListBox* l = list();
            if (l == nullptr || !Quiet())
                return false;
            int target = -1;
            std::string all;
            for (int i = 0; i < l->Count(); ++i) {
                all += sys::wide_to_utf8(text(*l->Row(i))) + "; ";
                if (text(*l->Row(i)) == wanted)
                    target = i;
            }
            if (target < 0) {
                ADD_FAILURE() << "no row " << sys::wide_to_utf8(wanted) << " in " << all;
                return true;
            }
            if (l->CurIndex() == target)
                return true;
            uitest::DialogScript::press(target < l->CurIndex() ? VK_UP : VK_DOWN);
            return false;
        });
    }

    // Nothing is queued: what the keys pressed before posted (a list's
    // notification that closes the list and gives the focus back to its
    // dialog) has run, so the focus is where those keys left it and a list
    // shows where they moved it. A tick comes between a key and what it
    // posts when the program is slow; a key pressed then would go to a
    // list about to close and be lost, and the dialog would wait for it.
    static bool Quiet()
    {
        MSG queued;
        return !PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE);
    }

    void start() { SetTimer(1, 15); }
    bool finished() const { return next_ >= steps_.size(); }

    void OnTimer(UINT_PTR) override
    {
        if (finished()) {
            KillTimer(1);
            return;
        }
        // A step may run a modal loop of its own; the next tick must not
        // re-enter it.
        if (running_)
            return;
        running_ = true;
        const bool done = steps_[next_]();
        running_ = false;
        if (done)
            ++next_;
    }

  private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool running_ = false;
};

} // namespace analysertest
