#pragma once
// The analyser's long jobs that move data between data folders, each run
// behind the progress dialog:
// - AnalyzerBufExporter writes buffers as a new project: a measuring point
//   at the top with one measurement per buffer and its current record.
// - AnalyzerCopier copies whole projects, by name, into another folder.
// - SetCopier copies chosen measuring points of the open project, each as a
//   project of its own named after the point.
// Copies keep the tree and settings but no measured data.

#include <cstdint>
#include <string>
#include <vector>

#include "files/processor.h"
#include "model/project/measpoint.h"
#include "platform/sys/cstring.h"

namespace k7700
{
class DataBuffer;
class ProjectAnalyser;
} // namespace k7700

class AnalyzerBufExporter : public Processor
{
  public:
    ~AnalyzerBufExporter() override;

    // Copies the four; the buffers are not owned.
    void Init(const wchar_t* folder, const wchar_t* name, const k7700::MeasPointSettings& pointSettings,
              const std::vector<k7700::DataBuffer*>& buffers);
    // The whole export into folder/name: 0, or 24 when anything failed (a
    // partly written folder is deleted; an existing folder is not touched).
    // The buffers stay marked unsaved in their own project.
    static int32_t WriteProject(const std::wstring& folder, const std::wstring& name,
                                const k7700::MeasPointSettings& pointSettings,
                                const std::vector<k7700::DataBuffer*>& buffers);

  protected:
    void Run() override;

  private:
    std::wstring folder_;
    std::wstring name_;
    k7700::MeasPointSettings pointSettings_;
    std::vector<k7700::DataBuffer*> buffers_;
};

class AnalyzerCopier : public Processor
{
  public:
    ~AnalyzerCopier() override;

    // Borrowed: the caller keeps them alive while the job runs.
    void Init(const std::vector<std::wstring>* names, const std::wstring* sourceFolder,
              const std::wstring* targetFolder);
    const wchar_t* GetName() override { return current_.empty() ? nullptr : current_.c_str(); }
    bool IsNameFree(const std::wstring& name) override;

  protected:
    void Run() override;

  private:
    const std::vector<std::wstring>* names_ = nullptr;
    const std::wstring* sourceFolder_ = nullptr;
    const std::wstring* targetFolder_ = nullptr;
    std::wstring current_;
};

class SetCopier : public Processor
{
  public:
    ~SetCopier() override;

    // Borrowed: the caller keeps them alive while the job runs.
    void Init(const std::vector<int32_t>* ids, k7700::ProjectAnalyser* source,
              const std::wstring* targetFolder);
    const wchar_t* GetName() override { return current_.IsEmpty() ? nullptr : current_.GetString(); }
    bool IsNameFree(const std::wstring& name) override;

  protected:
    void Run() override;

  private:
    const std::vector<int32_t>* ids_ = nullptr;
    k7700::ProjectAnalyser* source_ = nullptr;
    const std::wstring* targetFolder_ = nullptr;
    CString current_;
};
