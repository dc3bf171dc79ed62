/*
 * Translates Qt key events into the terms of Windows key messages, and virtual keys into
 * characters. A Qt key and its modifiers first become a virtual key with an extended flag; that
 * pair then goes into key_lparam, which looks up the scan code and packs the message bits.
 * Consecutive codes are computed by range arithmetic, the rest found by a linear search of
 * constant tables. Nothing here keeps state, so the functions can be called in any order, and an
 * unknown key gives 0 instead of an error.
 */
#include "platform/gui/vkeys.h"

#include <Qt>

namespace gui
{

namespace
{

// One Qt key and its Windows counterpart. Rows may share a virtual key, because Qt reports a
// shifted character as a key of its own: Key_Colon and Key_Semicolon both give VK_OEM_1.
struct QtKeyRow {
    int qt_key;
    UINT vk;
    bool extended;
};

// Qt keys whose codes differ from the virtual keys. Letters, digits, space and
// the function keys are computed.
constexpr QtKeyRow kQtKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE, false},
    {Qt::Key_Tab, VK_TAB, false},
    {Qt::Key_Backtab, VK_TAB, false},
    {Qt::Key_Backspace, VK_BACK, false},
    {Qt::Key_Return, VK_RETURN, false},
    {Qt::Key_Enter, VK_RETURN, true},
    {Qt::Key_Insert, VK_INSERT, true},
    {Qt::Key_Delete, VK_DELETE, true},
    {Qt::Key_Pause, VK_PAUSE, false},
    {Qt::Key_Print, VK_SNAPSHOT, true},
    {Qt::Key_Clear, VK_CLEAR, false},
    {Qt::Key_Home, VK_HOME, true},
    {Qt::Key_End, VK_END, true},
    {Qt::Key_Left, VK_LEFT, true},
    {Qt::Key_Up, VK_UP, true},
    {Qt::Key_Right, VK_RIGHT, true},
    {Qt::Key_Down, VK_DOWN, true},
    {Qt::Key_PageUp, VK_PRIOR, true},
    {Qt::Key_PageDown, VK_NEXT, true},
    {Qt::Key_Shift, VK_SHIFT, false},
    {Qt::Key_Control, VK_CONTROL, false},
    {Qt::Key_Alt, VK_MENU, false},
    {Qt::Key_AltGr, VK_MENU, true},
    {Qt::Key_Meta, VK_LWIN, true},
    {Qt::Key_Menu, VK_APPS, true},
    {Qt::Key_CapsLock, VK_CAPITAL, false},
    {Qt::Key_NumLock, VK_NUMLOCK, true},
    {Qt::Key_ScrollLock, VK_SCROLL, false},
    {Qt::Key_Help, VK_HELP, false},
    {Qt::Key_VolumeMute, VK_VOLUME_MUTE, true},
    {Qt::Key_VolumeDown, VK_VOLUME_DOWN, true},
    {Qt::Key_VolumeUp, VK_VOLUME_UP, true},
    {Qt::Key_Semicolon, VK_OEM_1, false},
    {Qt::Key_Colon, VK_OEM_1, false},
    {Qt::Key_Equal, VK_OEM_PLUS, false},
    {Qt::Key_Plus, VK_OEM_PLUS, false},
    {Qt::Key_Comma, VK_OEM_COMMA, false},
    {Qt::Key_Less, VK_OEM_COMMA, false},
    {Qt::Key_Minus, VK_OEM_MINUS, false},
    {Qt::Key_Underscore, VK_OEM_MINUS, false},
    {Qt::Key_Period, VK_OEM_PERIOD, false},
    {Qt::Key_Greater, VK_OEM_PERIOD, false},
    {Qt::Key_Slash, VK_OEM_2, false},
    {Qt::Key_Question, VK_OEM_2, false},
    {Qt::Key_QuoteLeft, VK_OEM_3, false},
    {Qt::Key_AsciiTilde, VK_OEM_3, false},
    {Qt::Key_BracketLeft, VK_OEM_4, false},
    {Qt::Key_BraceLeft, VK_OEM_4, false},
    {Qt::Key_Backslash, VK_OEM_5, false},
    {Qt::Key_Bar, VK_OEM_5, false},
    {Qt::Key_BracketRight, VK_OEM_6, false},
    {Qt::Key_BraceRight, VK_OEM_6, false},
    {Qt::Key_Apostrophe, VK_OEM_7, false},
    {Qt::Key_QuoteDbl, VK_OEM_7, false},
    {Qt::Key_Asterisk, VK_MULTIPLY, false},
};

// Keypad keys, recognised by Qt's keypad modifier.
constexpr QtKeyRow kKeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY, false}, {Qt::Key_Plus, VK_ADD, false},
    {Qt::Key_Minus, VK_SUBTRACT, false},    {Qt::Key_Period, VK_DECIMAL, false},
    {Qt::Key_Comma, VK_DECIMAL, false},     {Qt::Key_Slash, VK_DIVIDE, true},
    {Qt::Key_Enter, VK_RETURN, true},
};

// Rows may share a scan code: Home and keypad 7 both have 0x47, and the extended bit of the
// message tells such keys apart.
struct ScanRow {
    UINT vk;
    UINT scan;
};

// Set-1 scan codes of the keys that have them on a standard keyboard.
constexpr ScanRow kScanCodes[] = {
    {VK_ESCAPE, 0x01},   {VK_BACK, 0x0E},      {VK_TAB, 0x0F},        {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D},  {VK_SHIFT, 0x2A},     {VK_MENU, 0x38},       {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A},  {VK_NUMLOCK, 0x45},   {VK_SCROLL, 0x46},     {VK_HOME, 0x47},
    {VK_UP, 0x48},       {VK_PRIOR, 0x49},     {VK_LEFT, 0x4B},       {VK_RIGHT, 0x4D},
    {VK_END, 0x4F},      {VK_DOWN, 0x50},      {VK_NEXT, 0x51},       {VK_INSERT, 0x52},
    {VK_DELETE, 0x53},   {VK_F11, 0x57},       {VK_F12, 0x58},        {VK_F24, 0x76},
    {VK_MULTIPLY, 0x37}, {VK_SUBTRACT, 0x4A},  {VK_ADD, 0x4E},        {VK_DECIMAL, 0x53},
    {VK_DIVIDE, 0x35},   {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},   {VK_OEM_4, 0x1A},
    {VK_OEM_6, 0x1B},    {VK_OEM_1, 0x27},     {VK_OEM_7, 0x28},      {VK_OEM_3, 0x29},
    {VK_OEM_5, 0x2B},    {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_NUMPAD7, 0x47},  {VK_NUMPAD8, 0x48},   {VK_NUMPAD9, 0x49},    {VK_NUMPAD4, 0x4B},
    {VK_NUMPAD5, 0x4C},  {VK_NUMPAD6, 0x4D},   {VK_NUMPAD1, 0x4F},    {VK_NUMPAD2, 0x50},
};

// Letters in keyboard order with the scan code of the first of each row.
constexpr const char* kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Codes run on without gaps within a row, so S, the second letter of its row, is 0x1E + 1 = 0x1F.
constexpr UINT kLetterRowScan[] = {0x10, 0x1E, 0x2C};

} // namespace

// The keypad is tested first, since its digits and signs have virtual keys of their own: Key_5
// gives VK_NUMPAD5 (0x65) with the keypad modifier and 0x35 without it. A keypad key that neither
// keypad test finds goes on to the general rules.
KeyInfo vk_from_qt(int qt_key, int qt_modifiers)
{
    const bool keypad = (qt_modifiers & Qt::KeypadModifier) != 0;
    if (keypad) {
        if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
            return {static_cast<UINT>(VK_NUMPAD0 + (qt_key - Qt::Key_0)), false};
        for (const auto& row : kKeypadKeys)
            if (row.qt_key == qt_key)
                return {row.vk, row.extended};
    }
    // Qt's codes for letters and digits are their ASCII characters, and so are the virtual keys,
    // so the value passes through unchanged.
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return {static_cast<UINT>(qt_key), false};
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return {static_cast<UINT>(qt_key), false};
    if (qt_key == Qt::Key_Space)
        return {VK_SPACE, false};
    // Both sides number F1 to F24 consecutively: F5 becomes 0x70 + 4 = 0x74.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return {static_cast<UINT>(VK_F1 + (qt_key - Qt::Key_F1)), false};
    for (const auto& row : kQtKeys)
        if (row.qt_key == qt_key)
            return {row.vk, row.extended};
    return {};
}

// Tries the computed ranges first and the tables last. A key without a row, such as VK_PAUSE, ends
// at 0.
UINT scan_code_of_vk(UINT vk)
{
    // 1 to 9 have 0x02 to 0x0A. The 0 key sits after the 9, so it has 0x0B and needs its own test.
    if (vk >= '1' && vk <= '9')
        return 0x02 + (vk - '1');
    if (vk == '0')
        return 0x0B;
    if (vk >= VK_F1 && vk <= VK_F10)
        return 0x3B + (vk - VK_F1);
    // F13 to F23 run from 0x64 to 0x6E. F11, F12 and F24 continue neither run and stand in
    // kScanCodes.
    if (vk >= VK_F13 && vk <= VK_F23)
        return 0x64 + (vk - VK_F13);
    if (vk == VK_NUMPAD0)
        return 0x52;
    if (vk == VK_NUMPAD3)
        return 0x51;
    if (vk >= 'A' && vk <= 'Z') {
        for (int row = 0; row < 3; ++row)
            for (int i = 0; kLetterRows[row][i]; ++i)
                if (static_cast<UINT>(kLetterRows[row][i]) == vk)
                    return kLetterRowScan[row] + i;
    }
    for (const auto& row : kScanCodes)
        if (row.vk == vk)
            return row.scan;
    return 0;
}

// Pressing Left once, with extended set, gives 1 | 0x4B << 16 | 1 << 24 = 0x014B0001. Its release
// adds bits 30 and 31 and gives 0xC14B0001.
LPARAM key_lparam(UINT vk, bool down, bool auto_repeat, int repeat_count, bool extended, bool alt)
{
    // The count has only 16 bits; without the upper clamp a larger one would spill into the scan
    // code.
    uint32_t lp =
        static_cast<uint32_t>(repeat_count < 1 ? 1 : (repeat_count > 0xFFFF ? 0xFFFF : repeat_count));
    lp |= (scan_code_of_vk(vk) & 0xFF) << 16;
    if (extended)
        lp |= 1u << 24;
    if (alt)
        lp |= 1u << 29;
    if (!down || auto_repeat)
        lp |= 1u << 30;
    if (!down)
        lp |= 1u << 31;
    // Staying in uint32_t until here keeps bit 31 from being spread through the upper half of a
    // 64-bit LPARAM.
    return static_cast<LPARAM>(lp);
}

wchar_t char_of_vk(UINT vk, bool shift)
{
    // Shift matters for letters only; the digits below give the same character with and without
    // it.
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<wchar_t>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return static_cast<wchar_t>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<wchar_t>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return L' ';
    case VK_RETURN:
        return L'\r';
    case VK_BACK:
        return L'\b';
    case VK_TAB:
        return L'\t';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

} // namespace gui
