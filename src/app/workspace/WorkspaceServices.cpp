/*
 * Fills unset services with desktop implementations and bundles the services the History page
 * uses.
 */
#include "app/workspace/WorkspaceServices.h"

#include "platform/system/DesktopSettingsOpener.h"

#include "platform/files/QtFileChooser.h"
#include "platform/system/DesktopUrlOpener.h"

namespace brivane {

WorkspaceServices WorkspaceServices::withDefaults() const
{
    // Works on a copy: services already given are kept, and the original keeps any null members.
    WorkspaceServices services = *this;
    if (!services.urlOpener)
        services.urlOpener = std::make_shared<DesktopUrlOpener>();
    if (!services.fileChooser)
        services.fileChooser = std::make_shared<QtFileChooser>();
    if (!services.settingsOpener)
        services.settingsOpener = std::make_shared<DesktopSettingsOpener>();
    return services;
}

HistoryServices WorkspaceServices::history() const
{
    // Copies the pointers as they are, so a member is still null here if withDefaults was not
    // applied first.
    return HistoryServices {fileChooser, urlOpener, serviceBaseUrl, now};
}

} // namespace brivane
