#pragma once
// Conversion of a balancer project of the older format (versions 0 to 2: a
// settings record and fixed run records, no blocks) into the current file.
// The new file is written under a temporary name; the old file is kept as a
// backup and the new one takes the project's name.

#include <string>

#include "core/fs/longprocess.h"

namespace k7700
{

class Stream;

class BalancerConverter : public LongProcess
{
  public:
    static constexpr uint32_t kOldRecordSize = 155;
    static constexpr uint32_t kOldRunSize = 128;

    BalancerConverter(const std::wstring& folder, const std::wstring& name, ILongProcessListener* listener);

    // 0 when converted or cancelled (the old file is then untouched); 22
    // when the old file cannot be read or converted, or when the new file
    // could not take the project's name (the project then still holds the
    // old file).
    int Run() override;
    // The record, the plane entries and the run entries of the old file
    // after its version word; false on a short record, an unknown rotor kind
    // or a failed write.
    bool ConvertRecords(Stream& source, Stream& target);

  private:
    std::wstring folder_;
    std::wstring name_;
};

} // namespace k7700
