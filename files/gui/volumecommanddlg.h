#pragma once
// The window side of the data volume's command files: each question is a
// Yes/No message box, each note an OK box, and the main window is hidden
// while a command file runs and shown again (in front) afterwards.

#include <string>

#include "files/volumecommands.h"

class CWnd;

class VolumeCommandDialogs final : public VolumeCommandUi
{
  public:
    // `mainWindow` may be null: nothing is hidden then.
    explicit VolumeCommandDialogs(CWnd* mainWindow) : main_(mainWindow) {}

    bool AskYesNo(const std::wstring& text) override;
    void ShowOk(const std::wstring& text, const std::wstring& detail) override;
    void HideMainWindow() override;
    void ShowMainWindow() override;

  private:
    CWnd* main_;
};

// The command files of the volume's root matching `pattern`, offered with
// these boxes; each one run gets the root, the data folder and the folder
// of the settings file as its arguments.
void RunVolumeCommandsWithDialogs(const std::wstring& root, const std::wstring& pattern, CWnd* mainWindow);
