/*
 * Picks the next step by priority: a rejected capture means restart, then a granted preflight
 * loads sources, then one user-started request, else settings.
 */
#include "core/capture/ScreenPermissionGate.h"

namespace brivane {

ScreenPermissionGate::Action ScreenPermissionGate::action(bool preflightGranted, bool userInitiated)
{
    if (rejectedByCapture)
        return Action::restart;
    if (preflightGranted)
        return Action::loadSources;
    if (userInitiated && !requested) {
        requested = true;
        return Action::requestAccess;
    }
    return Action::openSettings;
}

} // namespace brivane
