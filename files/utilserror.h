#pragma once
// The exception of the utility layer. An error carries only texts for the
// user, already translated: the headline first, then its causes (outermost
// first) and system messages. The technical detail of a failure goes to the
// main log when the error is built and is never shown.
//
// Errors are thrown by value and caught by reference. A handler that treats a
// cancellation differently catches UtilsErrorUserAbort first.
//
// Wrapping convention of the operations that call something which may throw:
// re-throw a UtilsErrorUserAbort unchanged, and wrap any other UtilsError in
// a new one made of (context headline, context detail, caught error).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace utils
{

class UtilsError
{
  public:
    UtilsError() = default;
    // Logs the detail (or the text when there is none).
    UtilsError(const std::wstring& text, const std::wstring& detail);
    // As above, then the texts of the cause after the text.
    UtilsError(const std::wstring& text, const std::wstring& detail, const UtilsError& cause);

    // Appends a text when it is not empty.
    void AddText(const std::wstring& text);
    // Puts a text in front, as the new headline, when it is not empty.
    void PushFront(const std::wstring& text);
    // All texts joined with the separator.
    std::wstring GetText(const std::wstring& separator) const;
    const std::deque<std::wstring>& GetTexts() const { return texts_; }
    // The front text as the main text of a message box, the others joined
    // with line feeds as its detail; nothing for an error without texts.
    void Show() const;

  protected:
    std::deque<std::wstring> texts_; // never holds an empty text
};

// A Win32 failure: the code is logged and turned into its system message.
class UtilsErrorWinError : public UtilsError
{
  public:
    UtilsErrorWinError(const std::wstring& text, const std::wstring& detail, uint32_t code);
    // With the calling thread's last Win32 error, read now.
    UtilsErrorWinError(const std::wstring& text, const std::wstring& detail);
    UtilsErrorWinError(const std::wstring& text, uint32_t code);
};

// A COM failure with its HRESULT.
class UtilsErrorHR : public UtilsError
{
  public:
    UtilsErrorHR(const std::wstring& text, const std::wstring& detail, int32_t hr);
    int32_t GetHr() const { return hr_; }

  private:
    int32_t hr_;
};

// The user cancelled: no texts, shows nothing.
class UtilsErrorUserAbort : public UtilsError
{
  public:
    UtilsErrorUserAbort() = default;
};

// The message box of the screen framework, as the utility layer uses it: one
// OK button, a main text and a detail text. The program installs its own;
// without one, errors are logged only.
class MessageBox
{
  public:
    virtual ~MessageBox() = default;
    virtual void MsgDlgOk(const std::wstring& text, const std::wstring& detail) = 0;
};
// Not owned; null removes it.
void set_message_box(MessageBox* box);
// MsgDlgOk through the installed box (nothing without one).
void ShowMessage(const std::wstring& text, const std::wstring& detail);

// The language text of a core result code (section "InterfaceError"); codes
// outside 0 to 33 give the text of 13.
std::wstring InterfaceErrorText(int code);
// Its English default ("Unknown error" outside the table).
std::wstring InterfaceErrorDefaultText(int code);

// The error of a core result code; empty for 0. Codes of a failed system
// call (1, 24, 25, 26) take the more precise code that the thread's last
// Win32 error means, or carry that error as a UtilsErrorWinError.
std::shared_ptr<UtilsError> MakeError(int code);
// Throws MakeError's error as UtilsError; returns for 0.
void ThrowOnError(int code);
// True for 0; otherwise shows the code's error wrapped in (text, detail) and
// answers false.
bool ShowOnError(int code, const std::wstring& text, const std::wstring& detail);
// Runs the action and shows whatever it throws in a message box.
void RunReportingErrors(const std::function<void()>& action);

// Runs the operation; a UtilsError it throws is wrapped in (headline,
// detail), a UtilsErrorUserAbort passes unchanged.
template <typename Operation>
void WithContext(const std::wstring& headline, const std::wstring& detail, Operation operation)
{
    try {
        operation();
    } catch (const UtilsErrorUserAbort&) {
        throw;
    } catch (const UtilsError& error) {
        throw UtilsError(headline, detail, error);
    }
}

} // namespace utils
