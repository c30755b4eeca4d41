/*
 * Hands the address to Qt's desktop services, which open it with the system's default handler; the
 * call's success result is ignored.
 */
#include "platform/system/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace brivane {

void DesktopUrlOpener::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace brivane
