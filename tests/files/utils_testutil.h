/*
 * Installs itself as the message box of utils while it lives and collects texts and details in
 * call order, so tests can check messages without a dialog.
 */
#pragma once
// A message box that remembers what it was asked to show.

#include <string>
#include <vector>

#include "files/utilserror.h"

class RecordingMessageBox : public utils::MessageBox
{
  public:
    RecordingMessageBox() { utils::set_message_box(this); }
    // Sets null, not the former box, so two instances must not overlap.
    ~RecordingMessageBox() override { utils::set_message_box(nullptr); }
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    void MsgDlgOk(const std::wstring& text, const std::wstring& detail) override
    {
        shown.push_back({text, detail});
    }

    struct Shown {
        std::wstring text;
        std::wstring detail;
    };
    std::vector<Shown> shown;
};
