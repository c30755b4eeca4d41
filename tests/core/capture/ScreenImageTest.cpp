/*
 * Tests for ScreenImage, a JPEG crop with its pixel size and the reason it was taken, and for the
 * request input built from it. The id is the SHA-256 hex of the bytes. That id feeds metadata,
 * which in turn appears in the request text and in the redacted picture URL. valid bounds both
 * sides and the byte count. input either passes the question through or wraps it with the picture
 * in one user message.
 */
#include "core/capture/ScreenImage.h"

#include "core/foundation/Sha256.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace brivane;

TEST(ScreenImageTest, ValidWithinSidesAndBytes)
{
    struct Case {
        int width;
        int height;
        qsizetype bytes;
        bool valid;
    };
    // Each side must lie between 1 and 1536 and the bytes must be at most 450000. One past either
    // limit, or a zero side, fails.
    const QList<Case> cases {
        {1536, 864, 450000, true},
        {1, 1, 10, true},
        {1537, 864, 100, false},
        {864, 1537, 100, false},
        {800, 0, 100, false},
        {1536, 864, 450001, false},
    };
    for (const Case &c : cases) {
        const ScreenImage image(QByteArray(c.bytes, 'x'), c.width, c.height, QStringLiteral("OCR uncertainty"));
        EXPECT_EQ(image.valid(), c.valid) << c.width << "x" << c.height << " " << c.bytes;
    }
    EXPECT_EQ(ScreenImage::tokenReserve, 8000);
}

TEST(ScreenImageTest, IdentityDataUrlMetadataAndObject)
{
    // The explicit length makes the literal be taken in full. Its 15 bytes are hashed and encoded
    // as they stand and show up as 15 bytes in metadata.
    const QByteArray jpeg("\xff\xd8\xff\xe0 fake jpeg", 15);
    const ScreenImage image(jpeg, 640, 360, QStringLiteral("Code structure and symbols"));
    EXPECT_EQ(image.id(), sha256Hex(QByteArrayView(jpeg)));
    EXPECT_EQ(image.id().size(), 64);
    EXPECT_EQ(image.dataURL(), QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64()));
    // metadata shows only the first twelve hex characters of the id.
    EXPECT_EQ(image.metadata(),
        QStringLiteral("Screen crop %1 · 640×360 · 15 bytes · Code structure and symbols").arg(image.id().left(12)));
    const QJsonObject object = image.object();
    EXPECT_EQ(object.value(QStringLiteral("id")).toString(), image.id());
    EXPECT_EQ(object.value(QStringLiteral("dataURL")).toString(), image.dataURL());
    EXPECT_EQ(object.value(QStringLiteral("width")).toInt(), 640);
    EXPECT_EQ(object.value(QStringLiteral("height")).toInt(), 360);
    // The object holds exactly these four keys, so reason and metadata are not part of it.
    EXPECT_EQ(object.size(), 4);
}

TEST(ScreenImageTest, RequestInput)
{
    // Without an image the input is the bare question string, not an array.
    EXPECT_EQ(
        ScreenImage::input(QStringLiteral("question"), std::nullopt, false), QJsonValue(QStringLiteral("question")));

    const ScreenImage image(QByteArray(3000, 'j'), 100, 50, QStringLiteral("Explicit screen reading"));
    // Redaction changes only image_url, so the message shape and text are checked the same way in
    // both passes.
    for (const bool redact : {false, true}) {
        const QJsonValue input = ScreenImage::input(QStringLiteral("question"), image, redact);
        ASSERT_TRUE(input.isArray());
        ASSERT_EQ(input.toArray().size(), 1);
        const QJsonObject message = input.toArray().first().toObject();
        EXPECT_EQ(message.value(QStringLiteral("role")).toString(), QStringLiteral("user"));
        const QJsonArray content = message.value(QStringLiteral("content")).toArray();
        ASSERT_EQ(content.size(), 2);
        const QJsonObject text = content[0].toObject();
        EXPECT_EQ(text.value(QStringLiteral("type")).toString(), QStringLiteral("input_text"));
        // The question and metadata are joined by a blank line.
        EXPECT_EQ(text.value(QStringLiteral("text")).toString(), QStringLiteral("question\n\n") + image.metadata());
        const QJsonObject picture = content[1].toObject();
        EXPECT_EQ(picture.value(QStringLiteral("type")).toString(), QStringLiteral("input_image"));
        EXPECT_EQ(picture.value(QStringLiteral("detail")).toString(), QStringLiteral("high"));
        const QString url = picture.value(QStringLiteral("image_url")).toString();
        if (redact) {
            EXPECT_EQ(
                url, QStringLiteral("[Image bytes omitted from Debug; ") + image.metadata() + QStringLiteral("]"));
            // No piece of the base64 bytes may appear in the redacted URL.
            EXPECT_FALSE(url.contains(QString::fromLatin1(image.jpeg().toBase64().left(40))));
        } else {
            EXPECT_EQ(url, image.dataURL());
        }
    }
}
