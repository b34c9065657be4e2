/*
 * Keeps one region state, built on first use and reset in place, so held references stay valid.
 */
#include "document/regions/RegionGlobals.h"

TRegionGlobals &RegionGlobals()
{
    static TRegionGlobals globals;
    return globals;
}

void ResetRegionGlobals()
{
    RegionGlobals() = TRegionGlobals();
}
