// The long-process dialog with a real worker thread: progress reaches the
// bar, Escape asks before it cancels, the end of the process closes an open
// question, errors are shown with the process's caption, and the USB
// manager is waited for and switched.

#include "ui/dialogs/longprocessdlg.h"

#include "core/fs/longprocess.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "platform/gui/vkeys.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

// Reports its steps, then waits for the test to let it finish (or for the
// cancel flag).
class GatedProcess : public k7700::LongProcess
{
  public:
    GatedProcess() : LongProcess(nullptr) {}
    int Run() override
    {
        ran = true;
        k7700::ILongProcessListener* l = GetListener();
        // Reset hands over the total before the first AddDone. With the default total of 200, the
        // first step of 20 gives the 10% that the scripts wait for, and the last 180 bring the sum
        // to 200, or 100%.
        l->Reset(total);
        for (uint64_t step : steps)
            l->AddDone(step);
        // The process stays here, with the bar at its first value, until a test acts. Leaving on
        // the cancel flag too lets a cancelled process end although nobody sets release.
        while (!release && !Cancelled())
            std::this_thread::yield();
        // The flag is read once, after the loop, so the decision to skip the last steps and the
        // value the tests check later cannot disagree.
        sawCancel = Cancelled();
        if (!sawCancel)
            for (uint64_t step : lastSteps)
                l->AddDone(step);
        return code;
    }

    uint64_t total = 200;
    std::vector<uint64_t> steps{20};
    std::vector<uint64_t> lastSteps{180};
    // Returned by Run unchanged; a value such as 13 stands for a failure that the dialog has to
    // report.
    int code = 0;
    // These are atomic because Run uses them on the worker thread while the script and the test
    // body use them on the other: release goes in, ran and sawCancel come out.
    std::atomic<bool> release{false}, ran{false}, sawCancel{false};
};

// Stands in for the program's message box, so an error is recorded and no window opens that would
// wait for a key.
class RecordingBox : public utils::MessageBox
{
  public:
    void MsgDlgOk(const std::wstring& text, const std::wstring& detail) override
    {
        shown.push_back({text, detail});
    }
    std::vector<std::pair<std::wstring, std::wstring>> shown;
};

// A port whose busy state is changed by the test alone: RegisterCmd only records the command and
// never makes the port busy or idle.
class UsbPort : public UsbCommandPort
{
  public:
    bool IsBusy() override { return busy; }
    void RegisterCmd(int command, int argument) override { commands.push_back({command, argument}); }
    std::atomic<bool> busy{false};
    std::vector<std::pair<int, int>> commands;
};

class LongProcessTest : public testing::Test
{
  protected:
    void SetUp() override { utils::set_message_box(&box); }
    // Both setters keep a pointer to an object that belongs to one test. Clearing them here keeps
    // the next test from reaching an object that is gone.
    void TearDown() override
    {
        utils::set_message_box(nullptr);
        set_usb_command_port(nullptr);
    }
    void Prepare(GuiLongProcessDlg& dlg)
    {
        // The dialog's waits return at once, so the tests do not depend on real time.
        dlg.sleep = [](unsigned) {};
        dlg.SetProcess(L"Copying records", &process);
    }
    // The returned condition keeps a reference to the dialog and the bare text pointer, so both
    // must live until the script has run. The callers pass string literals.
    std::function<bool()> BarShows(GuiLongProcessDlg& dlg, const wchar_t* text)
    {
        return [&dlg, text] { return dlg.Bar().text == CString(text); };
    }

    // Declared first, so the environment exists before the other members and is destroyed after
    // them. Layout 0 is the one with the key legend.
    UiEnvironment env{0};
    RecordingBox box;
    GatedProcess process;
    DialogScript script;
};

TEST_F(LongProcessTest, ProgressReachesTheBarAndTheEndClosesTheDialog)
{
    GuiLongProcessDlg dlg(false);
    Prepare(dlg);
    // Release waits for 10% on the bar, which proves that progress arrived while the process was
    // still running. Without the release Run would not return.
    script.when(BarShows(dlg, L"10%")).then([&] { process.release = true; }).start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(dlg.Bar().text, CString(L"100%"));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(LongProcessTest, TheLegendsEscapeKeyOffersCancelWithItsPicture)
{
    CreateSharedKeyPictures();
    GuiLongProcessDlg dlg(false);
    Prepare(dlg);
    CString label;
    MemoryPicture* picture = nullptr;
    script
        .then([&] {
            const SoftKeyEntry& e = EditKeyLegend().Entry(KeyLegend::kEscapeKey, 0);
            label = e.DisplayText();
            picture = e.picture;
            process.release = true;
        })
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(label, CString(L"Cancel"));
    // If the picture had not been created, both sides of the next comparison could be null and it
    // would pass without proving anything.
    ASSERT_NE(SharedKeyPicture(sharedkey::kStop), nullptr);
    EXPECT_EQ(picture, SharedKeyPicture(sharedkey::kStop));
    FreeSharedKeyPictures();
}

TEST_F(LongProcessTest, NoTotalShowsNoProgress)
{
    process.total = 0;
    process.steps = {5, 5};
    process.lastSteps = {};
    // Released in advance, so the dialog ends without a script. The steps add up to 10 of a total
    // of 0, which gives no percentage to show.
    process.release = true;
    GuiLongProcessDlg dlg(false);
    Prepare(dlg);
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_TRUE(dlg.Bar().text.IsEmpty());
}

TEST_F(LongProcessTest, EscapeAsksBeforeItCancels)
{
    struct Case {
        UINT ask;
        UINT answer; // Enter is Yes, Escape No
        int result;
        bool cancelled;
    };
    // No lets the process finish: result 0 and 100%. Yes stops it at 10% with result 2. The last
    // row shows that Home asks the same question as Escape.
    const Case cases[] = {
        {VK_ESCAPE, VK_ESCAPE, 0, false},
        {VK_ESCAPE, VK_RETURN, 2, true},
        {VK_HOME, VK_RETURN, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ask);
        // Each case needs its own process, because release and sawCancel stay set after a run.
        GatedProcess p;
        GuiLongProcessDlg dlg(false);
        dlg.sleep = [](unsigned) {};
        dlg.SetProcess(L"Deleting", &p);
        DialogScript s;
        // F2 and Enter come first and must neither end the dialog nor stop the process. Release is
        // held back until the question has closed; an earlier end of the process would close the
        // question before the answer key arrives.
        s.when([&] { return dlg.Bar().text == CString(L"10%"); })
            .key(VK_F2)
            .key(VK_RETURN)
            .key(c.ask)
            .when([&] { return dlg.Question().inModalLoop; })
            .key(c.answer)
            .when([&] { return !dlg.Question().inModalLoop; })
            .then([&] { p.release = true; })
            .start();
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(p.sawCancel.load(), c.cancelled);
        EXPECT_EQ(dlg.Bar().text, CString(c.cancelled ? L"10%" : L"100%"));
    }
}

TEST_F(LongProcessTest, TheEndClosesAnOpenQuestionAsNo)
{
    GuiLongProcessDlg dlg(false);
    Prepare(dlg);
    // No key answers the question here. The released process ends behind it, and the outcome must
    // equal a No: result 0 and no cancel seen.
    script.when(BarShows(dlg, L"10%"))
        .key(VK_ESCAPE)
        .when([&] { return dlg.Question().inModalLoop; })
        .then([&] { process.release = true; })
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_FALSE(dlg.Question().inModalLoop);
    EXPECT_FALSE(process.sawCancel);
}

TEST_F(LongProcessTest, AFailureIsShownUnderTheProcessCaption)
{
    for (bool caption : {true, false}) {
        SCOPED_TRACE(caption);
        box.shown.clear();
        GatedProcess p;
        p.code = 13;
        p.release = true;
        if (caption)
            p.SetResultText(L"a.kr7", L"b.kr7", L"Copy");
        GuiLongProcessDlg dlg(false);
        dlg.sleep = [](unsigned) {};
        dlg.SetProcess(L"Copying", &p);
        // The failure code 13 does not become the dialog's result; it shows up only in the message
        // box.
        EXPECT_EQ(dlg.DoModal(), 0);
        ASSERT_EQ(box.shown.size(), 1u);
        const std::wstring headline = utils::InterfaceErrorText(13);
        // With a result text, that text is the main line and the error's headline moves into the
        // detail. Without one, the headline itself is the main line.
        if (caption) {
            EXPECT_EQ(box.shown[0].first, p.GetResultText());
            EXPECT_NE(box.shown[0].second.find(headline), std::wstring::npos);
        } else {
            EXPECT_EQ(box.shown[0].first, headline);
        }
    }
}

TEST_F(LongProcessTest, WaitsForTheUsbManager)
{
    UsbPort port;
    set_usb_command_port(&port);
    GlobalSettings().extUsbDefSetup = 3;
    {
        // Busy, then idle: the process runs once the manager is idle.
        port.busy = true;
        GuiLongProcessDlg dlg(true);
        Prepare(dlg);
        process.release = true;
        // The process is already released, so only the busy port can hold it back in the first
        // step. The second step makes the port idle, and DoModal can then run the process to its
        // end.
        script.then([&] { EXPECT_FALSE(process.ran); }).then([&] { port.busy = false; }).start();
        EXPECT_EQ(dlg.DoModal(), 0);
        EXPECT_TRUE(process.ran);
    }
    // The argument of the second command is the 3 stored in extUsbDefSetup above.
    EXPECT_EQ(port.commands, (std::vector<std::pair<int, int>>{{2, 6}, {2, 3}}));

    // A cancel confirmed while the manager is busy skips the process.
    GatedProcess never;
    // The port stays busy to the end, so the dialog can only finish through the confirmed cancel.
    // A separate process is used because the ran flag of the first one is already true.
    port.busy = true;
    GuiLongProcessDlg dlg(false);
    dlg.sleep = [](unsigned) {};
    dlg.SetProcess(L"Copying", &never);
    DialogScript s;
    s.key(VK_ESCAPE).when([&] { return dlg.Question().inModalLoop; }).key(VK_RETURN).start();
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_FALSE(never.ran);
}

} // namespace
