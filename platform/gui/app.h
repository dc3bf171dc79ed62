#pragma once
// The application object: the one CWinApp of the program, its main window,
// and the start-up that creates Qt's application object.

#include "platform/gui/msg.h"

#include <string>

class CWnd;

class CWinApp
{
  public:
    // The newest CWinApp constructed is the application (AfxGetApp).
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    CWnd* m_pMainWnd = nullptr;
    std::wstring m_appName;

    // TRUE runs the message loop (Run); FALSE ends the program at once with
    // ExitInstance's value.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the message loop until the main window is destroyed; returns
    // ExitInstance().
    virtual int Run();
    // The last link of the pre-translation chain; FALSE in the base.
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWnd* GetMainWnd() const { return m_pMainWnd; }

    // The layer tells the application that its main window is gone: it is
    // forgotten, and a running message loop ends.
    void OnMainWindowDestroyed();

  private:
    bool running_ = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The program's start: creates the QApplication, puts the numeric locale
// back to "C", then runs the application object's InitInstance and, when it
// returns TRUE, Run. Returns the process exit code (1 without an
// application object).
int AfxWinMain(int argc, char** argv);
