#pragma once

#include <QUrl>

namespace brivane {

// Opens a web address in the user's browser. Callers check an address from outside text
// (safeUrl) before they get here; this layer only hands it over.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when no browser took the address.
    virtual bool open(const QUrl &url) = 0;
};

} // namespace brivane
