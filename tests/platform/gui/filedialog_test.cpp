// The file dialog's filter list and default extension, and its answer hook.

#include "platform/gui/filedialog.h"

#include <gtest/gtest.h>

// Checks the text handling around the file dialog and the hook that answers in its place, so no
// box has to open. The helpers turn a '|' separated filter into a list joined by ";;" and add a
// default extension to a bare name. The last test shows that RunFileDialog applies that extension
// to the hook's answer too.
TEST(FileDialog, FilterPairsBecomeTheBoxsFilterList)
{
    struct Case {
        const wchar_t* filter;
        const wchar_t* list;
    };
    const Case cases[] = {
        {L"csv files (*.csv)|*.csv|All Files (*.*)|*.*||", L"csv files (*.csv);;All Files (*.*)"},
        // Patterns the shown text does not name are added; ';' separates them.
        {L"Pictures|*.png;*.bmp||", L"Pictures (*.png *.bmp)"},
        {L"Text (*.txt)|*.txt", L"Text (*.txt)"},
        {L"", L""},
        // A text without its patterns is dropped.
        {L"Lonely||", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogFilterList(c.filter), c.list) << c.filter;
}

TEST(FileDialog, ANameWithoutExtensionGetsTheDefaultOne)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
        const wchar_t* result;
    };
    // The extension may come with or without its dot. Only a dot after the last slash counts as
    // one, so "/disc.d/report" still gets ".csv".
    const Case cases[] = {
        {L"/disc/report", L".csv", L"/disc/report.csv"},
        {L"/disc/report", L"csv", L"/disc/report.csv"},
        {L"/disc/report.txt", L".csv", L"/disc/report.txt"},
        {L"/disc.d/report", L".csv", L"/disc.d/report.csv"},
        {L"/disc/report", L"", L"/disc/report"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.result) << c.path;
}

TEST(FileDialog, TheHookAnswersInsteadOfTheBox)
{
    FileDialogRequest request;
    request.defaultExtension = L".csv";
    std::wstring chosen = L"unchanged";
    // False stands for a cancelled box, and the caller's path must then stay as it was.
    FileDialogHook() = [](const FileDialogRequest&, std::wstring&) { return false; };
    EXPECT_FALSE(RunFileDialog(request, chosen));
    EXPECT_EQ(chosen, L"unchanged");
    FileDialogHook() = [](const FileDialogRequest&, std::wstring& out) {
        out = L"/disc/new";
        return true;
    };
    EXPECT_TRUE(RunFileDialog(request, chosen));
    EXPECT_EQ(chosen, L"/disc/new.csv");
    // The hook outlives this test, so it is cleared to keep it from answering for later ones.
    FileDialogHook() = nullptr;
}
