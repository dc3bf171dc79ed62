#pragma once
// The balancing report: an RTF template ("bal1_templ.rtf" for one plane,
// "bal2_templ.rtf" for two) whose placeholders are filled with the values
// and captions of a balancer project, written as <project name>.rtf into the
// report folder. The file is written under a temporary name and takes its
// final name only when it was written whole.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace k7700
{

class ProjectBalancer;
class BalancerVectorSet;

class BalReport
{
  public:
    BalReport() = default;
    virtual ~BalReport() = default;

    // Fills the template found first in `templateDirs` (by default the
    // "KR7template" folder of the work directory, then that of the program
    // folder) and writes the report. False when the folder cannot be made,
    // the project has no name that stays inside it, no template is found or
    // readable (the reason is in LastError), or the file cannot be written.
    bool Create(const std::wstring& folder, const ProjectBalancer* project);
    bool Create(const std::wstring& folder, const ProjectBalancer* project,
                const std::vector<std::wstring>& templateDirs);

    // The text of a template placeholder's keyword; false when the keyword
    // is not handled and the placeholder stays as written. Create() must
    // have set the project (or SetProject).
    bool Replace(const std::string& keyword, std::wstring& text);
    void SetProject(const ProjectBalancer* project);

    // "%s (%s)" of the reason and the path after a failed template read,
    // which Create also shows in a message box.
    const std::wstring& LastError() const { return error_; }

    // Told 0 when the template is filled in, then every fiftieth of it 2
    // more, up to 100: the caller's busy note with its progress bar.
    using Progress = std::function<void(int percent)>;
    void SetProgress(Progress progress) { progress_ = std::move(progress); }
    // The path of the last report written.
    const std::wstring& ReportPath() const { return reportPath_; }

    static std::vector<std::wstring> DefaultTemplateDirs();

    // Draws the vector diagram of one list of a vector set into width x
    // height pixels (0x00RRGGBB, top row first); false when it cannot.
    // `planes` is the rotor's plane count, which names the runs (a list
    // holds the runs of one measuring point, and a sensor may serve both
    // planes). The painter lives on the window side; without one the
    // report has no vector pictures.
    using VectorPainter = std::function<bool(const BalancerVectorSet& vectors, int list, int planes,
                                             int width, int height, std::vector<uint32_t>& pixels)>;
    // `dpiX`, `dpiY`: the screen's pixels per inch; a picture is 4 by 4
    // inches of them.
    void SetVectorPainter(VectorPainter painter, int dpiX = 96, int dpiY = 96);
    // The RTF written in place of a picture keyword ("VECTOR n": the vector
    // picture of plane n - 1, nothing when that plane has no vectors or no
    // painter is set); false for any other keyword.
    bool Picture(const std::string& keyword, std::string& rtf);

  private:
    std::wstring RunText(int run, int point) const;
    std::wstring MassText(double mass, double angle) const;
    std::wstring QualityText(double unbalance, double quality) const;
    std::wstring DfText(int trial, int point) const;
    std::wstring DfCaption(int trial, int point, bool numbered) const;
    std::wstring Direction(bool shortForm = false) const;

    bool qualityCaptionUsed_ = false;
    int lastRun_ = -1;
    const ProjectBalancer* project_ = nullptr;
    VectorPainter painter_;
    Progress progress_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    std::wstring error_;
    std::wstring reportPath_;
};

} // namespace k7700
