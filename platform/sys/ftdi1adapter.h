#pragma once
// The D2XX entry points built over libftdi1, for machines without the FTDI
// driver library. Devices are found among the FTDI converters that libftdi1
// knows and opened by their USB description or serial number string.

namespace sys
{

// The adapter's entry point of that D2XX name (a function of the type that
// platform/sys/ftd2xx.h gives it); null for any other name.
void* ftdi1_adapter_symbol(const char* name);

} // namespace sys
