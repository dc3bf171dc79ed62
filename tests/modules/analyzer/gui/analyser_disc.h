#pragma once
// The analyser page measuring in the running window with a data disc in a
// temporary folder: the fixture of the tests that export to the disc, with
// the text entries they answer and the listing of what they wrote.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "files/datadisc.h"

#include <algorithm>

namespace analysertest
{

class AnalyserDisc : public AnalyserMeasuring
{
  protected:
    void SetUp() override
    {
        AnalyserMeasuring::SetUp();
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        savedUseFlash_ = data_disc_settings().useFlash;
        data_disc_settings().useFlash = true;
        // The settings put "use flash" in force again whenever they are
        // applied: the disc is in use there too.
        GlobalSettings().useFlash = true;
    }
    void TearDown() override
    {
        data_disc_settings().useFlash = savedUseFlash_;
        AnalyserMeasuring::TearDown();
    }

    // The next text entry: its prompt and offered text kept; `typed`
    // replaces the offer (empty: the offer is taken), then Enter.
    void Enter(uitest::DialogScript& s, const std::wstring& typed = {})
    {
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this, typed] {
                auto* edit = dynamic_cast<CTextEditDlg*>(gui::current_modal_window());
                prompts_.push_back(PromptOf(*edit));
                offered_.push_back(edit->GetText().str());
                for (wchar_t c : typed)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .key(VK_RETURN);
    }
    static std::wstring PromptOf(const CTextEditDlg& edit)
    {
        CString text;
        edit.PromptLabel().GetWindowText(text);
        return text.str();
    }

    mfs::path Disc(const std::string& folder) const { return disc_.path() / folder; }
    // Every file below `copy` equals the file of the same place below
    // `original`, and neither holds a file the other lacks.
    static void ExpectSameFolder(const mfs::path& original, const mfs::path& copy)
    {
        ASSERT_TRUE(mfs::is_directory(copy)) << copy;
        std::vector<std::string> a, b;
        for (const auto& e : mfs::recursive_directory_iterator(original))
            a.push_back(mfs::relative(e.path(), original).string());
        for (const auto& e : mfs::recursive_directory_iterator(copy))
            b.push_back(mfs::relative(e.path(), copy).string());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << copy;
        for (const std::string& name : a) {
            if (mfs::is_regular_file(original / name)) {
                EXPECT_TRUE(kr7test::read_bytes(original / name) == kr7test::read_bytes(copy / name))
                    << copy / name;
            }
        }
    }
    // The entries of a folder, hidden ones too, sorted.
    static std::vector<std::string> EntriesOf(const mfs::path& folder)
    {
        std::vector<std::string> names;
        if (mfs::is_directory(folder))
            for (const auto& e : mfs::directory_iterator(folder))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kr7test::TempDir disc_;
    bool savedUseFlash_ = true;
    std::vector<std::wstring> prompts_, offered_;
};

} // namespace analysertest
