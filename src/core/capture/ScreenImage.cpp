/*
 * Wraps a screen JPEG with its SHA-256 identity and turns it into a data URL, a metadata line, a
 * JSON record object and a model request input. With no image, input() gives the plain text. With
 * an image, it gives one user message holding a text part, with the metadata appended, and a
 * high-detail image part.
 */
#include "core/capture/ScreenImage.h"

#include "core/foundation/Sha256.h"

#include <QJsonArray>

namespace brivane {

ScreenImage::ScreenImage(QByteArray jpeg, int width, int height, QString reason)
    : m_id(sha256Hex(QByteArrayView(jpeg)))
    , m_jpeg(std::move(jpeg))
    , m_width(width)
    , m_height(height)
    , m_reason(std::move(reason))
{ }

bool ScreenImage::valid() const
{
    // Bounds are inclusive: 1536 pixels and exactly 450000 bytes pass, while 0 or 1537 fail.
    return m_width >= 1 && m_width <= maximumSide && m_height >= 1 && m_height <= maximumSide
        && m_jpeg.size() <= maximumBytes;
}

QString ScreenImage::dataURL() const
{
    // Base64 output is ASCII, so the Latin-1 conversion loses nothing.
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(m_jpeg.toBase64());
}

QString ScreenImage::metadata() const
{
    // Only the first 12 hexadecimal characters of the id are shown.
    return QStringLiteral("Screen crop ") + m_id.left(12) + QStringLiteral(" · ") + QString::number(m_width)
        + QStringLiteral("×") + QString::number(m_height) + QStringLiteral(" · ") + QString::number(m_jpeg.size())
        + QStringLiteral(" bytes · ") + m_reason;
}

QJsonObject ScreenImage::object() const
{
    return QJsonObject {
        {QStringLiteral("id"), m_id},
        {QStringLiteral("dataURL"), dataURL()},
        {QStringLiteral("width"), m_width},
        {QStringLiteral("height"), m_height},
    };
}

QJsonValue ScreenImage::input(const QString &text, const std::optional<ScreenImage> &image, bool redact)
{
    if (!image)
        return text;
    const QString metadata = image->metadata();
    // The metadata is appended to the text part, so the request text names the crop it carries.
    const QJsonObject textPart {
        {QStringLiteral("type"), QStringLiteral("input_text")},
        {QStringLiteral("text"), text + QStringLiteral("\n\n") + metadata},
    };
    const QJsonObject imagePart {
        {QStringLiteral("type"), QStringLiteral("input_image")},
        {QStringLiteral("image_url"),
            redact ? QStringLiteral("[Image bytes omitted from Debug; ") + metadata + QStringLiteral("]")
                   : image->dataURL()},
        {QStringLiteral("detail"), QStringLiteral("high")},
    };
    const QJsonObject message {
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), QJsonArray {textPart, imagePart}},
    };
    return QJsonArray {message};
}

} // namespace brivane
