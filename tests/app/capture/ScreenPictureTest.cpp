/*
 * Tests ScreenPicture. greySignature downsamples an image to one grey byte per pixel of a
 * requested size. encode turns an image into a JPEG that is labelled with a reason and scaled down
 * a ladder of sizes until it both fits and stays under a byte limit.
 */
#include "app/capture/ScreenPicture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace brivane;

TEST(ScreenPictureTest, GreySignatureIsOneBytePerPixel)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    // 96 × 54 = 5184 bytes. A uniform grey image keeps its grey value in every byte.
    const QByteArray signature = ScreenPicture::greySignature(image, {96, 54});
    ASSERT_EQ(signature.size(), 5184);
    EXPECT_EQ(signature, QByteArray(5184, char(90)));
    // 192 × 108 = 20736, so the signature length follows the requested size.
    EXPECT_EQ(ScreenPicture::greySignature(image, {192, 108}).size(), 20736);
    // A null image gives an empty signature.
    EXPECT_TRUE(ScreenPicture::greySignature(QImage(), {96, 54}).isEmpty());
}

TEST(ScreenPictureTest, JpegLadderShrinksUntilValid)
{
    QImage small(640, 360, QImage::Format_RGB32);
    small.fill(Qt::white);
    const auto smallJpeg = ScreenPicture::encode(small, QStringLiteral("Code structure and symbols"));
    ASSERT_TRUE(smallJpeg.has_value());
    EXPECT_TRUE(smallJpeg->valid());
    EXPECT_EQ(smallJpeg->width(), 640);
    EXPECT_EQ(smallJpeg->height(), 360);
    EXPECT_EQ(smallJpeg->reason(), QStringLiteral("Code structure and symbols"));
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    EXPECT_TRUE(smallJpeg->jpeg().startsWith("\xff\xd8"));

    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::white);
    const auto largeJpeg = ScreenPicture::encode(large, QStringLiteral("Explicit screen reading"));
    ASSERT_TRUE(largeJpeg.has_value());
    // 3000 × 2000 becomes 1536 × 1024, which keeps the 3:2 shape.
    EXPECT_EQ(largeJpeg->width(), 1536);
    EXPECT_EQ(largeJpeg->height(), 1024);

    EXPECT_FALSE(ScreenPicture::encode(QImage(), QStringLiteral("OCR uncertainty")).has_value());
}

// Noise compresses badly: a rung whose JPEG is over the byte limit gives way to the next
// smaller one, and none is taken when even the smallest is too big. (At quality 88 the
// scaled noise takes about half a byte a pixel; the limit is 450 000 bytes.)
TEST(ScreenPictureTest, JpegLadderStepsDownPastPicturesOverTheByteLimit)
{
    struct Case {
        const char *name;
        QSize size;
        int noisyRows;
        std::optional<QSize> taken;
    };
    // The expected sizes keep 3:2 with the height rounded down: 1280 × 2/3 ≈ 853.3 gives 853, and
    // 1024 × 2/3 ≈ 682.7 gives 682. The square case is expected to fail at every rung.
    const Case cases[] = {
        {"noise over the top 60 %", {3000, 2000}, 1200, QSize(1280, 853)},
        {"noise everywhere", {3000, 2000}, 2000, QSize(1024, 682)},
        {"a square of noise", {2000, 2000}, 2000, std::nullopt},
    };
    for (const Case &c : cases) {
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The fixed seed makes the noise, and so the JPEG sizes, the same on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < c.noisyRows; ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        const auto jpeg = ScreenPicture::encode(image, QStringLiteral("OCR uncertainty"));
        ASSERT_EQ(jpeg.has_value(), c.taken.has_value()) << c.name;
        if (jpeg) {
            EXPECT_EQ(QSize(jpeg->width(), jpeg->height()), *c.taken) << c.name;
            EXPECT_TRUE(jpeg->valid()) << c.name;
        }
    }
}
