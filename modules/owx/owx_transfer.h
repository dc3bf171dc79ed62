#pragma once
// Exchange with a PC through the data disc: the data file of each exported
// project becomes a ".dsd" file on the disc; geometry files "*.owx" on the
// disc are moved into the project folders as their "mesh" files.

#include <string>
#include <vector>

#include "files/copytask.h"
#include "model/project/projectmanager.h"

namespace owx
{

class Exporter : public fstask::Copy
{
  public:
    // The entries of each project's data folder become P.dsd, P_1.dsd, ...
    // in the target folder.
    Exporter(const std::wstring& root, const std::wstring& targetFolder,
             const std::vector<std::wstring>& names);

    static Pairs MakePairs(const std::wstring& root, const std::wstring& targetFolder,
                           const std::vector<std::wstring>& names);
};

class Importer : public fstask::Copy
{
  public:
    // Every "*.owx" file N of the source folders goes to root/stem of N/mesh.
    Importer(const std::vector<std::wstring>& sourceFolders, const std::wstring& root);

    // A file whose stem is no plain folder name ("..", "", one with a
    // separator) is left out, so that no target lies outside the root.
    static Pairs MakePairs(const std::vector<std::wstring>& sourceFolders, const std::wstring& root);

  protected:
    // Creates the project folder when missing.
    void OnBeforeCopy(const std::wstring& source, const std::wstring& target) override;
    // Deletes the source: the import moves the files.
    void OnAfterCopy(const std::wstring& source, const std::wstring& target) override;
    // The project's name.
    void SetNameFrom(const std::wstring& target, std::wstring& name) override;
    std::wstring ExistsText() override;
    bool CanRename() override { return false; }
    bool Rename(std::wstring& target) override;
};

// The project folders' exchange with the module's folder on the data disc,
// through the program's data-disc operations: the folders the PC prepared
// come in, a project's folder goes out, and a changed project is marked
// there for the PC.
class DiscExchange : public k7700::IFlashDiscExchange
{
  public:
    void ImportProjects(const std::wstring& flashFolder, const std::wstring& root) override;
    bool CopyDir(const std::wstring& source, const std::wstring& flashFolder) override;
    void PrepareDir(const std::wstring& flashFolder, const std::wstring& name) override;
};

// What the transfers need of the window side.
class ITransferUi
{
  public:
    virtual ~ITransferUi() = default;
    // Asks for the data disc and waits; empty when the user cancelled.
    virtual std::wstring GetFlashDiscPathPrompt() = 0;
    // Runs the task modally in the progress dialog titled `title`.
    virtual void RunProcessor(Processor& processor, const std::wstring& title) = 0;
};

} // namespace owx
