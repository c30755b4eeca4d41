#pragma once

#include "app/account/AppError.h"
#include "app/capture/AudioCapture.h"
#include "app/capture/ScreenReader.h"
#include "app/prompting/GeneratedHint.h"
#include "app/prompting/Interpretation.h"
#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "core/async/SharedResult.h"
#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"
#include "core/capture/InputSignalHealth.h"
#include "core/capture/LiveInputLoop.h"
#include "core/capture/ScreenAccessCheck.h"
#include "core/capture/ScreenAdmission.h"
#include "core/capture/ScreenImage.h"
#include "core/capture/ScreenObservation.h"
#include "core/capture/ScreenPermissionGate.h"
#include "core/capture/ShareableContent.h"
#include "core/context/CompactionCoordinator.h"
#include "core/context/SessionContextStore.h"
#include "core/diagnostics/DebugTraceStore.h"
#include "core/diagnostics/ModelTraceEvent.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Uuid.h"
#include "core/insights/InsightEntry.h"
#include "core/insights/SessionAnalysis.h"
#include "core/knowledge/SharedKnowledgeHit.h"
#include "core/model/KnowledgeItem.h"
#include "core/model/PromptEntry.h"
#include "core/model/SessionGate.h"
#include "core/model/Settings.h"
#include "core/model/Transcript.h"
#include "core/model/TranscriptStore.h"
#include "core/modelservice/BudgetedResult.h"
#include "core/modelservice/ModelUsage.h"
#include "core/policy/PersonalRetrieval.h"
#include "core/policy/PromptAdmission.h"
#include "core/policy/QuickPromptPolicy.h"
#include "core/sync/CloudInterview.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

class AppInfo;
class CloudAccount;
class CompactionCoordinator;
class InsightCoordinator;
class ModelClient;
class SessionJournal;
class SharedKnowledgeClient;
class SpeechChannel;
class SpeechRecognitionService;
class MediaPermissions;
class AudioBuffer;
struct CloudCredential;
struct HintSnapshot;

// What the session reaches besides its injected collaborators: clocks, the machine's
// services and the service address. Tests put fakes, a manual clock and loopback
// addresses here; the application passes nothing.
struct SessionModelEnvironment {
    std::shared_ptr<WallClock> wallClock = WallClock::system();
    // Paces the debounced workspace save and the insight runs.
    std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic();
    // None: this machine's build settings and system.
    std::shared_ptr<AppInfo> appInfo;
    // None: the on-device recogniser, for both speech channels and the environment record.
    std::shared_ptr<SpeechRecognitionService> speech;
    // None: the Linux services.
    std::optional<AudioCapture::Services> audio;
    // Without a source: the X11 screen and Tesseract.
    ScreenReader::Services screen;
    // The service base address: shared knowledge, the review service of exports.
    QString serviceBaseUrl = BuildConfig::serviceBaseUrl();
    std::function<QUuid()> makeId = &newUuid;
};

// The one controller of the live conversation: its published state, which every live view
// observes, its capture, speech and screen collaborators, the model client, the account,
// the evidence journal and the debug trace. GUI thread only.
//
// Each published property has one change signal, emitted on every write, equal values
// included. Writes of `knowledge`, `transcripts`, `prompts` and `latestScreen` journal what
// changed; `settings` is saved 0.35 s after the last edit; `alwaysOnTop` and `debugEnabled`
// call the application's callbacks.
class SessionModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Settings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QList<KnowledgeItem> knowledge READ knowledge WRITE setKnowledge NOTIFY knowledgeChanged)
    Q_PROPERTY(QList<Transcript> transcripts READ transcripts WRITE setTranscripts NOTIFY transcriptsChanged)
    Q_PROPERTY(QList<PromptEntry> prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)
    Q_PROPERTY(bool endingSession READ endingSession WRITE setEndingSession NOTIFY endingSessionChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(QString setupProgress READ setupProgress WRITE setSetupProgress NOTIFY setupProgressChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString screenPermissionHelp READ screenPermissionHelp WRITE setScreenPermissionHelp NOTIFY
            screenPermissionHelpChanged)
    Q_PROPERTY(QStringList diagnostics READ diagnostics WRITE setDiagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool alwaysOnTop READ alwaysOnTop WRITE setAlwaysOnTop NOTIFY alwaysOnTopChanged)
    Q_PROPERTY(bool debugEnabled READ debugEnabled WRITE setDebugEnabled NOTIFY debugEnabledChanged)
    Q_PROPERTY(DebugTraceStore debugTrace READ debugTrace WRITE setDebugTrace NOTIFY debugTraceChanged)
    Q_PROPERTY(bool debugHistoryLoading READ debugHistoryLoading WRITE setDebugHistoryLoading NOTIFY
            debugHistoryLoadingChanged)
    Q_PROPERTY(
        QString debugHistoryStatus READ debugHistoryStatus WRITE setDebugHistoryStatus NOTIFY debugHistoryStatusChanged)
    Q_PROPERTY(float micLevel READ micLevel WRITE setMicLevel NOTIFY micLevelChanged)
    Q_PROPERTY(float meetingLevel READ meetingLevel WRITE setMeetingLevel NOTIFY meetingLevelChanged)
    Q_PROPERTY(QString microphoneStatus READ microphoneStatus WRITE setMicrophoneStatus NOTIFY microphoneStatusChanged)
    Q_PROPERTY(QString meetingStatus READ meetingStatus WRITE setMeetingStatus NOTIFY meetingStatusChanged)
    Q_PROPERTY(
        QString systemSpeechStatus READ systemSpeechStatus WRITE setSystemSpeechStatus NOTIFY systemSpeechStatusChanged)
    Q_PROPERTY(QString microphoneSpeechStatus READ microphoneSpeechStatus WRITE setMicrophoneSpeechStatus NOTIFY
            microphoneSpeechStatusChanged)
    Q_PROPERTY(QString screenStatus READ screenStatus WRITE setScreenStatus NOTIFY screenStatusChanged)
    Q_PROPERTY(InputSignalHealth microphoneHealth READ microphoneHealth WRITE setMicrophoneHealth NOTIFY
            microphoneHealthChanged)
    Q_PROPERTY(InputSignalHealth meetingHealth READ meetingHealth WRITE setMeetingHealth NOTIFY meetingHealthChanged)
    Q_PROPERTY(double elapsed READ elapsed WRITE setElapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString latestScreen READ latestScreen WRITE setLatestScreen NOTIFY latestScreenChanged)
    Q_PROPERTY(qint64 screenVersion READ screenVersion WRITE setScreenVersion NOTIFY screenVersionChanged)
    Q_PROPERTY(QString connectionStatus READ connectionStatus WRITE setConnectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(qint64 automaticPromptCount READ automaticPromptCount WRITE setAutomaticPromptCount NOTIFY
            automaticPromptCountChanged)
    Q_PROPERTY(QString modelLatency READ modelLatency WRITE setModelLatency NOTIFY modelLatencyChanged)
    Q_PROPERTY(bool testingConnection READ testingConnection WRITE setTestingConnection NOTIFY testingConnectionChanged)
    Q_PROPERTY(QString contextStatus READ contextStatus WRITE setContextStatus NOTIFY contextStatusChanged)
    Q_PROPERTY(QString contextUsage READ contextUsage WRITE setContextUsage NOTIFY contextUsageChanged)
    Q_PROPERTY(ScreenAccessCheck screenAccessCheck READ screenAccessCheck WRITE setScreenAccessCheck NOTIFY
            screenAccessCheckChanged)
    Q_PROPERTY(bool takingScreenshot READ takingScreenshot WRITE setTakingScreenshot NOTIFY takingScreenshotChanged)

public:
    using Environment = SessionModelEnvironment;
    // Replaces the capture-source check of a setup run: the number of displays, or why not.
    using CaptureSourceCheck = std::function<QCoro::Task<std::expected<int, AppError>>()>;
    // Replaces the one-shot screenshot of the manual screen read.
    using ManualScreenCapture = std::function<QCoro::Task<ScreenReader::ReadResult>()>;

    static constexpr qsizetype diagnosticsLimit = 150;
    static constexpr std::chrono::milliseconds saveDelay {350};
    // Session timing: the clock and demo tick, the input loop, the poll of a second end
    // request, the delays of the hint requests.
    static constexpr std::chrono::milliseconds clockInterval {250};
    static constexpr std::chrono::seconds inputLoopInterval {5};
    static constexpr std::chrono::milliseconds endPollInterval {50};
    static constexpr double hintDelay = 1.1;
    static constexpr double shortestHintDelay = 0.05;
    static constexpr double healthRecordSpacing = 10;
    static constexpr double demoLength = 52;
    // Transcript segments an on-demand insight routes from when no question is followed.
    static constexpr qsizetype insightRoutingSegments = 8;

    static inline const QString captureStopUnconfirmedText
        = QStringLiteral("The system did not confirm that audio capture stopped. Quit and reopen brivane.");
    static inline const QString screenUnavailableHelp = QStringLiteral(
        "Screen access is not available to this running copy. Enable brivane in System Settings → Privacy & "
        "Security → Screen & System Audio Recording. If the switch is already ON, quit and reopen the app. If it "
        "still fails, use Repair Screen Permission.command beside the app.");
    static inline const QString screenRejectedHelp = QStringLiteral(
        "macOS rejected capture for this running copy. Quit and reopen brivane to apply access. If its switch is "
        "already ON and reopening does not help, use Repair Screen Permission.command beside the app to replace the "
        "old authorization record, then allow access again.");
    static inline const QString demoSource = QStringLiteral("Offline demo · fictional conversation");

    static inline const QString workspaceLoadFailurePrefix = QStringLiteral(
        "Could not load your workspace. Existing files are preserved; saving is disabled until you resolve the "
        "problem and restart. ");
    static inline const QString workspaceSaveFailurePrefix = QStringLiteral("Could not save your workspace: ");
    static inline const QString startupLogLine
        = QStringLiteral("Native validation build · no capture until Start live interview");
    static inline const QString exportFileName = QStringLiteral("interview-session.json");
    static inline const QString exportFailurePrefix = QStringLiteral("Export failed: ");
    static inline const QString exportedLogLine = QStringLiteral("Session and diagnostics explicitly exported");
    static inline const QString unreadableTextFile = QStringLiteral("Could not read that UTF-8 text file.");

    // Debug history status lines.
    static inline const QString historyInitialText = QStringLiteral("Recent session records");
    static inline const QString historyClearedText = QStringLiteral("View cleared · new events will appear here");
    static inline const QString historyNoJournalText
        = QStringLiteral("No saved session diagnostics yet · new events will appear here");
    static inline const QString historyLoadingText = QStringLiteral("Loading this session’s earlier requests…");
    static inline const QString historyMergedText
        = QStringLiteral("Recent session records · includes requests before Debug was opened");
    static inline const QString historyFailedText
        = QStringLiteral("Earlier records could not be loaded · new events will still appear");

    // With `loadWorkspace` false (the self-test) nothing is read from or written to the
    // workspace file and the default account stays local. Every other argument replaces a
    // built-in collaborator or operation of the same role; the application passes none.
    explicit SessionModel(bool loadWorkspace = true,
        std::optional<QList<LiveInputLoop::Operation>> inputOperations = std::nullopt,
        CaptureSourceCheck captureSourceCheck = {}, std::shared_ptr<ModelClient> modelClient = {},
        std::shared_ptr<CloudAccount> cloudAccount = {}, ManualScreenCapture manualScreenCapture = {},
        Environment environment = {}, QObject *parent = nullptr);
    // Cancels nothing it does not own and saves nothing: a session is ended before.
    ~SessionModel() override;

    SessionModel(const SessionModel &) = delete;
    SessionModel &operator=(const SessionModel &) = delete;

    // Published state.
    [[nodiscard]] const Settings &settings() const { return m_settings; }
    [[nodiscard]] const QList<KnowledgeItem> &knowledge() const { return m_knowledge; }
    [[nodiscard]] const QList<Transcript> &transcripts() const { return m_transcripts; }
    [[nodiscard]] const QList<PromptEntry> &prompts() const { return m_prompts; }
    [[nodiscard]] bool endingSession() const { return m_endingSession; }
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] bool demo() const { return m_demo; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const QString &setupProgress() const { return m_setupProgress; }
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] const QString &errorMessage() const { return m_errorMessage; }
    [[nodiscard]] const QString &screenPermissionHelp() const { return m_screenPermissionHelp; }
    [[nodiscard]] const QStringList &diagnostics() const { return m_diagnostics; }
    [[nodiscard]] bool alwaysOnTop() const { return m_alwaysOnTop; }
    [[nodiscard]] bool debugEnabled() const { return m_debugEnabled; }
    [[nodiscard]] const DebugTraceStore &debugTrace() const { return m_debugTrace; }
    [[nodiscard]] bool debugHistoryLoading() const { return m_debugHistoryLoading; }
    [[nodiscard]] const QString &debugHistoryStatus() const { return m_debugHistoryStatus; }
    [[nodiscard]] float micLevel() const { return m_micLevel; }
    [[nodiscard]] float meetingLevel() const { return m_meetingLevel; }
    [[nodiscard]] const QString &microphoneStatus() const { return m_microphoneStatus; }
    [[nodiscard]] const QString &meetingStatus() const { return m_meetingStatus; }
    [[nodiscard]] const QString &systemSpeechStatus() const { return m_systemSpeechStatus; }
    [[nodiscard]] const QString &microphoneSpeechStatus() const { return m_microphoneSpeechStatus; }
    [[nodiscard]] const QString &screenStatus() const { return m_screenStatus; }
    [[nodiscard]] const InputSignalHealth &microphoneHealth() const { return m_microphoneHealth; }
    [[nodiscard]] const InputSignalHealth &meetingHealth() const { return m_meetingHealth; }
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    [[nodiscard]] const QString &latestScreen() const { return m_latestScreen; }
    [[nodiscard]] qint64 screenVersion() const { return m_screenVersion; }
    [[nodiscard]] const QString &connectionStatus() const { return m_connectionStatus; }
    [[nodiscard]] qint64 automaticPromptCount() const { return m_automaticPromptCount; }
    [[nodiscard]] const QString &modelLatency() const { return m_modelLatency; }
    [[nodiscard]] bool testingConnection() const { return m_testingConnection; }
    [[nodiscard]] const QString &contextStatus() const { return m_contextStatus; }
    [[nodiscard]] const QString &contextUsage() const { return m_contextUsage; }
    [[nodiscard]] const ScreenAccessCheck &screenAccessCheck() const { return m_screenAccessCheck; }
    [[nodiscard]] bool takingScreenshot() const { return m_takingScreenshot; }

    void setSettings(const Settings &value);
    void setKnowledge(const QList<KnowledgeItem> &value);
    void setTranscripts(const QList<Transcript> &value);
    void setPrompts(const QList<PromptEntry> &value);
    void setEndingSession(bool value);
    void setActive(bool value);
    void setPaused(bool value);
    void setDemo(bool value);
    void setBusy(bool value);
    void setSetupProgress(const QString &value);
    void setStatus(const QString &value);
    void setErrorMessage(const QString &value);
    void setScreenPermissionHelp(const QString &value);
    void setDiagnostics(const QStringList &value);
    void setAlwaysOnTop(bool value);
    void setDebugEnabled(bool value);
    void setDebugTrace(const DebugTraceStore &value);
    void setDebugHistoryLoading(bool value);
    void setDebugHistoryStatus(const QString &value);
    void setMicLevel(float value);
    void setMeetingLevel(float value);
    void setMicrophoneStatus(const QString &value);
    void setMeetingStatus(const QString &value);
    void setSystemSpeechStatus(const QString &value);
    void setMicrophoneSpeechStatus(const QString &value);
    void setScreenStatus(const QString &value);
    void setMicrophoneHealth(const InputSignalHealth &value);
    void setMeetingHealth(const InputSignalHealth &value);
    void setElapsed(double value);
    void setLatestScreen(const QString &value);
    void setScreenVersion(qint64 value);
    void setConnectionStatus(const QString &value);
    void setAutomaticPromptCount(qint64 value);
    void setModelLatency(const QString &value);
    void setTestingConnection(bool value);
    void setContextStatus(const QString &value);
    void setContextUsage(const QString &value);
    void setScreenAccessCheck(const ScreenAccessCheck &value);
    void setTakingScreenshot(bool value);

    // Collaborators.
    [[nodiscard]] InsightCoordinator &insights() const { return *m_insights; }
    [[nodiscard]] CloudAccount &account() const { return *m_account; }
    [[nodiscard]] ModelClient &client() const { return *m_client; }
    [[nodiscard]] AudioCapture &audio() const { return *m_audio; }
    [[nodiscard]] ScreenReader &screen() const { return *m_screen; }
    [[nodiscard]] SpeechChannel &interviewerSpeech() const { return *m_interviewerSpeech; }
    [[nodiscard]] SpeechChannel &candidateSpeech() const { return *m_candidateSpeech; }
    [[nodiscard]] SharedKnowledgeClient &sharedKnowledge() const { return *m_sharedKnowledge; }
    [[nodiscard]] CompactionCoordinator &compaction() const { return *m_compaction; }
    [[nodiscard]] LiveInputLoop &inputLoop() { return m_inputLoop; }
    [[nodiscard]] bool persistentWorkspace() const { return m_persistentWorkspace; }
    [[nodiscard]] bool workspaceWritable() const { return m_workspaceWritable; }

    // Plain session state other parts read.
    [[nodiscard]] const QUuid &sessionID() const { return m_sessionID; }
    [[nodiscard]] const QDateTime &sessionStart() const { return m_sessionStart; }
    [[nodiscard]] const QSet<QUuid> &storyIDs() const { return m_storyIDs; }
    [[nodiscard]] const QSet<QUuid> &confirmedPriorityIDs() const { return m_confirmedPriorityIDs; }
    void setConfirmedPriorityIDs(const QSet<QUuid> &ids) { m_confirmedPriorityIDs = ids; }
    [[nodiscard]] const std::shared_ptr<SessionJournal> &journal() const { return m_journal; }
    [[nodiscard]] const QUuid &debugEpoch() const { return m_debugEpoch; }

    // Computed values.
    // A signed-in credential with workspace access that has not expired.
    [[nodiscard]] bool cloudAIAvailable() const;
    // The settings of the current conversation and owner.
    [[nodiscard]] Settings conversationSettings() const;
    // The eligible knowledge, each item with its library path.
    [[nodiscard]] QList<KnowledgeItem> conversationKnowledge() const;
    // The resume items in natural title order.
    [[nodiscard]] QList<KnowledgeItem> resumes() const;
    // "System: <captions> · You: <captions>".
    [[nodiscard]] QString speechStatus() const;

    // Workspace.
    // Saves settings and knowledge 0.35 s after the last call.
    void scheduleSave();
    // Saves the workspace and the account replica now (at quit).
    void flushWorkspace();
    // Chooses the resume of the current owner, or clears the choice.
    void selectResume(const std::optional<QUuid> &id);
    // Adds the UTF-8 text file the user chose as a knowledge entry; returns at once and
    // adds it (or reports the failure) once a worker has read it.
    void importKnowledge(const QString &path);

    // One line to `diagnostics` (the last 150 are kept) and a "Session event" record.
    void log(const QString &message);
    // Runs the given Python code and checks in the cloud as an insight of the running,
    // unpaused live session; ignored otherwise.
    void requestPythonTests(const QString &code, const QString &checks, const QString &question);

    // Clears the debug window: stops a history load, empties the trace, installs the hook again.
    void clearDebugView();
    // Writes the session with its diagnostics to `path` (the file the user chose); failures
    // appear in `errorMessage`. Completes when the file is written or the export failed.
    QCoro::Task<void> exportSession(QString path);
    // The conversation record of this session around `content`.
    [[nodiscard]] CloudInterview historyRecord(const CloudSessionContent &content) const;

    // Lifecycle.
    // Opens a fresh live session, or resumes a paused one; refusals are silent.
    QCoro::Task<void> startLive(bool resuming);
    // Opens the offline demo: no capture, no model requests. Refused silently when
    // demoRefusal() says why.
    void startDemo();
    // Why startDemo() would be refused now; empty when it would open the demo.
    [[nodiscard]] QString demoRefusal() const;
    // Closes the open session whatever its state; a second call waits for the first (or
    // until `cancel` ends its wait).
    QCoro::Task<void> endSession(CancelToken cancel = {});
    // Pauses a running session, resumes a paused one; refused while idle or busy.
    QCoro::Task<void> togglePause();
    // This system has no settings pane for screen-recording access: nothing opens, and the
    // views offer no button for it.
    void openScreenPermissionSettings() { }
    // Lifts the block of both speech channels and connects them again.
    QCoro::Task<void> retryCaptions();

    // Capture setup and the cloud check.
    // Checks screen access and the displays; completes when the check has ended.
    QCoro::Task<void> refreshSources();
    // Cancels a running check and waits for its end.
    QCoro::Task<void> cancelSetup();
    // When the application becomes active: refreshes the permission help.
    void checkScreenPermission();
    void repairScreenPermission();
    // One verification request to the model service with the quick model.
    QCoro::Task<void> testConnection();

    // Hint requests.
    // Debounced: the earliest pending request wins.
    void scheduleHint(const QString &trigger, double delay);
    void requestHint(const QString &trigger, const std::optional<ScreenObservation> &manualScreen = std::nullopt);

    // A deeper insight on demand (hot key, the insight column's button): for the question
    // being followed, else for the one the latest exchange holds. Only in a running live session.
    void requestInsight();
    // Reads the screen once now and asks for an answer to what it shows; ignored while
    // idle, paused, in the demo or while a read runs. Completes when the read has ended.
    QCoro::Task<void> refreshScreen();

    // Set by the application.
    std::function<void(bool)> onAlwaysOnTopChange;
    std::function<void(bool)> onDebugVisibilityChange;
    std::function<void()> onEnterInterview;
    std::function<void()> onLeaveInterview;

Q_SIGNALS:
    void settingsChanged();
    void knowledgeChanged();
    void transcriptsChanged();
    void promptsChanged();
    void endingSessionChanged();
    void activeChanged();
    void pausedChanged();
    void demoChanged();
    void busyChanged();
    void setupProgressChanged();
    void statusChanged();
    void errorMessageChanged();
    void screenPermissionHelpChanged();
    void diagnosticsChanged();
    void alwaysOnTopChanged();
    void debugEnabledChanged();
    void debugTraceChanged();
    void debugHistoryLoadingChanged();
    void debugHistoryStatusChanged();
    void micLevelChanged();
    void meetingLevelChanged();
    void microphoneStatusChanged();
    void meetingStatusChanged();
    void systemSpeechStatusChanged();
    void microphoneSpeechStatusChanged();
    void screenStatusChanged();
    void microphoneHealthChanged();
    void meetingHealthChanged();
    void elapsedChanged();
    void latestScreenChanged();
    void screenVersionChanged();
    void connectionStatusChanged();
    void automaticPromptCountChanged();
    void modelLatencyChanged();
    void testingConnectionChanged();
    void contextStatusChanged();
    void contextUsageChanged();
    void screenAccessCheckChanged();
    void takingScreenshotChanged();
    // The insight coordinator changed: views bound only to the session redraw.
    void insightsChanged();

private:
    struct DebugHistoryLoad;
    // Tests reach the private steps through it.
    friend struct SessionModelProbe;

    // At a fresh start: with a persistent workspace and a signed-in user a new journal
    // for the current session id, then the trace hook and the environment record.
    void openJournal();
    // The journal step of a reset: a new journal for the current session id, or none.
    void startJournal();

    // The decision-record writer: to the journal when one is open, to the debug trace while
    // Debug is on; `detail` is built only when one of them exists.
    void debug(const QString &title, const QString &status, const std::function<QString()> &detail,
        const std::optional<QUuid> &groupID = std::nullopt, const std::optional<QString> &coalescingKey = std::nullopt);

    // Construction steps.
    void loadWorkspace();
    void installCallbacks();
    void onUserChanged();

    // Change hooks; each gets the value before the write.
    void knowledgeChangedFrom(const QList<KnowledgeItem> &previous);
    void transcriptsChangedFrom(const QList<Transcript> &previous);
    // Publishes the store's segments after the segment `id` alone changed in it, when the
    // published list was the store's list until then: what setTranscripts() does, with
    // that one segment journaled without comparing the whole conversation.
    void publishStoredSegment(const QString &id);
    void promptsChangedFrom(const QList<PromptEntry> &previous);
    void latestScreenChangedFrom(const QString &previous);
    void debugEnabledChangedFrom(bool previous);
    void settingsChangedFrom(const Settings &previous);
    // Applies a switch of screen capture to the screen state and a running session.
    void updateScreenCapture(bool enabled, bool automatic);

    // Evidence records (nothing without a journal).
    void recordEvidence(const QString &kind, const QString &title, const QJsonValue &value);
    void recordTrace(const ModelTraceEvent &event);
    // "Session environment", then a forced input-health record.
    void recordEnvironment();
    void recordInputHealth(bool force);
    void insightDisplayed(const InsightEntry &entry);
    void insightStep(const QString &title, const QString &detail, const QUuid &group);

    // Debug trace.
    void configureDebugTrace();
    void cancelDebugHistory();
    void loadDebugHistory();
    static QCoro::Task<void> runDebugHistory(QPointer<SessionModel> self, std::shared_ptr<DebugHistoryLoad> load);
    void receiveTrace(const ModelTraceEvent &event, const QUuid &boundSession);
    template <class Change> void changeDebugTrace(Change &&change)
    {
        change(m_debugTrace);
        Q_EMIT debugTraceChanged();
    }

    // The knowledge the workspace file keeps: the guest's list while signed in.
    [[nodiscard]] QList<KnowledgeItem> knowledgeToSave() const;
    void saveWorkspaceNow();
    static QCoro::Task<void> runSave(
        QPointer<SessionModel> self, CancelToken cancel, std::shared_ptr<SteadyClock> clock);
    // A main-thread task ending the session after a forced sign-out.
    void loginRequired();

    // Lifecycle steps.
    void resetSession();
    void configureCallbacks(const QUuid &epoch);
    void startClock();
    void clockTick();
    static QCoro::Task<void> runClock(QPointer<SessionModel> self, CancelToken cancel);
    static QCoro::Task<void> runDemo(QPointer<SessionModel> self, CancelToken cancel);
    // One demo tick; false once the script is complete.
    bool demoTick(QSet<int> &shown);
    // Ends the debounce, the pipeline run and compaction.
    // Stops speech, screen and audio and clears the input levels; true when the audio stop was
    // confirmed.
    QCoro::Task<bool> stopCapture();
    QCoro::Task<bool> cancelSessionWork();
    QCoro::Task<void> pause();
    QCoro::Task<void> saveCompletedInterview();
    QUuid beginSetup(const QString &text);
    void updateSetup(const QString &text, const QUuid &id);
    void finishSetup(const QUuid &id);
    static QCoro::Task<void> runSetup(
        QPointer<SessionModel> self, QUuid id, CancelToken cancel, SharedResult<bool> done);
    // Applies the permission rules and loads the displays into m_content. Called by an input
    // operation of `epoch`, a load that ends after that session stopped changes nothing.
    QCoro::Task<std::expected<void, AnyError<AppError, Cancelled, DeadlineError>>> loadSources(
        std::optional<QUuid> id, bool userInitiated, CancelToken cancel, std::optional<QUuid> epoch = std::nullopt);
    void receiveAudio(Speaker speaker, const AudioBuffer &buffer);
    void receiveScreen(const ScreenObservation &observation);
    [[nodiscard]] QList<LiveInputLoop::Operation> inputOperations(const QUuid &epoch);

    // Live inputs.
    [[nodiscard]] bool guard(const QUuid &epoch) const;
    QCoro::Task<void> connectMicrophone(QUuid epoch, bool allowPrompt);
    QCoro::Task<void> connectSpeech(QUuid epoch, bool allowPrompt);
    QCoro::Task<void> connectMeetingAndScreen(QUuid epoch, bool allowPrompt);
    void updateSpeechStatus(const QString &text, Speaker speaker);

    // Transcript intake.
    void receive(const Transcript &transcript, const QUuid &epoch);
    static QCoro::Task<void> runDebounce(
        QPointer<SessionModel> self, CancelToken cancel, double delay, QString trigger);
    void appendDemoHint(const QString &title, const QString &body, const QString &kind);
    // The session, demo and sign-in checks of a request; none when the request ends there.
    [[nodiscard]] std::optional<CloudCredential> requestCredential();
    // Queues an automatic request behind a current run or re-schedules it past the model's
    // backoff; true when the request waits.
    [[nodiscard]] bool deferRequest(const QString &trigger, bool manual);
    // The frozen input of a run.
    [[nodiscard]] HintSnapshot takeSnapshot(const QString &trigger, const QList<KnowledgeItem> &knowledge,
        const std::optional<ScreenObservation> &manualScreen) const;

    // Prompt pipeline (SessionModelPipeline.cpp).
    struct PipelineRun;
    [[nodiscard]] std::optional<PromptAdmission::Decision> admitPrompt(
        const QString &trigger, bool manual, bool allowStableReview);
    struct Interpreted;
    struct AnswerContext;
    struct Answer;
    static QCoro::Task<void> runPipeline(QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run);
    // The interpretation stage: the review carried in, the personal turn or the router. None when
    // the session is gone or the request failed (the failure is handled).
    static QCoro::Task<std::optional<Interpreted>> interpret(
        QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run, std::shared_ptr<ModelClient> client);
    // Router feedback to admission and the interpretation to the insight coordinator.
    void feedBackInterpretation(const PipelineRun &run, const Interpretation &interpretation);
    // The answer decision: false when the run ended without a card. A manual run turns a
    // non-answer into an answer.
    [[nodiscard]] bool decideAnswer(const PipelineRun &run, Interpretation &interpretation);
    // Policy, strategy and personal material of a due answer, written into the run's snapshot.
    // None when the run was dropped meanwhile.
    static QCoro::Task<std::optional<AnswerContext>> selectContext(
        QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run, Interpretation interpretation);
    void completeSnapshot(PipelineRun &run, const Interpretation &interpretation, const AnswerContext &context);
    // The shared lookup beside the context build, then the generation call. None when the run
    // was dropped or the call failed (the failure is handled).
    static QCoro::Task<std::optional<Answer>> generateAnswer(QPointer<SessionModel> self,
        std::shared_ptr<PipelineRun> run, std::shared_ptr<ModelClient> client, Interpretation interpretation,
        AnswerContext context);
    // After an await of the decision and generation stages: a run that is no longer current,
    // or whose user changed, ends here.
    [[nodiscard]] static bool runDropped(const QPointer<SessionModel> &self, const PipelineRun &run);
    // Cancellation, gate, epoch, revision, knowledge and context settings still as the run began.
    [[nodiscard]] bool runCurrent(const PipelineRun &run) const;
    // runCurrent() of the run, asked by the model client after every wait and before each request.
    [[nodiscard]] static std::function<bool()> currentCheck(
        QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run);
    // Ends every run: frees the in-flight slot and re-schedules a trigger queued meanwhile.
    void finishRun(const PipelineRun &run);
    // Ends a run whose call failed. A cancellation of a run that went stale before its
    // request was sent ends it as discarded.
    void failRun(
        const PipelineRun &run, const QString &error, std::optional<double> retryAfter, bool cancellation = false);
    // Ends a stale run with its discard record; its input may be submitted again.
    void discardRun(const PipelineRun &run);
    void clearPromptError();
    // Freshness, the display rules, then the card appended with its bookkeeping.
    void display(PipelineRun &run, const Interpretation &interpretation, const BudgetedResult<GeneratedHint> &candidate,
        const QList<SharedKnowledgeHit> &hits, const QString &lookupDetail, const PersonalRetrieval &personal);
    // Freshness after the answer: false when the run ended stale.
    [[nodiscard]] bool answerFresh(
        const PipelineRun &run, const QList<SharedKnowledgeHit> &hits, const QString &lookupDetail);
    // The display rules (the model's verdict, citations, duplicates): false when the run ended.
    [[nodiscard]] bool answerShown(
        const PipelineRun &run, const Interpretation &interpretation, const BudgetedResult<GeneratedHint> &candidate);
    void appendPrompt(const PipelineRun &run, const Interpretation &interpretation,
        const BudgetedResult<GeneratedHint> &candidate, const QList<SharedKnowledgeHit> &hits);
    // The bookkeeping of an appended card, then the end of the run; the run's copy of the
    // memory is let go.
    void recordAppended(PipelineRun &run, const Interpretation &interpretation, const GeneratedHint &hint,
        const PersonalRetrieval &personal);

    // Background compaction (SessionModelCompaction.cpp).
    void scheduleCompaction(const QString &accessToken);
    void compactionFinished(const CompactionCoordinator::Outcome &outcome, const CompactionBatch &batch);

    // Insight coordinator seam (see SessionModelInsights.cpp).
    void createInsights();
    void installInsightHooks();
    void resetInsights(const std::optional<QUuid> &owner, const QUuid &session);
    void recoverInsightHistory();
    void cancelInsight(const QString &reason);
    void disableInsightWebSearch();
    void setInsightTraceHook(const std::function<void(const ModelTraceEvent &)> &hook);
    [[nodiscard]] SessionAnalysis insightAnalysis() const;
    void startPythonInsight(const QString &code, const QString &checks, const QString &question);
    // The request context of an insight run (SessionModelSnapshot.cpp); fails with the
    // cancellation text when the session stopped or moved on while it was gathered.
    static QCoro::Task<std::expected<QJsonObject, AppError>> insightSnapshot(QPointer<SessionModel> self);

    [[nodiscard]] QString accessToken() const;
    [[nodiscard]] std::optional<QUuid> userId() const;

    Environment m_env;

    // Published state.
    Settings m_settings;
    QList<KnowledgeItem> m_knowledge;
    QList<Transcript> m_transcripts;
    QList<PromptEntry> m_prompts;
    bool m_endingSession = false;
    bool m_active = false;
    bool m_paused = false;
    bool m_demo = false;
    bool m_busy = false;
    QString m_setupProgress;
    QString m_status = QStringLiteral("Ready");
    QString m_errorMessage;
    QString m_screenPermissionHelp;
    QStringList m_diagnostics;
    bool m_alwaysOnTop = false;
    bool m_debugEnabled = false;
    DebugTraceStore m_debugTrace;
    bool m_debugHistoryLoading = false;
    QString m_debugHistoryStatus = QStringLiteral("Recent session records");
    float m_micLevel = 0;
    float m_meetingLevel = 0;
    QString m_microphoneStatus = QStringLiteral("Waiting for microphone");
    QString m_meetingStatus = QStringLiteral("Waiting for system audio");
    QString m_systemSpeechStatus = QStringLiteral("Waiting for system captions");
    QString m_microphoneSpeechStatus = QStringLiteral("Waiting for microphone captions");
    QString m_screenStatus = QStringLiteral("Waiting for screen access");
    InputSignalHealth m_microphoneHealth;
    InputSignalHealth m_meetingHealth;
    double m_elapsed = 0;
    QString m_latestScreen;
    qint64 m_screenVersion = 0;
    QString m_connectionStatus = QStringLiteral("Not checked");
    qint64 m_automaticPromptCount = 0;
    QString m_modelLatency = QStringLiteral("—");
    bool m_testingConnection = false;
    QString m_contextStatus = QStringLiteral("Original history · no summaries yet");
    QString m_contextUsage = QStringLiteral("No model usage yet");
    ScreenAccessCheck m_screenAccessCheck;
    bool m_takingScreenshot = false;

    // Collaborators.
    InsightCoordinator *m_insights = nullptr; // a child, created first
    std::shared_ptr<CloudAccount> m_account;
    LiveInputLoop m_inputLoop;
    CompactionCoordinator *m_compaction = nullptr;
    AudioCapture *m_audio = nullptr;
    ScreenReader *m_screen = nullptr;
    SpeechChannel *m_interviewerSpeech = nullptr;
    SpeechChannel *m_candidateSpeech = nullptr;
    std::shared_ptr<ModelClient> m_client;
    ManualScreenCapture m_manualScreenCapture;
    CaptureSourceCheck m_captureSourceCheck;
    SharedKnowledgeClient *m_sharedKnowledge = nullptr;
    bool m_persistentWorkspace = true;
    std::optional<QList<LiveInputLoop::Operation>> m_inputOperationsOverride;

    // Per-session working state.
    QSet<QUuid> m_confirmedPriorityIDs;
    QSet<QUuid> m_storyIDs;
    QList<SharedKnowledgeHit> m_latestShared;
    std::shared_ptr<SessionJournal> m_journal;
    QMap<QString, qint64> m_inputPackets;
    QMap<QString, QString> m_inputFormats;
    QMap<QString, float> m_inputPeaks;
    double m_lastHealthRecord = -10.0;
    QUuid m_debugEpoch;
    std::optional<Interpretation> m_pendingSpeechReview;
    SessionContextStore m_context;
    TranscriptStore m_store;
    SessionGate m_gate;
    QDateTime m_sessionStart;
    QUuid m_sessionID;
    bool m_applyingCloud = false;
    ScreenPermissionGate m_screenPermission;
    QString m_lastSubmitted;
    std::optional<QString> m_lastPromptError;
    QuickPromptPolicy m_quickPromptPolicy;
    PromptAdmission m_admission;
    ScreenAdmission m_screenAdmission;
    std::optional<ScreenImage> m_latestScreenImage;
    QString m_latestScreenIdentity;
    std::optional<ShareableContent> m_content;
    bool m_workspaceWritable = true;
    std::shared_ptr<MediaPermissions> m_permissions;

    // Tasks, each ended through its token when replaced.
    std::optional<CancelToken> m_insightRouting;
    QDateTime m_insightRoutingAt;
    std::optional<CancelToken> m_debugHistoryTask;
    std::optional<CancelToken> m_clockTask;
    std::optional<CancelToken> m_demoTask;
    std::optional<CancelToken> m_debounceTask;
    double m_debounceDue = 0;
    std::optional<CancelToken> m_inferenceTask;
    std::optional<CancelToken> m_saveTask;
    std::optional<CancelToken> m_setupTask;
    std::optional<QUuid> m_setupID;
    // Set when the running setup run has ended; cancelSetup() waits for it.
    std::optional<SharedResult<bool>> m_setupDone;
    std::optional<qint64> m_inferenceRevision;
    std::optional<QUuid> m_inferenceID;
    std::optional<QString> m_queuedTrigger;

    // Observation state: the user id last handled by the account reaction.
    std::optional<std::optional<QUuid>> m_observedUser;
};

} // namespace brivane
