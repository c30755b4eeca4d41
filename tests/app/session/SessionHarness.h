#pragma once

#include "app/account/LocalStorage.h"
#include "app/journal/SessionJournal.h"
#include "app/prompting/ModelClient.h"
#include "app/session/SessionModel.h"
#include "core/foundation/PrivateFiles.h"
#include "platform/audio/FakeMicrophoneSource.h"
#include "platform/audio/FakeSystemAudioSource.h"
#include "platform/ocr/FakeTextRecognizer.h"
#include "platform/screen/FakeScreenSource.h"
#include "platform/speech/FakeSpeechRecognitionService.h"
#include "platform/system/AppInfo.h"
#include "platform/system/FakeMediaPermissions.h"

#include "support/AccountHarness.h"
#include "support/TemporaryHome.h"

#include <QDirIterator>
#include <QFile>

namespace brivane {

// Reaches the private steps that the session lifecycle drives.
struct SessionModelProbe {
    static void openJournal(SessionModel &model) { model.openJournal(); }
    static void setSessionID(SessionModel &model, const QUuid &id) { model.m_sessionID = id; }
    static void insightDisplayed(SessionModel &model, const InsightEntry &entry) { model.insightDisplayed(entry); }
    static void insightStep(SessionModel &model, const QString &title, const QString &detail, const QUuid &group)
    {
        model.insightStep(title, detail, group);
    }
    static void debug(SessionModel &model, const QString &title, const QString &status,
        const std::function<QString()> &detail, const std::optional<QUuid> &groupID = std::nullopt,
        const std::optional<QString> &coalescingKey = std::nullopt)
    {
        model.debug(title, status, detail, groupID, coalescingKey);
    }
    static const SessionContextStore &context(const SessionModel &model) { return model.m_context; }
    static const SessionGate &gate(const SessionModel &model) { return model.m_gate; }
    static bool debouncePending(const SessionModel &model) { return model.m_debounceTask.has_value(); }
    static double debounceDue(const SessionModel &model) { return model.m_debounceDue; }
    // The pending debounce fired: none is pending, or only a later one that the request scheduled.
    static bool debounceFired(const SessionModel &model, double dueBefore)
    {
        return !model.m_debounceTask || model.m_debounceDue > dueBefore;
    }
    static void receive(SessionModel &model, const Transcript &transcript)
    {
        model.receive(transcript, model.m_gate.epoch());
    }
    static void recordInputHealth(SessionModel &model, bool force) { model.recordInputHealth(force); }
    static double lastHealthRecord(const SessionModel &model) { return model.m_lastHealthRecord; }
    static void loginRequired(SessionModel &model) { model.loginRequired(); }
    static const QList<SharedKnowledgeHit> &latestShared(const SessionModel &model) { return model.m_latestShared; }
    static const std::optional<QString> &queuedTrigger(const SessionModel &model) { return model.m_queuedTrigger; }
    static bool running(const SessionModel &model) { return model.m_inferenceID.has_value(); }
    static const QString &lastSubmitted(const SessionModel &model) { return model.m_lastSubmitted; }
    static const std::optional<Interpretation> &pendingReview(const SessionModel &model)
    {
        return model.m_pendingSpeechReview;
    }
    static const PromptAdmission &admission(const SessionModel &model) { return model.m_admission; }
    static SessionContextStore &mutableContext(SessionModel &model) { return model.m_context; }
    static void setLatestScreenImage(SessionModel &model, const std::optional<ScreenImage> &image)
    {
        model.m_latestScreenImage = image;
    }
    static void setStoryIDs(SessionModel &model, const QSet<QUuid> &ids) { model.m_storyIDs = ids; }
    static QCoro::Task<std::expected<QJsonObject, AppError>> insightSnapshot(SessionModel &model)
    {
        return SessionModel::insightSnapshot(QPointer<SessionModel>(&model));
    }
    static void scheduleCompaction(SessionModel &model, const QString &token) { model.scheduleCompaction(token); }
};

namespace test {

class ScriptedAppInfo final : public AppInfo
{
public:
    QString bundleIdValue = u"dev.brivane.test"_qs;
    QString versionValue = u"1.2.3"_qs;
    QString buildValue = u"45"_qs;

    QString bundleId() const override { return bundleIdValue; }
    QString version() const override { return versionValue; }
    QString build() const override { return buildValue; }
    QString operatingSystem() const override { return u"Debian GNU/Linux 12 (bookworm)"_qs; }
    QString architecture() const override { return u"x86_64"_qs; }
};

// A session model over platform fakes, the loopback fakes of the harness, a manual clock
// and the test's temporary data folder.
class SessionHarness : public AccountHarness
{
protected:
    // Work the model cancels on its way out ends on later turns of the event loop.
    void TearDown() override
    {
        model.reset();
        processEventsFor(std::chrono::milliseconds(50));
    }

    std::shared_ptr<CloudAccount> makeAccount(QList<KnowledgeItem> guest = {}, bool enabled = true)
    {
        sharedAccount = std::make_shared<CloudAccount>(std::move(guest), enabled, api, storage, environment());
        return sharedAccount;
    }

    SessionModel::Environment sessionEnvironment()
    {
        SessionModel::Environment env;
        env.wallClock = clock->wallClock();
        env.clock = clock;
        env.appInfo = appInfo;
        env.speech = speech;
        env.audio = AudioCapture::Services {systemAudio, microphone, permissions, clock};
        env.screen = ScreenReader::Services {screenSource, recognizer, clock, clock};
        env.serviceBaseUrl = server.baseUrl();
        return env;
    }

    // The model; without an account given, a guest account built like the application's
    // (its knowledge is the workspace's) over the harness's storage.
    SessionModel &makeModel(bool loadWorkspace = true, std::shared_ptr<CloudAccount> injected = {})
    {
        if (!injected) {
            QList<KnowledgeItem> guest;
            if (loadWorkspace) {
                if (auto workspace = LocalStorage::load())
                    guest = workspace->knowledge;
            }
            injected = makeAccount(guest, loadWorkspace);
        }
        sharedAccount = injected;
        BudgetedResponsesClient::Options options;
        options.baseUrl = server.baseUrl();
        client = std::make_shared<ModelClient>(options);
        model = std::make_unique<SessionModel>(loadWorkspace, inputOperations, captureSourceCheck, client, injected,
            manualScreenCapture, sessionEnvironment());
        return *model;
    }

    // Waits until the account's pass (if any) has ended. The start-up read, the sync timer's
    // first tick and the pass it starts each come on a later turn of the loop.
    void settleAccount()
    {
        ASSERT_TRUE(waitUntil([this] { return !sharedAccount->loading(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitForQueuedWork());
        ASSERT_TRUE(waitUntil([this] { return !sharedAccount->syncing(); }, std::chrono::seconds(20)));
    }

    // A signed-in model with an open journal.
    SessionModel &signedInWithJournal()
    {
        storeCredential(credentialFor(alice));
        SessionModel &m = makeModel();
        settleAccount();
        SessionModelProbe::openJournal(m);
        return m;
    }

    // A signed-in model in a live conversation without input connections, its journal open.
    SessionModel &signedInLive()
    {
        storeCredential(credentialFor(alice));
        inputOperations = QList<LiveInputLoop::Operation> {};
        SessionModel &m = makeModel();
        settleAccount();
        run(m.startLive(false));
        return m;
    }

    // The events the model's journal holds so far.
    QList<ReviewEvent> journalEvents()
    {
        run(model->journal()->flush());
        auto loaded = SessionJournal::load(model->journal()->directory());
        if (!loaded) {
            ADD_FAILURE() << loaded.error().description().toStdString();
            return {};
        }
        return loaded->events;
    }

    static QStringList filesUnder(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::shared_ptr<ScriptedAppInfo> appInfo = std::make_shared<ScriptedAppInfo>();
    std::shared_ptr<FakeSystemAudioSource> systemAudio = std::make_shared<FakeSystemAudioSource>();
    std::shared_ptr<FakeMicrophoneSource> microphone = std::make_shared<FakeMicrophoneSource>();
    std::shared_ptr<FakeMediaPermissions> permissions = std::make_shared<FakeMediaPermissions>();
    std::shared_ptr<FakeScreenSource> screenSource = std::make_shared<FakeScreenSource>();
    std::shared_ptr<FakeTextRecognizer> recognizer = std::make_shared<FakeTextRecognizer>();
    // Replaces the three input connections of a live session when set.
    std::optional<QList<LiveInputLoop::Operation>> inputOperations;
    // Replaces the source loading of a setup run when set.
    SessionModel::CaptureSourceCheck captureSourceCheck;
    // Replaces the screenshot of a manual screen read when set.
    SessionModel::ManualScreenCapture manualScreenCapture;
    std::shared_ptr<FakeSpeechRecognitionService> speech = std::make_shared<FakeSpeechRecognitionService>();
    std::shared_ptr<CloudAccount> sharedAccount;
    std::shared_ptr<ModelClient> client;
    std::unique_ptr<SessionModel> model;
};

} // namespace test
} // namespace brivane
