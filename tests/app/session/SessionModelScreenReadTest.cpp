/*
 * Tests the manual screen read on a SessionModel. It checks that the read is ignored outside a
 * running live session, that one capture becomes one answer request, that an empty or failed read
 * is reported without a request, and that a read overtaken by a pause, a settings change or the
 * end of the session is dropped. The injected capture coroutine and the fixture share one
 * ScriptedCapture through a shared_ptr, so tests set its result and delay and read its call count.
 * Each loop resets that count and the model before the next case, because both outlive the
 * iteration.
 */
#include "SessionHarness.h"

#include "core/async/Sleep.h"

#include "support/FakeModelService.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;

namespace session_model_screen_read_test {

// Status shown while a read is in flight; the read that is held asleep must show it until it
// finishes.
const QString takingText = u"Taking one screenshot…"_qs;
const QString codeText = u"def two_sum(nums, target):\n    seen = {}"_qs;

// What the injected screenshot answers, after how long on the session's clock.
struct ScriptedCapture {
    ScreenReader::ReadResult result;
    double delay = 0;
    // Incremented on every capture start, so tests prove a read was skipped (0) or merged into one
    // already running (stays 1).
    int calls = 0;
};

// The count goes up before any suspension, so a test can wait for calls == 1 while the read is
// still asleep. Sleeping on the session's clock lets the test finish the read by advancing that
// clock, not by waiting in real time. The result is copied out anew on each call.
QCoro::Task<ScreenReader::ReadResult> capture(std::shared_ptr<ScriptedCapture> script, std::shared_ptr<SteadyClock> clock)
{
    ++script->calls;
    // With no delay the result is returned without suspending.
    if (script->delay > 0) {
        auto sleeping = sleepFor(durationFromSeconds(script->delay), {}, clock);
        co_await std::move(sleeping);
    }
    co_return script->result;
}

// Without an image, the trace detail for the shot is expected to read "Local OCR only"; with one,
// it is the image's own metadata.
ScreenObservation observation(bool withImage)
{
    std::optional<ScreenImage> image;
    if (withImage)
        image = ScreenImage(QByteArray("\xff\xd8 jpeg"), 640, 400, u"code-like text"_qs);
    return ScreenObservation {codeText, image, u"id-7"_qs, true, std::nullopt};
}

// The fake service's routing decision: answer a new coding question at its initial stage, with no
// deep or web work.
QJsonObject decisionJson()
{
    return QJsonObject {{"action", "answer"}, {"question", "Solve two sum"}, {"reason", "complete"},
        {"invalidates_previous", false}, {"question_relation", "new"}, {"needs_deep", false}, {"needs_web", false},
        {"public_search_intent", QJsonValue::Null}, {"question_type", "coding"}, {"answer_stage", "initial"},
        {"deep_need", "none"}, {"external_evidence_need", "none"}};
}

// The fake hint that follows the decision; it lets the pipeline end in one prompt.
QJsonObject hintJson()
{
    return QJsonObject {{"should_show", true}, {"title", "Use a hash map"}, {"bullets", QJsonArray {"one pass"}},
        {"body", "Store each complement."}, {"sources", QJsonArray {}}, {"sections", QJsonValue::Null}};
}

class SessionScreenRead : public SessionHarness
{
protected:
    // Passing false leaves manualScreenCapture unset, so the read goes through the harness's
    // screen source and recognizer instead. The lambda copies the two shared pointers, so it sees
    // later changes to the script.
    explicit SessionScreenRead(bool inject = true)
    {
        if (inject)
            manualScreenCapture = [script = script, clock = clock] { return capture(script, clock); };
    }

    // The credential is stored before the model is made, and the account is settled before the
    // settings change. Debug is switched on so that traced() can find the records the read leaves.
    SessionModel &live(bool screenCapture)
    {
        storeCredential(credentialFor(alice));
        inputOperations = QList<LiveInputLoop::Operation> {};
        SessionModel &m = makeModel();
        settleAccount();
        m.setDebugEnabled(true);
        Settings settings = m.settings();
        settings.setScreenCaptureEnabled(screenCapture);
        m.setSettings(settings);
        run(m.startLive(false));
        return m;
    }

    // Returns the first entry with that title, or nullopt, which the drop tests use to show that
    // no shot was recorded.
    static std::optional<DebugTraceEntry> traced(const SessionModel &m, const QString &title)
    {
        for (const DebugTraceEntry &e : m.debugTrace().entries()) {
            if (e.title == title)
                return e;
        }
        return std::nullopt;
    }

    // A default member initialiser, so it exists before the constructor body hands it to the
    // capture lambda.
    std::shared_ptr<ScriptedCapture> script = std::make_shared<ScriptedCapture>();
    FakeModelService service {server};
};

class SessionScreenReadOnTheScreen : public SessionScreenRead
{
protected:
    SessionScreenReadOnTheScreen()
        : SessionScreenRead(false)
    { }
};

// Builds a fresh model for each state and resets it at the end, so no state leaks into the next
// iteration.
TEST_F(SessionScreenRead, IgnoredWhileIdlePausedOrInTheDemo)
{
    script->result = observation(false);
    for (const char *state : {"idle", "paused", "demo"}) {
        SCOPED_TRACE(state);
        inputOperations = QList<LiveInputLoop::Operation> {};
        SessionModel &m = makeModel(false);
        if (state == std::string_view("paused")) {
            run(m.startLive(false));
            run(m.togglePause());
            ASSERT_TRUE(m.paused());
        } else if (state == std::string_view("demo")) {
            m.startDemo();
        }
        // Kept so the test can show that an ignored read leaves the status text unchanged.
        const QString before = m.screenStatus();
        run(m.refreshScreen());
        EXPECT_EQ(script->calls, 0);
        EXPECT_FALSE(m.takingScreenshot());
        EXPECT_EQ(m.screenStatus(), before);
        EXPECT_TRUE(m.prompts().isEmpty());
        if (m.active())
            run(m.endSession());
        model.reset();
    }
}

TEST_F(SessionScreenRead, AReadScreenAsksForAnAnswerAndLeavesCaptureAsItWas)
{
    struct Case {
        bool capture;
        bool image;
        QString status;
        QString detail;
    };
    // The metadata of this image is the expected trace detail when the observation carries it.
    const ScreenImage image = *observation(true).image;
    for (const Case &c : {Case {false, false, u"Screenshot captured once · screen capture remains off"_qs,
                              u"Local OCR only"_qs},
             Case {true, true, u"Screenshot captured · automatic setting unchanged"_qs, image.metadata()}}) {
        SCOPED_TRACE(c.capture);
        script->result = observation(c.image);
        service.enqueueAnswer(u"interview_event"_qs, decisionJson());
        service.enqueueAnswer(u"interview_hint"_qs, hintJson());
        // Counted before the session starts, so the wait below looks for exactly the one request
        // this read adds.
        const qsizetype before = service.payloads(u"interview_event"_qs).size();
        SessionModel &m = live(c.capture);

        run(m.refreshScreen());
        EXPECT_EQ(script->calls, 1);
        EXPECT_FALSE(m.takingScreenshot());
        EXPECT_EQ(m.screenStatus(), c.status);
        EXPECT_EQ(m.settings().screenCaptureEnabled(), c.capture);
        const auto shot = traced(m, u"Manual screenshot"_qs);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->status, u"Captured once"_qs);
        EXPECT_EQ(shot->detail, c.detail);
        const auto started = traced(m, u"Prompt pipeline"_qs);
        ASSERT_TRUE(started);
        EXPECT_TRUE(started->detail.startsWith(u"Trigger: User requested screen reading"_qs));

        // The request is sent asynchronously after refreshScreen returns, so the test polls for
        // it.
        ASSERT_TRUE(waitUntil([&] { return service.payloads(u"interview_event"_qs).size() == before + 1; }));
        const QString sent = QString::fromUtf8(QJsonDocument(service.payloads(u"interview_event"_qs).last()).toJson());
        EXPECT_TRUE(sent.contains(u"def two_sum"_qs));
        ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
        run(m.endSession());
        model.reset();
        // The script is shared across iterations, so its call count starts again at zero.
        script->calls = 0;
    }
}

// An empty optional means a screenshot with nothing readable: a status, but no error. An
// unexpected value is a failure: both a status and the error's text.
TEST_F(SessionScreenRead, NothingReadableOrAFailureIsShownWithoutARequest)
{
    SessionModel &m = live(false);
    script->result = std::optional<ScreenObservation>();
    run(m.refreshScreen());
    EXPECT_EQ(m.screenStatus(), u"Screenshot contained no readable content"_qs);
    EXPECT_TRUE(m.errorMessage().isEmpty());

    script->result = std::unexpected(ScreenReadError(ScreenReadError::Kind::source, u"The display went away."_qs));
    run(m.refreshScreen());
    EXPECT_EQ(m.screenStatus(), u"Screenshot failed"_qs);
    EXPECT_EQ(m.errorMessage(), u"The display went away."_qs);
    EXPECT_FALSE(m.takingScreenshot());
    // Gives any late request time to appear before the count of zero is checked.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(service.responseCalls(), 0);
    EXPECT_FALSE(traced(m, u"Manual screenshot"_qs));
}

TEST_F(SessionScreenRead, AReadThatOutlivesItsSessionOrContextIsDropped)
{
    script->result = observation(false);
    // One second on the session's clock keeps each read asleep until the test advances that clock.
    script->delay = 1;
    for (const char *change : {"pause", "interview type", "end"}) {
        SCOPED_TRACE(change);
        SessionModel &m = live(false);
        // Not awaited yet, so the read stays suspended inside the sleep while the session changes.
        auto reading = m.refreshScreen();
        ASSERT_TRUE(waitUntil([&] { return script->calls == 1; }));
        ASSERT_TRUE(m.takingScreenshot());
        EXPECT_EQ(m.screenStatus(), takingText);
        // A second read meanwhile returns at once.
        run(m.refreshScreen());
        EXPECT_EQ(script->calls, 1);

        if (change == std::string_view("pause")) {
            run(m.togglePause());
        } else if (change == std::string_view("end")) {
            run(m.endSession());
        } else {
            Settings settings = m.settings();
            settings.interviewType = u"System design"_qs;
            m.setSettings(settings);
        }
        // Read after the change, so the check below shows that the late result does not overwrite
        // it.
        const QString status = m.screenStatus();
        // 1.5 seconds passes the 1-second delay, so the held read can now finish.
        clock->advanceSeconds(1.5);
        run(std::move(reading));
        EXPECT_FALSE(m.takingScreenshot());
        EXPECT_EQ(m.screenStatus(), status);
        EXPECT_TRUE(m.errorMessage().isEmpty());
        EXPECT_FALSE(traced(m, u"Manual screenshot"_qs));
        EXPECT_EQ(service.responseCalls(), 0);
        if (m.active())
            run(m.endSession());
        model.reset();
        script->calls = 0;
    }
}

TEST_F(SessionScreenReadOnTheScreen, TheReadLoadsTheDisplaysAndRecognisesTheScreenshot)
{
    ShareableContent content;
    // One 1280×800 display, the same size as the screenshot below, so the read has something to
    // capture.
    content.displays = {ShareableDisplay {1, QSizeF(1280, 800), 1}};
    screenSource->setContent(content);
    QImage shot(1280, 800, QImage::Format_RGB32);
    shot.fill(Qt::white);
    screenSource->setScreenshot(shot);
    // Two recognised lines. The request payload must carry their text, which proves the recognizer
    // output reached the model service.
    recognizer->setResult(QList<ScreenTextLine> {
        ScreenTextLine {u"Implement an LRU cache with get and put in O(1)"_qs, 0.97f, NormalizedRect {0.1, 0.6, 0.6, 0.05}},
        ScreenTextLine {u"class LRUCache: def get(self, key): pass"_qs, 0.95f, NormalizedRect {0.1, 0.5, 0.6, 0.05}},
    });
    storeCredential(credentialFor(alice));
    inputOperations = QList<LiveInputLoop::Operation> {};
    SessionModel &m = makeModel();
    settleAccount();
    Settings settings = m.settings();
    settings.setScreenCaptureEnabled(false);
    m.setSettings(settings);
    run(m.startLive(false));
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson());

    run(m.refreshScreen());
    // On failure the message shows the error, which makes a mismatch easy to read.
    EXPECT_EQ(m.screenStatus(), u"Screenshot captured once · screen capture remains off"_qs) << m.errorMessage().toStdString();
    EXPECT_EQ(recognizer->callCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !service.payloads(u"interview_event"_qs).isEmpty(); }));
    const QString sent = QString::fromUtf8(QJsonDocument(service.payloads(u"interview_event"_qs).first()).toJson());
    EXPECT_TRUE(sent.contains(u"LRU cache"_qs));
}

} // namespace session_model_screen_read_test
