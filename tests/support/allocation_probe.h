#pragma once
// What a test program that links the allocation probe (kr7_allocation_probe,
// tests/support/allocation_probe.cpp) has asked of the heap: the probe
// replaces every form of the global operator new and delete, so the
// damaged-input tests can tell how much one read asked for.

#include <cstddef>

namespace kr7test
{

// Forgets what was counted so far.
void reset_allocations();
// The largest single allocation since the last reset.
size_t largest_allocation();
// The sum of all allocations since the last reset (freed ones included).
size_t allocated_bytes();

} // namespace kr7test
