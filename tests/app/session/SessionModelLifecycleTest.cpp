/*
 * Checks SessionModel's session lifecycle: starting a live session or the demo, pause and resume,
 * ending, the session clock, input-health journal records, screen observations, transcript
 * filtering and request debouncing. The fixture moves the manual clock in quarter-second ticks and
 * processes events after each tick, so timers woken by the clock run. It also reads journal events
 * back by title. SessionModelProbe exposes internal state such as the gate's epoch, running flag
 * and revision, the conversation context, the pending debounce and the last health record.
 * Callbacks kept from an earlier epoch are expected to do nothing.
 */
#include "SessionHarness.h"

#include "app/capture/SpeechChannel.h"
#include "core/foundation/Json.h"
#include "core/model/ConversationLanguage.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace brivane;
using namespace brivane::test;

namespace session_model_lifecycle_test {

class SessionLifecycle : public SessionHarness
{
protected:
    // Clears the harness's live-input operation list for every test in this suite.
    SessionLifecycle() { inputOperations = QList<LiveInputLoop::Operation> {}; }

    // Moves the manual clock in clock ticks, letting each woken task run.
    void advance(double seconds)
    {
        // Steps in 0.25 s ticks until the target is reached; the 1e-9 margin keeps floating-point
        // drift from adding a tick, so advance(1.25) is exactly five ticks.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.25) {
            clock->advanceSeconds(0.25);
            QCoreApplication::processEvents();
            // A second pass runs work that the first pass posted, before the next tick.
            QCoreApplication::processEvents();
        }
    }

    SessionModel &signedIn()
    {
        // Storing alice's credential before building the model lets it come up signed in once the
        // account settles.
        storeCredential(credentialFor(alice));
        SessionModel &m = makeModel();
        settleAccount();
        return m;
    }

    QList<ReviewEvent> eventsTitled(const QString &title)
    {
        QList<ReviewEvent> found;
        for (const ReviewEvent &event : journalEvents())
            if (event.title == title)
                found.append(event);
        return found;
    }

    static Transcript segment(const QString &id, const QString &text, bool final = true)
    {
        // Test segments are always interviewer speech and final unless told otherwise.
        return Transcript {id, Speaker::interviewer, text, final, 1};
    }
};

TEST_F(SessionLifecycle, StartOpensALiveSessionAndRefusalsChangeNothing)
{
    SessionModel &m = makeModel(false);
    int entered = 0;
    m.onEnterInterview = [&entered] { ++entered; };
    // A false argument is the fresh-start form; the true call further down is the resume form.
    run(m.startLive(false));
    EXPECT_TRUE(m.active());
    EXPECT_FALSE(m.paused());
    EXPECT_FALSE(m.demo());
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(SessionModelProbe::gate(m).running());
    EXPECT_EQ(m.status(), u"Ready · inputs connect automatically"_qs);
    EXPECT_EQ(m.microphoneStatus(), u"Connecting microphone…"_qs);
    EXPECT_EQ(m.meetingStatus(), u"Waiting for system audio…"_qs);
    EXPECT_EQ(m.systemSpeechStatus(), u"Preparing speech recognition…"_qs);
    EXPECT_TRUE(m.diagnostics().last().endsWith(u"Session opened · background input checks started"_qs));

    // Already active: neither a second start nor a resume of a running session does anything.
    const QUuid epoch = SessionModelProbe::gate(m).epoch();
    const QUuid session = m.sessionID();
    run(m.startLive(false));
    run(m.startLive(true));
    // The demo cannot start over a running live session either, so demo stays false.
    m.startDemo();
    EXPECT_EQ(SessionModelProbe::gate(m).epoch(), epoch);
    EXPECT_EQ(m.sessionID(), session);
    EXPECT_FALSE(m.demo());
    EXPECT_EQ(entered, 1);
}

TEST_F(SessionLifecycle, AFreshStartWritesTheLanguageBackAsAnAnnouncedAndSavedEdit)
{
    SessionModel &m = signedIn();
    // Settings of an older file: legacy fields that disagree, no unified language. The
    // display name wins.
    QJsonObject legacy = m.settings().toJson();
    // Drops the unified field and makes the legacy language and speech locale disagree, so the
    // start has to settle the conflict.
    legacy.remove(u"unifiedLanguage"_qs);
    legacy[u"language"_qs] = u"Chinese"_qs;
    legacy[u"speechLocale"_qs] = u"en-US"_qs;
    const auto settings = Settings::fromJson(legacy);
    ASSERT_TRUE(settings.has_value());
    m.setSettings(*settings);
    // Flushes so the stored file holds the legacy settings before the start rewrites them.
    m.flushWorkspace();

    QSignalSpy changed(&m, &SessionModel::settingsChanged);
    run(m.startLive(false));
    ASSERT_TRUE(m.active());
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m.settings().toJson()[u"unifiedLanguage"_qs].toString(), u"chinese"_qs);
    EXPECT_EQ(m.settings().speechLocale, speechLocale(ConversationLanguage::chinese));
    // One clock second lets the delayed save run before the file is read back.
    clock->advance(std::chrono::seconds(1));
    const auto stored = LocalStorage::load();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->settings.toJson()[u"unifiedLanguage"_qs].toString(), u"chinese"_qs);
    EXPECT_EQ(stored->settings.speechLocale, speechLocale(ConversationLanguage::chinese));
}

TEST_F(SessionLifecycle, PauseStopsEverythingAndResumeKeepsTheSession)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    SessionModelProbe::receive(m, segment(u"a"_qs, u"Tell me about your last project please"_qs));
    ASSERT_EQ(m.transcripts().size(), 1);
    const QUuid session = m.sessionID();
    // Keeps the transcript callback of the first capture epoch so it can be replayed after the
    // pause.
    const auto lateTranscript = m.interviewerSpeech().onTranscript;

    run(m.togglePause());
    EXPECT_TRUE(m.paused());
    EXPECT_FALSE(m.busy());
    EXPECT_FALSE(SessionModelProbe::gate(m).running());
    EXPECT_EQ(m.status(), u"Paused · capture stopped"_qs);
    EXPECT_EQ(m.contextStatus(), u"Paused · original history preserved"_qs);
    EXPECT_EQ(m.micLevel(), 0);
    EXPECT_FALSE(m.microphoneHealth().connected);

    // A segment the retired channel still delivers is dropped.
    lateTranscript(segment(u"b"_qs, u"Words after the pause"_qs));
    EXPECT_EQ(m.transcripts().size(), 1);

    clock->advanceSeconds(30);
    run(m.togglePause());
    EXPECT_FALSE(m.paused());
    EXPECT_TRUE(m.active());
    EXPECT_EQ(m.sessionID(), session);
    EXPECT_EQ(m.transcripts().size(), 1);
    // The callback of the earlier epoch stays dead after the resume.
    lateTranscript(segment(u"c"_qs, u"Another late segment arrives"_qs));
    EXPECT_EQ(m.transcripts().size(), 1);
    // The callback installed for the new epoch is live again, so this segment is kept.
    m.interviewerSpeech().onTranscript(segment(u"d"_qs, u"A fresh question for you now"_qs));
    EXPECT_EQ(m.transcripts().size(), 2);

    // The clock counts from the first start, paused time included.
    advance(0.25);
    // Thirty paused seconds plus one 0.25 s tick after the resume give 30.25.
    EXPECT_NEAR(m.elapsed(), 30.25, 0.01);
}

TEST_F(SessionLifecycle, TogglePauseIsRefusedWhileIdle)
{
    SessionModel &m = makeModel(false);
    // A refused pause must not even add a diagnostic line.
    const QStringList before = m.diagnostics();
    run(m.togglePause());
    EXPECT_FALSE(m.paused());
    EXPECT_EQ(m.diagnostics(), before);
}

TEST_F(SessionLifecycle, TheClockAdvancesOnlyWhileLive)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    // One live second counts; the two paused seconds after it add nothing.
    advance(1);
    EXPECT_NEAR(m.elapsed(), 1.0, 0.01);
    run(m.togglePause());
    advance(2);
    EXPECT_NEAR(m.elapsed(), 1.0, 0.01);
}

TEST_F(SessionLifecycle, EndingWritesTheCompletedRecordAndFinishesTheJournal)
{
    SessionModel &m = signedIn();
    int left = 0;
    m.onLeaveInterview = [&left] { ++left; };
    // A company name makes the stored title start with "Acme · ".
    m.setSettings([&] {
        Settings settings = m.settings();
        settings.company = u"Acme"_qs;
        return settings;
    }());
    run(m.startLive(false));
    ASSERT_NE(m.journal(), nullptr);
    // The directory is kept because the journal pointer is null once the session ends.
    const QString directory = m.journal()->directory();
    SessionModelProbe::receive(m, segment(u"a"_qs, u"Tell me about your last project please"_qs));
    // The two seconds after the segment appear in the stored record as last_event_seconds of about
    // 2.0.
    advance(2);

    run(m.endSession());
    EXPECT_FALSE(m.active());
    EXPECT_FALSE(m.endingSession());
    EXPECT_EQ(left, 1);
    EXPECT_EQ(m.journal(), nullptr);
    EXPECT_EQ(m.status(), u"Session ended · export available"_qs);
    EXPECT_EQ(m.contextStatus(), u"Session ended · original history preserved"_qs);
    EXPECT_FALSE(sharedAccount->activeReviewSession().has_value());
    // finished.json in the journal directory marks the journal as completed.
    EXPECT_TRUE(QFile::exists(directory + u"/finished.json"_qs));

    AccountReplica replica = sharedAccount->replica();
    // The completed record is stored under the session's own id.
    const SyncedInterview *stored = replica.findInterview(m.sessionID());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->record.title.startsWith(u"Acme · "_qs));
    EXPECT_EQ(stored->record.content.conversation.size(), 1);
    EXPECT_NEAR(stored->record.last_event_seconds, 2.0, 0.01);
    const QList<ReviewState> reviews = replica.reviews.value_or(QList<ReviewState> {});
    EXPECT_TRUE(std::any_of(
        reviews.begin(), reviews.end(), [&](const ReviewState &state) { return state.session_id == m.sessionID(); }));

    // Late callbacks of the ended session are dropped.
    m.interviewerSpeech().onTranscript(segment(u"z"_qs, u"After the end of the session"_qs));
    EXPECT_EQ(m.transcripts().size(), 1);
}

TEST_F(SessionLifecycle, EndingWhileIdleStoresNothingButLeavesTheInterview)
{
    SessionModel &m = signedIn();
    int left = 0;
    m.onLeaveInterview = [&left] { ++left; };
    // Even with no session running, ending still calls onLeaveInterview once, but uploads nothing.
    run(m.endSession());
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(m.endingSession());
    EXPECT_TRUE(sharedAccount->replica().interviews.isEmpty());
}

TEST_F(SessionLifecycle, ASecondEndWaitsForTheFirst)
{
    SessionModel &m = signedIn();
    run(m.startLive(false));
    int left = 0;
    m.onLeaveInterview = [&left] { ++left; };
    // The first end waits for its journal, written on the journal's own thread.
    auto first = m.endSession();
    ASSERT_TRUE(m.endingSession());
    bool secondDone = false;
    // The closure must outlive the coroutine, which reads its captures.
    const auto secondBody = [&]() -> QCoro::Task<void> {
        auto ending = m.endSession();
        co_await std::move(ending);
        secondDone = true;
    };
    auto second = secondBody();
    // The second end polls on the session's clock: it moves on while the journal is written.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each poll moves the manual clock by 0.05 s, so the second end's clock-based waiting
            // can move on while the real journal thread completes.
            clock->advanceSeconds(0.05);
            return secondDone;
        },
        std::chrono::seconds(20)));
    EXPECT_FALSE(m.endingSession());
    // Only the first call ran the steps.
    EXPECT_EQ(left, 1);
    // Awaiting the first end lets its coroutine complete before the fixture is torn down.
    run(std::move(first));
}

TEST_F(SessionLifecycle, ASecondEndReturnsWhenItsTaskIsCancelled)
{
    SessionModel &m = makeModel(false);
    // Setting the flag by hand makes this end wait as if another end were in progress.
    m.setEndingSession(true);
    CancelToken cancel;
    bool done = false;
    // The closure must outlive the coroutine, which reads its captures.
    const auto waitingBody = [&]() -> QCoro::Task<void> {
        auto ending = m.endSession(cancel);
        co_await std::move(ending);
        done = true;
    };
    auto waiting = waitingBody();
    // Half a clock second passes and the end is still waiting, since nothing clears the flag.
    advance(0.5);
    EXPECT_FALSE(done);
    cancel.cancel();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    // The flag stays set because the cancelled call only stopped waiting and ran no ending steps.
    EXPECT_TRUE(m.endingSession());
}

TEST_F(SessionLifecycle, InputHealthRecordsAreSpacedAndCarryTheCounters)
{
    SessionModel &m = signedIn();
    run(m.startLive(false));
    // The reset wrote the environment record and a forced health record.
    EXPECT_EQ(eventsTitled(u"Input health"_qs).size(), 1);
    advance(0.25);
    EXPECT_EQ(eventsTitled(u"Input health"_qs).size(), 1);

    // Two 480-sample interviewer packets at 48 kHz, with peaks 0.5 and 0.1, make packets_total 2.
    m.audio().onAudio(Speaker::interviewer, AudioBuffer::fromFloats(48000, QList<float>(480, 0.5f)));
    m.audio().onAudio(Speaker::interviewer, AudioBuffer::fromFloats(48000, QList<float>(480, 0.1f)));
    // Ten more seconds let the periodic health record be written once more; the single tick above
    // did not.
    advance(10);
    const QList<ReviewEvent> records = eventsTitled(u"Input health"_qs);
    ASSERT_EQ(records.size(), 2);
    const QJsonObject body = parseJsonObject(records.last().body.toUtf8()).value();
    // The body has exactly 16 fields, all stored as text, including the counters and labels
    // checked below.
    EXPECT_EQ(body.size(), 16);
    EXPECT_EQ(body["packets_total"], u"[\"Interviewer\": 2]"_qs);
    EXPECT_EQ(body["formats"], u"[\"Interviewer\": \"48000.0 Hz · 1 channels · 1\"]"_qs);
    EXPECT_TRUE(body["peak_since_last_sample"].toString().startsWith(u"[\"Interviewer\": "_qs));
    EXPECT_EQ(body["system_signal"], u"Receiving sound"_qs);
    EXPECT_EQ(body["microphone_signal"], u"Waiting for input"_qs);
    EXPECT_EQ(body["microphone_permission"], u"3"_qs);
    EXPECT_EQ(body["cloud_authenticated"], u"true"_qs);
    EXPECT_EQ(body["captions"], u"0"_qs);

    // The peaks start over after each record.
    SessionModelProbe::recordInputHealth(m, true);
    const QJsonObject forced = parseJsonObject(eventsTitled(u"Input health"_qs).last().body.toUtf8()).value();
    EXPECT_EQ(forced["peak_since_last_sample"], u"[:]"_qs);
    EXPECT_EQ(SessionModelProbe::lastHealthRecord(m), m.elapsed());
}

TEST_F(SessionLifecycle, WithoutAJournalNoHealthRecordIsWritten)
{
    SessionModel &m = makeModel(false);
    SessionModelProbe::recordInputHealth(m, true);
    // With no journal nothing is written, so the last-record time stays at its initial -10.0.
    EXPECT_EQ(SessionModelProbe::lastHealthRecord(m), -10.0);
}

TEST_F(SessionLifecycle, AMicrophoneThatStopsDeliveringIsReportedQuiet)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    // Candidate audio feeds microphone health, which first reads as receiving sound.
    m.audio().onAudio(Speaker::candidate, AudioBuffer::fromFloats(48000, QList<float>(480, 0.5f)));
    EXPECT_EQ(m.microphoneHealth().label(m.elapsed()), u"Receiving sound"_qs);
    // After 31 silent seconds the label reports 30 seconds of quiet and the packet stream counts
    // as stalled.
    advance(31);
    EXPECT_EQ(m.microphoneHealth().label(m.elapsed()), u"Connected · quiet for 30s"_qs);
    EXPECT_TRUE(m.microphoneHealth().packetStalled(m.elapsed()));
}

TEST_F(SessionLifecycle, ScreenObservationsRespectTheSettingAndTheAdmission)
{
    SessionModel &m = makeModel(false);
    Settings settings = m.settings();
    // Screen capture is off from the start, so the observation is dropped and the version stays 0.
    settings.setScreenCaptureEnabled(false);
    m.setSettings(settings);
    run(m.startLive(false));
    ScreenObservation observation {
        u"Design a rate limiter for an API"_qs, std::nullopt, u"id-1"_qs, false, std::nullopt};
    m.screen().onObservation(observation);
    EXPECT_EQ(m.screenVersion(), 0);

    // Turning the setting on mid-session admits the same observation, raising the version to 1.
    settings.setScreenCaptureEnabled(true);
    m.setSettings(settings);
    m.screen().onObservation(observation);
    EXPECT_EQ(m.screenVersion(), 1);
    EXPECT_EQ(m.latestScreen(), observation.text);
    EXPECT_EQ(m.screenStatus(), u"Screen evidence received"_qs);
    // The screen's context event is named by its version, "screen:1".
    EXPECT_EQ(SessionModelProbe::context(m).events().last().id, u"screen:1"_qs);
}

TEST_F(SessionLifecycle, AShortUserSegmentPassesTheFilterOnlyWithACueAndTwelveCharacters)
{
    SessionModel &m = signedIn();
    m.setDebugEnabled(true);
    run(m.startLive(false));
    // Sums the repeats of "Local filter" debug entries, so a filtered segment raises the count by
    // one even if it is folded into an existing entry.
    const auto filtered = [&m] {
        qint64 count = 0;
        for (const DebugTraceEntry &e : m.debugTrace().entries())
            count += e.title == u"Local filter"_qs ? e.repeats : 0;
        return count;
    };
    const struct {
        QString text;
        bool passes;
    } cases[] {
        {u"must use SQL"_qs, true}, // a cue and exactly twelve characters
        {u"must use it"_qs, false}, // eleven
        {u"Use SQL here"_qs, false}, // twelve, but no cue
        {u"必须用缓存"_qs, false}, // a cue in five characters (fifteen bytes)
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const qint64 before = filtered();
        SessionModelProbe::receive(
            m, Transcript {u"you-"_qs + QString::number(++n), Speaker::candidate, c.text, true, 1});
        EXPECT_EQ(filtered(), before + (c.passes ? 0 : 1));
    }
}

TEST_F(SessionLifecycle, TheScreenLogCountsUserPerceivedCharacters)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    // "é" written as e + combining accent, a flag and a thumbs-up with a skin tone: three
    // characters in eleven UTF-16 units, then " ok".
    const QString text = u"e\u0301\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD ok"_qs;
    m.screen().onObservation(ScreenObservation {text, std::nullopt, u"id-1"_qs, false, std::nullopt});
    ASSERT_EQ(m.screenVersion(), 1);
    EXPECT_TRUE(m.diagnostics().last().endsWith(u"Screen v1 · 6 characters recognized locally"_qs))
        << m.diagnostics().last().toStdString();
}

TEST_F(SessionLifecycle, AScreenThatInvalidatesTheAnswerRaisesTheRevision)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    const struct {
        QString text;
        bool manual;
        bool raises;
    } cases[] {
        {u"Quarterly planning notes"_qs, false, false}, // new text, no task in it
        {u"Design a rate limiter for an API"_qs, false, true}, // a task line changed
        {u"Lunch menu for the week"_qs, true, true}, // read on request
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The gate revision is read before each case, because earlier cases may have raised it.
        const qint64 before = SessionModelProbe::gate(m).revision();
        const int version = m.screenVersion();
        m.screen().onObservation(
            ScreenObservation {c.text, std::nullopt, u"id-"_qs + QString::number(++n), c.manual, std::nullopt});
        // Every observation is new text, so the version always rises; only the revision depends on
        // the case.
        ASSERT_EQ(m.screenVersion(), version + 1);
        EXPECT_EQ(SessionModelProbe::gate(m).revision(), before + (c.raises ? 1 : 0));
    }
}

TEST_F(SessionLifecycle, EveryStartGivesTheScreenReaderTheLanguageAndImageSetting)
{
    // These settings are saved before the model exists, so the signed-in model loads them.
    Settings stored;
    stored.setConversationLanguage(ConversationLanguage::chinese);
    stored.setScreenImages(false);
    ASSERT_TRUE(LocalStorage::save(stored, {}).has_value());
    SessionModel &m = signedIn();
    run(m.startLive(false));
    // The Chinese conversation language gives the reader the "zh-Hans" recognition language.
    EXPECT_EQ(m.screen().recognitionLanguage, u"zh-Hans"_qs);
    EXPECT_FALSE(m.screen().visualEnabled);

    // A resume sets both again, whatever the reader holds.
    run(m.togglePause());
    // The reader's values are overwritten while paused, so the resume has to set them again.
    m.screen().recognitionLanguage = u"en-US"_qs;
    m.screen().visualEnabled = true;
    run(m.togglePause());
    ASSERT_TRUE(m.active() && !m.paused());
    EXPECT_EQ(m.screen().recognitionLanguage, u"zh-Hans"_qs);
    EXPECT_FALSE(m.screen().visualEnabled);
}

TEST_F(SessionLifecycle, TranscriptIntakeFiltersAndDebounces)
{
    SessionModel &m = signedIn();
    run(m.startLive(false));
    // An acknowledgement is filtered before any request.
    SessionModelProbe::receive(m, segment(u"a"_qs, u"okay"_qs));
    // The acknowledgement is still kept in the transcript, but no request is scheduled.
    EXPECT_EQ(m.transcripts().size(), 1);
    EXPECT_FALSE(SessionModelProbe::debouncePending(m));

    SessionModelProbe::receive(m, segment(u"b"_qs, u"How would you design a distributed cache for reads?"_qs));
    EXPECT_EQ(m.systemSpeechStatus(), u"Receiving captions"_qs);
    EXPECT_TRUE(SessionModelProbe::debouncePending(m));
    // An unchanged segment changes nothing.
    const int before = m.diagnostics().size();
    // The same id and text again must not even add a diagnostic line.
    SessionModelProbe::receive(m, segment(u"b"_qs, u"How would you design a distributed cache for reads?"_qs));
    EXPECT_EQ(m.diagnostics().size(), before);
    // At 0.25 s per tick the 1.1 s delay has passed by the fifth tick (1.25 s), so the request has
    // fired.
    advance(1.25);
    EXPECT_FALSE(SessionModelProbe::debouncePending(m));

    // A burst gives one request, 1.1 s after its first segment.
    SessionModelProbe::receive(m, segment(u"c"_qs, u"And how would you invalidate the cached entries?"_qs));
    // The second segment comes 0.3 s after the first and does not push back the due time, which
    // stays 1.1 s after the first.
    clock->advanceSeconds(0.3);
    SessionModelProbe::receive(m, segment(u"d"_qs, u"Think about writes that arrive during a refresh."_qs));
    // At 1.05 s after the first segment the request is still pending; one more tick reaches 1.3 s,
    // past the due time.
    advance(0.75);
    EXPECT_TRUE(SessionModelProbe::debouncePending(m));
    const double burstDue = SessionModelProbe::debounceDue(m);
    advance(0.25);
    // The request front may schedule a later retry of its own.
    EXPECT_TRUE(SessionModelProbe::debounceFired(m, burstDue));

    // A shorter delay replaces the pending request; a delay of 0 waits 0.05 s.
    m.scheduleHint(u"Interviewer completed a turn"_qs, 1.1);
    // A delay of 0 is raised to 0.05 s, which is shorter than the pending 1.1 s, so it replaces
    // that request.
    m.scheduleHint(u"Screen input setting changed"_qs, 0);
    const double shortDue = SessionModelProbe::debounceDue(m);
    clock->advanceSeconds(0.05);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SessionModelProbe::debounceFired(m, shortDue));

    // Nothing is scheduled once the session is paused.
    run(m.togglePause());
    // While paused, scheduling is refused, so nothing is pending.
    m.scheduleHint(u"Interviewer completed a turn"_qs, 1.1);
    EXPECT_FALSE(SessionModelProbe::debouncePending(m));
}

TEST_F(SessionLifecycle, DemoPlaysTheScriptAndPausingLosesNothing)
{
    SessionModel &m = makeModel(false);
    m.startDemo();
    EXPECT_TRUE(m.demo());
    EXPECT_EQ(m.status(), u"Demo · simulated data"_qs);

    advance(0.25);
    // The first tick plays the first partial word of the script.
    ASSERT_EQ(m.transcripts().size(), 1);
    EXPECT_EQ(m.transcripts().first().id, u"demo-0"_qs);
    EXPECT_EQ(m.transcripts().first().text, u"Tell"_qs);
    EXPECT_FALSE(m.transcripts().first().isFinal);

    // At 4.0 s the first prompt appears and the first segment has become final.
    advance(3.75);
    ASSERT_EQ(m.prompts().size(), 1);
    EXPECT_EQ(m.prompts().first().title, u"Start with the bottleneck"_qs);
    EXPECT_EQ(m.prompts().first().kind, u"Suggested approach"_qs);
    EXPECT_EQ(m.prompts().first().sources, QStringList {u"Offline demo · fictional conversation"_qs});
    EXPECT_TRUE(m.transcripts().first().isFinal);

    run(m.togglePause());
    EXPECT_TRUE(m.paused());
    // Sixty paused seconds leave elapsed at 4.0 and add no prompt.
    advance(60);
    EXPECT_EQ(m.elapsed(), 4.0);
    EXPECT_EQ(m.prompts().size(), 1);
    // A request while paused adds nothing.
    m.requestHint(u"User requested a prompt"_qs);
    EXPECT_EQ(m.prompts().size(), 1);

    run(m.togglePause());
    EXPECT_EQ(m.status(), u"Demo playing"_qs);
    // Forty-eight more live seconds bring elapsed to 52.0, where the script has completed.
    advance(48);
    EXPECT_EQ(m.elapsed(), 52.0);
    EXPECT_EQ(m.status(), u"Demo complete · scroll either column independently"_qs);
    ASSERT_EQ(m.prompts().size(), 7);
    EXPECT_EQ(m.prompts()[5].kind, u"Constraint update"_qs);
    EXPECT_EQ(m.prompts()[5].time, 41.5);
    EXPECT_EQ(m.prompts()[6].kind, u"Following your answer"_qs);
    ASSERT_EQ(m.transcripts().size(), 8);
    for (const Transcript &t : m.transcripts())
        EXPECT_TRUE(t.isFinal) << t.id.toStdString();
    EXPECT_EQ(m.transcripts().last().text,
        u"A hash map uses linear extra space. Given the new constraint, I would instead use two pointers."_qs);

    // The player has ended: time stands still.
    advance(5);
    EXPECT_EQ(m.elapsed(), 52.0);

    // After the script has ended, a manual request adds a fallback prompt as the eighth.
    m.requestHint(u"User requested a prompt"_qs);
    ASSERT_EQ(m.prompts().size(), 8);
    EXPECT_EQ(m.prompts().last().title, u"Manual fallback"_qs);
    EXPECT_EQ(m.prompts().last().kind, u"Manual request"_qs);
}

TEST_F(SessionLifecycle, AnEmptyDemoLeavesNothingBehind)
{
    SessionModel &m = signedIn();
    // The signed-in demo opens a journal; ending it with nothing said deletes the directory,
    // uploads nothing and keeps the demo flag set.
    m.startDemo();
    ASSERT_NE(m.journal(), nullptr);
    const QString directory = m.journal()->directory();
    run(m.endSession());
    EXPECT_FALSE(QDir(directory).exists());
    EXPECT_TRUE(sharedAccount->replica().interviews.isEmpty());
    EXPECT_TRUE(m.demo());
}

} // namespace session_model_lifecycle_test
