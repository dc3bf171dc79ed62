#pragma once
// Saving a picture of the screen on the removable data volume: a
// time-stamped name is proposed, the user edits it on the instrument's
// keyboard, invalid or taken names are refused, and the picture is written
// in the format its extension names.

#include "platform/gui/picture.h"
#include "platform/sys/wintime.h"

#include <string>

namespace utils
{

// What picture saving takes from the rest of the program: the data volume,
// the file helpers, the file-name rule, the text-entry dialog, the message
// box and the utility error type. The application installs one at start-up
// (SetSaveImageServices); tests install their own.
class SaveImageServices
{
  public:
    virtual ~SaveImageServices() = default;
    // Prefixes a path relative to the data volume with the volume's root
    // (may ask for the volume); throws the utility error when there is none.
    virtual void ToDataDiscPath(std::wstring& path) = 0;
    // Creates the folder when missing; throws the utility error on failure.
    virtual void CreateDirectory(const std::wstring& path) = 0;
    // Changes the name, when needed, so that directory + name + extension
    // names no existing entry.
    virtual void MakeUniquePath(const std::wstring& directory, std::wstring& name,
                                const std::wstring& extension) = 0;
    // The core's file-name rule.
    virtual bool IsValidFileName(const std::wstring& name) = 0;
    // The text-entry dialog in text mode; true when it ended with OK, the
    // entered text then in `text`.
    virtual bool EditText(const std::wstring& prompt, std::wstring& text, int maxLength,
                          const std::wstring& excluded, const std::wstring& hint) = 0;
    // The message box with one OK button.
    virtual void MsgDlgOk(const std::wstring& text, const std::wstring& detail) = 0;
    // Throws the user's cancellation.
    [[noreturn]] virtual void ThrowUserAbort() = 0;
    // Throws the error of a failed COM call.
    [[noreturn]] virtual void ThrowHResult(const std::wstring& text, const std::wstring& detail,
                                           HRESULT hr) = 0;
    // Called inside a handler: a cancellation passes unchanged, a utility
    // error is wrapped as (text, detail, caught error), anything else passes.
    [[noreturn]] virtual void RethrowWrapped(const std::wstring& text, const std::wstring& detail) = 0;
};

void SetSaveImageServices(SaveImageServices* services);
SaveImageServices* GetSaveImageServices();
// Installs the program's services: the export root (the data volume, asked
// for when a configured one is missing, or the work folder's data folder on
// a machine without one), the file layer, the text-entry dialog and the
// program's message box.
void InstallProgramSaveImageServices();

// "<prefix>_YYYYMMDD_hh_mm_ss".
std::wstring ProposedImageName(const std::wstring& prefix, const sys::SYSTEMTIME& time);

class SaveImageHelper
{
  public:
    // `folder` (relative to the data volume's root) must outlive the helper;
    // `hintFormat` holds one %s for the quoted folder name.
    SaveImageHelper(const std::wstring& folder, std::wstring prefix, std::wstring extension,
                    std::wstring hintFormat, SaveImageServices& services);
    virtual ~SaveImageHelper() = default;

    // With an empty path, asks the user for the file name and stores the full
    // path chosen in it; then writes the object there. Failures leave as the
    // utility error headed "Error while saving image"; a cancellation passes
    // unchanged.
    void Save(std::wstring& path);
    virtual void SaveTo(const std::wstring& path) = 0;

  protected:
    SaveImageServices& services_;

  private:
    std::wstring ChoosePath();

    const std::wstring& folder_;
    std::wstring prefix_;
    std::wstring extension_; // with its dot
    std::wstring hintFormat_;
};

class SaveImageHelperImg : public SaveImageHelper
{
  public:
    // Saves into the "images" folder with the prefix "IMG".
    SaveImageHelperImg(const CImage& picture, std::wstring extension, SaveImageServices& services);
    void SaveTo(const std::wstring& path) override;

  private:
    const CImage& picture_;
};

// Saves the picture under a name the user chooses, with the installed
// services; the page framework passes ".png".
void SaveImage(const CImage& picture, const std::wstring& extension);

} // namespace utils
