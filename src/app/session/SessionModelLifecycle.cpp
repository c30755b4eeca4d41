// Opening, pausing, resuming and closing a session; the session clock; the callbacks of
// the capture, speech and screen components; the completed-conversation record.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/capture/PCM.h"
#include "app/capture/SpeechChannel.h"
#include "app/journal/SessionJournal.h"
#include "app/prompting/ModelClient.h"
#include "core/async/Sleep.h"
#include "core/context/CompactionCoordinator.h"
#include "core/foundation/NumberText.h"
#include "core/foundation/TextUnits.h"
#include "core/journal/ReviewState.h"
#include "core/model/ConversationLanguage.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace brivane {

namespace {

// Returned in place of an operation when the model is gone, so the loop always has a task to
// await.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

// Opens a live session or resumes a paused one. A fresh start clears all session state; a resume
// keeps transcripts and prompts. Both start a new epoch and rebind every callback and input
// operation to it.
QCoro::Task<void> SessionModel::startLive(bool resuming)
{
    if (m_persistentWorkspace && !m_account->canAccessWorkspace())
        co_return;
    if (m_busy || m_endingSession)
        co_return;
    // An open session is only re-entered as a resume from pause. Any other call while active does
    // nothing.
    if (m_active && !(m_paused && resuming))
        co_return;

    if (!m_active && !resuming) {
        setDemo(false);
        resetSession();
        m_sessionStart = m_env.wallClock->now();
    }
    // Starting the gate gives a new epoch. Callbacks and operations from before a pause carry the
    // old epoch and are rejected.
    m_gate.start();
    const QUuid epoch = m_gate.epoch();

    setDemo(false);
    setActive(true);
    setPaused(false);
    setErrorMessage(QString());
    setMicrophoneHealth(InputSignalHealth {});
    setMeetingHealth(InputSignalHealth {});
    setMicrophoneStatus(QStringLiteral("Connecting microphone…"));
    setMeetingStatus(QStringLiteral("Waiting for system audio…"));
    setSystemSpeechStatus(QStringLiteral("Preparing speech recognition…"));
    setMicrophoneSpeechStatus(QStringLiteral("Preparing speech recognition…"));
    setScreenStatus(m_settings.screenCaptureEnabled() ? QStringLiteral("Waiting for screen access…")
                                                      : QStringLiteral("Screen capture off"));
    setStatus(QStringLiteral("Ready · inputs connect automatically"));

    // Callbacks are bound before the clock and input loop start, so the first capture data already
    // reaches the model.
    configureCallbacks(epoch);
    startClock();
    if (onEnterInterview)
        onEnterInterview();
    log(QStringLiteral("Session opened · background input checks started"));
    // The loop repeatedly runs the three connect operations at inputLoopInterval, which is how
    // inputs reconnect without user action.
    m_inputLoop.start(inputLoopInterval, inputOperations(epoch));
}

// An installed override is returned unchanged. Otherwise each operation binds a member function,
// the epoch and a guarded pointer, and the loop supplies the allowPrompt flag.
QList<LiveInputLoop::Operation> SessionModel::inputOperations(const QUuid &epoch)
{
    if (m_inputOperationsOverride)
        return *m_inputOperationsOverride;
    const QPointer<SessionModel> self(this);
    auto bound = [self, epoch](QCoro::Task<void> (SessionModel::*operation)(QUuid, bool)) {
        return LiveInputLoop::Operation([self, epoch, operation](bool allowPrompt) {
            return self ? (self.data()->*operation)(epoch, allowPrompt) : nothing();
        });
    };
    return {bound(&SessionModel::connectMicrophone), bound(&SessionModel::connectSpeech),
        bound(&SessionModel::connectMeetingAndScreen)};
}

// An empty result means the demo may start; startDemo checks exactly this.
QString SessionModel::demoRefusal() const
{
    if (m_persistentWorkspace && !m_account->canAccessWorkspace())
        return QStringLiteral("The demo needs a signed-in account: sign in, then start the demo again.");
    if (m_active || m_busy || m_endingSession)
        return QStringLiteral("The demo cannot start while a session is open or being set up.");
    return {};
}

void SessionModel::startDemo()
{
    if (!demoRefusal().isEmpty())
        return;
    setDemo(true);
    resetSession();
    m_gate.start();
    setActive(true);
    setPaused(false);
    setErrorMessage(QString());
    setStatus(QStringLiteral("Demo · simulated data"));
    if (onEnterInterview)
        onEnterInterview();
    log(QStringLiteral("Offline demo started · no capture or model requests"));
    // A demo already running is cancelled before its replacement starts.
    if (m_demoTask)
        m_demoTask->cancel();
    CancelToken token;
    m_demoTask = token;
    runDemo(QPointer<SessionModel>(this), token);
}

void SessionModel::resetSession()
{
    clearDebugView();

    // Through the setter, so the change is announced and saved like any other edit.
    Settings unified = m_settings;
    unified.unifyLanguage();
    setSettings(unified);
    setElapsed(0);
    m_inputPackets.clear();
    m_inputFormats.clear();
    m_inputPeaks.clear();
    m_lastHealthRecord = -10.0;

    // The new ID exists before the journal, debug trace and insights are set up.
    m_sessionID = m_env.makeId();
    m_sessionStart = m_env.wallClock->now();
    startJournal();
    configureDebugTrace();
    resetInsights(userId(), m_sessionID);

    m_latestShared.clear();
    // The store and the published list are both emptied.
    m_store = TranscriptStore {};
    setTranscripts({});
    setPrompts({});
    setLatestScreen(QString());
    setScreenVersion(0);
    m_lastPromptError.reset();
    setElapsed(0);
    setAutomaticPromptCount(0);
    setModelLatency(QStringLiteral("—"));
    m_lastSubmitted.clear();
    m_pendingSpeechReview.reset();

    m_quickPromptPolicy = QuickPromptPolicy {};
    m_admission = PromptAdmission {};
    m_screenAdmission = ScreenAdmission {};
    m_latestScreenImage.reset();
    m_latestScreenIdentity.clear();

    // Summaries, context and the transport's session state are all dropped, so nothing carries
    // over into the next conversation.
    m_compaction->reset();
    m_context = SessionContextStore {};
    m_client->transport()->clearSession();

    setContextStatus(QStringLiteral("Original history · no summaries yet"));
    setContextUsage(QStringLiteral("No model usage yet"));
    m_inferenceID.reset();
    m_queuedTrigger.reset();

    recordEnvironment();
}

// Installs every capture, speech and screen callback. Each holds a guarded pointer and the epoch,
// and is ignored once the model is gone, the gate stops or the epoch moves on.
void SessionModel::configureCallbacks(const QUuid &epoch)
{
    const QPointer<SessionModel> self(this);
    auto accepts = [self, epoch] { return self && self->m_gate.running() && self->m_gate.epoch() == epoch; };

    // Transcripts rely on receive's own epoch check. Both channels share this closure because the
    // speaker travels in the transcript.
    m_interviewerSpeech->onTranscript = [self, epoch](const Transcript &transcript) {
        if (self)
            self->receive(transcript, epoch);
    };
    m_candidateSpeech->onTranscript = m_interviewerSpeech->onTranscript;
    m_interviewerSpeech->onError = [self, accepts](const QString &text) {
        if (accepts())
            self->updateSpeechStatus(text, Speaker::interviewer);
    };
    m_candidateSpeech->onError = [self, accepts](const QString &text) {
        if (accepts())
            self->updateSpeechStatus(text, Speaker::candidate);
    };
    // Every audio error is treated as a meeting-audio error: the meeting meters are cleared and
    // the text is shown and logged.
    m_audio->onError = [self, accepts](const QString &text) {
        if (!accepts())
            return;
        self->setMeetingHealth(InputSignalHealth {});
        self->setMeetingLevel(0);
        self->setMeetingStatus(text);
        self->log(text);
    };
    m_screen->onSource = [self, accepts](const QString &text) {
        if (accepts())
            self->setScreenStatus(text);
    };
    m_screen->onError = [self, accepts](const QString &text) {
        if (!accepts())
            return;
        self->setScreenStatus(text);
        self->log(text);
    };
    m_audio->onAudio = [self, accepts](Speaker speaker, const AudioBuffer &buffer) {
        if (accepts())
            self->receiveAudio(speaker, buffer);
    };

    m_screen->recognitionLanguage = ocrLocale(m_settings.conversationLanguage());
    const bool visual = m_settings.screenImages();
    // The screen processor is reset only when the visual setting actually changed.
    if (m_screen->visualEnabled != visual) {
        m_screen->visualEnabled = visual;
        m_screen->resetProcessor();
    }
    m_screen->onObservation = [self, accepts](const ScreenObservation &observation) {
        if (accepts())
            self->receiveScreen(observation);
    };
}

// Counts packets, keeps the peak level and records the format per speaker, keyed by the speaker's
// raw value. It then routes the buffer to the matching meter, health record and caption channel.
void SessionModel::receiveAudio(Speaker speaker, const AudioBuffer &buffer)
{
    const float level = PCM::level(buffer);
    const QString key = rawValue(speaker);
    m_inputPackets[key] += 1;
    m_inputPeaks[key] = std::max(m_inputPeaks.value(key, 0.0f), level);
    const AudioFormat &format = buffer.format();
    m_inputFormats[key] = shortestDoubleText(format.sampleRate) + QStringLiteral(" Hz · ")
        + QString::number(format.channelCount) + QStringLiteral(" channels · ")
        + QString::number(audioSampleFormatCode(format.sampleFormat));
    if (speaker == Speaker::interviewer) {
        setMeetingLevel(level);
        // Health is copied, updated and set back through the setter, so the change goes through
        // it.
        InputSignalHealth health = m_meetingHealth;
        health.receive(level, m_elapsed);
        setMeetingHealth(health);
        m_interviewerSpeech->append(buffer);
    } else {
        setMicLevel(level);
        InputSignalHealth health = m_microphoneHealth;
        health.receive(level, m_elapsed);
        setMicrophoneHealth(health);
        m_candidateSpeech->append(buffer);
    }
}

// Screen text enters through admission. An admitted observation raises the screen version, becomes
// a context event named after that version (for example "screen:3") and triggers a hint.
void SessionModel::receiveScreen(const ScreenObservation &observation)
{
    if (!m_settings.screenCaptureEnabled())
        return;
    const ScreenAdmission::Decision decision = m_screenAdmission.receive(observation.text, observation.visualIdentity,
        observation.image ? std::optional<QString>(observation.image->reason()) : std::nullopt, observation.manual);
    if (!decision.admitted)
        return;
    // The image is kept only while screen images are enabled; otherwise any previous image is
    // cleared.
    m_latestScreenImage = m_settings.screenImages() ? observation.image : std::nullopt;
    m_latestScreenIdentity = observation.identity;
    setScreenStatus(QStringLiteral("Screen evidence received"));
    setLatestScreen(observation.text);
    setScreenVersion(m_screenVersion + 1);
    (void)m_admission.receiveScreen(observation.identity, m_env.clock->nowSeconds(), decision.invalidatesAnswer);
    ContextEvent event;
    event.id = QStringLiteral("screen:") + QString::number(m_screenVersion);
    event.kind = ContextEvent::Kind::screen;
    event.time = m_elapsed;
    event.text = observation.text;
    event.finalized = true;
    m_context.upsert(event);
    // If admission says the new screen invalidates the current answer, the gate changes so
    // in-flight work is seen as outdated.
    if (decision.invalidatesAnswer)
        m_gate.change();
    log(QStringLiteral("Screen v") + QString::number(m_screenVersion) + QStringLiteral(" · ")
        + QString::number(graphemeCount(observation.text)) + QStringLiteral(" characters recognized locally"));
    const std::optional<ScreenImage> image = observation.image;
    debug(QStringLiteral("Screen evidence"), image ? QStringLiteral("Image available") : QStringLiteral("Text only"),
        [&image] { return image ? image->metadata() : QStringLiteral("Local OCR only; no image attachment."); });
    // A manual reading requests a hint immediately, and its "User" trigger makes it manual.
    // Automatic changes are debounced, and only when there is text or an image.
    if (observation.manual)
        requestHint(QStringLiteral("User requested screen reading"));
    else if (observation.image || !observation.text.isEmpty())
        scheduleHint(QStringLiteral("Screen changed to v") + QString::number(m_screenVersion), hintDelay);
}

// Any previous clock task is cancelled, so only one clock ticks.
void SessionModel::startClock()
{
    if (m_clockTask)
        m_clockTask->cancel();
    CancelToken token;
    m_clockTask = token;
    runClock(QPointer<SessionModel>(this), token);
}

QCoro::Task<void> SessionModel::runClock(QPointer<SessionModel> self, CancelToken cancel)
{
    if (!self)
        co_return;
    // The clock is copied once, so each sleep uses it without going back through the model
    // pointer.
    const std::shared_ptr<SteadyClock> clock = self->m_env.clock;
    while (!cancel.isCancelled()) {
        auto sleeping = sleepFor(clockInterval, cancel, clock);
        const auto slept = co_await std::move(sleeping);
        if (!slept || cancel.isCancelled() || !self)
            co_return;
        self->clockTick();
    }
}

// Elapsed time comes from the wall clock since the session start; for example, 90500 ms gives
// 90.5. Demo and paused sessions do not advance it.
void SessionModel::clockTick()
{
    if (!m_active || m_paused || m_demo)
        return;
    setElapsed(static_cast<double>(m_sessionStart.msecsTo(m_env.wallClock->now())) / 1000.0);
    recordInputHealth(false);
}

QCoro::Task<bool> SessionModel::stopCapture()
{
    const QPointer<SessionModel> self(this);
    // Stopping a channel publishes its open line as final. The gate is closed by now, so
    // that line is kept here, without the intake's prompt logic; later calls stay dropped.
    const auto keepFinalLine = [self](const Transcript &transcript) {
        if (!self || !transcript.isFinal || !self->m_store.upsert(transcript))
            return;
        self->setTranscripts(self->m_store.items());
        self->m_context.record(transcript);
    };
    for (SpeechChannel *channel : {m_interviewerSpeech, m_candidateSpeech}) {
        // The intake callback is swapped out only for the stop and then put back.
        auto installed = std::exchange(channel->onTranscript, keepFinalLine);
        channel->stop();
        channel->onTranscript = std::move(installed);
    }
    m_screen->stop();
    auto stoppingAudio = m_audio->stop();
    // The result reports whether the audio stop was confirmed. The meters are cleared only if the
    // model still exists.
    const bool confirmed = co_await std::move(stoppingAudio);
    if (self) {
        setMicLevel(0);
        setMeetingLevel(0);
        setMicrophoneHealth(InputSignalHealth {});
        setMeetingHealth(InputSignalHealth {});
    }
    co_return confirmed;
}

// Everything here happens synchronously and the result is always true. It cancels the debounce,
// the inference and compaction, and drops queued and in-flight markers.
QCoro::Task<bool> SessionModel::cancelSessionWork()
{
    if (m_debounceTask)
        m_debounceTask->cancel();
    m_debounceTask.reset();
    m_latestScreenImage.reset();
    if (m_inferenceTask)
        m_inferenceTask->cancel();
    m_inferenceID.reset();
    m_queuedTrigger.reset();
    m_compaction->cancel();
    co_return true;
}

// Pausing stops capture. Resuming a live session goes through startLive, while resuming a demo
// only restarts the gate.
QCoro::Task<void> SessionModel::togglePause()
{
    if (!m_active || m_busy)
        co_return;
    if (!m_paused) {
        auto pausing = pause();
        co_await std::move(pausing);
        co_return;
    }
    if (!m_demo) {
        auto starting = startLive(true);
        co_await std::move(starting);
        co_return;
    }
    setPaused(false);
    m_gate.start();
    setStatus(QStringLiteral("Demo playing"));
}

QCoro::Task<void> SessionModel::pause()
{
    const QPointer<SessionModel> self(this);
    // Busy stays set for the whole pause. It is not cleared if the model is destroyed mid-stop.
    setBusy(true);
    if (m_insightRouting)
        m_insightRouting->cancel();
    m_insightRouting.reset();
    cancelInsight(QStringLiteral("Paused"));
    setPaused(true);
    // The gate is invalidated before work is cancelled and capture stopped, so callbacks firing
    // during the stop are rejected.
    m_gate.invalidate();
    m_inputLoop.stop();
    auto stopping = cancelSessionWork();
    co_await std::move(stopping);
    setContextStatus(QStringLiteral("Paused · original history preserved"));
    auto stoppingCapture = stopCapture();
    const bool confirmed = co_await std::move(stoppingCapture);
    if (!self)
        co_return;
    setStatus(
        confirmed ? QStringLiteral("Paused · capture stopped") : QStringLiteral("Paused · capture stop unconfirmed"));
    if (!confirmed)
        setErrorMessage(captureStopUnconfirmedText);
    log(m_status);
    setBusy(false);
}

QCoro::Task<void> SessionModel::endSession(CancelToken cancel)
{
    const QPointer<SessionModel> self(this);
    // A second caller waits, polling until the first ending finishes or its own token is
    // cancelled, and runs nothing itself.
    if (m_endingSession) {
        const std::shared_ptr<SteadyClock> clock = m_env.clock;
        while (self && self->m_endingSession && !cancel.isCancelled()) {
            auto sleeping = sleepFor(endPollInterval, cancel, clock);
            if (!co_await std::move(sleeping))
                co_return;
        }
        co_return;
    }
    // Ending while idle runs the stop sequence but stores no record: there is no
    // conversation, and the account may have changed since the last one.
    const bool wasActive = m_active;
    setEndingSession(true);
    // Setup is cancelled first, so a half-finished start cannot reopen inputs during the stop.
    auto cancelling = cancelSetup();
    co_await std::move(cancelling);
    if (!self)
        co_return;

    if (m_insightRouting)
        m_insightRouting->cancel();
    m_insightRouting.reset();
    cancelInsight(QStringLiteral("Session ended"));
    clearDebugView();

    m_gate.invalidate();
    m_inputLoop.stop();
    setActive(false);
    setPaused(false);
    // Unlike pause, ending also cancels the demo and the clock.
    if (m_demoTask)
        m_demoTask->cancel();
    if (m_clockTask)
        m_clockTask->cancel();
    auto stopping = cancelSessionWork();
    co_await std::move(stopping);
    setContextStatus(QStringLiteral("Session ended · original history preserved"));
    auto stoppingCapture = stopCapture();
    const bool confirmed = co_await std::move(stoppingCapture);
    if (!self)
        co_return;
    setStatus(confirmed ? QStringLiteral("Session ended · export available")
                        : QStringLiteral("Session ended · capture stop unconfirmed"));
    if (!confirmed)
        setErrorMessage(captureStopUnconfirmedText);
    log(m_status);
    // The record is saved before onLeaveInterview runs and before the ending flag clears, so a
    // waiting caller resumes only after the save.
    if (wasActive) {
        auto saving = saveCompletedInterview();
        co_await std::move(saving);
        if (!self)
            co_return;
    }
    if (onLeaveInterview)
        onLeaveInterview();
    setEndingSession(false);
}

// Builds the conversation record and closes the journal. An empty demo leaves nothing behind: its
// journal is finished and then deleted. An empty live session is still saved, marked as diagnostic
// only.
QCoro::Task<void> SessionModel::saveCompletedInterview()
{
    const QPointer<SessionModel> self(this);
    CloudSessionContent content;
    content.demo = m_demo;
    content.conversation = m_transcripts;
    content.prompts = m_prompts;
    content.screenText = m_latestScreen;
    const bool empty = m_transcripts.isEmpty() && m_prompts.isEmpty() && m_latestScreen.isEmpty();
    if (!m_demo && empty)
        content.diagnosticOnly = true;

    const SessionAnalysis analysis = insightAnalysis();
    if (m_demo && empty && analysis.runs.isEmpty()) {
        // The journal is detached from the model before it is finished, so later code cannot write
        // to it.
        const std::shared_ptr<SessionJournal> journal = std::exchange(m_journal, nullptr);
        const QUuid session = m_sessionID;
        if (journal) {
            auto finishing = journal->finish(historyRecord(content));
            co_await std::move(finishing);
            if (!self)
                co_return;
        }
        m_account->setActiveReviewSession(std::nullopt);
        if (const auto user = userId())
            SessionJournal::deleteJournal(*user, session);
        co_return;
    }

    CloudInterview record = historyRecord(content);
    record.analysis = analysis;
    // Input health is recorded just before the journal is finished.
    recordInputHealth(true);
    if (const std::shared_ptr<SessionJournal> journal = std::exchange(m_journal, nullptr)) {
        auto finishing = journal->finish(record);
        co_await std::move(finishing);
        if (!self)
            co_return;
    }
    m_account->setActiveReviewSession(std::nullopt);
    m_account->saveInterview(record);
    const std::optional<QUuid> owner = userId();
    if (!owner)
        co_return;
    const QString directory = SessionJournal::root(*owner) + QLatin1Char('/') + uuidLower(record.id);
    // The saved journal is loaded on a worker thread, and only its existence is checked.
    auto loading = QtConcurrent::run([directory] { return SessionJournal::load(directory).has_value(); });
    const bool loaded = co_await std::move(loading);
    // The account may change while loading, so the review is marked as uploading only for the same
    // signed-in user and only when the journal loaded.
    if (!self || !loaded || self->userId() != owner)
        co_return;
    self->m_account->saveLocalReview(ReviewState::uploading(record.id));
}

} // namespace brivane
