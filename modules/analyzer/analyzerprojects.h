#pragma once
// The projects of the analyser page's four modules (analyser, route, run-up,
// octave): which folder, titles and order file a module uses, the rows of
// its project list (date, measured-state mark, level and lock words, the
// not-on-disc mark of a route), and the project operations on whole project
// folders. Projects are folders of the module's data directory holding an
// analyser project script; the data disc holds the module's folder of the
// same name, through which the PC program and the instrument exchange them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/project/item.h"
#include "model/project/projectmanager.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

namespace k7700
{
class ProjectAnalyser;
}

// What the module type decides on the analyser page.
struct AnalyzerMode {
    int32_t modul = 0;
    bool isAnalyzer = false, isRoute = false, isRunup = false, isSound = false;
    const wchar_t* folder = L"";    // the module folder, in the data directory and on the disc
    const wchar_t* orderFile = L""; // the project-list order file in the "Sort" folder
    CString listTitle, itemWord, moduleTitle;
};
// The mode of a module type (1 analyser, 2 route, 3 run-up, 9 octave); any
// other type gives a mode with no flag and empty texts.
AnalyzerMode analyzer_mode(int32_t modul);

// One row of the project list.
struct AnalyzerProjectRow {
    std::wstring name;
    sys::FILETIME time{}; // last change of the script, else now
    std::wstring mark;    // route: the measured-state mark
    std::wstring info;    // level word, not-on-disc mark, lock word
    bool locked = false;
};

// The measured-state mark of a status byte of the project summary: "" when
// nothing is measured, "!" when something measured is flagged, else "✓"
// for all and "•" for some measured.
std::wstring measured_state_mark(uint8_t status);

class AnalyzerProjects : public k7700::ProjectManagerForDirectories
{
  public:
    // `dataDir`: the program's data directory; the module's folder in it
    // becomes the root.
    AnalyzerProjects(const AnalyzerMode& mode, const std::wstring& dataDir);

    const AnalyzerMode& Mode() const { return mode_; }
    // The project folders, sorted without regard to letter case; a
    // leftover "script.qlx" of the PC program is deleted from each. Other
    // sub-folders (the user's own) are left out.
    std::vector<std::wstring> ListNames() const;
    // The sub-folder `name` holds a project: its script, or the script's
    // previous version or temporary copy.
    bool IsProjectFolder(const std::wstring& name) const;
    AnalyzerProjectRow ReadRow(const std::wstring& name) const;
    // The not-on-disc state of a route: the disc is there and its folder of
    // the route is missing or holds the change mark "script.kr7".
    bool IsNotOnDisc(const std::wstring& name) const;

    // The template of a new item of `type` (0 root ... 3 measurement), its
    // default-name base and its name prompt; false for another type.
    bool PrepareNewItem(int type, bool bump, k7700::k7700_item& item, CString& title, CString& prompt) const;

    // Gives the root template of a new project what it needs beyond its
    // name (a bump test's settings); false stops the creation.
    using EditRoot = std::function<bool(k7700::k7700_item& root)>;
    // Adds items under the new root before the project's first save.
    using FillProject = std::function<void(k7700::ProjectAnalyser& project, const k7700::k7700_item& root)>;
    // A new project whose root has the type `level` (0, 1 or 2): the
    // name's check code, 9 when it exists, else the creation's result.
    // `edit` runs once the name has passed; when it stops, nothing is made,
    // `stopped` (when given) is set and the result is kProjectFailed.
    int32_t CreateLevel(const std::wstring& name, int level, bool bump, const EditRoot& edit = {},
                        const FillProject& fill = {}, bool* stopped = nullptr);
    // ProjectManager: a route in the route mode, else a single set.
    int32_t CreateProject(const std::wstring& name) override;
    // A locked project is refused (33) and stays.
    int32_t RenameProject(const std::wstring& oldName, const std::wstring& newName) override;
    int32_t DeleteProject(const std::wstring& name) override;
    // Deletes the measured data and keeps the tree; a locked project is
    // refused.
    int32_t ClearProject(const std::wstring& name) override;
    bool HasContent(const std::wstring& name) override;
    bool IsLocked(const std::wstring& name) const;
    int32_t SetLocked(const std::wstring& name, bool locked);
    // The root's type, 3 when it cannot be read; *bump when the root is a
    // point with bump-test settings.
    int RootLevel(const std::wstring& name, bool* bump) const;

  private:
    AnalyzerMode mode_;
};
