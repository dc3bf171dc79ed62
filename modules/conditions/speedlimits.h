#pragma once
// The speed-dependent limits and the Merol result record moved down to the
// core, where the data processors reach them too.

#include "core/base/speedlimits.h"
