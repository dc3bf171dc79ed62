#pragma once
// The project folders of the advanced balancer ("KR7advbalancer"): a new
// project starts from the default settings with the units, detection, angle
// counting and sampling of the instrument's balancer record; a copy takes
// the source's settings only; clearing drops the runs and keeps the
// settings.

#include "model/project/projectmanager.h"

namespace k7700
{

struct BalancerRecord;

class AdvBalancerProjectManager : public ProjectManagerForDirectories
{
  public:
    static constexpr const wchar_t* kFolder = L"KR7advbalancer";

    // `record` (not owned) gives new projects their units.
    explicit AdvBalancerProjectManager(const BalancerRecord* record) : record_(record) {}

    int32_t CreateProject(const std::wstring& name) override;
    int32_t CopyProject(const std::wstring& source, const std::wstring& name) override;
    int32_t ClearProject(const std::wstring& name) override;
    // A project that loads and holds runs.
    bool HasContent(const std::wstring& name) override;
    std::wstring ProjectPath(const std::wstring& name) const { return PathOf(name); }

  private:
    const BalancerRecord* record_;
};

} // namespace k7700
