#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace brivane {

// The body of a request that is not idempotent (POST, PATCH, …). When a connection closes
// before the reply, Qt's network stack sends the request again by itself; for such a
// request that could do the work twice, so this body refuses the rewind Qt needs and the
// request fails instead, once. The one rewind it allows is the one Qt makes when a 307 or
// 308 arrives, whether or not it follows the redirect (HttpClient follows them itself).
class SingleSendBody final : public QIODevice
{
public:
    // Sends the request with `body` through `manager`. Idempotent methods go as Qt sends
    // them; the others carry a SingleSendBody, which goes with the reply.
    [[nodiscard]] static QNetworkReply *send(
        QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method, const QByteArray &body);
    // RFC 9110: requests the peer may receive twice without a different effect.
    [[nodiscard]] static bool isIdempotent(const QByteArray &method);
    // Whether Qt wanted to send the reply's request again after its connection closed and
    // was refused: the request may have reached the peer, and no reply came.
    [[nodiscard]] static bool refusedResend(const QNetworkReply &reply);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    explicit SingleSendBody(QByteArray bytes);

    QByteArray m_bytes;
    bool m_rewindAllowed = false;
    bool m_refused = false;
};

} // namespace brivane
