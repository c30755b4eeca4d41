#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace brivane {

// One HTTP exchange for HttpClient::send.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    // Sent as given, in this order. Never logged.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Idle limit: the exchange fails when no data moves for this long (QNetworkRequest's
    // transfer timeout). Zero leaves it unset.
    std::chrono::milliseconds transferTimeout{0};
    // Limit on the whole exchange, from sending to the last byte. Zero: none.
    std::chrono::milliseconds resourceTimeout{0};
    // A request that carries a token or key is sent only to an https (or loopback) address
    // and follows redirects only within its origin, so the credential never reaches another
    // host or travels in clear text. Turn off only for requests with none.
    bool carriesCredentials = true;
    // When set, the body is handed over piece by piece as it arrives instead of being
    // collected into the response.
    std::function<void(QByteArrayView)> onBodyData;

    HttpRequest &header(QByteArray name, QByteArray value)
    {
        headers.emplaceBack(std::move(name), std::move(value));
        return *this;
    }
};

} // namespace brivane
