#pragma once

#include "platform/system/UrlOpener.h"

namespace brivane {

// The desktop's default handler for the address.
class DesktopUrlOpener final : public UrlOpener
{
public:
    void open(const QUrl &url) override;
};

} // namespace brivane
