#pragma once
// The keys a page shows, read back from the key table of the layout in use:
// the side buttons' legend in the key-legend layouts, the soft keys in the
// panel layout. A key that acts must say what it does; a key whose legend
// names an action is looked up by that legend.

#include "platform/gui/vkeys.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"

#include <QString>

#include <string>
#include <vector>

namespace uitest
{

// The function keys of the key-legend layouts (F10, Tab, Escape, F2, F3,
// F5 to F9) and the function keys of the panel (F2 to F11). The arrows and
// Enter show pictures of their own and are left out.
inline std::vector<int> function_key_entries(bool panel)
{
    std::vector<int> keys;
    const int last = panel ? softkey::kF11 : 9;
    for (int k = 0; k <= last; ++k)
        keys.push_back(k);
    return keys;
}

inline UINT entry_vk(int key, bool panel)
{
    return panel ? SoftKeys::VkOf(key) : BtnWindows::VkOf(key);
}

inline const SoftKeyEntry& entry_of(int key, bool panel)
{
    if (panel)
        return SoftKeys::Entry(key);
    const KeyLegend& legend = NormalKeyLegend();
    return legend.Entry(key, legend.currentPage);
}

inline bool entry_acts(int key, bool panel)
{
    if (panel)
        return SoftKeys::IsKeyEnabledAt(key) && SoftKeys::GetHandlerAt(key) != nullptr;
    return entry_of(key, panel).enabled != 0;
}

// Whether a key shows what it does: its text or picture, or on the panel
// the caption of the key pair it belongs to (a volume pair, say).
inline bool entry_labelled(int key, bool panel)
{
    const SoftKeyEntry& e = entry_of(key, panel);
    if (!e.DisplayText().IsEmpty() || e.picture != nullptr)
        return true;
    return panel && key < 2 * SoftKeys::kPairCount && !SoftKeys::Caption(key / 2).IsEmpty();
}

// The function keys that act with nothing on them to say what they do.
inline std::vector<std::string> silent_keys(bool panel)
{
    std::vector<std::string> out;
    for (int k : function_key_entries(panel))
        if (entry_acts(k, panel) && !entry_labelled(k, panel))
            out.push_back("key " + std::to_string(k));
    return out;
}

// The text a key shows while it acts (with its line breaks); empty when it
// does not act.
inline std::wstring legend_of_entry(int key, bool panel)
{
    return entry_acts(key, panel) ? entry_of(key, panel).DisplayText().str() : std::wstring();
}

// The virtual key of the acting key that shows `text`; 0 when none does.
inline UINT key_showing(const std::wstring& text, bool panel)
{
    for (int k : function_key_entries(panel))
        if (legend_of_entry(k, panel) == text)
            return entry_vk(k, panel);
    return 0;
}

} // namespace uitest
