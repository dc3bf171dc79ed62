#pragma once
// What the machine says about itself: the processor name and the computer's
// manufacturer and model. Read from /proc/cpuinfo and /sys/class/dmi/id
// below a root folder ("/" on the instrument; tests give a folder of their
// own).

#include <string>

class MachineFacts
{
  public:
    virtual ~MachineFacts() = default;
    // False when the system does not tell.
    virtual bool ProcessorName(std::wstring& out) const = 0;
    virtual bool ComputerModel(std::wstring& manufacturer, std::wstring& model) const = 0;
};

class SystemMachineFacts : public MachineFacts
{
  public:
    explicit SystemMachineFacts(std::string root = "/") : root_(std::move(root)) {}
    // The first "model name" line of cpuinfo.
    bool ProcessorName(std::wstring& out) const override;
    // sys_vendor and product_name of the DMI folder, each trimmed.
    bool ComputerModel(std::wstring& manufacturer, std::wstring& model) const override;

  private:
    std::string root_;
};
