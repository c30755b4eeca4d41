#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/account/LocalStorage.h"
#include "app/account/SharedKnowledgeClient.h"
#include "app/capture/AudioCapture.h"
#include "app/capture/SpeechChannel.h"
#include "app/journal/SessionJournal.h"
#include "app/prompting/ModelClient.h"
#include "app/session/SessionRecords.h"
#include "core/context/CompactionCoordinator.h"
#include "core/library/LibraryStructure.h"
#include "core/library/ResumePolicy.h"
#include "core/modelservice/ModelPreferences.h"
#include "platform/ocr/TesseractTextRecognizer.h"
#include "platform/screen/X11ScreenSource.h"
#include "platform/system/LinuxMediaPermissions.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace brivane {

namespace {

ScreenReader::Services screenServices(ScreenReader::Services services)
{
    if (!services.source)
        services.source = std::make_shared<X11ScreenSource>();
    if (!services.recognizer)
        services.recognizer = std::make_shared<TesseractTextRecognizer>();
    return services;
}

} // namespace

SessionModel::SessionModel(bool loadWorkspace, std::optional<QList<LiveInputLoop::Operation>> inputOperations,
    CaptureSourceCheck captureSourceCheck, std::shared_ptr<ModelClient> modelClient,
    std::shared_ptr<CloudAccount> cloudAccount, ManualScreenCapture manualScreenCapture, Environment environment,
    QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_inputLoop(m_env.clock)
{
    // 1. Fixed start values and the built-in collaborators.
    createInsights();
    m_debugEpoch = m_env.makeId();
    m_compaction = new CompactionCoordinator(SteadyClock::continuous(), this);
    m_audio = m_env.audio ? new AudioCapture(*m_env.audio) : new AudioCapture();
    m_audio->setParent(this);
    m_env.screen = screenServices(m_env.screen);
    m_screen = new ScreenReader(m_env.screen, this);
    m_permissions = m_env.audio && m_env.audio->permissions ? m_env.audio->permissions
                                                            : std::make_shared<LinuxMediaPermissions>();

    m_interviewerSpeech = new SpeechChannel(Speaker::interviewer, m_env.speech, {}, this);
    m_candidateSpeech = new SpeechChannel(Speaker::candidate, m_env.speech, {}, this);
    m_sessionStart = m_env.wallClock->now();
    m_sessionID = m_env.makeId();
    SharedKnowledgeClient::Session shared;
    shared.serviceBaseUrl = m_env.serviceBaseUrl;
    m_sharedKnowledge = new SharedKnowledgeClient(shared, this);
    m_workspaceWritable = true;

    // 2 to 4. What was injected.
    m_manualScreenCapture = std::move(manualScreenCapture);
    m_client = modelClient ? std::move(modelClient) : std::make_shared<ModelClient>();
    m_captureSourceCheck = std::move(captureSourceCheck);
    m_inputOperationsOverride = std::move(inputOperations);
    m_persistentWorkspace = loadWorkspace;

    // 5 to 8. The workspace, its conversation language settled, and the account.
    Workspace workspace;
    std::optional<QString> loadFailure;
    if (loadWorkspace) {
        if (auto loaded = LocalStorage::load()) {
            workspace = std::move(*loaded);
        } else {
            m_workspaceWritable = false;
            loadFailure = workspaceLoadFailurePrefix + loaded.error().description();
        }
    }
    workspace.settings.unifyLanguage();
    m_settings = workspace.settings;
    m_knowledge = workspace.knowledge;
    m_account
        = cloudAccount ? std::move(cloudAccount) : std::make_shared<CloudAccount>(workspace.knowledge, loadWorkspace);
    if (loadFailure)
        m_errorMessage = *loadFailure;

    // 9. Every later edit of settings or knowledge is saved 0.35 s after the last one.
    if (loadWorkspace) {
        connect(this, &SessionModel::settingsChanged, this, &SessionModel::scheduleSave);
        connect(this, &SessionModel::knowledgeChanged, this, &SessionModel::scheduleSave);
    }

    // 10 to 12.
    installCallbacks();
    m_account->start();
    connect(m_account.get(), &CloudAccount::requiresLoginChanged, this, [this] {
        if (m_account->requiresLogin())
            loginRequired();
    });
    if (m_account->requiresLogin())
        loginRequired();

    // 13.
    log(startupLogLine);
}

SessionModel::~SessionModel()
{
    // Tasks waiting on the session's clock end instead of waiting for a tick that never comes.
    for (std::optional<CancelToken> *task : {&m_insightRouting, &m_debugHistoryTask, &m_clockTask, &m_demoTask,
             &m_debounceTask, &m_inferenceTask, &m_saveTask, &m_setupTask}) {
        if (*task)
            (*task)->cancel();
    }
    // The account and the model client may outlive the session when they were injected:
    // leave them nothing that reaches back.
    if (m_client && m_client->transport()) {
        m_client->transport()->onUsage = nullptr;
        m_client->transport()->onEvent = nullptr;
        m_client->transport()->onTrace = nullptr;
    }
    if (m_account) {
        m_account->setOnKnowledge(nullptr);
        m_account->setCanSwitch([] { return false; });
    }
}

void SessionModel::installCallbacks()
{
    const QPointer<SessionModel> self(this);
    BudgetedResponsesClient *transport = m_client->transport();
    transport->onUsage = [self](const ModelUsage &usage) {
        if (!self)
            return;
        const QString line = rawValue(usage.workload) + QStringLiteral(" · estimated ")
            + QString::number(usage.estimated) + QStringLiteral(" · counted ")
            + (usage.counted ? QString::number(*usage.counted) : QStringLiteral("—"))
            + QStringLiteral(" · actual input ") + QString::number(usage.input) + QStringLiteral(" / output ")
            + QString::number(usage.output) + QStringLiteral(" · cached ") + QString::number(usage.cached);
        self->setContextUsage(line);
        self->log(line);
    };
    transport->onEvent = [self](const QString &note) {
        if (!self)
            return;
        self->log(note);
        if (note.contains(QStringLiteral("organizing context")) && !note.startsWith(QStringLiteral("compact:")))
            self->setStatus(QStringLiteral("Organizing context… · captions continue"));
    };
    m_account->setOnKnowledge([self](const QList<KnowledgeItem> &items) {
        if (!self)
            return;
        self->m_applyingCloud = true;
        self->setKnowledge(items);
        self->m_applyingCloud = false;
    });
    m_account->setCanSwitch([self] { return self && !self->m_active && !self->m_busy && !self->m_endingSession; });
    connect(m_account.get(), &CloudAccount::userChanged, this, &SessionModel::onUserChanged);
    onUserChanged();
    installInsightHooks();
}

void SessionModel::onUserChanged()
{
    // A failed model request (a rejected session among them) says nothing once someone has
    // signed in again, the same user included.
    clearPromptError();
    const std::optional<QUuid> user = userId();
    if (m_observedUser && *m_observedUser == user)
        return;
    m_observedUser = user;

    m_sharedKnowledge->clear();
    m_confirmedPriorityIDs.clear();
    m_storyIDs.clear();
    if (m_insightRouting)
        m_insightRouting->cancel();
    m_insightRouting.reset();
    clearDebugView();
    resetInsights(user, m_env.makeId());
    if (m_persistentWorkspace)
        recoverInsightHistory();
}

void SessionModel::loginRequired()
{
    // While idle nothing happens.
    if (!m_active && !m_busy)
        return;
    auto ending = endSession();
    Q_UNUSED(ending);
}

// Published properties with a change hook.

void SessionModel::setSettings(const Settings &value)
{
    const Settings previous = m_settings;
    m_settings = value;
    Q_EMIT settingsChanged();
    settingsChangedFrom(previous);
}

void SessionModel::setKnowledge(const QList<KnowledgeItem> &value)
{
    const QList<KnowledgeItem> previous = m_knowledge;
    m_knowledge = value;
    Q_EMIT knowledgeChanged();
    knowledgeChangedFrom(previous);
}

void SessionModel::setTranscripts(const QList<Transcript> &value)
{
    const QList<Transcript> previous = m_transcripts;
    m_transcripts = value;
    Q_EMIT transcriptsChanged();
    transcriptsChangedFrom(previous);
}

void SessionModel::setPrompts(const QList<PromptEntry> &value)
{
    const QList<PromptEntry> previous = m_prompts;
    m_prompts = value;
    Q_EMIT promptsChanged();
    promptsChangedFrom(previous);
}

void SessionModel::setLatestScreen(const QString &value)
{
    const QString previous = m_latestScreen;
    m_latestScreen = value;
    Q_EMIT latestScreenChanged();
    latestScreenChangedFrom(previous);
}

void SessionModel::setAlwaysOnTop(bool value)
{
    m_alwaysOnTop = value;
    Q_EMIT alwaysOnTopChanged();
    if (onAlwaysOnTopChange)
        onAlwaysOnTopChange(m_alwaysOnTop);
}

void SessionModel::setDebugEnabled(bool value)
{
    const bool previous = m_debugEnabled;
    m_debugEnabled = value;
    Q_EMIT debugEnabledChanged();
    debugEnabledChangedFrom(previous);
}

void SessionModel::knowledgeChangedFrom(const QList<KnowledgeItem> &)
{
    m_sharedKnowledge->clear();
    m_storyIDs.clear();
    if (!m_applyingCloud)
        m_account->editKnowledge(m_knowledge);
}

void SessionModel::settingsChangedFrom(const Settings &previous)
{
    if (m_settings.screenCaptureEnabled() == previous.screenCaptureEnabled()) {
        if (m_settings.autoScreen != previous.autoScreen && m_settings.screenCaptureEnabled() && m_active && !m_paused
            && !m_demo && m_content)
            m_screen->update(*m_content, m_settings.autoScreen);
    } else {
        updateScreenCapture(m_settings.screenCaptureEnabled(), m_settings.autoScreen);
    }
    const bool visual = m_settings.screenImages();
    if (m_screen->visualEnabled != visual) {
        m_screen->visualEnabled = visual;
        m_screen->resetProcessor();
    }
    if (!visual)
        m_latestScreenImage.reset();
    if (m_settings.insightMode() == InsightMode::off)
        cancelInsight(QStringLiteral("Cancelled"));
    else if (previous.webSearch() && !m_settings.webSearch())
        disableInsightWebSearch();
}

void SessionModel::updateScreenCapture(bool enabled, bool automatic)
{
    m_screen->stop();
    m_latestScreenImage.reset();
    m_latestScreenIdentity.clear();
    setLatestScreen(QString());
    m_screenAdmission = ScreenAdmission {};
    m_admission.forgetScreen();
    setScreenStatus(enabled ? QStringLiteral("Waiting for screen content…") : QStringLiteral("Screen capture off"));
    if (!m_active)
        return;
    m_gate.change();
    if (m_inferenceTask)
        m_inferenceTask->cancel();
    m_inferenceID.reset();
    m_queuedTrigger.reset();
    m_compaction->cancel();
    if (m_insightRouting)
        m_insightRouting->cancel();
    m_insightRouting.reset();
    cancelInsight(QStringLiteral("Screen input changed"));
    if (m_debounceTask)
        m_debounceTask->cancel();
    m_debounceTask.reset();
    m_lastSubmitted.clear();
    m_admission.retryAfterFailure();
    if (enabled && !m_paused && !m_demo && m_content)
        m_screen->update(*m_content, automatic);
    if (enabled) {
        log(QStringLiteral("Screen capture enabled"));
    } else {
        if (!m_paused)
            scheduleHint(QStringLiteral("Screen input setting changed"), 0.1);
        log(QStringLiteral("Screen capture disabled · system audio continues"));
    }
}

// Generated plain setters.

void SessionModel::setEndingSession(bool value)
{
    m_endingSession = value;
    Q_EMIT endingSessionChanged();
}

void SessionModel::setActive(bool value)
{
    m_active = value;
    Q_EMIT activeChanged();
}

void SessionModel::setPaused(bool value)
{
    m_paused = value;
    Q_EMIT pausedChanged();
}

void SessionModel::setDemo(bool value)
{
    m_demo = value;
    Q_EMIT demoChanged();
}

void SessionModel::setBusy(bool value)
{
    m_busy = value;
    Q_EMIT busyChanged();
}

void SessionModel::setSetupProgress(const QString &value)
{
    m_setupProgress = value;
    Q_EMIT setupProgressChanged();
}

void SessionModel::setStatus(const QString &value)
{
    m_status = value;
    Q_EMIT statusChanged();
}

void SessionModel::setErrorMessage(const QString &value)
{
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void SessionModel::setScreenPermissionHelp(const QString &value)
{
    m_screenPermissionHelp = value;
    Q_EMIT screenPermissionHelpChanged();
}

void SessionModel::setDiagnostics(const QStringList &value)
{
    m_diagnostics = value;
    Q_EMIT diagnosticsChanged();
}

void SessionModel::setDebugTrace(const DebugTraceStore &value)
{
    m_debugTrace = value;
    Q_EMIT debugTraceChanged();
}

void SessionModel::setDebugHistoryLoading(bool value)
{
    m_debugHistoryLoading = value;
    Q_EMIT debugHistoryLoadingChanged();
}

void SessionModel::setDebugHistoryStatus(const QString &value)
{
    m_debugHistoryStatus = value;
    Q_EMIT debugHistoryStatusChanged();
}

void SessionModel::setMicLevel(float value)
{
    m_micLevel = value;
    Q_EMIT micLevelChanged();
}

void SessionModel::setMeetingLevel(float value)
{
    m_meetingLevel = value;
    Q_EMIT meetingLevelChanged();
}

void SessionModel::setMicrophoneStatus(const QString &value)
{
    m_microphoneStatus = value;
    Q_EMIT microphoneStatusChanged();
}

void SessionModel::setMeetingStatus(const QString &value)
{
    m_meetingStatus = value;
    Q_EMIT meetingStatusChanged();
}

void SessionModel::setSystemSpeechStatus(const QString &value)
{
    m_systemSpeechStatus = value;
    Q_EMIT systemSpeechStatusChanged();
}

void SessionModel::setMicrophoneSpeechStatus(const QString &value)
{
    m_microphoneSpeechStatus = value;
    Q_EMIT microphoneSpeechStatusChanged();
}

void SessionModel::setScreenStatus(const QString &value)
{
    m_screenStatus = value;
    Q_EMIT screenStatusChanged();
}

void SessionModel::setMicrophoneHealth(const InputSignalHealth &value)
{
    m_microphoneHealth = value;
    Q_EMIT microphoneHealthChanged();
}

void SessionModel::setMeetingHealth(const InputSignalHealth &value)
{
    m_meetingHealth = value;
    Q_EMIT meetingHealthChanged();
}

void SessionModel::setElapsed(double value)
{
    m_elapsed = value;
    Q_EMIT elapsedChanged();
}

void SessionModel::setScreenVersion(qint64 value)
{
    m_screenVersion = value;
    Q_EMIT screenVersionChanged();
}

void SessionModel::setConnectionStatus(const QString &value)
{
    m_connectionStatus = value;
    Q_EMIT connectionStatusChanged();
}

void SessionModel::setAutomaticPromptCount(qint64 value)
{
    m_automaticPromptCount = value;
    Q_EMIT automaticPromptCountChanged();
}

void SessionModel::setModelLatency(const QString &value)
{
    m_modelLatency = value;
    Q_EMIT modelLatencyChanged();
}

void SessionModel::setTestingConnection(bool value)
{
    m_testingConnection = value;
    Q_EMIT testingConnectionChanged();
}

void SessionModel::setContextStatus(const QString &value)
{
    m_contextStatus = value;
    Q_EMIT contextStatusChanged();
}

void SessionModel::setContextUsage(const QString &value)
{
    m_contextUsage = value;
    Q_EMIT contextUsageChanged();
}

void SessionModel::setScreenAccessCheck(const ScreenAccessCheck &value)
{
    m_screenAccessCheck = value;
    Q_EMIT screenAccessCheckChanged();
}

void SessionModel::setTakingScreenshot(bool value)
{
    m_takingScreenshot = value;
    Q_EMIT takingScreenshotChanged();
}

// Computed values.

std::optional<QUuid> SessionModel::userId() const
{
    if (!m_account->user())
        return std::nullopt;
    return m_account->user()->id;
}

QString SessionModel::accessToken() const
{
    const auto credential = m_account->sharedCredential();
    return credential ? credential->access_token : QString();
}

bool SessionModel::cloudAIAvailable() const
{
    const auto &credential = m_account->credential();
    if (!m_account->canAccessWorkspace() || !credential)
        return false;
    const double now = static_cast<double>(m_env.wallClock->now().toMSecsSinceEpoch()) / 1000.0;
    return credential->expires_at > now;
}

Settings SessionModel::conversationSettings() const
{
    const std::optional<QUuid> user = userId();
    Settings result = m_settings.forConversation(user ? std::optional<QString>(uuidUpper(*user)) : std::nullopt);
    result.answerChoice = m_account->replica().modelPreferences.value_or(ModelPreferences {}).quick;
    return result;
}

QList<KnowledgeItem> SessionModel::conversationKnowledge() const
{
    const LibraryStructure structure = m_account->replica().libraryStructure.value_or(LibraryStructure {});
    QList<KnowledgeItem> items = ResumePolicy::eligible(m_knowledge, conversationSettings().selectedResumeID);
    for (KnowledgeItem &item : items)
        item = structure.decorated(item);
    return items;
}

QList<KnowledgeItem> SessionModel::resumes() const
{
    QList<KnowledgeItem> items;
    for (const KnowledgeItem &item : m_knowledge) {
        if (item.kind == QStringLiteral("resume"))
            items.append(item);
    }
    // The C locale's collator compares code units only, without numbers or case.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
        [&collator](const KnowledgeItem &a, const KnowledgeItem &b) { return collator.compare(a.title, b.title) < 0; });
    return items;
}

QString SessionModel::speechStatus() const
{
    return QStringLiteral("System: ") + m_systemSpeechStatus + QStringLiteral(" · You: ") + m_microphoneSpeechStatus;
}

} // namespace brivane
