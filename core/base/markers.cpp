/*
 * Stores bands as indexes, which stay valid when the marker vector grows and moves its elements.
 */
#include "core/base/markers.h"

#include <stdexcept>

namespace k7700
{

void MarkerList::AddPair(const Marker& lower, const Marker& upper)
{
    markers.push_back(lower);
    markers.push_back(upper);
    // Counted after both appends: with three markers already present, count is 5 and the band is
    // (3, 4).
    const auto count = static_cast<int32_t>(markers.size());
    pairs.emplace_back(count - 2, count - 1);
}

const Marker& MarkerList::FindByKind(int32_t kind) const
{
    for (const Marker& marker : markers)
        if (marker.kind == kind)
            return marker;
    throw std::out_of_range("invalid vector<T> subscript");
}

void MarkerList::Clear()
{
    markers.clear();
    pairs.clear();
}

} // namespace k7700
