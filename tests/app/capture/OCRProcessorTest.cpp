/*
 * Tests OCRProcessor against a scripted FakeTextRecognizer and a ManualClock, so what is
 * recognised and when time passes are both set by each test. Every call to process is a task that
 * test::runTask drives to completion. The fixture helpers unwrap two layers: an error from the
 * recogniser, then an optional observation that is empty when nothing new is reported. The tests
 * cover when recognition runs and is reported, the minimum amount of text, code pictures and their
 * identities, error propagation, and cancellation when the processor is destroyed.
 */
#include "app/capture/OCRProcessor.h"

#include "core/async/ManualClock.h"
#include "core/foundation/Sha256.h"
#include "platform/ocr/FakeTextRecognizer.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace brivane;
using namespace std::chrono_literals;

namespace ocr_processor_test {

// Builds a recognised line whose 0.4-wide, 0.02-high box starts at x 0.3 and is centred on midY;
// midY 0.5 gives y 0.49 to 0.51.
ScreenTextLine line(const QString &text, double midY, float confidence = 0.9f)
{
    return ScreenTextLine {text, confidence, NormalizedRect {0.3, midY - 0.01, 0.4, 0.02}};
}

// A uniform grey frame. The fake recogniser answers the same lines whatever the pixels, so
// changing the grey changes the picture without changing the text.
QImage screen(int grey)
{
    QImage image(960, 540, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    return image;
}

class OCRProcessorTest : public ::testing::Test
{
protected:
    // runTask yields an empty optional when the task never finished. The failure is recorded and
    // an empty Result is returned so the test can go on.
    OCRProcessor::Result process(const QImage &image, bool force, bool visual = false)
    {
        auto result = test::runTask(processor->process(image, force, visual, QStringLiteral("en-US")));
        EXPECT_TRUE(result.has_value()) << "the processor did not answer";
        return result.value_or(OCRProcessor::Result {});
    }

    // An error result also becomes nullopt here, after the failed expectation is recorded.
    std::optional<ScreenObservation> observation(const QImage &image, bool force, bool visual = false)
    {
        const auto result = process(image, force, visual);
        EXPECT_TRUE(result.has_value());
        return result.value_or(std::nullopt);
    }

    std::shared_ptr<FakeTextRecognizer> recognizer = std::make_shared<FakeTextRecognizer>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The processor shares the recogniser and the clock with the fixture, so tests can change the
    // script and move time between calls.
    std::unique_ptr<OCRProcessor> processor = std::make_unique<OCRProcessor>(recognizer, clock);
};

TEST_F(OCRProcessorTest, ReadsSettledChangesForcedReadsAndEveryFiveSeconds)
{
    const QString text = QStringLiteral("Design a rate limiter for login attempts");
    recognizer->setResult(QList<ScreenTextLine> {line(text, 0.5)});

    // The first unforced read of a screen is reported at once.
    const auto first = observation(screen(200), false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, text);
    // Without a picture, the identity is the SHA-256 hex of the text alone.
    EXPECT_EQ(first->identity, sha256Hex(text));
    EXPECT_FALSE(first->manual);
    EXPECT_FALSE(first->image.has_value());
    EXPECT_FALSE(first->visualIdentity.has_value());
    ASSERT_EQ(recognizer->callCount(), 1);
    EXPECT_NE(recognizer->calls()[0].thread, std::this_thread::get_id()) << "recognition never runs on the GUI thread";
    EXPECT_EQ(recognizer->calls()[0].language, QStringLiteral("en-US"));

    // Unchanged and unforced: no recognition, nothing.
    EXPECT_FALSE(observation(screen(200), false).has_value());
    EXPECT_EQ(recognizer->callCount(), 1);

    // The 5 s floor recognises again, but the same text is nothing new.
    clock->advance(5s);
    EXPECT_FALSE(observation(screen(200), false).has_value());
    EXPECT_EQ(recognizer->callCount(), 2);

    // A forced read reports the same screen, marked manual.
    const auto forced = observation(screen(200), true);
    ASSERT_TRUE(forced.has_value());
    EXPECT_TRUE(forced->manual);
    // The forced read recognises again and matches the first read's identity, which shows that
    // identity depends only on the content.
    EXPECT_EQ(forced->identity, first->identity);

    // A change is read once it has settled.
    recognizer->setResult(
        QList<ScreenTextLine> {line(QStringLiteral("Implement an LRU cache with O(1) operations"), 0.5)});
    // The new grey screen is a change seen for the first time, so it is not reported yet. The same
    // screen one second later counts as settled.
    EXPECT_FALSE(observation(screen(40), false).has_value());
    clock->advance(1s);
    const auto settled = observation(screen(40), false);
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(settled->text, QStringLiteral("Implement an LRU cache with O(1) operations"));
}

TEST_F(OCRProcessorTest, TooLittleTextAndAnEmptiedScreen)
{
    // Even a forced read is dropped below 15 characters.
    recognizer->setResult(QList<ScreenTextLine> {line(QStringLiteral("abcdefghijklmn"), 0.5)});
    EXPECT_FALSE(observation(screen(200), true).has_value()) << "14 characters are too little";
    recognizer->setResult(QList<ScreenTextLine> {line(QStringLiteral("abcdefghijklmno"), 0.5)});
    ASSERT_TRUE(observation(screen(200), true).has_value()) << "15 are reported";

    // The screen now shows only a clock and a meeting control: one empty observation.
    recognizer->setResult(
        QList<ScreenTextLine> {line(QStringLiteral("10:42 am"), 0.9), line(QStringLiteral("Mute"), 0.5)});
    // Neither the time nor the short control label counts as text. Because text was reported
    // before, the processor reports one default observation that marks the screen as emptied.
    const auto emptied = observation(screen(200), true);
    ASSERT_TRUE(emptied.has_value());
    EXPECT_EQ(*emptied, ScreenObservation {});
    // A second empty screen is nothing new, even when forced.
    EXPECT_FALSE(observation(screen(200), true).has_value());
}

TEST_F(OCRProcessorTest, CodeRegionPictureAndItsChanges)
{
    const QString code = QStringLiteral("if (a == b) return a;");
    recognizer->setResult(QList<ScreenTextLine> {line(code, 0.5)});

    // With visual set and code-like text, the observation carries a cropped picture.
    const auto first = observation(screen(100), false, true);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->image.has_value());
    EXPECT_EQ(first->image->reason(), QStringLiteral("Code structure and symbols"));
    // The line's box grown by 0.09 and 0.16: 0.21…0.79 wide, 0.33…0.67 high.
    EXPECT_EQ(first->image->width(), 558);
    EXPECT_EQ(first->image->height(), 184);
    ASSERT_TRUE(first->visualIdentity.has_value());
    // With a picture, the identity hashes the text followed by the visual identity.
    EXPECT_EQ(first->identity, sha256Hex(code + *first->visualIdentity));

    // The picture moved by 3/255 (1.2 % rounded down): nothing; by 4/255: reported.
    clock->advance(5s);
    // The clock moves past the 5 s floor so that recognition runs. 3/255 is about 1.18 %, which
    // stays under the change threshold, while 4/255 is about 1.57 %, which goes over it.
    EXPECT_FALSE(observation(screen(103), false, true).has_value());
    clock->advance(5s);
    const auto changed = observation(screen(104), false, true);
    ASSERT_TRUE(changed.has_value());
    ASSERT_TRUE(changed->visualIdentity.has_value());
    EXPECT_NE(*changed->visualIdentity, *first->visualIdentity);
    EXPECT_EQ(changed->text, code);
}

TEST_F(OCRProcessorTest, WithoutVisualNeverAPicture)
{
    recognizer->setResult(QList<ScreenTextLine> {line(QStringLiteral("if (a == b) return a;"), 0.5)});
    // The unforced pass reports because it is the first read. The forced pass uses another grey.
    // Neither produces a picture when visual is false.
    for (const bool force : {false, true}) {
        const auto read = observation(screen(force ? 60 : 100), force, false);
        ASSERT_TRUE(read.has_value());
        EXPECT_FALSE(read->image.has_value());
        EXPECT_FALSE(read->visualIdentity.has_value());
    }
}

TEST_F(OCRProcessorTest, RecogniserFailurePropagates)
{
    recognizer->setResult(std::unexpected(TextRecognitionError {QStringLiteral("Text recognition failed.")}));
    // The read is forced so that the recogniser is actually called and its error can surface.
    const auto result = process(screen(200), true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().description(), QStringLiteral("Text recognition failed."));
}

TEST_F(OCRProcessorTest, DestroyingTheProcessorStopsItsRecognition)
{
    // hold blocks the fake inside its recognition. waitUntil makes sure the call has begun before
    // the processor goes away.
    recognizer->hold();
    auto running = processor->process(screen(200), true, false, QStringLiteral("en-US"));
    ASSERT_TRUE(test::waitUntil([&] { return recognizer->waiting(); }));
    // Destroying the processor stops the running recognition. The task still finishes, with a
    // cancellation error.
    processor.reset();
    const auto result = test::runTask(std::move(running));
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().description(), QStringLiteral("Text recognition was cancelled."));
    // Lets the fake's blocked thread end.
    recognizer->release();
}

TEST_F(OCRProcessorTest, DestroyingTheProcessorNeverWaitsForItsRecognition)
{
    // An engine that notices the stop only later must not hold up the caller (the GUI
    // thread) while it winds down.
    recognizer->setHeedsStop(false);
    recognizer->hold();
    auto running = processor->process(screen(200), true, false, QStringLiteral("en-US"));
    ASSERT_TRUE(test::waitUntil([&] { return recognizer->waiting(); }));
    // Lets the recognition end in any case, so a destructor that waits cannot hang the test.
    std::jthread releaser([recognizer = recognizer](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends only by stop or timeout.
        never.wait_for(lock, stop, 2s, [] { return false; });
        recognizer->release();
    });
    processor.reset();
    // The recogniser is still blocked, which shows that reset returned without waiting for it.
    EXPECT_TRUE(recognizer->waiting()) << "the destructor waited for the recognition";

    recognizer->release();
    // The recognition completes after the processor is gone, yet the task still reports
    // cancellation.
    const auto result = test::runTask(std::move(running));
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().description(), QStringLiteral("Text recognition was cancelled."));
}

} // namespace ocr_processor_test
