// The live inputs: the three repeated connection operations, speech status, the
// transcript intake and the scheduling of hint requests.

#include "app/session/SessionModel.h"

#include "app/prompting/ModelClient.h"
#include "core/modelservice/BudgetedResponsesClient.h"

#include "app/account/CloudAccount.h"
#include "app/capture/SpeechChannel.h"
#include "app/insights/InsightCoordinator.h"
#include "app/session/PipelineRun.h"
#include "core/async/Sleep.h"
#include "core/foundation/TextUnits.h"
#include "core/model/TextPolicy.h"

#include <cmath>

namespace brivane {

namespace {

// A user's short, ineligible utterance still counts with a material cue and this many characters.
constexpr qsizetype shortestCuedUtterance = 12;

const QString microphoneConnectedText = QStringLiteral("Microphone connected");
const QString meetingConnectedText = QStringLiteral("System audio connected · all apps except brivane");

} // namespace

// True only while the gate is running and its epoch is still the one the caller captured. Every
// connect operation re-checks it after each await, so work begun before a pause or restart stops
// changing state once it resumes.
bool SessionModel::guard(const QUuid &epoch) const
{
    return m_gate.running() && m_gate.epoch() == epoch;
}

// Asks for microphone permission and restarts a stalled microphone. If the microphone is already
// running it only reports it as connected; otherwise it starts it. Permission and start failures
// both reach one shared tail that stops capture, clears the meters and reports the reason.
QCoro::Task<void> SessionModel::connectMicrophone(QUuid epoch, bool allowPrompt)
{
    // After each co_await, the pointer shows whether the model was destroyed while the coroutine
    // was suspended. Touching members of a destroyed model would be invalid.
    const QPointer<SessionModel> self(this);
    if (!guard(epoch))
        co_return;
    // Set only by a permission or start error. Every success path co_returns first, so the tail
    // below always finds a value here before it dereferences it.
    std::optional<QString> failure;
    auto permission = m_audio->requestMicrophonePermission(allowPrompt);
    if (auto granted = co_await std::move(permission); !granted) {
        failure = granted.error().description();
    } else {
        if (!self || !guard(epoch))
            co_return;
        // A stalled microphone is stopped and its health cleared. The running check below then no
        // longer sees it as connected, and a fresh start follows. Health is cleared even if the
        // epoch changed during the stop, as long as the model still exists.
        if (m_microphoneHealth.packetStalled(m_elapsed)) {
            auto stopping = m_audio->stopMicrophone();
            (void)co_await std::move(stopping);
            if (!self)
                co_return;
            setMicrophoneHealth(InputSignalHealth {});
            if (!guard(epoch))
                co_return;
        }
        // A healthy running microphone only has its status refreshed and nothing is logged, so
        // repeated loop passes leave the log unchanged.
        if (m_audio->microphoneRunning()) {
            setMicrophoneStatus(microphoneConnectedText);
            co_return;
        }
        auto starting = m_audio->startMicrophone();
        if (auto started = co_await std::move(starting); !started) {
            failure = started.error().description();
        } else {
            if (!self || !guard(epoch))
                co_return;
            // Health is connected at the current elapsed time, so stall detection measures from
            // this start.
            InputSignalHealth health;
            health.connect(m_elapsed);
            setMicrophoneHealth(health);
            log(microphoneConnectedText);
            setMicrophoneStatus(microphoneConnectedText);
            co_return;
        }
    }
    if (!self || !guard(epoch))
        co_return;
    // Capture still running after a failure is stopped, so the status does not report a failure
    // while audio keeps flowing.
    if (m_audio->microphoneRunning()) {
        auto stopping = m_audio->stopMicrophone();
        (void)co_await std::move(stopping);
        if (!self || !guard(epoch))
            co_return;
    }
    setMicrophoneHealth(InputSignalHealth {});
    setMicLevel(0);
    // Logged only when the text changes. The input loop repeats this operation, so a lasting
    // failure such as a denied permission is logged once, not on every pass.
    if (m_microphoneStatus != *failure)
        log(QStringLiteral("Microphone waiting · ") + *failure);
    setMicrophoneStatus(*failure);
}

// One permission request covers both caption channels. A denial stops both and shows the same text
// on each; otherwise each inactive channel is started and reports its own result.
QCoro::Task<void> SessionModel::connectSpeech(QUuid epoch, bool allowPrompt)
{
    const QPointer<SessionModel> self(this);
    if (!guard(epoch))
        co_return;
    auto permission = m_audio->requestSpeechPermission(allowPrompt);
    const auto granted = co_await std::move(permission);
    if (!self || !guard(epoch))
        co_return;
    if (!granted) {
        const QString text = granted.error().description();
        m_interviewerSpeech->stop();
        m_candidateSpeech->stop();
        updateSpeechStatus(text, Speaker::interviewer);
        updateSpeechStatus(text, Speaker::candidate);
        co_return;
    }
    // Channels already active are skipped, so repeated loop passes do not restart recognition.
    // Each status goes to the channel's own speaker.
    for (SpeechChannel *channel : {m_interviewerSpeech, m_candidateSpeech}) {
        if (!guard(epoch))
            co_return;
        if (channel->active())
            continue;
        const auto started
            = channel->start(m_settings.speechLocale, m_settings.allowAppleNetworkSpeech, m_sessionStart);
        updateSpeechStatus(
            started ? QStringLiteral("Ready · waiting for audio") : started.error().description(), channel->speaker());
    }
}

// Loads the capture sources, then either parks everything while no display exists or updates
// screen capture and (re)starts meeting audio on the listed displays. Failures fall through to a
// shared tail that reports the reason.
QCoro::Task<void> SessionModel::connectMeetingAndScreen(QUuid epoch, bool allowPrompt)
{
    const QPointer<SessionModel> self(this);
    if (!guard(epoch))
        co_return;
    std::optional<QString> failure;
    auto loading = loadSources(std::nullopt, allowPrompt, {}, epoch);
    auto loaded = co_await std::move(loading);
    if (!self || !guard(epoch))
        co_return;
    if (!loaded) {
        failure = loaded.error().description();
    } else {
        // Loading succeeded but left no content: nothing is changed and no status is set.
        if (!m_content)
            co_return;
        // With no displays, meeting audio cannot start, so both captures stop. The screen status
        // says whether it will reconnect or whether capture is switched off.
        if (m_content->displays.isEmpty()) {
            m_screen->stop();
            auto stopping = m_audio->stopMeeting();
            (void)co_await std::move(stopping);
            if (!self || !guard(epoch))
                co_return;
            setMeetingHealth(InputSignalHealth {});
            setMeetingLevel(0);
            setMeetingStatus(QStringLiteral("Waiting for a display to connect system audio"));
            setScreenStatus(m_settings.screenCaptureEnabled()
                    ? QStringLiteral("Waiting for a display · reconnecting automatically")
                    : QStringLiteral("Screen capture off"));
            co_return;
        }
        if (m_settings.screenCaptureEnabled()) {
            m_screen->update(*m_content, m_settings.autoScreen);
        } else {
            m_screen->stop();
            setScreenStatus(QStringLiteral("Screen capture off"));
        }
        // False only when meeting audio already runs on a display that is still listed. For
        // example, audio running on display 2 while display 2 is still present means health is
        // kept and nothing is logged. If display 2 is gone, health restarts and the connection is
        // logged. The value is computed before startMeeting changes the running state.
        const bool restarting = !(m_audio->meetingRunning() && m_audio->meetingDisplayID()
            && m_content->display(*m_audio->meetingDisplayID()));
        auto starting = m_audio->startMeeting(m_content->displayIds());
        auto started = co_await std::move(starting);
        if (!self || !guard(epoch))
            co_return;
        if (started) {
            if (restarting) {
                InputSignalHealth health;
                health.connect(m_elapsed);
                setMeetingHealth(health);
                log(meetingConnectedText);
            }
            setMeetingStatus(meetingConnectedText);
            co_return;
        }
        failure = started.error().description();
    }
    // A non-empty permission help text stops screen and meeting capture before the failure is
    // reported.
    if (!m_screenPermissionHelp.isEmpty()) {
        m_screen->stop();
        auto stopping = m_audio->stopMeeting();
        (void)co_await std::move(stopping);
        if (!self || !guard(epoch))
            co_return;
    }
    // Meters are cleared only if meeting audio really stopped, so a failed attempt does not blank
    // a stream that is still running.
    if (!m_audio->meetingRunning()) {
        setMeetingHealth(InputSignalHealth {});
        setMeetingLevel(0);
    }
    // Logged only on change, for the same reason as the microphone failure.
    if (m_meetingStatus != *failure)
        log(QStringLiteral("System audio / screen waiting · ") + *failure);
    setMeetingStatus(*failure);
    // "Capture off" takes priority. Otherwise the screen status is replaced only while the screen
    // has no content yet; an existing screen status is left as it is.
    if (!m_settings.screenCaptureEnabled())
        setScreenStatus(QStringLiteral("Screen capture off"));
    else if (!m_screen->content())
        setScreenStatus(QStringLiteral("Waiting for screen access · see Inputs"));
}

// Interviewer speech maps to the system-audio caption status and candidate speech to the
// microphone one. The previous text is read before the setter runs, so the per-transcript
// "Receiving captions" update is logged only when the status actually changes.
void SessionModel::updateSpeechStatus(const QString &text, Speaker speaker)
{
    const bool interviewer = speaker == Speaker::interviewer;
    const QString previous = interviewer ? m_systemSpeechStatus : m_microphoneSpeechStatus;
    if (interviewer)
        setSystemSpeechStatus(text);
    else
        setMicrophoneSpeechStatus(text);
    if (previous != text)
        log((interviewer ? QStringLiteral("System") : QStringLiteral("Microphone")) + QStringLiteral(" captions · ")
            + text);
}

// Does nothing unless a live, unpaused, non-demo session is open. It unblocks both channels and
// reconnects speech under the current epoch without showing a permission prompt.
QCoro::Task<void> SessionModel::retryCaptions()
{
    if (!m_active || m_paused || m_demo)
        co_return;
    m_interviewerSpeech->unblock();
    m_candidateSpeech->unblock();
    auto connecting = connectSpeech(m_gate.epoch(), false);
    co_await std::move(connecting);
}

void SessionModel::receive(const Transcript &transcript, const QUuid &epoch)
{
    // A transcript from an older epoch, for example one delivered after a pause, is dropped before
    // it reaches the store.
    if (!m_gate.running() || m_gate.epoch() != epoch)
        return;
    // Until this upsert the published list is the store's own (they share their items), so
    // the upserted segment is all that changes between them.
    const bool inStep
        = m_transcripts.constData() == m_store.items().constData() && m_transcripts.size() == m_store.items().size();
    // The published list lets go of the store's for the upsert, so the store changes in place
    // rather than copying the whole conversation away from it.
    if (inStep)
        m_transcripts = QList<Transcript>();
    // When the store rejects the transcript, nothing changed. The shared published list is put
    // back and no status, context or prompt work follows.
    if (!m_store.upsert(transcript)) {
        if (inStep)
            m_transcripts = m_store.items();
        return;
    }
    // In step, only the changed segment is published. Otherwise the published list has diverged
    // and the whole store is republished.
    if (inStep)
        publishStoredSegment(transcript.id);
    else
        setTranscripts(m_store.items());
    m_context.record(transcript);
    updateSpeechStatus(QStringLiteral("Receiving captions"), transcript.speaker);

    // The candidate may still pass when the text policy rejects the utterance. For example, a
    // 15-grapheme candidate line with a material cue passes because 15 ≥ 12. The same line from
    // the interviewer, or an 11-grapheme one, is filtered out.
    const bool eligible = TextPolicy::eligible(transcript.text, transcript.speaker)
        || (transcript.speaker == Speaker::candidate && PromptAdmission::hasMaterialCue(transcript.text)
            && graphemeCount(transcript.text) >= shortestCuedUtterance);
    if (!eligible) {
        // The detail text is built in a lambda, so it is only assembled if the debug view uses it.
        debug(
            QStringLiteral("Local filter"), QStringLiteral("Skipped"),
            [&transcript] {
                return QStringLiteral("Excerpt is too short or is an acknowledgment.\nSpeaker: ")
                    + rawValue(transcript.speaker) + QStringLiteral("\nText: ") + transcript.text;
            },
            std::nullopt, QStringLiteral("local-filter"));
        return;
    }
    // Admission can refuse an eligible transcript, and then no hint is scheduled.
    if (!m_admission.receive(transcript, m_env.clock->nowSeconds()))
        return;
    // Only matters while an inference or insight routing is pending. Changing the gate means the
    // in-flight run's recorded revision no longer matches, so deferRequest stops queueing behind
    // it.
    if ((m_inferenceID || m_insightRouting) && m_admission.invalidatesInFlight(transcript))
        m_gate.change();
    // The trigger names the speaker and whether the turn is final. It never starts with "User", so
    // the request it leads to is automatic.
    scheduleHint(rawValue(transcript.speaker) + QLatin1Char(' ')
            + (transcript.isFinal ? QStringLiteral("completed a turn") : QStringLiteral("stable speech excerpt")),
        hintDelay);
}

// Debounces hint requests and keeps the earliest deadline. With a pending deadline at t=10, a new
// request due at t=12 is dropped, text included. One due at t=9 cancels the pending task and
// replaces it.
void SessionModel::scheduleHint(const QString &trigger, double delay)
{
    if (m_demo || !m_gate.running() || !cloudAIAvailable())
        return;
    // Waits shorter than shortestHintDelay are raised to it.
    const double wait = std::max(delay, shortestHintDelay);
    const double due = m_env.clock->nowSeconds() + wait;
    if (m_debounceTask) {
        if (due >= m_debounceDue)
            return;
        m_debounceTask->cancel();
    }
    m_debounceDue = due;
    CancelToken token;
    m_debounceTask = token;
    // Runs without being awaited. Only the token stored in m_debounceTask can stop it.
    runDebounce(QPointer<SessionModel>(this), token, wait, trigger);
}

QCoro::Task<void> SessionModel::runDebounce(
    QPointer<SessionModel> self, CancelToken cancel, double delay, QString trigger)
{
    auto sleeping = sleepFor(durationFromSeconds(delay), cancel, self->m_env.clock);
    const auto slept = co_await std::move(sleeping);
    // A failed or cancelled sleep, or a destroyed model, sends no request.
    if (!slept || cancel.isCancelled() || !self)
        co_return;
    // Cleared before requestHint, so a reschedule made during the request (for example the backoff
    // in deferRequest) starts a fresh debounce instead of comparing against this expired deadline.
    self->m_debounceTask.reset();
    self->requestHint(trigger);
}

// Gets a credential, may defer, asks admission, drops automatic repeats of already-submitted
// input, then starts a pipeline run carrying a snapshot and a new gate revision.
void SessionModel::requestHint(const QString &trigger, const std::optional<ScreenObservation> &manualScreen)
{
    const std::optional<CloudCredential> credential = requestCredential();
    if (!credential)
        return;
    // Manual is decided by the text alone. "User requested screen reading" is manual; "candidate
    // completed a turn" is not.
    const bool manual = trigger.startsWith(QStringLiteral("User"));
    if (deferRequest(trigger, manual))
        return;
    const auto decision = admitPrompt(trigger, manual, m_pendingSpeechReview.has_value());
    if (!decision)
        return;
    std::optional<Interpretation> review;
    if (decision->reviewsStableSpeech)
        review = m_pendingSpeechReview;
    // The run carries admission state as it stood at submission.
    const PromptAdmission admissionCopy = m_admission;
    const QString fingerprint
        = QuickPromptPolicy::inputFingerprint(m_transcripts, m_latestScreen) + m_latestScreenIdentity;
    // Only automatic requests with no speech review are compared. Manual requests and reviews
    // always go ahead, even with unchanged input.
    if (!manual && !review && fingerprint == m_lastSubmitted) {
        debug(QStringLiteral("Prompt request"), QStringLiteral("Skipped"),
            [] { return QStringLiteral("The same conversation / screen / prompt state was already submitted."); });
        return;
    }
    // Recorded before the run starts, so an identical automatic request is skipped even if this
    // run later fails.
    m_lastSubmitted = fingerprint;
    // The pending review is cleared whether or not this run reviews it.
    m_pendingSpeechReview.reset();
    const QList<KnowledgeItem> knowledge = conversationKnowledge();
    scheduleCompaction(credential->access_token);
    HintSnapshot snapshot = takeSnapshot(trigger, knowledge, manualScreen);

    // The gate changes before its revision is read, so the run gets a fresh revision. deferRequest
    // compares against it to queue later automatic triggers.
    m_gate.change();
    auto run = std::make_shared<PipelineRun>();
    run->revision = m_gate.revision();
    run->epoch = m_gate.epoch();
    // A new run supersedes the previous one, which is cancelled through its token.
    if (m_inferenceTask)
        m_inferenceTask->cancel();
    run->id = QUuid::createUuid();
    m_inferenceID = run->id;
    m_inferenceRevision = run->revision;
    // Any queued trigger is dropped because this run covers the latest state.
    m_queuedTrigger.reset();
    const ModelChoice quick = snapshot.settings.quickChoice();
    debug(
        QStringLiteral("Prompt pipeline"), QStringLiteral("Started"),
        [&] {
            return QStringLiteral("Trigger: ") + trigger + QStringLiteral("\nQuick model: ") + quick.model
                + QStringLiteral(" · ") + quick.effort + QStringLiteral(" · Router: gpt-6-luna / none")
                + QStringLiteral("\nSelected knowledge items: ") + QString::number(knowledge.size())
                + QStringLiteral("\nScreen version: ") + QString::number(m_screenVersion);
        },
        run->id);
    run->trigger = trigger;
    run->manual = manual;
    run->review = review;
    run->snapshot = std::move(snapshot);
    run->credential = *credential;
    run->admission = admissionCopy;
    // The run's token is kept so that a later request, or cancelSessionWork, can cancel it.
    m_inferenceTask = run->cancel;
    runPipeline(QPointer<SessionModel>(this), run);
}

// Returns a credential only for a live, unpaused session with a signed-in account. In demo mode it
// appends a canned hint and returns nothing, so no cloud request is made.
std::optional<CloudCredential> SessionModel::requestCredential()
{
    if (!m_active || m_paused) {
        debug(QStringLiteral("Prompt request"), QStringLiteral("Skipped"),
            [] { return QStringLiteral("Session is paused or ended."); });
        return std::nullopt;
    }
    if (m_demo) {
        appendDemoHint(QStringLiteral("Manual fallback"),
            QStringLiteral("Start with the actual question, state your approach, and explain the tradeoff."),
            QStringLiteral("Manual request"));
        return std::nullopt;
    }
    const auto credential = m_account->sharedCredential();
    // Without a credential the error is shown, and the empty result stops the request.
    if (!credential) {
        const QString message
            = QStringLiteral("Sign in to brivane to enable cloud AI prompts. Captions and local OCR continue.");
        setErrorMessage(message);
        debug(
            QStringLiteral("Prompt request"), QStringLiteral("Blocked"), [message] { return message; }, std::nullopt,
            QStringLiteral("missing-sign-in"));
    }
    return credential;
}

bool SessionModel::deferRequest(const QString &trigger, bool manual)
{
    // Only automatic triggers are queued, and only while an inference runs at the current
    // revision. The queue keeps the latest trigger only. Manual requests bypass this check.
    if (m_inferenceID && m_inferenceRevision && *m_inferenceRevision == m_gate.revision() && !manual) {
        m_queuedTrigger = trigger;
        debug(
            QStringLiteral("Automatic prompt"), QStringLiteral("Queued"),
            [trigger] { return QStringLiteral("An inference is already running. Latest trigger: ") + trigger; },
            m_inferenceID, QStringLiteral("queued"));
        return true;
    }
    // Applies to manual requests too. They are rescheduled, and because the trigger keeps its
    // "User" prefix they stay manual. Example: a delay of 2.3 is logged as "Retry after 3 seconds"
    // and rescheduled 2.4 s later, or after shortestHintDelay if that is longer.
    if (const double delay = m_client->transport()->retryDelay(); delay > 0) {
        setStatus(QStringLiteral("AI temporarily rate-limited · captions continue"));
        debug(
            QStringLiteral("Automatic prompt"), QStringLiteral("Backoff"),
            [delay] {
                return QStringLiteral("Retry after ") + QString::number(qint64(std::ceil(delay)))
                    + QStringLiteral(" seconds");
            },
            std::nullopt, QStringLiteral("model-backoff"));
        scheduleHint(trigger, delay + 0.1);
        return true;
    }
    return false;
}

// Copies everything a pipeline run needs, so later session changes do not alter the request.
HintSnapshot SessionModel::takeSnapshot(const QString &trigger, const QList<KnowledgeItem> &knowledge,
    const std::optional<ScreenObservation> &manualScreen) const
{
    HintSnapshot snapshot;
    snapshot.context = m_context;
    // A manual screen reading replaces all screen evidence in the copied context with one
    // finalized event. Its fresh ID keeps it from overwriting a stored screen event.
    if (manualScreen) {
        snapshot.context = m_context.withoutScreenEvidence();
        ContextEvent event;
        event.id = QStringLiteral("manual-screen:") + uuidUpper(QUuid::createUuid());
        event.kind = ContextEvent::Kind::screen;
        event.time = m_elapsed;
        event.text = manualScreen->text;
        event.finalized = true;
        snapshot.context.upsert(event);
    }
    snapshot.knowledge = knowledge;
    snapshot.settings = conversationSettings();
    snapshot.trigger = trigger;
    // With no insights component, the current question is empty.
    const QString tracked = m_insights ? m_insights->tracker().text() : QString();
    snapshot.currentQuestion = tracked;
    snapshot.currentQuestionAnswered = m_quickPromptPolicy.hasDisplayed(tracked);
    snapshot.screenText = manualScreen ? manualScreen->text : m_latestScreen;
    // An image is attached only when screen images are enabled, whether it comes from a manual
    // reading or the latest capture.
    if (m_settings.screenImages())
        snapshot.screenImage = manualScreen ? manualScreen->image : m_latestScreenImage;
    snapshot.includesManualScreen = manualScreen.has_value();
    return snapshot;
}

} // namespace brivane
