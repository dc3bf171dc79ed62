// The dialog of a background job with a real worker thread: the progress
// reaches the bar, the job's questions are shown and answered, a Rename
// answer hides the dialog while the name is typed (invalid and taken names
// refused, leaving answers Skip), Escape asks before it cancels, and the
// copy task renames an existing target through it.

#include "files/gui/processorsdlg.h"

#include "files/copytask.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "text/langtexts.h"
#include "ui/dialogs/texteditdlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

// Sets its progress, asks its questions in order (keeping each answer and
// the text after it), then waits for the test to let it finish or for a
// cancel.
class ScriptedJob : public Processor
{
  public:
    // One call of Ask: the text, the answers offered as a set of PROCESSOR_ bits, and the smaller
    // text below.
    struct Question {
        std::wstring text;
        int buttons;
        std::wstring detail;
    };

    // Waits here and not in a base class, because Run uses members of this class, which are
    // destroyed once this destructor has finished.
    ~ScriptedJob() override { WaitForEnd(); }

    // The name offered for a Rename; an empty one is passed as null. The pointer leads into
    // `name`, which therefore must not change while the job runs.
    const wchar_t* GetName() override { return name.empty() ? nullptr : name.c_str(); }
    // Exactly one name is taken, which is enough to provoke the refusal.
    bool IsNameFree(const std::wstring& candidate) override { return candidate != taken; }
    void Run() override
    {
        SetTotal(total);
        SetDone(done);
        for (const Question& q : questions) {
            // Ask holds the worker until the dialog has an answer. The text is fetched straight
            // after it, before the next question can change it; after a Rename it is the typed
            // name.
            answers.push_back(Ask(q.text, q.buttons, q.detail));
            texts.push_back(GetText());
        }
        // Tells the script on the dialog's thread that all answers are stored and the job may be
        // released.
        asked = true;
        while (!release && KeepGoing())
            std::this_thread::yield();
        // Looked at after the loop, so a cancel counts even when `release` was set as well. A
        // cancelled job does not report its total as done.
        sawCancel = !KeepGoing();
        if (!sawCancel)
            SetDone(total);
        // Reached after a cancel as well; the dialog closes on the end of the job, whichever way
        // it came.
        Finish();
    }

    // 20 of 200 is the "10%" that the tests without their own numbers wait for.
    uint64_t total = 200;
    uint64_t done = 20;
    std::vector<Question> questions;
    std::wstring name = L"pump";
    std::wstring taken = L"taken";
    // Written by the worker without a lock, so the tests read both lists after DoModal has
    // returned.
    std::vector<int> answers;
    std::vector<std::wstring> texts;
    // Atomic because the worker and the dialog's thread use them at the same time.
    std::atomic<bool> asked{false}, release{false}, sawCancel{false};
};

// The key that answers `bit` in an open box.
UINT key_of(CMsgDlg& box, uint32_t bit)
{
    // Asks the box for its keys instead of assuming them, so the tests do not depend on the order
    // of the buttons. The first key that gives the answer is taken.
    for (const auto& [vk, answer] : box.KeyMap())
        if (answer == bit)
            return vk;
    ADD_FAILURE() << "no key answers " << bit;
    return 0;
}

// A window's rectangle in main-window client coordinates.
CRect placed_in_main(const CWnd& w)
{
    CRect r;
    w.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, while the pictures are looked up in those of
    // the main window.
    AfxGetMainWnd()->ScreenToClient(&r);
    return r;
}

// Types `text` into the focus window.
std::function<void()> type(const std::wstring& text)
{
    // The text is captured by value because the step runs later, when the caller's string may be
    // gone. The focus window is also looked up then, and the posted characters are handled in
    // order after the step has returned.
    return [text] {
        for (wchar_t c : text)
            CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
    };
}

class ProcessorsDlgTest : public testing::Test
{
  protected:
    // To be called before DoModal. The short tick keeps the waiting for the dialog's updates
    // brief.
    void Prepare(ProcessorsDlg& dlg, ScriptedJob& job)
    {
        dlg.tickMs = 10;
        dlg.SetProcessor(L"Saving...", &job);
    }
    // The condition refers to the dialog and to the caller's text, so both must outlive the
    // script.
    std::function<bool()> BarShows(ProcessorsDlg& dlg, const wchar_t* text)
    {
        return [&dlg, text] { return dlg.Bar().text == CString(text); };
    }
    // Answers the open job question with `bit`.
    DialogScript& Answer(DialogScript& s, ProcessorsDlg& dlg, uint32_t bit)
    {
        // Waits for the modal loop, so the key cannot arrive before the box is open, and looks the
        // key up only at that moment, for the buttons of the question then shown. The script is
        // returned so that steps can be chained.
        return s.when([&dlg] { return dlg.Question().inModalLoop; }).then([&dlg, bit] {
            DialogScript::press(key_of(dlg.Question(), bit));
        });
    }

    // The order matters: members are destroyed from the last to the first, so the script and the
    // user interface go before the clock they run under.
    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    UiEnvironment env{0};
    DialogScript script;
};

TEST_F(ProcessorsDlgTest, ProgressReachesTheBarAndTheEndClosesTheDialog)
{
    struct Case {
        uint64_t total, done;
        const wchar_t* shown;
    };
    // 2 of 3 is 66.67 percent and is shown as 66%, rounded down. A total of 0 must give 0% instead
    // of a division by zero.
    for (const Case c : {Case{200, 20, L"10%"}, Case{3, 2, L"66%"}, Case{0, 5, L"0%"}}) {
        SCOPED_TRACE(c.shown);
        ScriptedJob job;
        job.total = c.total;
        job.done = c.done;
        // Declared after the job it points to, so it is destroyed first.
        ProcessorsDlg dlg;
        Prepare(dlg, job);
        DialogScript s;
        // The job is released only once the bar shows the expected text. If the text never came,
        // the job would not be released by this step.
        s.when(BarShows(dlg, c.shown)).then([&] { job.release = true; }).start();
        EXPECT_EQ(dlg.DoModal(), 0);
        EXPECT_FALSE(job.IsRunning());
        EXPECT_FALSE(job.sawCancel);
    }
}

TEST_F(ProcessorsDlgTest, AQuestionShowsTheJobsTextAndItsAnswerReachesTheJob)
{
    ScriptedJob job;
    job.questions = {{L"Cannot copy item (a.dat)\nNo space", PROCESSOR_SKIP | PROCESSOR_CANCEL, L"detail"},
                     {L"Error while exporting csv", PROCESSOR_OK, L""}};
    ProcessorsDlg dlg;
    Prepare(dlg, job);
    CString shownText, shownDetail;
    // The texts are copied while the box is open and compared after the dialog has ended, because
    // the second question overwrites them.
    script.when([&] { return dlg.Question().inModalLoop; }).then([&] {
        shownText = dlg.Question().MainText();
        shownDetail = dlg.Question().DetailText();
        EXPECT_EQ(dlg.Question().buttons, uint32_t(PROCESSOR_SKIP | PROCESSOR_CANCEL));
        DialogScript::press(key_of(dlg.Question(), msgbtn::Skip));
    });
    // The second question reuses the box.
    script
        .when([&] {
            // The box may still be showing the first question when this is tested, so the open
            // state alone is not enough; the text tells the two apart.
            return dlg.Question().inModalLoop &&
                   dlg.Question().MainText() == CString(L"Error while exporting csv");
        })
        .then([&] { DialogScript::press(key_of(dlg.Question(), msgbtn::Ok)); })
        .when([&] { return job.asked.load(); })
        .then([&] { job.release = true; })
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(shownText.str(), L"Cannot copy item (a.dat)\nNo space");
    EXPECT_EQ(shownDetail.str(), L"detail");
    EXPECT_EQ(job.answers, (std::vector<int>{PROCESSOR_SKIP, PROCESSOR_OK}));
}

TEST_F(ProcessorsDlgTest, RenameAsksForAFreeValidNameOrAnswersSkip)
{
    const std::wstring wrong = lang::Messages::WrongName();
    std::wstring exists = lang::Common::Exists();
    // The message carries a %s for the refused name. It is filled in here just as the notice
    // should show it.
    exists.replace(exists.find(L"%s"), 2, L"taken");
    struct Case {
        const char* what;
        std::wstring offered;              // the job's name
        std::vector<std::wstring> typed;   // one entry per run of the name dialog
        std::vector<std::wstring> notices; // what was refused
        UINT leave;                        // the key that ends the last run
        int answer;
        std::wstring text;
    };
    // In the first case "a.b" is refused as invalid and "taken" by IsNameFree, then "fresh" is
    // accepted: three names typed, two notices. Leaving with Escape, or with Enter on an empty
    // name, answers Skip without a notice.
    const Case cases[] = {
        {"a name refused twice, then taken",
         L"pump",
         {L"a.b", L"taken", L"fresh"},
         {wrong, exists},
         VK_RETURN,
         PROCESSOR_RENAME,
         L"fresh"},
        {"leaving the name dialog", L"pump", {L"other"}, {}, VK_ESCAPE, PROCESSOR_SKIP, L""},
        {"an empty name", L"", {L""}, {}, VK_RETURN, PROCESSOR_SKIP, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedJob job;
        job.name = c.offered;
        job.questions = {
            {L"pump exists", PROCESSOR_RENAME | PROCESSOR_REWRITE | PROCESSOR_SKIP | PROCESSOR_CANCEL, L""}};
        ProcessorsDlg dlg;
        Prepare(dlg, job);
        std::wstring initial;
        bool hiddenWhileNaming = false;
        std::vector<std::wstring> notices;
        DialogScript s;
        Answer(s, dlg, msgbtn::Rename);
        // The pointer is null while there is no name dialog, so it is tested first. This step runs
        // before anything is typed and therefore sees the name as offered.
        s.when([&] { return dlg.NameDialog() && dlg.NameDialog()->inModalLoop; }).then([&] {
            initial = dlg.NameDialog()->GetText().str();
            hiddenWhileNaming = !dlg.IsWindowVisible();
        });
        for (size_t k = 0; k < c.typed.size(); ++k) {
            const bool last = k + 1 == c.typed.size();
            // One Backspace has to remove the whole offered name, for "fresh" is expected without
            // a trace of "pump". Every run but the last ends with Enter and is refused; the last
            // one ends with the key of the case.
            s.when([&] { return dlg.NameDialog() && dlg.NameDialog()->inModalLoop; })
                .key(VK_BACK)
                .then(type(c.typed[k]))
                .key(last ? c.leave : VK_RETURN);
            // After a refusal the notice is recorded and closed with Enter, and the next turn
            // waits for the name dialog to be back.
            if (!last)
                s.when([&] { return dlg.Notice().inModalLoop; })
                    .then([&] { notices.push_back(dlg.Notice().MainText().str()); })
                    .key(VK_RETURN);
        }
        s.when([&] { return job.asked.load(); }).then([&] { job.release = true; }).start();
        EXPECT_EQ(dlg.DoModal(), 0);
        EXPECT_EQ(initial, c.offered);
        EXPECT_TRUE(hiddenWhileNaming);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(job.answers, std::vector<int>{c.answer});
        // The text has a meaning after a Rename; for Skip it is not looked at.
        if (c.answer == PROCESSOR_RENAME) {
            EXPECT_EQ(job.texts, std::vector<std::wstring>{c.text});
        }
        EXPECT_EQ(dlg.NameDialog(), nullptr);
    }
}

TEST_F(ProcessorsDlgTest, EscapeAsksBeforeItCancels)
{
    struct Case {
        UINT ask;
        uint32_t answer;
        bool cancelled;
    };
    // Home leads to the same question as Escape, so the last two cases must end alike.
    for (const Case c : {Case{VK_ESCAPE, msgbtn::No, false}, Case{VK_ESCAPE, msgbtn::Yes, true},
                         Case{VK_HOME, msgbtn::Yes, true}}) {
        SCOPED_TRACE(c.answer);
        ScriptedJob job;
        ProcessorsDlg dlg;
        Prepare(dlg, job);
        bool runningAfterNo = false;
        DialogScript s;
        // A bar at 10% proves that the worker has started and reported before any key is pressed.
        s.when(BarShows(dlg, L"10%"))
            .key(VK_F2) // swallowed
            .key(c.ask)
            .when([&] { return dlg.CancelQuestion().inModalLoop; })
            .then([&] { DialogScript::press(key_of(dlg.CancelQuestion(), c.answer)); })
            .when([&] { return !dlg.CancelQuestion().inModalLoop; })
            .then([&] {
                // Sampled before the release, since afterwards the job could end at any moment.
                // The release is set after a Yes too, and does not hide a cancel from Run.
                runningAfterNo = job.IsRunning();
                job.release = true;
            })
            .start();
        EXPECT_EQ(dlg.DoModal(), 0);
        EXPECT_EQ(job.sawCancel.load(), c.cancelled);
        if (!c.cancelled) {
            EXPECT_TRUE(runningAfterNo) << "No leaves the job running";
        }
    }
}

TEST_F(ProcessorsDlgTest, TheEndOfTheJobClosesAnOpenCancelQuestion)
{
    ScriptedJob job;
    ProcessorsDlg dlg;
    Prepare(dlg, job);
    // The cancel question is deliberately left without an answer. The end of the job alone has to
    // close it, and that must not count as a cancel.
    script.when(BarShows(dlg, L"10%"))
        .key(VK_ESCAPE)
        .when([&] { return dlg.CancelQuestion().inModalLoop; })
        .then([&] { job.release = true; })
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_FALSE(dlg.CancelQuestion().inModalLoop);
    EXPECT_FALSE(job.sawCancel);
}

TEST_F(ProcessorsDlgTest, ACopyTaskRenamesAnExistingTarget)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "a.dat", "new data");
    // The two contents differ, so the checks at the end can tell whether the old file was
    // overwritten.
    kr7test::write_bytes(dir / "out.dat", "old data");
    fstask::Copy task(false, false, false, {{(dir / "a.dat").wstring(), (dir / "out.dat").wstring()}});
    ProcessorsDlg dlg;
    dlg.tickMs = 10;
    dlg.SetProcessor(L"Copying", &task);
    std::wstring offered;
    Answer(script, dlg, msgbtn::Rename);
    // The offered name is read first, then typed over without a Backspace: typing alone has to
    // replace it.
    script.when([&] { return dlg.NameDialog() && dlg.NameDialog()->inModalLoop; })
        .then([&] { offered = dlg.NameDialog()->GetText().str(); })
        .then(type(L"renamed"))
        .key(VK_RETURN)
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    // The file name is offered without its folder.
    EXPECT_EQ(offered, L"out.dat");
    // The typed name is taken as it is: no ".dat" is added. The new file lands beside the old
    // target, which keeps its content.
    EXPECT_EQ(kr7test::read_bytes(dir / "renamed"), "new data");
    EXPECT_EQ(kr7test::read_bytes(dir / "out.dat"), "old data");
}

// The dialog with its bar, the job's question over it, and the name dialog
// that replaces it, as drawn. With KR7_DIALOG_PNG set to a folder the
// pictures are written there to be looked at.
TEST_F(ProcessorsDlgTest, TheDialogsAreDrawn)
{
    ScriptedJob job;
    // 3 of 4 gives 75%, a fill that can be measured in the picture.
    job.total = 4;
    job.done = 3;
    job.questions = {{L"MEAS_0012.uff exists",
                      PROCESSOR_RENAME | PROCESSOR_REWRITE | PROCESSOR_SKIP | PROCESSOR_CANCEL, L""}};
    ProcessorsDlg dlg;
    dlg.tickMs = 10;
    dlg.SetProcessor(L"Exporting 4 measurements of machine \"Pump 3\" as UFF files", &job);
    std::vector<std::pair<std::string, QImage>> shots;
    CRect barRect, dialogRect;
    const auto shoot = [&](const char* name) {
        // The picture is copied because the screen goes on changing. `name` is captured by value,
        // since it is a parameter that is gone when the step runs.
        return [&, name] { shots.push_back({name, env.Screen().copy()}); };
    };
    // Waits for the bar as well as the question; the box alone could open while the bar still
    // shows an earlier state.
    script.when([&] { return dlg.Question().inModalLoop && dlg.Bar().text == CString(L"75%"); })
        .then([&] {
            // Taken while the dialog is visible, but also used for the last picture, so the dialog
            // must return to the same place after it was hidden.
            dialogRect = placed_in_main(dlg);
            barRect = placed_in_main(dlg.Bar());
        })
        .then(shoot("question"));
    // Escape in the name dialog answers Skip, which lets the job get past its question. The last
    // picture waits until the dialog is visible again.
    Answer(script, dlg, msgbtn::Rename)
        .when([&] { return dlg.NameDialog() && dlg.NameDialog()->inModalLoop; })
        .then(shoot("name"))
        .key(VK_ESCAPE)
        .when([&] { return job.asked.load() && dlg.IsWindowVisible(); })
        .then(shoot("progress"))
        .then([&] { job.release = true; })
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    // The checks below index the third picture.
    ASSERT_EQ(shots.size(), 3u);

    // The bar is filled to three quarters of its width in the last picture.
    const QImage& progress = shots[2].second;
    // At 75% a point 3 pixels inside the right edge is still empty and one 3 pixels inside the
    // left edge is filled. Their colours serve as references for the measurement.
    const COLORREF empty = uitest::pixel_of(progress, barRect.right - 3, barRect.top + barRect.Height() / 2);
    const COLORREF filled = uitest::pixel_of(progress, barRect.left + 3, barRect.top + barRect.Height() / 2);
    EXPECT_NE(empty, filled);
    // The width covered by the fill colour is compared with the whole bar. The tolerance accepts
    // 0.65 to 0.85, which leaves room for a border.
    const CRect fill = uitest::box_of(progress, barRect, filled);
    EXPECT_NEAR(double(fill.Width()) / barRect.Width(), 0.75, 0.1);
    // The dialog stands in the middle of the page and carries its title.
    EXPECT_FALSE(
        uitest::ink_box(progress,
                        CRect(dialogRect.left + 8, dialogRect.top + 8, dialogRect.right - 8, barRect.top),
                        uitest::pixel_of(progress, dialogRect.left + 4, dialogRect.top + 4))
            .IsRectEmpty());
    for (const auto& [title, image] : shots)
        uitest::check_screenshot(image, "processorsdlg-" + title);
    // An empty value counts as not set, so no pictures go to the root folder by mistake.
    if (const char* folder = std::getenv("KR7_DIALOG_PNG"); folder && *folder)
        for (const auto& [title, image] : shots)
            image.save(QString::fromStdString(std::string(folder) + "/processorsdlg-" + title + ".png"),
                       "PNG");
}

} // namespace
