#include "ui/pages/shortcutsdlg.h"

#include "text/moduletexts.h"

void ShortcutsDlg::BuildRows()
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (index >= 0 && static_cast<size_t>(index) != i)
            continue;
        CString label;
        label.Format(L"%d", static_cast<int>(i + 1));
        AddRow(label, SingleLineText(table[i]), kRowShortcut, &table[i], &table[i], 4);
    }
}

void ShortcutsDlg::FillChoices(int id)
{
    if (id != kRowShortcut)
        return;
    for (const MainMenuActionEntry& action : actions)
        AddChoice<int32_t>(action.text, action.action);
}
