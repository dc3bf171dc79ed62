// The utility layer's error type: texts, log lines, errors of core result
// codes, showing and reporting.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/base/exceptions.h"
#include "files/utilserror.h"
#include "platform/sys/winerror.h"
#include "tests/files/utils_testutil.h"
#include "tests/support/mainlog_capture.h"

using namespace utils;

TEST(UtilsError, NoErrorForZero)
{
    // Code 0 means success all through: a null error, no throw, and true from ShowOnError without
    // a message.
    EXPECT_EQ(MakeError(0), nullptr);
    EXPECT_NO_THROW(ThrowOnError(0));
    RecordingMessageBox box;
    EXPECT_TRUE(ShowOnError(0, L"text", L"detail"));
    EXPECT_TRUE(box.shown.empty());
}

// A failed write on a full disc reads "Not enough space", nothing more.
TEST(UtilsError, SystemCodesBecomeTheMorePreciseCode)
{
    MainLogCapture log;
    // MakeError reads the pending system error, so it has to be set just before the call. Disk
    // full replaces the text of code 24, and path not found turns 26 into "Invalid Path".
    sys::SetLastError(sys::ERROR_DISK_FULL);
    const auto error = MakeError(24);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetTexts(), std::deque<std::wstring>{L"Not enough space"});

    sys::SetLastError(sys::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(MakeError(26)->GetTexts(), std::deque<std::wstring>{L"Invalid Path"});
}

TEST(UtilsError, AccessDeniedCarriesTheSystemMessage)
{
    MainLogCapture log;
    sys::SetLastError(sys::ERROR_ACCESS_DENIED);
    const auto error = MakeError(26);
    ASSERT_NE(error, nullptr);
    // Access denied does not replace the text of the code: the system message is added as a second
    // entry, and the log line also has the number 0x5.
    EXPECT_EQ(error->GetTexts(),
              (std::deque<std::wstring>{L"File could not be opened", L"Access is denied."}));
    EXPECT_EQ(log.Count("File could not be opened / 0x5 / Access is denied."), 1);
}

TEST(UtilsError, CodesBeyondTheTable)
{
    MainLogCapture log;
    // Values past the table and negative ones take the same fallback, and each call writes its own
    // log line.
    for (int code : {40, 34, -1}) {
        const auto error = MakeError(code);
        ASSERT_NE(error, nullptr) << code;
        EXPECT_EQ(error->GetTexts(), std::deque<std::wstring>{L"Unknown Error"}) << code;
    }
    EXPECT_EQ(log.Count("Unknown error"), 3);
    EXPECT_EQ(InterfaceErrorText(9), L"Item exists");
    EXPECT_EQ(InterfaceErrorText(16), L"Parrent not found");
}

TEST(UtilsError, EmptyTextsAreNeverStored)
{
    MainLogCapture log;
    RecordingMessageBox box;
    // With an empty headline there is no text to show, so Show does nothing, yet the detail still
    // reaches the log.
    const UtilsError quiet(L"", L"only for the log");
    EXPECT_TRUE(quiet.GetTexts().empty());
    quiet.Show();
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(log.Count("only for the log"), 1);

    // 5 is the system's access denied code; with no headline its message becomes the first text.
    const UtilsErrorWinError noHeadline(L"", 5u);
    EXPECT_EQ(noHeadline.GetTexts(), std::deque<std::wstring>{L"Access is denied."});
    UtilsError added(L"a", L"");
    added.AddText(L"");
    added.AddText(L"b");
    EXPECT_EQ(added.GetText(L"|"), L"a|b");
}

TEST(UtilsError, WrappingKeepsTheOutermostFirst)
{
    MainLogCapture log;
    RecordingMessageBox box;
    const UtilsError inner(L"inner", L"inner detail");
    const UtilsError middle(L"middle", L"middle detail", inner);
    const UtilsError outer(L"outer", L"", middle);
    // Each wrapper puts its own text in front of those it takes from the inner error. Show uses
    // the first as the message and joins the rest by line feeds as the detail.
    EXPECT_EQ(outer.GetText(L"\n"), L"outer\nmiddle\ninner");
    outer.Show();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"outer");
    EXPECT_EQ(box.shown[0].detail, L"middle\ninner");
    // A count of one shows that wrapping an error does not log its detail again.
    EXPECT_EQ(log.Count("inner detail"), 1);
    EXPECT_EQ(log.Count("middle detail"), 1);
    EXPECT_EQ(log.Count("outer"), 1); // no detail: the text is logged
}

TEST(UtilsError, CancellationShowsNothing)
{
    RecordingMessageBox box;
    try {
        // Caught through the base type, as calling code would do, the abort carries no texts and
        // Show stays silent.
        throw UtilsErrorUserAbort();
    } catch (const UtilsError& error) {
        EXPECT_TRUE(error.GetTexts().empty());
        error.Show();
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST(UtilsError, ComFailures)
{
    MainLogCapture log;
    // 0x80070005 wraps system error 5, so a system text exists for it. The cast is needed because
    // the value does not fit a positive int32_t.
    const UtilsErrorHR error(L"Saving failed", L"save", static_cast<int32_t>(0x80070005));
    EXPECT_EQ(error.GetHr(), static_cast<int32_t>(0x80070005));
    EXPECT_EQ(error.GetTexts(),
              (std::deque<std::wstring>{L"Saving failed", L"Access is denied. (80070005)"}));
    EXPECT_EQ(log.Count("save / Access is denied. (80070005)"), 1);
    // Without a system text: a dispatch code reads by its number, any other by its code.
    const UtilsErrorHR dispatch(L"x", L"", static_cast<int32_t>(0x80041234));
    // The number is the low word less 0x200: 0x1234 is 4660, and 4660 - 512 = 4148.
    EXPECT_EQ(dispatch.GetTexts().back(), L"IDispatch error #4148 (80041234)");
    const UtilsErrorHR unknown(L"x", L"", static_cast<int32_t>(0x80001234));
    EXPECT_EQ(unknown.GetTexts().back(), L"Unknown error 0x80001234 (80001234)");
}

TEST(UtilsError, ShowOnErrorWrapsTheCodesError)
{
    MainLogCapture log;
    RecordingMessageBox box;
    // The caller's text becomes the message and the text of code 11 moves to the detail; false
    // tells the caller that there was an error.
    EXPECT_FALSE(ShowOnError(11, L"Cannot open project", L"open project"));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Cannot open project");
    EXPECT_EQ(box.shown[0].detail, L"Invalid Path");
    try {
        ThrowOnError(12);
        FAIL() << "no error thrown";
    } catch (const UtilsError& error) {
        EXPECT_EQ(error.GetTexts(), std::deque<std::wstring>{L"Invalid Name"});
    }
}

namespace
{

class FailedCheck : public k7700::Exceptions::Exception
{
  public:
    CString& GetMessage(CString& out) const override
    {
        out = L"Value too large";
        return out;
    }
};

} // namespace

TEST(UtilsError, RunReportingErrorsShowsWhatEscapes)
{
    MainLogCapture log;
    struct Case {
        const char* name;
        std::function<void()> action;
        const wchar_t* text;
        const wchar_t* detail;
    };
    // Validation errors put a severity word in the message and their own text in the detail, while
    // standard exceptions put their text in the message. The UTF-8 bytes C3 A9 must arrive as one
    // wide character. A null action makes std::function throw bad_function_call, and the expected
    // text is the one libstdc++ gives. The utility error shows neither of its own texts.
    const Case cases[] = {
        {"validation error", [] { throw FailedCheck(); }, L"Error", L"Value too large"},
        {"validation warning", [] { throw k7700::Exceptions::Text(L"Check it", 3); }, L"Warning",
         L"Check it"},
        {"standard exception", [] { throw std::runtime_error("disk \xC3\xA9tat"); }, L"disk \u00E9tat", L""},
        {"utility error", [] { throw UtilsError(L"x", L"y"); }, L"Error", L""},
        {"empty action", nullptr, L"bad_function_call", L""},
    };
    for (const Case& c : cases) {
        // A new box for each case keeps the count of one independent of the cases before it.
        RecordingMessageBox box;
        RunReportingErrors(c.action);
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].text, c.text) << c.name;
        EXPECT_EQ(box.shown[0].detail, c.detail) << c.name;
    }
    RecordingMessageBox box;
    // The flag shows that the action has run by the time the call returns, and that success shows
    // no message.
    bool ran = false;
    RunReportingErrors([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(box.shown.empty());
}
