#pragma once
// Helpers of the deflection-shape project tests.

#include <functional>

#include "modules/owx/owx_project.h"

namespace owx
{

// The code of the owx::Exception that the action throws; 0 when none.
inline int CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Code();
    }
    return 0;
}

} // namespace owx
