/*
 * Puts a meter value back to the defaults its header declares.
 */
#include "core/base/valuebardata.h"

void ValueBarData::Reset()
{
    value = 0.0;
    scale = 1.0;
    unitText = L"-";
    icpError = false;
    overload = false;
    channel = 0;
    status = 0;
    channels.clear();
}
