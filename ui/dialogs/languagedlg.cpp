/*
 * Keeps the language as a list index while choosing and as a name in the settings.
 */
#include "ui/dialogs/languagedlg.h"

#include "device/instrument/instrument.h"
#include "text/langtexts.h"
#include "ui/widgets/layoutmetrics.h"

#include <algorithm>

void LanguageDlg::Init(const InstrumentGlobals& globals, const std::wstring& folder)
{
    settings = globals;
    const int32_t layout = layout_metrics().layoutType;
    names = ListFileNames(folder, true, [layout](const std::wstring& name) {
        return GlobalInstrument().IsLanguageAllowed(name, layout);
    });
    // With names de, en, fr and the language en the index is 1.
    const auto found = std::find(names.begin(), names.end(), settings.language);
    index = found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

void LanguageDlg::BuildRows()
{
    // The text comes from the settings, so a language missing from the list is still shown; 4 is
    // the size of the index.
    AddRow(CString(lang::GlobalDlg::Language()), CString(settings.language), kRowLanguage, &index, &index, 4);
}

void LanguageDlg::FillChoices(int id)
{
    if (id != kRowLanguage)
        return;
    for (size_t i = 0; i < names.size(); ++i)
        AddChoice<int32_t>(CString(names[i]), static_cast<int32_t>(i));
}

void LanguageDlg::ApplyChoice()
{
    // Must come first: it updates the index from which the name is then taken. The range check
    // keeps the old name at -1.
    StoreChoiceValue();
    if (GetCurId() == kRowLanguage && index >= 0 && static_cast<size_t>(index) < names.size())
        settings.language = names[static_cast<size_t>(index)];
}
