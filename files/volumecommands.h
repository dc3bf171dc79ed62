#pragma once
// Command files on the data volume ("OnStartup*.bat", "OnButton*.cmd", ...):
// each one found is offered to the user, run only when the user agrees, and
// then offered for deletion.
//
// A command file is started as a program of its own with an argument
// vector: the file, the volume's root, the data directory and the install
// directory, each one argument. No shell reads the names, so a path or file
// name with blanks, quotes or shell characters cannot change what is run.

#include <string>

// The questions and notes of the runner; the window side answers them.
class VolumeCommandUi
{
  public:
    virtual ~VolumeCommandUi() = default;
    virtual bool AskYesNo(const std::wstring& text) = 0;
    virtual void ShowOk(const std::wstring& text, const std::wstring& detail) = 0;
    // Around the run of a command file.
    virtual void HideMainWindow() {}
    virtual void ShowMainWindow() {}
};

// The files of `root` matching `pattern`, in name order. `dataDir` and
// `installDir` are passed to each file.
void RunVolumeCommandFiles(const std::wstring& root, const std::wstring& pattern, const std::wstring& dataDir,
                           const std::wstring& installDir, VolumeCommandUi& ui);
// The same on the volume's root; logs "Execute cmd flash no found" without one.
void RunFlashDiscCommands(const std::wstring& pattern, const std::wstring& dataDir,
                          const std::wstring& installDir, VolumeCommandUi& ui);
