// The parameter-list dialog over a small record of its own: rows and ids
// from the parameters (a hidden one keeps its id, sub-parameters indented
// below theirs), refused choices shown but not selectable, a typed value
// opening its list on the user entry, and the heading of a refusal.

#include "ui/dialogs/paramsnewdlg.h"

#include "model/param/paramcommon.h"
#include "model/param/paramnumeric.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"

#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

// A count chosen from `values` or typed; `refused` is refused as an error
// (over a limit) or, with `warns`, with a ready text.
class CountParam : public k7700::ParamDstUInt32Common
{
  public:
    CountParam(uint32_t* field, const wchar_t* name, std::vector<uint32_t> values, uint32_t refused,
               bool warns)
        : ParamDstUInt32Common(field), name_(name), values_(std::move(values)), refused_(refused),
          warns_(warns)
    {
    }
    bool visible = true;
    k7700::ParamList subs;

    CString& GetName(CString& out) const override { return out = name_; }
    bool IsVisible() const override { return visible; }
    k7700::ParamList GetSubParams() const override { return subs; }
    uint32_t GetDefault() const override { return 1; }
    k7700::VariableList GetAllowedValues() const override
    {
        return k7700::values_list<uint32_t>(values_, true);
    }
    void CheckTyped(const uint32_t& value) const override
    {
        if (value != refused_)
            return;
        if (warns_)
            throw k7700::Exceptions::Text(CString(L"Not while measuring"), 0);
        throw k7700::Exceptions::MustBeLessOrEq(this, CString(L"3"));
    }

  private:
    CString name_;
    std::vector<uint32_t> values_;
    uint32_t refused_;
    bool warns_;
};

// Lines (1, 2, 4; 4 refused) with its Depth below it, a hidden Mode, and
// Spacing whose 7 is refused with a ready text.
struct Record {
    uint32_t lines = 50, depth = 2, mode = 0, spacing = 1;

    k7700::ParamList ToParamList()
    {
        auto linesParam =
            std::make_shared<CountParam>(&lines, L"Lines", std::vector<uint32_t>{1, 2, 4}, 4, false);
        linesParam->subs.push_back(
            std::make_shared<CountParam>(&depth, L"Depth", std::vector<uint32_t>{1, 2}, 0, false));
        auto modeParam = std::make_shared<CountParam>(&mode, L"Mode", std::vector<uint32_t>{0, 1}, 9, false);
        modeParam->visible = false;
        return {linesParam, modeParam,
                std::make_shared<CountParam>(&spacing, L"Spacing", std::vector<uint32_t>{1, 7}, 7, true)};
    }
};

class ParamsNewTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ParamTextEntry() = [this](const TextEntryRequest& request, CString& out) {
            prompts.push_back(request.prompt.str());
            if (typed.empty())
                return false;
            out = typed.front();
            typed.pop_front();
            return true;
        };
    }
    void TearDown() override { ParamTextEntry() = nullptr; }

    // Keeps and answers the box that is open.
    std::function<void()> AnswerBox()
    {
        return [this] {
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                box->EndModalLoop(msgbtn::Ok);
            }
        };
    }

    uitest::UiEnvironment env{0};
    std::deque<CString> typed;
    std::vector<std::wstring> prompts, boxes;
};

TEST_F(ParamsNewTest, RowsChoicesAndRefusalsFollowTheParameters)
{
    ParamsNewDlgTemplate<Record> dlg;
    std::vector<std::wstring> labels;
    std::vector<int> ids;
    int opened = -1;
    std::vector<bool> selectable;
    typed = {L"3", L"7"};
    DialogScript script;
    script.then([&] {
        for (int i = 0; i < dlg.Count(); ++i) {
            labels.push_back(dlg.Row(i)->label.str());
            ids.push_back(dlg.GetId(i));
        }
    });
    // Lines holds a typed 50: its list opens on "user"; 4 is refused.
    script.key(VK_RIGHT).then([&] {
        opened = dlg.Submenu()->CurIndex();
        for (int i = 0; i < dlg.Submenu()->Count(); ++i)
            selectable.push_back(dlg.Submenu()->IsSelectable(i));
    });
    // Typing 3 through "user": the prompt is the parameter's title.
    script.key(VK_RETURN).then([] {});
    // Spacing: the refused 7 is skipped to "user", typed, and refused with
    // a ready text; then the dialog is saved.
    script.key(VK_DOWN).key(VK_DOWN).key(VK_RIGHT).key(VK_DOWN).key(VK_RETURN);
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then(AnswerBox());
    script.then([] {}).key(VK_LEFT);
    script.start();
    ASSERT_TRUE(dlg.DoModal(false));

    EXPECT_EQ(labels, (std::vector<std::wstring>{L"Lines", L"  Depth", L"Spacing", lang::Buttons::Save()}));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 4, 0})) << "the hidden parameter keeps id 3";
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(selectable, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Lines", L"Spacing"}));
    EXPECT_EQ(dlg.record.lines, 3u);
    EXPECT_EQ(boxes, std::vector<std::wstring>{lang::Messages::Warning() + L"|Not while measuring"});
    EXPECT_EQ(dlg.record.spacing, 1u) << "a refused value changes nothing";
}

} // namespace
