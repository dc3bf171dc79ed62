/*
 * Builds, logs and shows the errors of the utility layer. Constructors write the technical detail
 * to the main log and keep only user texts, which Show passes to the installed message box.
 * MakeError turns a core result code into such an error, and ThrowOnError and ShowOnError build on
 * it. RunReportingErrors is the outermost catch, where an exception ends as a message.
 */
#include "files/utilserror.h"

#include <atomic>
#include <exception>

#include "core/base/exceptions.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"
#include "text/errortexts.h"
#include "text/langtexts.h"

namespace utils
{

namespace
{

// Atomic, so the box can be set on one thread while another reads it; the pointer's target has to
// outlive its use.
std::atomic<MessageBox*> g_box{nullptr};

constexpr int kInterfaceErrorCount = 34;
constexpr int kUnknownCode = 13;

void log_line(const std::wstring& line)
{
    if (!line.empty())
        MainLog.LogFormat(0, L"%s", line.c_str());
}

// Returns one of its arguments by reference, so the result must not outlive them.
const std::wstring& detail_or_text(const std::wstring& text, const std::wstring& detail)
{
    return detail.empty() ? text : detail;
}

// The code is added to the first id, so the InterfaceError ids have to stay consecutive and in
// code order.
lang::TextId interface_error_id(int code)
{
    if (code < 0 || code >= kInterfaceErrorCount)
        code = kUnknownCode;
    return static_cast<lang::TextId>(static_cast<int>(lang::TextId::InterfaceError_NoError) + code);
}

// The text that the COM error object gives for an HRESULT: the system's
// message of the code (or of a Win32 code carried in it), else the
// fallback of the error texts ("IDispatch error #%d", "Unknown error 0x%0lX").
std::wstring hresult_message(int32_t hr)
{
    return HResultText(static_cast<uint32_t>(hr)).str();
}

void show(const std::wstring& text, const std::wstring& detail)
{
    // Loads the pointer once, so a box removed meanwhile cannot turn it null between test and
    // call.
    if (MessageBox* box = g_box.load())
        box->MsgDlgOk(text, detail);
}

} // namespace

// =============================================================== the errors

UtilsError::UtilsError(const std::wstring& text, const std::wstring& detail)
{
    log_line(detail_or_text(text, detail));
    AddText(text);
}

UtilsError::UtilsError(const std::wstring& text, const std::wstring& detail, const UtilsError& cause)
    : UtilsError(text, detail)
{
    // The cause logged itself when it was built, so only its texts are taken over here.
    for (const std::wstring& t : cause.texts_)
        AddText(t);
}

void UtilsError::PushFront(const std::wstring& text)
{
    if (!text.empty())
        texts_.push_front(text);
}

void UtilsError::AddText(const std::wstring& text)
{
    if (!text.empty())
        texts_.push_back(text);
}

std::wstring UtilsError::GetText(const std::wstring& separator) const
{
    std::wstring joined;
    for (size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += texts_[i];
    }
    return joined;
}

// The first text becomes the main text: with "A", "B", "C" the box shows "A" and the detail "B",
// line feed, "C".
void UtilsError::Show() const
{
    if (texts_.empty())
        return;
    std::wstring detail;
    for (size_t i = 1; i < texts_.size(); ++i) {
        if (i > 1)
            detail += L'\n';
        detail += texts_[i];
    }
    show(texts_.front(), detail);
}

UtilsErrorWinError::UtilsErrorWinError(const std::wstring& text, const std::wstring& detail, uint32_t code)
{
    // No system error, no system message.
    const std::wstring message = CauseText(code);
    MainLog.LogFormat(0, L"%s / 0x%x / %s", detail_or_text(text, detail).c_str(), code, message.c_str());
    // AddText drops an empty message, so code 0 leaves just the headline.
    AddText(text);
    AddText(message);
}

// The last error is read before the other constructor looks up texts or logs, which could change
// it.
UtilsErrorWinError::UtilsErrorWinError(const std::wstring& text, const std::wstring& detail)
    : UtilsErrorWinError(text, detail, sys::GetLastError())
{
}

UtilsErrorWinError::UtilsErrorWinError(const std::wstring& text, uint32_t code)
    : UtilsErrorWinError(text, std::wstring(), code)
{
}

UtilsErrorHR::UtilsErrorHR(const std::wstring& text, const std::wstring& detail, int32_t hr) : hr_(hr)
{
    const std::wstring message = hresult_message(hr);
    MainLog.LogFormat(0, L"%s / %s (%x)", detail_or_text(text, detail).c_str(), message.c_str(),
                      static_cast<uint32_t>(hr));
    AddText(text);
    // The HRESULT is shown in hexadecimal after its message, so the user can quote it.
    AddText(sys::wformat(L"%s (%x)", message.c_str(), static_cast<uint32_t>(hr)));
}

void set_message_box(MessageBox* box)
{
    g_box.store(box);
}

void ShowMessage(const std::wstring& text, const std::wstring& detail)
{
    show(text, detail);
}

// ============================================================ result codes

std::wstring InterfaceErrorText(int code)
{
    return lang::text(interface_error_id(code));
}

std::wstring InterfaceErrorDefaultText(int code)
{
    return ErrorCodeDefaultText(code).str();
}

std::shared_ptr<UtilsError> MakeError(int code)
{
    if (code == 0)
        return nullptr;
    // Read before anything else can change it.
    const uint32_t lastError = sys::GetLastError();
    const std::wstring headline = InterfaceErrorText(code);
    const std::wstring english = InterfaceErrorDefaultText(code);
    if (code == 1 || code == k7700::kResultFailure || code == k7700::kResultReadFailure ||
        code == k7700::kResultOpenFailure) {
        // A more precise code starts over with its own texts. The recursion ends at a code outside
        // this group or one that comes back unchanged.
        const int precise = k7700::win_error_code(code);
        if (precise != code)
            return MakeError(precise);
        // A failure that left no system error has no system message to add:
        // "The operation completed successfully." would say the opposite.
        if (lastError != sys::ERROR_SUCCESS)
            return std::make_shared<UtilsErrorWinError>(headline, english, lastError);
    }
    return std::make_shared<UtilsError>(headline, english);
}

void ThrowOnError(int code)
{
    // The copy keeps the texts but not the derived type, so a handler for UtilsErrorWinError does
    // not catch it.
    if (std::shared_ptr<UtilsError> error = MakeError(code))
        throw UtilsError(*error);
}

bool ShowOnError(int code, const std::wstring& text, const std::wstring& detail)
{
    const std::shared_ptr<UtilsError> error = MakeError(code);
    if (!error)
        return true;
    // The given text becomes the headline and the code's own texts the detail of the box; `detail`
    // goes to the log only.
    UtilsError(text, detail, *error).Show();
    return false;
}

void RunReportingErrors(const std::function<void()>& action)
{
    try {
        // An empty action is reported like a failure, through the std::exception handler below.
        if (!action)
            throw std::bad_function_call();
        action();
    } catch (const k7700::Exceptions::Exception& e) {
        CString message;
        e.GetMessage(message);
        // The kind of the exception picks the headline: "Warning" for 0, "Error" otherwise.
        show(e.GetKind() != 0 ? lang::Messages::Error() : lang::Messages::Warning(), message.str());
    } catch (const std::exception& e) {
        show(sys::utf8_to_wide(e.what()), std::wstring());
    } catch (...) {
        // Anything else, a UtilsError included, is reported without detail.
        show(lang::Messages::Error(), std::wstring());
    }
}

} // namespace utils
