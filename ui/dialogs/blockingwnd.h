#pragma once
// Message boxes that wait for something outside the user's reach and close
// themselves when it holds; their buttons still end them. BlockingWnd waits
// for the data volume to become visible again (while a PC holds it over
// USB); BlockingWndWithCountDown shows a remaining time that a callback
// supplies and closes when it reaches zero.

#include "ui/dialogs/msgdlg.h"

#include <cstdint>
#include <functional>

class BlockingWnd : public CMsgDlg
{
  public:
    static constexpr UINT_PTR kPollTimer = 1;

    // OK plus the given answer bits (such as msgbtn::Cancel), with the
    // safe-removal warning as detail.
    BlockingWnd(const CString& text, uint8_t extraButtons);

    // The data volume's lookup; the default is the program's own.
    static void SetDiscLookup(std::function<std::wstring()> lookup);

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
};

class BlockingWndWithCountDown : public CMsgDlg
{
  public:
    static constexpr UINT_PTR kTickTimer = 1;

    // `remaining` gives the milliseconds left; it must not be empty
    // (std::invalid_argument).
    BlockingWndWithCountDown(const CString& text, std::function<uint32_t()> remaining);
    ~BlockingWndWithCountDown() override;

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

  private:
    std::function<uint32_t()> remaining_;
};
