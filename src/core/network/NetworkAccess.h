#pragma once

class QNetworkAccessManager;

namespace brivane {

// The one network manager of the process. It has no disk cache and a cookie jar that keeps
// nothing, so no reply, report or session cookie is ever stored; every client sends
// through it (HttpClient does). Main thread only; created on first use and owned by the
// application object.
class NetworkAccess
{
public:
    [[nodiscard]] static QNetworkAccessManager *manager();
};

} // namespace brivane
