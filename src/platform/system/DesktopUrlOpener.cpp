#include "platform/system/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace brivane {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace brivane
