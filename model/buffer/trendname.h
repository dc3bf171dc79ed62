#pragma once
// The name of the piece of continuous saving now open, published by the
// analyser when it starts a piece; the engine's raw-signal recording names
// its records with it and clears it when it closes. One text for the
// process, behind its own lock.

#include <string>

namespace k7700
{

void set_current_trend_name(const std::wstring& name);
std::wstring current_trend_name();

} // namespace k7700
