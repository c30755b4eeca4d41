/*
 * Tests ScreenReader with a fake screen source, a fake recogniser and a manual clock. In automatic
 * mode, update starts a loop. Each pass picks the display under the pointer, requests a screenshot
 * at that display's pixel size, recognises it and reports through onObservation, onError and
 * onSource. The loop then sleeps on the clock until the next pass. captureOnce is a separate
 * one-shot read whose result is returned directly. Because the work happens on other threads and
 * in the event loop, tests wait with test::waitUntil and treat one pending clock wakeup as the
 * loop sleeping.
 */
#include "app/capture/ScreenReader.h"

#include "core/async/ManualClock.h"
#include "platform/ocr/FakeTextRecognizer.h"
#include "platform/screen/FakeScreenSource.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace screen_reader_test {

// The source labels that onSource is expected to report for each mode.
const QString watching = QStringLiteral("Full screen · watching for changes");
const QString manualReading = QStringLiteral("Full screen · manual reading");

QImage screen(int grey)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    return image;
}

// One recognised line near the vertical middle, long enough to be reported.
ScreenTextLine line(const QString &text)
{
    return ScreenTextLine {text, 0.9f, NormalizedRect {0.1, 0.49, 0.5, 0.02}};
}

class ScreenReaderTest : public ::testing::Test
{
public:
    // Display 1 spans x 0 to 1440 and display 2 spans x 1440 to 3360. The pointer starts at (100,
    // 100), on display 1.
    ScreenReaderTest()
    {
        // Display 1 on the left (main, Retina), display 2 on the right.
        source->setLayout(DisplayLayout {
            {CaptureDisplay {1, QRectF(0, 0, 1440, 900)}, CaptureDisplay {2, QRectF(1440, 0, 1920, 1080)}},
            QPointF(100, 100), 1});
        // The shareable displays carry scales: 2 for display 1 and 1 for display 2.
        content.displays = {ShareableDisplay {1, QSizeF(1440, 900), 2}, ShareableDisplay {2, QSizeF(1920, 1080), 1}};
        source->setScreenshot(screen(200));
        recognizer->setResult(QList<ScreenTextLine> {line(QStringLiteral("Design a rate limiter for login attempts"))});
        // The same ManualClock fills both clock slots of Services.
        reader = std::make_unique<ScreenReader>(ScreenReader::Services {source, recognizer, clock, clock});
        reader->onObservation = [this](const ScreenObservation &observation) { observations.append(observation); };
        reader->onError = [this](const QString &error) { errors.append(error); };
        reader->onSource = [this](const QString &text) { sources.append(text); };
    }

    // Releases any held fake so that its blocked work can finish before the fixture is torn down.
    ~ScreenReaderTest() override
    {
        recognizer->release();
        source->release();
    }

    // The loop has finished its pass and sleeps (its wakeup is the only one pending).
    [[nodiscard]] bool sleeping()
    {
        return test::waitUntil([&] { return clock->pendingWakeups() == 1; });
    }

    std::shared_ptr<FakeScreenSource> source = std::make_shared<FakeScreenSource>();
    std::shared_ptr<FakeTextRecognizer> recognizer = std::make_shared<FakeTextRecognizer>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ShareableContent content;
    std::unique_ptr<ScreenReader> reader;
    QList<ScreenObservation> observations;
    QStringList errors;
    QStringList sources;
};

TEST_F(ScreenReaderTest, AutomaticReadingFollowsThePointer)
{
    // Passing true selects automatic reading. The generic watching label is reported at once,
    // before any pass runs.
    reader->update(content, true);
    EXPECT_EQ(sources, QStringList {watching});
    ASSERT_TRUE(test::waitUntil([&] { return observations.size() == 1; }));
    // After the first pass, the label names the display that was read.
    EXPECT_EQ(sources, (QStringList {watching, QStringLiteral("Full screen · display 1 · watching for changes")}));
    ASSERT_EQ(source->screenshotRequests().size(), 1);
    EXPECT_EQ(source->screenshotRequests()[0].displayId, 1u);
    // 2880 × 1800 is display 1's 1440 × 900 times its scale of 2.
    EXPECT_EQ(source->screenshotRequests()[0].size, QSize(2880, 1800));
    EXPECT_EQ(observations[0].text, QStringLiteral("Design a rate limiter for login attempts"));
    EXPECT_FALSE(observations[0].manual);
    EXPECT_EQ(reader->displayID(), 1u);

    // 0.65 s after the pass: the same screen again, nothing new.
    ASSERT_TRUE(sleeping());
    // The loop sleeps 650 ms. At 649 ms no new screenshot has been requested; the last millisecond
    // triggers the second one.
    clock->advance(649ms);
    EXPECT_EQ(source->screenshotRequests().size(), 1);
    clock->advance(1ms);
    ASSERT_TRUE(sleeping());
    EXPECT_EQ(source->screenshotRequests().size(), 2);
    EXPECT_EQ(observations.size(), 1);

    // The pointer moves to the second screen: a fresh processor reads it.
    source->setPointer(QPointF(2000, 500));
    // x 2000 lies on display 2. The processor there is new, so the same text is reported again.
    clock->advance(650ms);
    ASSERT_TRUE(test::waitUntil([&] { return observations.size() == 2; }));
    EXPECT_EQ(sources.last(), QStringLiteral("Full screen · display 2 · watching for changes"));
    EXPECT_EQ(source->screenshotRequests().last().displayId, 2u);
    // Display 2 has scale 1, so the screenshot is at its native size.
    EXPECT_EQ(source->screenshotRequests().last().size, QSize(1920, 1080));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ScreenReaderTest, NewContentInTheSameModeKeepsTheLoop)
{
    reader->update(content, true);
    ASSERT_TRUE(test::waitUntil([&] { return observations.size() == 1; }));
    ASSERT_TRUE(sleeping());
    const qsizetype reports = sources.size();

    ShareableContent onlySecond;
    onlySecond.displays = {content.displays[1]};
    // The same automatic mode keeps the running loop, so no new source label is reported.
    reader->update(onlySecond, true);
    EXPECT_EQ(sources.size(), reports);
    // The pointer is on screen 1, which is no longer listed: the loop reads display 2.
    clock->advance(650ms);
    ASSERT_TRUE(test::waitUntil([&] { return observations.size() == 2; }));
    EXPECT_EQ(sources.last(), QStringLiteral("Full screen · display 2 · watching for changes"));
}

TEST_F(ScreenReaderTest, SwitchingToManualStopsTheLoopAndDropsTheCaptureInFlight)
{
    // Holding screenshots keeps the first capture in flight while the mode changes.
    source->holdScreenshots(true);
    reader->update(content, true);
    ASSERT_TRUE(test::waitUntil([&] { return source->screenshotRequests().size() == 1; }));
    // Switching to manual reports the manual label at once.
    reader->update(content, false);
    EXPECT_EQ(sources.last(), manualReading);
    source->release();
    test::processEventsFor(50ms);
    clock->advance(10s);
    test::processEventsFor(50ms);
    EXPECT_TRUE(observations.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // The released capture is dropped, and even 10 s later no further screenshot is requested. The
    // content stays set.
    EXPECT_EQ(source->screenshotRequests().size(), 1);
    EXPECT_TRUE(reader->content().has_value());
}

TEST_F(ScreenReaderTest, ResultIsDroppedWhenThePointerChangedScreensMeanwhile)
{
    recognizer->hold();
    reader->update(content, true);
    ASSERT_TRUE(test::waitUntil([&] { return recognizer->waiting(); }));
    // The pointer moves to display 2 while display 1's recognition is blocked, so the finished
    // result is discarded rather than reported.
    source->setPointer(QPointF(2000, 500));
    recognizer->release();
    ASSERT_TRUE(sleeping());
    EXPECT_TRUE(observations.isEmpty());
}

TEST_F(ScreenReaderTest, FailuresAreReportedOnceAndStopTheReader)
{
    struct Case {
        const char *name;
        std::function<void(ScreenReaderTest &)> arrange;
        std::function<void(ScreenReaderTest &)> provoke;
        QString error;
    };
    // In each case, arrange sets up the fault before update and provoke triggers it after. Each
    // case expects one combined error message.
    const QList<Case> cases {
        {"screenshot never arrives", [](ScreenReaderTest &t) { t.source->holdScreenshots(true); },
            [](ScreenReaderTest &t) {
                ASSERT_TRUE(test::waitUntil([&] { return t.source->screenshotRequests().size() == 1; }));
                // Eight seconds pass while the screenshot is held, which the reader treats as no
                // response.
                t.clock->advance(8s);
            },
            QStringLiteral(
                "Screen capture unavailable · reconnecting automatically. (Full-screen screenshot did not respond in "
                "time. Check the system permission dialog or the system settings, then retry.)")},
        {"screenshot fails",
            [](ScreenReaderTest &t) {
                t.source->setScreenshot(std::unexpected(ScreenSourceError {ScreenSourceError::domain,
                    ScreenSourceError::grabFailed, QStringLiteral("The screenshot could not be taken.")}));
            },
            [](ScreenReaderTest &) {},
            QStringLiteral(
                "Screen capture unavailable · reconnecting automatically. (The screenshot could not be taken.)")},
        {"recognition fails",
            [](ScreenReaderTest &t) {
                t.recognizer->setResult(
                    std::unexpected(TextRecognitionError {QStringLiteral("Text recognition failed.")}));
            },
            [](ScreenReaderTest &) {},
            QStringLiteral("Screen capture unavailable · reconnecting automatically. (Text recognition failed.)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenReaderTest &t = *this;
        t.errors.clear();
        c.arrange(t);
        reader->update(content, true);
        c.provoke(t);
        ASSERT_TRUE(test::waitUntil([&] { return !errors.isEmpty(); }));
        EXPECT_EQ(errors, QStringList {c.error});
        // After a failure the reader clears both its content and its display.
        EXPECT_FALSE(reader->content().has_value());
        EXPECT_FALSE(reader->displayID().has_value());
        // Ten more seconds bring no second error.
        clock->advance(10s);
        test::processEventsFor(30ms);
        EXPECT_EQ(errors.size(), 1);
        // Back to a working source for the next case.
        source->release();
        source->setScreenshot(screen(200));
        recognizer->setResult(QList<ScreenTextLine> {line(QStringLiteral("Design a rate limiter for login attempts"))});
    }
}

TEST_F(ScreenReaderTest, StopMakesACaptureInFlightHarmless)
{
    recognizer->hold();
    reader->update(content, true);
    ASSERT_TRUE(test::waitUntil([&] { return recognizer->waiting(); }));
    reader->stop(); // the fresh processor stops the running recognition
    recognizer->release();
    test::processEventsFor(50ms);
    clock->advance(5s);
    test::processEventsFor(50ms);
    // The released recognition and any later pass report neither an observation nor an error.
    EXPECT_TRUE(observations.isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    // After a stop the next update restarts fully, even in the same mode.
    reader->update(content, true);
    // The restart reports the watching label again, even though the mode is the same as before the
    // stop.
    EXPECT_EQ(sources.last(), watching);
    ASSERT_TRUE(test::waitUntil([&] { return observations.size() == 1; }));
}

TEST_F(ScreenReaderTest, ReaderGoneWhileItsLoopRuns)
{
    recognizer->hold();
    reader->update(content, true);
    ASSERT_TRUE(test::waitUntil([&] { return recognizer->waiting(); }));
    // The reader is destroyed while its recognition is blocked. Its callbacks write into this
    // fixture, and none of them fire afterwards.
    reader.reset();
    recognizer->release();
    test::processEventsFor(30ms);
    clock->advance(5s);
    test::processEventsFor(30ms);
    EXPECT_TRUE(observations.isEmpty());
}

TEST_F(ScreenReaderTest, OneManualRead)
{
    // runTask adds an outer optional for completion. The ReadResult inside holds either a
    // ScreenReadError or an optional observation. Each read passes zh-Hans and visual false.
    const auto read = [&](ShareableContent what, CancelToken cancel = {}) {
        auto result = test::runTask(reader->captureOnce(std::move(what), QStringLiteral("zh-Hans"), false, cancel));
        EXPECT_TRUE(result.has_value());
        return result.value_or(ScreenReader::ReadResult {});
    };

    // Two reads of the same screen both report, since the test expects every captureOnce to be a
    // forced read on a fresh processor.
    for (int i = 0; i < 2; ++i) {
        const auto once = read(content);
        ASSERT_TRUE(once.has_value());
        ASSERT_TRUE(once->has_value()) << "forced on a fresh processor: always reported";
        EXPECT_TRUE((*once)->manual);
    }
    EXPECT_EQ(recognizer->calls().last().language, QStringLiteral("zh-Hans"));
    // With the pointer on display 1, the manual read captures display 1.
    EXPECT_EQ(source->screenshotRequests().last().displayId, 1u);

    // Content without displays fails before any capture is attempted.
    const auto none = read(ShareableContent {});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().description(), QStringLiteral("No display is available for a screenshot."));

    CancelToken cancelled;
    // A token cancelled beforehand makes the read end with the cancelled kind.
    cancelled.cancel();
    const auto stopped = read(content, cancelled);
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind, ScreenReadError::Kind::cancelled);

    // A screenshot error is passed through with its own description.
    source->setScreenshot(std::unexpected(ScreenSourceError {ScreenSourceError::domain, ScreenSourceError::grabFailed,
        QStringLiteral("The screenshot could not be taken.")}));
    const auto failed = read(content);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().description(), QStringLiteral("The screenshot could not be taken."));
    EXPECT_TRUE(observations.isEmpty()) << "a manual read never goes through the callbacks";
}

} // namespace screen_reader_test
