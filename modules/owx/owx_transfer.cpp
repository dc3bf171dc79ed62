/*
 * Builds lists of source and target path pairs and hands them to the progress dialog as copy
 * tasks. The manager first asks for the data disc, then constructs an exporter or importer, whose
 * MakePairs fills the list during construction, and runs it if there are pairs. The importer adds
 * steps around a copied file: it makes the project folder before, deletes the source after, and
 * reads the project's name from the target path. Project folders go another way, through
 * DiscExchange, which passes them on to the program's own data-disc functions.
 */
#include "modules/owx/owx_transfer.h"

#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "files/datadisc.h"
#include "modules/owx/owx_project.h"
#include "platform/sys/wformat.h"
#include "text/langtexts.h"

namespace owx
{
namespace
{

// The names of a folder's entries that match the pattern, by name.
std::vector<std::wstring> EntryNames(const std::wstring& folder, const std::wstring& pattern)
{
    // The sort decides the numbering of exported files, because Exporter::MakePairs gives out
    // suffixes by position in this list.
    k7700::DirEntries entries;
    k7700::list_dir(entries, folder, pattern);
    k7700::sort_dir_entries(entries);
    std::vector<std::wstring> names;
    for (const auto& entry : entries)
        names.emplace_back(entry.cFileName);
    return names;
}

// The name without the part from its last "." on.
std::wstring StemOf(const std::wstring& name)
{
    // "a.b.owx" gives "a.b", and ".owx" gives an empty stem, which is left to the importer's name
    // check.
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

} // namespace

// ----------------------------------------------------------------- exporter

Exporter::Exporter(const std::wstring& root, const std::wstring& targetFolder,
                   const std::vector<std::wstring>& names)
    : Copy(true, false, true, MakePairs(root, targetFolder, names))
{
}

fstask::Copy::Pairs Exporter::MakePairs(const std::wstring& root, const std::wstring& targetFolder,
                                        const std::vector<std::wstring>& names)
{
    Pairs pairs;
    for (const std::wstring& name : names) {
        // The name serves both as a folder below the root and as a file name on the disc, so an
        // invalid one is dropped before a path is built from it.
        if (!k7700::is_valid_file_name(name))
            continue;
        const std::wstring dataDir = DataDir(k7700::join_path(root, name));
        const std::vector<std::wstring> entries = EntryNames(dataDir, L"*");
        // Position 0 keeps the plain name: three entries of project P go to P.dsd, P_1.dsd and
        // P_2.dsd. An empty data folder adds no pair.
        for (size_t j = 0; j < entries.size(); ++j) {
            std::wstring target = name;
            if (j > 0)
                target += L"_" + std::to_wstring(j);
            target += L".dsd";
            pairs.emplace_back(k7700::join_path(dataDir, entries[j]), k7700::join_path(targetFolder, target));
        }
    }
    return pairs;
}

// ----------------------------------------------------------------- importer

Importer::Importer(const std::vector<std::wstring>& sourceFolders, const std::wstring& root)
    : Copy(false, false, false, MakePairs(sourceFolders, root))
{
}

fstask::Copy::Pairs Importer::MakePairs(const std::vector<std::wstring>& sourceFolders,
                                        const std::wstring& root)
{
    Pairs pairs;
    for (const std::wstring& folder : sourceFolders) {
        for (const std::wstring& name : EntryNames(folder, L"*.owx")) {
            const std::wstring project = StemOf(name);
            if (!k7700::is_valid_file_name(project))
                continue;
            pairs.emplace_back(k7700::join_path(folder, name), MeshFile(k7700::join_path(root, project)));
        }
    }
    return pairs;
}

void Importer::OnBeforeCopy(const std::wstring& /*source*/, const std::wstring& target)
{
    // The imported name may belong to a project that does not exist yet, and its mesh file needs
    // the folder first.
    const std::wstring folder = k7700::GetParentDirectory(target);
    if (!k7700::is_dir(folder))
        Throw(k7700::create_dirs(folder));
}

void Importer::OnAfterCopy(const std::wstring& source, const std::wstring& /*target*/)
{
    k7700::delete_file_code(source, nullptr);
}

void Importer::SetNameFrom(const std::wstring& target, std::wstring& name)
{
    // The target's own file name does not tell projects apart, so the name comes from the folder
    // above it: root/A/mesh gives A.
    name = k7700::file_name(k7700::GetParentDirectory(target));
}

std::wstring Importer::ExistsText()
{
    const std::wstring quoted = L"\"" + name_ + L"\"";
    return sys::wformat(lang::OWX::ProjectExists().c_str(), quoted.c_str()) + L"\n" +
           lang::OWX::RewriteGeometryQuestion();
}

bool Importer::Rename(std::wstring& target)
{
    // Two steps up from root/A/mesh is the root, so the text B leads to root/B/mesh.
    const std::wstring projects = k7700::GetParentDirectory(k7700::GetParentDirectory(target));
    target = MeshFile(k7700::join_path(projects, GetText()));
    return true;
}

// ------------------------------------------------------------------ manager

void Manager::Export(const std::vector<std::wstring>& names)
{
    if (transferUi == nullptr)
        return;
    const std::wstring disc = transferUi->GetFlashDiscPathPrompt();
    if (disc.empty())
        return;
    const std::wstring target = k7700::join_path(disc, flashFolder);
    if (!k7700::is_dir(target))
        k7700::create_dirs(target);
    Exporter exporter(root, target, names);
    if (exporter.HasPairs())
        transferUi->RunProcessor(exporter, lang::Messages::SavingToQLx());
}

void Manager::ImportFromFlash()
{
    // The base class's import comes first and also runs when there is no window side to ask for a
    // disc.
    ProjectManagerForDirectories::ImportFromFlash();
    if (transferUi == nullptr)
        return;
    const std::wstring disc = transferUi->GetFlashDiscPathPrompt();
    if (disc.empty())
        return;
    // Geometry files are taken from the disc's top folder as well as from the module's folder on
    // it.
    Importer importer({disc, k7700::join_path(disc, flashFolder)}, root);
    if (importer.HasPairs())
        transferUi->RunProcessor(importer, lang::Messages::LoadingFromQlx());
}

// ------------------------------------------------------------ disc exchange

void DiscExchange::ImportProjects(const std::wstring& flashFolder, const std::wstring& root)
{
    ImportProjectsFromFlashDisc(flashFolder, root);
}

bool DiscExchange::CopyDir(const std::wstring& source, const std::wstring& flashFolder)
{
    // Either kind of separator counts: "D:/owx/A" is split into the parent "D:/owx" and the name
    // "A". A path without a separator has no parent to copy from and is refused.
    const size_t cut = source.find_last_of(L"/\\");
    if (cut == std::wstring::npos)
        return false;
    return CopyDirToFlashDisc(flashFolder, source.substr(0, cut), {source.substr(cut + 1)});
}

void DiscExchange::PrepareDir(const std::wstring& flashFolder, const std::wstring& name)
{
    PrepareFlashDiscDir(flashFolder, name);
}

} // namespace owx
