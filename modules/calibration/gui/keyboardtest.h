#pragma once
// The keyboard test: a small dialog that shows the keys held down (the last
// five pressed, oldest first), so a technician can check every hardware
// key. Esc closes it; F13 to F24 keep their normal function.

#include <vector>

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"

class KeyboardTest : public MyDialog
{
  public:
    KeyboardTest() = default;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Held keys in the order they were pressed.
    const std::vector<UINT>& Keys() const { return keys_; }
    // The text of the last paint: the keys, or the hint.
    const CString& Drawn() const { return drawn_; }

    static const wchar_t* const kHint;

  protected:
    bool OnInitDialog() override;
    void OnPaint() override;

  private:
    // Forgets keys that are no longer down (a lost key-up), then the text.
    CString CurrentText();

    std::vector<UINT> keys_;
    CString drawn_;
};
