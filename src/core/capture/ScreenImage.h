#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brivane {

// A cropped JPEG of the screen with a content-derived identity, the rule for when it may
// be sent, and the form in which it enters a model request.
class ScreenImage
{
public:
    // Input tokens a request budgets for one image.
    static constexpr int tokenReserve = 8000;
    static constexpr int maximumSide = 1536;
    static constexpr qsizetype maximumBytes = 450000;

    ScreenImage(QByteArray jpeg, int width, int height, QString reason);

    // SHA-256 of the JPEG bytes, 64 lower-case hexadecimal characters.
    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] const QByteArray &jpeg() const { return m_jpeg; }
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    // Why the picture was taken (one of the screen-text image reasons).
    [[nodiscard]] const QString &reason() const { return m_reason; }

    // Both sides 1 to 1536 pixels and at most 450000 bytes.
    [[nodiscard]] bool valid() const;
    // "data:image/jpeg;base64," and the Base64 of the JPEG, without line breaks.
    [[nodiscard]] QString dataURL() const;
    // "Screen crop <id prefix> · <w>×<h> · <bytes> bytes · <reason>", for debug records and
    // the request text.
    [[nodiscard]] QString metadata() const;
    // "id", "dataURL", "width", "height": the image inside a JSON record.
    [[nodiscard]] QJsonObject object() const;

    // The "input" member of a model request: the text alone, or with an image one user
    // message of a text part and an image part. `redact` leaves the image bytes out, for
    // copies that go to debug records.
    [[nodiscard]] static QJsonValue input(const QString &text, const std::optional<ScreenImage> &image, bool redact);

    bool operator==(const ScreenImage &) const = default;

private:
    QString m_id;
    QByteArray m_jpeg;
    int m_width = 0;
    int m_height = 0;
    QString m_reason;
};

} // namespace brivane
