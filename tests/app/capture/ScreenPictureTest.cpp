#include "app/capture/ScreenPicture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace brivane;

TEST(ScreenPictureTest, GreySignatureIsOneBytePerPixel)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    const QByteArray signature = ScreenPicture::greySignature(image, {96, 54});
    ASSERT_EQ(signature.size(), 5184);
    EXPECT_EQ(signature, QByteArray(5184, char(90)));
    EXPECT_EQ(ScreenPicture::greySignature(image, {192, 108}).size(), 20736);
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
    EXPECT_TRUE(smallJpeg->jpeg().startsWith("\xff\xd8"));

    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::white);
    const auto largeJpeg = ScreenPicture::encode(large, QStringLiteral("Explicit screen reading"));
    ASSERT_TRUE(largeJpeg.has_value());
    EXPECT_EQ(largeJpeg->width(), 1536);
    EXPECT_EQ(largeJpeg->height(), 1024);

    // Noise compresses badly: the first rung is too big, a smaller one or none is taken.
    QImage noise(3000, 2000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            row[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    const auto noiseJpeg = ScreenPicture::encode(noise, QStringLiteral("OCR uncertainty"));
    if (noiseJpeg) {
        EXPECT_TRUE(noiseJpeg->valid());
        EXPECT_LT(noiseJpeg->width(), 1536);
    }
    EXPECT_FALSE(ScreenPicture::encode(QImage(), QStringLiteral("OCR uncertainty")).has_value());
}
