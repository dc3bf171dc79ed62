/*
 * Registers the application object and drives it from start to exit. Constructing a CWinApp makes
 * it the current one, so one must exist before AfxWinMain looks it up; AfxWinMain then creates the
 * QApplication and calls InitInstance and Run on it.
 */
#include "platform/gui/app.h"

#include "platform/gui/qtlocale.h"
#include "platform/gui/wnd.h"

#include <QApplication>

namespace
{
CWinApp* g_app = nullptr; // user-interface thread
} // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_appName(appName ? appName : L"")
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A newer CWinApp may have taken the slot, and destroying an older one must not clear it.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    // Without a live main window nothing would report its destruction and end the loop, so it is
    // not entered.
    if (QCoreApplication::instance() && m_pMainWnd && m_pMainWnd->m_hWnd) {
        running_ = true;
        QCoreApplication::exec();
        running_ = false;
    }
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWinApp::OnMainWindowDestroyed()
{
    m_pMainWnd = nullptr;
    if (running_)
        QCoreApplication::quit();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    kr7_restore_numeric_locale();
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
