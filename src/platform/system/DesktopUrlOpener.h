#pragma once

#include "platform/system/UrlOpener.h"

namespace brivane {

// Hands addresses to the desktop's default browser (xdg-open through the portal or the
// desktop's URL handler).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};

} // namespace brivane
