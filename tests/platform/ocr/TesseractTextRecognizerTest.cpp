#include "platform/ocr/TesseractTextRecognizer.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <tesseract/baseapi.h>

#include <cstdio>

#include <unistd.h>

using namespace brivane;

namespace tesseract_text_recognizer_test {

struct Drawn {
    QString text;
    int baseline;
};

QImage rendered(const QList<Drawn> &lines, QColor background, QColor ink, QSize size = {800, 400})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(ink);
    for (const Drawn &line : lines)
        painter.drawText(40, line.baseline, line.text);
    return image;
}

const ScreenTextLine *lineContaining(const QList<ScreenTextLine> &lines, const QString &word)
{
    for (const ScreenTextLine &line : lines)
        if (line.text.contains(word))
            return &line;
    return nullptr;
}

TesseractTextRecognizer &sharedRecognizer()
{
    // Engines take a moment to load; the tests share them.
    static TesseractTextRecognizer recognizer;
    return recognizer;
}

TEST(TesseractTextRecognizerTest, ReadsLinesWithLowerLeftNormalisedBoxes)
{
    const QList<Drawn> drawn {
        {QStringLiteral("Given an array of integers"), 60}, {QStringLiteral("return the longest increasing run"), 340}};
    struct Theme {
        const char *name;
        QColor background;
        QColor ink;
    };
    for (const Theme &theme :
        {Theme {"light", Qt::white, Qt::black}, Theme {"dark", QColor(30, 30, 36), QColor(220, 220, 220)}}) {
        std::stop_source stop;
        const auto lines = sharedRecognizer().recognize(
            rendered(drawn, theme.background, theme.ink), QStringLiteral("en-US"), stop.get_token());
        ASSERT_TRUE(lines.has_value()) << theme.name << lines.error().message.toStdString();
        const ScreenTextLine *top = lineContaining(*lines, QStringLiteral("array of integers"));
        const ScreenTextLine *bottom = lineContaining(*lines, QStringLiteral("longest increasing"));
        ASSERT_TRUE(top && bottom) << theme.name;
        EXPECT_GT(top->confidence, 0.8f) << theme.name;
        EXPECT_LE(top->confidence, 1.0f);
        // Drawn near the top of the image: y (bottom edge, upwards) is high.
        EXPECT_NEAR(top->bounds.midY(), 1.0 - 52.0 / 400.0, 0.03) << theme.name;
        EXPECT_NEAR(bottom->bounds.midY(), 1.0 - 332.0 / 400.0, 0.03) << theme.name;
        EXPECT_NEAR(top->bounds.x, 40.0 / 800.0, 0.01) << theme.name;
        EXPECT_GT(top->bounds.width, 0.3) << theme.name;
        EXPECT_NEAR(top->bounds.height, 24.0 / 400.0, 0.03) << theme.name;
    }
}

TEST(TesseractTextRecognizerTest, RemembersBandsButReadsWhatChanged)
{
    QList<Drawn> drawn;
    for (int row = 0; row < 24; ++row)
        drawn.append({QStringLiteral("line %1 holds the word alpha").arg(row), 30 + row * 40});
    const QImage before = rendered(drawn, Qt::white, Qt::black, {800, 1000});
    drawn[20].text = QStringLiteral("line 20 now says omega instead");
    const QImage after = rendered(drawn, Qt::white, Qt::black, {800, 1000});

    std::stop_source stop;
    const auto first = sharedRecognizer().recognize(before, QStringLiteral("en-US"), stop.get_token());
    const auto again = sharedRecognizer().recognize(before, QStringLiteral("en-US"), stop.get_token());
    const auto changed = sharedRecognizer().recognize(after, QStringLiteral("en-US"), stop.get_token());
    ASSERT_TRUE(first && again && changed);
    EXPECT_EQ(*first, *again);
    EXPECT_FALSE(lineContaining(*first, QStringLiteral("omega")));
    EXPECT_TRUE(lineContaining(*changed, QStringLiteral("omega")));
    EXPECT_TRUE(lineContaining(*changed, QStringLiteral("line 3 holds")));

    TesseractTextRecognizer::Options fresh;
    fresh.rememberBands = false;
    const auto reference = TesseractTextRecognizer(fresh).recognize(after, QStringLiteral("en-US"), stop.get_token());
    ASSERT_TRUE(reference);
    EXPECT_EQ(*changed, *reference);
}

TEST(TesseractTextRecognizerTest, LanguagesAndFailures)
{
    EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage(QStringLiteral("en-US")), QStringLiteral("eng"));
    EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage(QStringLiteral("zh-Hans")), QStringLiteral("chi_sim"));
    EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage(QStringLiteral("fr-FR")), std::nullopt);

    const QImage image = rendered({{QStringLiteral("2048 4096"), 60}}, Qt::white, Qt::black);
    std::stop_source stop;
    EXPECT_TRUE(sharedRecognizer().recognize(image, QStringLiteral("zh-Hans"), stop.get_token()).has_value());

    const auto unknown = sharedRecognizer().recognize(image, QStringLiteral("fr-FR"), stop.get_token());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().description(), QStringLiteral("Text recognition for fr-FR is unavailable."));

    TesseractTextRecognizer::Options options;
    options.rememberBands = false;
    TesseractTextRecognizer recognizer(options);
    stop.request_stop();
    const auto stopped = recognizer.recognize(image, QStringLiteral("en-US"), stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().description(), QStringLiteral("Text recognition was cancelled."));

    TesseractTextRecognizer::Options missing;
    missing.dataPath = QStringLiteral("/nonexistent/tessdata");
    std::stop_source running;
    const auto noData = TesseractTextRecognizer(missing).recognize(image, QStringLiteral("en-US"), running.get_token());
    ASSERT_FALSE(noData);
    EXPECT_EQ(noData.error().description(), QStringLiteral("Text recognition data for \"eng\" is not installed."));
}

TEST(TesseractTextRecognizerTest, ReadingPrintsNothingOnStandardError)
{
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(captured.handle(), STDERR_FILENO), 0);

    // Fresh engines, a page of text and a page without any.
    TesseractTextRecognizer::Options fresh;
    fresh.rememberBands = false;
    TesseractTextRecognizer recognizer(fresh);
    std::stop_source stop;
    const auto text
        = recognizer.recognize(rendered({{QStringLiteral("Given an array of integers"), 60}}, Qt::white, Qt::black),
            QStringLiteral("en-US"), stop.get_token());
    const auto blank
        = recognizer.recognize(rendered({}, Qt::white, Qt::black), QStringLiteral("en-US"), stop.get_token());

    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(lineContaining(*text, QStringLiteral("array")));
    EXPECT_TRUE(blank.has_value());
    QFile output(captured.fileName());
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_EQ(output.readAll(), QByteArray());
}

// Where the engines' remarks go is one setting of the whole process. Loading an engine must
// not write it: the engines of the bands load side by side, and one would write it while
// another reads it.
TEST(TesseractTextRecognizerTest, EnginesLoadingSideBySideLeaveTheProcessWideSettingAlone)
{
    TesseractTextRecognizer::Options fresh;
    fresh.threads = 4;
    fresh.rememberBands = false;
    TesseractTextRecognizer recognizer(fresh);
    // Another spelling of the same place, so the remarks stay dropped.
    const char *const marked = "/dev/../dev/null";
    tesseract::TessBaseAPI settings;
    ASSERT_TRUE(settings.SetVariable("debug_file", marked));

    QList<Drawn> drawn;
    for (int row = 0; row < 24; ++row)
        drawn.append({QStringLiteral("line %1 holds the word alpha").arg(row), 30 + row * 40});
    std::stop_source stop;
    const auto lines = recognizer.recognize(
        rendered(drawn, Qt::white, Qt::black, {800, 1000}), QStringLiteral("en-US"), stop.get_token());
    ASSERT_TRUE(lines.has_value()) << lines.error().message.toStdString();
    EXPECT_TRUE(lineContaining(*lines, QStringLiteral("line 23 holds")));
    EXPECT_STREQ(settings.GetStringVariable("debug_file"), marked);
}

} // namespace tesseract_text_recognizer_test
