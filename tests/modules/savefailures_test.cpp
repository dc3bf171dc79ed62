// What the program says when a save or a write fails on a full disc, kind
// by kind: the cause the failed write met, never the text of an error left
// over from before (a look for a missing file leaves "The system cannot
// find the file specified.") nor that of no error ("The operation
// completed successfully.").

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/iniconfig.h"
#include "core/log/syserror.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/writebudget.h"
#include "model/project/projectrecorder.h"
#include "modules/advbalancer/advproject.h"
#include "modules/analyzer/analyzer.h"
#include "modules/owx/owx_project.h"
#include "platform/sys/winerror.h"
#include "tests/files/utils_testutil.h"
#include "tests/modules/analyzer/analyzer_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/save_faults.h"
#include "tests/support/save_kinds.h"
#include "text/errortexts.h"

namespace
{

namespace fs = std::filesystem;

constexpr const wchar_t* kDiscFull = L"There is not enough space on the disk.";
// The core's code for it, which the shared error of a failed save reads.
constexpr const wchar_t* kNoSpace = L"Not enough space";

// The analyser's project with point 3 open, a record in one of its cells
// and its structure changed, so that a save writes the script.
struct AnalyserWithChanges {
    explicit AnalyserWithChanges(const fs::path& root)
    {
        EXPECT_TRUE(analyzertest::make_project(root));
        int error = -1;
        std::vector<CString> errors;
        EXPECT_TRUE(analyzer.OpenProject(root.wstring().c_str(), analyzertest::kProject, &error, &errors));
        EXPECT_TRUE(analyzer.OpenSet(3));
        EXPECT_TRUE(buftest::commit_time(*analyzer.GetActualBuffers()->front(), 1.0, 40, false));
        EXPECT_EQ(analyzer.GetProject()->RenameItem(3, 5, "renamed", 0, true), 0);
    }
    Analyzer analyzer;
};

std::wstring told_by(const RecordingMessageBox& box)
{
    std::wstring all;
    for (const RecordingMessageBox::Shown& s : box.shown)
        all += s.text + L" | " + s.detail + L"\n";
    return all;
}

struct FailingSave {
    const char* name;
    // Runs the kind's save on a full disc (a stale error standing before
    // it) and gives what the program tells of it.
    std::function<std::wstring(const fs::path& dir)> failOnFullDisc;
    const wchar_t* cause;
};

// What the deflection-shape page shows of the exception `save` throws: the
// text of its code and the exception's text.
std::wstring owx_failure_text(const std::function<void()>& save)
{
    try {
        save();
    } catch (const owx::Exception& e) {
        return ErrorCodeText(e.Code()).str() + L" | " + sys::utf8_to_wide(e.what());
    }
    return L"saved";
}

// Before each save: the last error a look for a missing file leaves.
void leave_stale_error()
{
    sys::SetLastError(sys::ERROR_FILE_NOT_FOUND);
}

const FailingSave kFailingSaves[] = {
    // The analyser page's "Writing error" box names the cause above its
    // question.
    {"analyser save",
     [](const fs::path& dir) {
         AnalyserWithChanges open(dir);
         leave_stale_error();
         kr7test::FullDisc full(0);
         EXPECT_FALSE(open.analyzer.SaveSet());
         return GetLastErrorText();
     },
     kDiscFull},
    // Closing the project after it: the box of the project's save.
    {"analyser close",
     [](const fs::path& dir) {
         AnalyserWithChanges open(dir);
         RecordingMessageBox box;
         leave_stale_error();
         kr7test::FullDisc full(0);
         open.analyzer.CloseProject();
         return told_by(box);
     },
     kNoSpace},
    // Continuous saving that starts with the script to write: its log.
    {"continuous saving",
     [](const fs::path& dir) {
         AnalyserWithChanges open(dir);
         MainLogCapture log;
         k7700::WriteBudget::Instance().Start(true, 0, 0, false);
         {
             leave_stale_error();
             kr7test::FullDisc full(0);
             open.analyzer.StartContinuousSaving(false);
         }
         open.analyzer.StopContinuousSaving();
         k7700::WriteBudget::Instance().Start(false, 0, 0, false);
         return sys::utf8_to_wide(log.Text());
     },
     kNoSpace},
    // The advanced balancer page shows the shared error of its save's code.
    {"advanced balancer save",
     [](const fs::path& dir) {
         k7700::AdvBalancerProject project;
         EXPECT_EQ(project.SaveAs((dir / "adv").wstring()), 0);
         project.SetTrialWeight(1, 2.0, 0.5);
         RecordingMessageBox box;
         leave_stale_error();
         kr7test::FullDisc full(0);
         EXPECT_FALSE(utils::ShowOnError(project.Save(), L"Error while saving project", L"adv balancer"));
         return told_by(box);
     },
     kNoSpace},
    // The record writer keeps the cause of its failed block for the page.
    {"record write",
     [](const fs::path& dir) {
         const std::wstring records = dir.wstring();
         EXPECT_EQ(k7700::ProjectRecorder::CreateRecordDir(records, L"rec"), 0);
         fs::create_symlink("/dev/full", dir / "rec" / "data"); // the full disc
         k7700::ProjectRecorder recorder;
         EXPECT_EQ(recorder.Open(records, L"rec"), 0);
         EXPECT_EQ(recorder.BeginWrite(recorder.GetInfo().header), 0);
         leave_stale_error();
         const char block[64] = {};
         EXPECT_FALSE(recorder.WriteData(block, sizeof block));
         return GetLastErrorText();
     },
     kDiscFull},
    // The deflection-shape page shows the text of the exception's code above
    // the exception's own text: the cause.
    {"deflection-shape save",
     [](const fs::path& dir) {
         owx::Project project;
         project.Create((dir / "shape").wstring());
         leave_stale_error();
         kr7test::FullDisc full(0);
         return owx_failure_text([&] { project.Save(); });
     },
     kDiscFull},
    // The settings file: "Settings not saved" with the cause.
    {"settings save",
     [](const fs::path& dir) {
         savekinds::SettingsOf records;
         IniConfig store(records.Pointers());
         store.SetPaths((dir / "KR7.cfg").wstring(), (dir / "Profiles").wstring());
         EXPECT_TRUE(store.Save());
         records.globals.record = L"changed";
         RecordingMessageBox box;
         leave_stale_error();
         kr7test::FullDisc full(0);
         EXPECT_FALSE(store.Save());
         return told_by(box);
     },
     kDiscFull},
};

TEST(SaveFailures, EachKindSaysTheCauseItsFailedWriteMetOnAFullDisc)
{
    for (const FailingSave& kind : kFailingSaves) {
        SCOPED_TRACE(kind.name);
        kr7test::TempDir dir;
        const std::wstring told = kind.failOnFullDisc(dir.path());
        const std::string text = sys::wide_to_utf8(told);
        EXPECT_NE(told.find(kind.cause), std::wstring::npos) << text;
        EXPECT_EQ(told.find(L"cannot find"), std::wstring::npos) << text;
        EXPECT_EQ(told.find(L"successfully"), std::wstring::npos) << text;
    }
}

// A failure that met no system error says nothing more than its own text.
TEST(SaveFailures, AFailureWithoutASystemErrorAddsNoSystemText)
{
    sys::SetLastError(sys::ERROR_SUCCESS);
    const std::shared_ptr<utils::UtilsError> error = utils::MakeError(24);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetTexts(), std::deque<std::wstring>{L"Writing error"});
    EXPECT_EQ(utils::UtilsErrorWinError(L"Writing error", 0u).GetTexts(),
              std::deque<std::wstring>{L"Writing error"});
    EXPECT_EQ(GetLastErrorText(), L"");
}

} // namespace
