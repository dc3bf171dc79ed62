#pragma once
// Answers modal windows from a timer: whenever the modal window on top is a
// T, `act` runs with it (each window once). Unlike a posted script it
// leaves the message queue empty between its ticks, so that the busy notes,
// which drain the queue, come to an end.

#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class ModalAnswer
{
  public:
    template <class T> static std::unique_ptr<ModalAnswer> On(std::function<void(T&)> act)
    {
        auto answer = std::make_unique<ModalAnswer>();
        answer->timer_.setInterval(10);
        QObject::connect(&answer->timer_, &QTimer::timeout, [raw = answer.get(), act] {
            // Handles are never reused, addresses may be.
            auto* window = dynamic_cast<T*>(gui::current_modal_window());
            if (window == nullptr || window->m_hWnd == raw->last_)
                return;
            raw->last_ = window->m_hWnd;
            ++raw->count;
            act(*window);
        });
        answer->timer_.start();
        return answer;
    }
    int count = 0;

  private:
    QTimer timer_;
    HWND last_ = nullptr;
};
