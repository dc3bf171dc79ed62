#pragma once
// The project folders of the advanced balancer ("KR7advbalancer"): a new
// project starts from the default settings with the units, detection, angle
// counting and sampling of the instrument's balancer record; a copy takes
// the source's settings only; clearing drops the runs and keeps the
// settings.

#include <functional>

#include "model/project/balancerrecords.h"
#include "model/project/projectmanager.h"

namespace k7700
{

class AdvBalancerProjectManager : public ProjectManagerForDirectories
{
  public:
    static constexpr const wchar_t* kFolder = L"KR7advbalancer";

    // Gives a new project's units as they stand when it is made.
    using Defaults = std::function<BalancerRecord()>;

    // `record` (not owned, may be null) gives new projects their units.
    explicit AdvBalancerProjectManager(const BalancerRecord* record);
    explicit AdvBalancerProjectManager(Defaults defaults) : defaults_(std::move(defaults)) {}

    int32_t CreateProject(const std::wstring& name) override;
    int32_t CopyProject(const std::wstring& source, const std::wstring& name) override;
    int32_t ClearProject(const std::wstring& name) override;
    // A project that loads and holds runs.
    bool HasContent(const std::wstring& name) override;
    std::wstring ProjectPath(const std::wstring& name) const { return PathOf(name); }

  private:
    Defaults defaults_;
};

} // namespace k7700
