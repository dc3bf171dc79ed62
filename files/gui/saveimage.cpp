/*
 * Asks the user for a file name in the export folder and writes a picture there. SaveImage builds
 * a helper around the installed services and calls Save with an empty path; Save lets ChoosePath
 * settle the name, passes the result to the virtual SaveTo, and sends failures of both through one
 * rethrow. Services must therefore be installed before SaveImage is called, or it throws a
 * logic_error.
 */
#include "files/gui/saveimage.h"

#include "core/base/stamptext.h"
#include "core/fs/filesystem.h"
#include "files/datadisc.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "platform/sys/wformat.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include <QFileInfo>

#include <stdexcept>

namespace utils
{

namespace
{

// Where pictures go on the data volume, and the characters a file name may
// not hold (kept off the keyboard while the name is typed).
const std::wstring kImagesFolder = L"images";
constexpr const wchar_t* kExcludedCharacters = L"/\\|?*<>:\"";
// The limit excludes the extension. A proposed name with the prefix IMG and a four-digit year has
// 21 characters, which leaves room for editing.
constexpr int kMaxNameLength = 49;

// Not owned, and null until services are installed; the object must live as long as it is
// installed.
SaveImageServices* g_services = nullptr;

std::wstring join(const std::wstring& folder, const std::wstring& name)
{
    // An empty folder gives the bare name, since a slash in front would point to the root. Both
    // "a" and "a/" with "b.png" give "a/b.png".
    if (folder.empty() || folder.back() == L'/')
        return folder + name;
    return folder + L'/' + name;
}

bool exists(const std::wstring& path)
{
    // A folder of that name counts as existing too; a link whose target is missing does not.
    return QFileInfo::exists(QString::fromStdWString(path));
}

// The program's own: the data volume, the file layer, the text-entry
// dialog and the message box; failures as the utility error.
class ProgramSaveImageServices final : public SaveImageServices
{
  public:
    // Where every export goes: the data volume, or the work folder's data
    // folder on a machine without one.
    void ToDataDiscPath(std::wstring& path) override { utils::ToExportPath(path); }
    void CreateDirectory(const std::wstring& path) override { utils::CreateDirectory(path); }
    void MakeUniquePath(const std::wstring& directory, std::wstring& name,
                        const std::wstring& extension) override
    {
        utils::MakeUniquePath(directory, name, extension);
    }
    bool IsValidFileName(const std::wstring& name) override { return k7700::is_valid_file_name(name); }
    bool EditText(const std::wstring& prompt, std::wstring& text, int maxLength, const std::wstring& excluded,
                  const std::wstring& hint) override
    {
        const CString excludedText(excluded.c_str());
        CTextEditDlg dialog(CString(prompt.c_str()), CString(text.c_str()), maxLength, &excludedText,
                            CTextEditDlg::kText, CString(hint.c_str()));
        // The caller's text is replaced only on OK, so a cancelled dialog leaves it as it was.
        if (dialog.DoModal() != 1)
            return false;
        text = dialog.GetText().str();
        return true;
    }
    void MsgDlgOk(const std::wstring& text, const std::wstring& detail) override
    {
        ::MsgDlgOk(CString(text.c_str()), CString(detail.c_str()));
    }
    [[noreturn]] void ThrowUserAbort() override { throw UtilsErrorUserAbort(); }
    [[noreturn]] void ThrowHResult(const std::wstring& text, const std::wstring& detail, HRESULT hr) override
    {
        throw UtilsErrorHR(text, detail, hr);
    }
    [[noreturn]] void RethrowWrapped(const std::wstring& text, const std::wstring& detail) override
    {
        // The bare throw raises the exception being handled again so that the clauses can sort it
        // by type; outside a handler it would end the program. The cancellation clause stands
        // first so that the UtilsError clause cannot wrap it. Other types match neither and leave
        // unchanged.
        try {
            throw;
        } catch (const UtilsErrorUserAbort&) {
            throw;
        } catch (const UtilsError& cause) {
            throw UtilsError(text, detail, cause);
        }
    }
};

} // namespace

void SetSaveImageServices(SaveImageServices* services)
{
    g_services = services;
}
SaveImageServices* GetSaveImageServices()
{
    return g_services;
}

void InstallProgramSaveImageServices()
{
    // Built on the first call and kept until the program exits, so the global pointer stays valid;
    // further calls install the same object.
    static ProgramSaveImageServices services;
    g_services = &services;
}

std::wstring ProposedImageName(const std::wstring& prefix, const sys::SYSTEMTIME& t)
{
    // Two-digit padding makes 7:05:09 end in "_07_05_09", so names with one prefix sort by time as
    // plain text.
    return sys::wformat(L"%s_%d%02d%02d_%02d_%02d_%02d", prefix.c_str(), t.wYear, t.wMonth, t.wDay, t.wHour,
                        t.wMinute, t.wSecond);
}

SaveImageHelper::SaveImageHelper(const std::wstring& folder, std::wstring prefix, std::wstring extension,
                                 std::wstring hintFormat, SaveImageServices& services)
    : services_(services), folder_(folder), prefix_(std::move(prefix)), extension_(std::move(extension)),
      hintFormat_(std::move(hintFormat))
{
}

std::wstring SaveImageHelper::ChoosePath()
{
    sys::SYSTEMTIME now;
    sys::GetLocalTime(now);
    // A copy, because ToDataDiscPath rewrites its argument; folder_ stays relative and is the form
    // shown in the hint.
    std::wstring folder = folder_;
    services_.ToDataDiscPath(folder);
    services_.CreateDirectory(folder);
    std::wstring name = ProposedImageName(prefix_, now);
    // This makes only the first proposal unique. The user may edit it into a taken name, so the
    // loop checks again.
    services_.MakeUniquePath(folder, name, extension_);
    const std::wstring quoted = QuoteText(CString(folder_)).str();
    const std::wstring hint = sys::wformat(hintFormat_.c_str(), quoted.c_str());
    for (;;) {
        // The name goes in and out: after a refusal the user's last text is offered again, not the
        // first proposal. ThrowUserAbort does not return, so the checks below see confirmed text
        // only.
        if (!services_.EditText(lang::Messages::EnterNewName(), name, kMaxNameLength, kExcludedCharacters,
                                hint))
            services_.ThrowUserAbort();
        if (!services_.IsValidFileName(name)) {
            services_.MsgDlgOk(lang::Messages::InvalidName(), std::wstring());
            continue;
        }
        // The extension is added only here, so the check is made on the very path that SaveTo will
        // write.
        const std::wstring path = join(folder, name + extension_);
        if (exists(path)) {
            services_.MsgDlgOk(lang::InterfaceError::ItemExists(), std::wstring());
            continue;
        }
        return path;
    }
}

void SaveImageHelper::Save(std::wstring& path)
{
    try {
        // A path given by the caller skips the dialog and its checks. A chosen path is stored
        // before writing, so the caller has it even when SaveTo fails.
        if (path.empty())
            path = ChoosePath();
        SaveTo(path);
    } catch (...) {
        services_.RethrowWrapped(lang::Messages::ErrSaveImage(), L"Error while saving image");
    }
}

// The base class keeps the folder by reference, which a namespace constant satisfies and a
// temporary would not. The picture is also held by reference and must outlive the helper.
SaveImageHelperImg::SaveImageHelperImg(const CImage& picture, std::wstring extension,
                                       SaveImageServices& services)
    : SaveImageHelper(kImagesFolder, L"IMG", std::move(extension), lang::Messages::ImageStorageDestFmt(),
                      services),
      picture_(picture)
{
}

void SaveImageHelperImg::SaveTo(const std::wstring& path)
{
    const HRESULT hr = picture_.Save(path.c_str());
    if (SUCCEEDED(hr))
        return;
    services_.ThrowHResult(sys::wformat(L"%s (%s)", lang::Messages::ErrSaveImage().c_str(), path.c_str()),
                           sys::wformat(L"Error while saving image (%s)", path.c_str()), hr);
}

void SaveImage(const CImage& picture, const std::wstring& extension)
{
    if (!g_services)
        throw std::logic_error("picture saving has no services installed");
    SaveImageHelperImg helper(picture, extension, *g_services);
    // Left empty so that Save asks for the name.
    std::wstring path;
    helper.Save(path);
}

} // namespace utils
