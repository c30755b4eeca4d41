#pragma once

#include <QNetworkReply>
#include <QString>

namespace brivane {

// A request that got no complete HTTP response: no connection, a dropped connection, a
// time-out, a refused redirect, an address the client may not use. The message is Qt's
// own text (or one of ours for a time-out or a refused address) and is passed on unchanged.
struct NetworkError {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString message;

    [[nodiscard]] static NetworkError timedOut()
    {
        return NetworkError{QNetworkReply::TimeoutError, QStringLiteral("The request timed out.")};
    }

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const NetworkError &) const = default;
};

} // namespace brivane
