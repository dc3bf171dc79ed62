/*
 * Computes a display row height and, separately, stores one shared value; computing a height does
 * not store it.
 */
#include "ui/widgets/displayrow.h"

#include <algorithm>

namespace
{

int g_displayRowHeight = 0;

} // namespace

int ComputeDisplayRowHeight(int pageHeight, int textHeight)
{
    return std::max(pageHeight / 7, 3 * textHeight + 6);
}

int DisplayRowHeight()
{
    return g_displayRowHeight;
}

void SetDisplayRowHeight(int height)
{
    g_displayRowHeight = height;
}
