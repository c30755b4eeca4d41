/*
 * Sends requests so that a non-idempotent body is read straight from memory and may be rewound
 * only after a 307 or 308 header has armed it. send builds the device, makes it a child of the
 * reply and hooks metaDataChanged to arm m_rewindAllowed. reset uses up that permission or records
 * a refusal. refusedResend later reads that refusal back from the reply.
 */
#include "core/network/SingleSendBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstring>

namespace brivane {

SingleSendBody::SingleSendBody(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    // Opened here so it is readable as soon as it is handed to Qt; Unbuffered leaves every read to
    // readData.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool SingleSendBody::isIdempotent(const QByteArray &method)
{
    static const QByteArrayList methods {"GET", "HEAD", "OPTIONS", "TRACE", "PUT", "DELETE"};
    return methods.contains(method);
}

QNetworkReply *SingleSendBody::send(
    QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method, const QByteArray &body)
{
    if (isIdempotent(method))
        return manager.sendCustomRequest(request, method, body);
    auto *device = new SingleSendBody(body);
    // Read as it is sent; a buffered copy would let Qt send it again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *reply = manager.sendCustomRequest(request, method, device);
    // As a direct child of the reply, the device lives as long as the reply does, and
    // refusedResend can find it there.
    device->setParent(reply);
    // The headers of a 307 or 308 reach the reply before Qt rewinds the body to follow it.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, device, [reply, device] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        device->m_rewindAllowed = status == 307 || status == 308;
    });
    return reply;
}

bool SingleSendBody::refusedResend(const QNetworkReply &reply)
{
    const auto *device = reply.findChild<SingleSendBody *>(QString(), Qt::FindDirectChildrenOnly);
    return device && device->m_refused;
}

bool SingleSendBody::reset()
{
    // Each allowed rewind uses up the permission, so a second rewind without a new 307 or 308 is
    // refused and remembered.
    if (!std::exchange(m_rewindAllowed, false)) {
        m_refused = true;
        return false;
    }
    return QIODevice::seek(0);
}

qint64 SingleSendBody::readData(char *data, qint64 maxSize)
{
    // Reads from the current position; at or past the end no bytes are reported.
    const qint64 count = std::min(maxSize, m_bytes.size() - pos());
    if (count <= 0)
        return 0;
    std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
    return count;
}

qint64 SingleSendBody::writeData(const char *, qint64)
{
    // The device is read-only, so every write fails.
    return -1;
}

} // namespace brivane
