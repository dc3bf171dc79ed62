#pragma once
// Whoever holds the buffers of a measurement hands them to the measuring
// code through this interface: the analyser model and the bump-test page.

#include <vector>

namespace k7700
{

class DataBuffer;

class IBuffersProvider
{
  public:
    virtual ~IBuffersProvider() = default;
    // Fills `buffers` with the buffers to be measured and returns it.
    virtual std::vector<DataBuffer*>& GetBuffers(std::vector<DataBuffer*>& buffers) = 0;
};

} // namespace k7700
