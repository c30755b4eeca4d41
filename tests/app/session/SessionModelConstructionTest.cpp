/*
 * Tests what a freshly built session model publishes, and how construction reads, migrates or
 * skips the stored workspace. It also checks how the model is wired to the shared account and to
 * the client transport's callbacks. Each test builds its model with the harness's makeModel,
 * sometimes after writing a workspace, a legacy file, a credential or an account replica.
 * makeModel(false) builds a model without workspace loading. Later tests check setter signals and
 * callbacks, and computed values such as cloud availability, resume order and conversation
 * knowledge. The last test builds the model directly, as the application does for the self-test,
 * and checks that no file appears under the data home.
 */
#include "SessionHarness.h"

#include "app/capture/SpeechChannel.h"
#include "core/library/LibraryStructure.h"

#include <QSignalSpy>

using namespace brivane;
using namespace brivane::test;

namespace session_model_construction_test {

class SessionModelConstruction : public SessionHarness
{
};

// Stores settings and knowledge through LocalStorage::save so the next makeModel reads them. A
// gtest ASSERT here returns only from this helper.
void writeWorkspace(const Settings &settings, const QList<KnowledgeItem> &knowledge = {})
{
    ASSERT_TRUE(LocalStorage::save(settings, knowledge).has_value());
}

TEST_F(SessionModelConstruction, StartsIdleWithEveryPublishedStartValue)
{
    SessionModel &m = makeModel();

    // The expected settings are the defaults after unifyLanguage, since construction settles the
    // language even with no stored workspace.
    EXPECT_EQ(m.settings(), [] {
        Settings settings;
        settings.unifyLanguage();
        return settings;
    }());
    EXPECT_TRUE(m.knowledge().isEmpty());
    EXPECT_TRUE(m.transcripts().isEmpty());
    EXPECT_TRUE(m.prompts().isEmpty());
    // Every state flag starts false.
    for (bool flag : {m.endingSession(), m.active(), m.paused(), m.demo(), m.busy(), m.alwaysOnTop(), m.debugEnabled(),
             m.debugHistoryLoading(), m.testingConnection(), m.takingScreenshot()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(m.setupProgress(), u""_qs);
    EXPECT_EQ(m.status(), u"Ready"_qs);
    EXPECT_EQ(m.errorMessage(), u""_qs);
    EXPECT_EQ(m.screenPermissionHelp(), u""_qs);
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
    // The trace bounds are 150 entries, 16 MiB in total (16 × 1024 × 1024 = 16'777'216) and 2 MiB
    // per field (2'097'152).
    EXPECT_EQ(m.debugTrace().maxEntries(), 150);
    EXPECT_EQ(m.debugTrace().maxBytes(), 16'777'216);
    EXPECT_EQ(m.debugTrace().maxFieldBytes(), 2'097'152);
    // The account reaction runs once at construction and clears the debug view.
    EXPECT_EQ(m.debugHistoryStatus(), u"View cleared · new events will appear here"_qs);
    EXPECT_EQ(m.micLevel(), 0.0f);
    EXPECT_EQ(m.meetingLevel(), 0.0f);
    EXPECT_EQ(m.microphoneStatus(), u"Waiting for microphone"_qs);
    EXPECT_EQ(m.meetingStatus(), u"Waiting for system audio"_qs);
    EXPECT_EQ(m.systemSpeechStatus(), u"Waiting for system captions"_qs);
    EXPECT_EQ(m.microphoneSpeechStatus(), u"Waiting for microphone captions"_qs);
    EXPECT_EQ(m.screenStatus(), u"Waiting for screen access"_qs);
    EXPECT_EQ(m.microphoneHealth(), InputSignalHealth {});
    EXPECT_EQ(m.meetingHealth(), InputSignalHealth {});
    EXPECT_EQ(m.elapsed(), 0.0);
    EXPECT_EQ(m.latestScreen(), u""_qs);
    EXPECT_EQ(m.screenVersion(), 0);
    EXPECT_EQ(m.connectionStatus(), u"Not checked"_qs);
    EXPECT_EQ(m.automaticPromptCount(), 0);
    EXPECT_EQ(m.modelLatency(), u"—"_qs);
    EXPECT_EQ(m.contextStatus(), u"Original history · no summaries yet"_qs);
    EXPECT_EQ(m.contextUsage(), u"No model usage yet"_qs);
    EXPECT_EQ(m.screenAccessCheck().state(), ScreenAccessCheck::State::idle);

    // One log line and nothing started.
    ASSERT_EQ(m.diagnostics().size(), 1);
    EXPECT_TRUE(
        m.diagnostics().at(0).endsWith(u" · Native validation build · no capture until Start live interview"_qs));
    // No journal exists yet, the input loop is stopped and the interviewer recogniser is inactive.
    EXPECT_EQ(m.journal(), nullptr);
    EXPECT_FALSE(m.inputLoop().running());
    EXPECT_FALSE(m.interviewerSpeech().active());
    EXPECT_EQ(m.interviewerSpeech().speaker(), Speaker::interviewer);
    EXPECT_EQ(m.candidateSpeech().speaker(), Speaker::candidate);
    EXPECT_TRUE(m.workspaceWritable());
    EXPECT_TRUE(m.persistentWorkspace());
    // The session start equals the manual clock's wall time, so construction reads the injected
    // clock.
    EXPECT_EQ(m.sessionStart(), clock->wallNow());
    EXPECT_EQ(m.speechStatus(), u"System: Waiting for system captions · You: Waiting for microphone captions"_qs);
    // The model uses the harness's own account and client objects, compared by address.
    EXPECT_EQ(&m.account(), sharedAccount.get());
    EXPECT_EQ(&m.client(), client.get());
}

TEST_F(SessionModelConstruction, TheConversationLanguageIsSettledOnce)
{
    struct Case {
        const char *name;
        Settings stored;
        ConversationLanguage language;
        QString languageText;
        QString locale;
    };
    Settings chineseLocale;
    chineseLocale.speechLocale = u"zh-TW"_qs;
    Settings unifiedEnglish;
    unifiedEnglish.setConversationLanguage(ConversationLanguage::english);
    unifiedEnglish.speechLocale = u"zh-CN"_qs;
    Settings chineseName;
    chineseName.language = u"Chinese"_qs;
    // zh-TW alone settles on Chinese with locale zh-CN. A unified English rewrites a zh-CN locale
    // to en-US. The name Chinese alone gives Chinese, and defaults give English with en-US.
    const QList<Case> cases {
        {"a zh locale without a unified language", chineseLocale, ConversationLanguage::chinese, u"Chinese"_qs,
            u"zh-CN"_qs},
        {"a unified English wins over a zh locale", unifiedEnglish, ConversationLanguage::english, u"English"_qs,
            u"en-US"_qs},
        {"the language name Chinese", chineseName, ConversationLanguage::chinese, u"Chinese"_qs, u"zh-CN"_qs},
        {"defaults", Settings {}, ConversationLanguage::english, u"English"_qs, u"en-US"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the workspace file before its model is built.
        writeWorkspace(c.stored);
        SessionModel &m = makeModel();
        EXPECT_EQ(m.settings().conversationLanguage(), c.language);
        EXPECT_EQ(m.settings().language, c.languageText);
        EXPECT_EQ(m.settings().speechLocale, c.locale);
        // Destroys the model so the next makeModel builds a new one that reads the next case's
        // file.
        model.reset();
    }
}

TEST_F(SessionModelConstruction, AnUnreadableWorkspaceDisablesSavingAndKeepsTheFile)
{
    ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
    // The JSON stops before its closing brace, so it cannot be parsed.
    const QByteArray damaged = "{\"settings\": 42";
    ASSERT_TRUE(writePrivateFileAtomically(LocalStorage::workspacePath(), damaged).has_value());

    SessionModel &m = makeModel();
    EXPECT_TRUE(m.errorMessage().startsWith(SessionModel::workspaceLoadFailurePrefix));
    // The message carries detail after the prefix.
    EXPECT_GT(m.errorMessage().size(), SessionModel::workspaceLoadFailurePrefix.size());
    EXPECT_FALSE(m.workspaceWritable());
    EXPECT_TRUE(m.knowledge().isEmpty());

    // Edits and the save at quit never touch the file; the rest of the model works.
    Settings settings = m.settings();
    settings.company = u"Acme"_qs;
    m.setSettings(settings);
    m.setKnowledge({item(1)});
    m.scheduleSave();
    // Moves the clock on two seconds so a delayed save has time to come due before the flush. The
    // file must still hold the damaged bytes.
    clock->advance(std::chrono::seconds(2));
    m.flushWorkspace();
    EXPECT_EQ(fileBytes(LocalStorage::workspacePath()), damaged);
    EXPECT_EQ(m.settings().company, u"Acme"_qs);
}

TEST_F(SessionModelConstruction, TheLegacyWorkspaceIsCarriedOver)
{
    const KnowledgeItem story = item(3, u"Launch story"_qs);
    Settings settings;
    settings.company = u"Globex"_qs;
    // Creates the legacy file's folder so the write below can open it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(LocalStorage::legacyWorkspacePath()).path()));
    QFile legacy(LocalStorage::legacyWorkspacePath());
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // value() assumes the encoding succeeded.
    legacy.write(encodeJson(Workspace {settings, {story}}.toJson()).value());
    legacy.close();

    SessionModel &m = makeModel();
    EXPECT_EQ(m.settings().company, u"Globex"_qs);
    EXPECT_EQ(m.knowledge(), QList<KnowledgeItem> {story});
    // After loading, a workspace file exists at the current path, so the legacy data was carried
    // over.
    EXPECT_TRUE(QFileInfo::exists(LocalStorage::workspacePath()));
    EXPECT_TRUE(m.workspaceWritable());
    EXPECT_EQ(m.errorMessage(), u""_qs);
}

TEST_F(SessionModelConstruction, WithoutWorkspaceLoadingNothingIsWrittenUnderTheDataFolder)
{
    writeWorkspace(Settings {}, {item(1)});
    // Takes a snapshot of the file list and the stored bytes; both must be unchanged after the
    // model is gone.
    const QStringList before = filesUnder(applicationDataRoot());
    const QByteArray stored = fileBytes(LocalStorage::workspacePath());

    SessionModel &m = makeModel(false);
    EXPECT_FALSE(m.persistentWorkspace());
    // Without workspace loading the account is also disabled.
    EXPECT_FALSE(sharedAccount->enabled());
    EXPECT_TRUE(m.knowledge().isEmpty()); // nothing was read

    Settings settings = m.settings();
    settings.company = u"Initech"_qs;
    m.setSettings(settings);
    m.setKnowledge({item(2)});
    m.scheduleSave();
    clock->advance(std::chrono::seconds(2));
    m.flushWorkspace();
    // Destroying the model first means a write made at destruction would also be caught.
    model.reset();

    EXPECT_EQ(filesUnder(applicationDataRoot()), before);
    EXPECT_EQ(fileBytes(LocalStorage::workspacePath()), stored);
}

TEST_F(SessionModelConstruction, EveryWriteNotifiesAndTheCallbacksGetTheValue)
{
    SessionModel &m = makeModel();
    QSignalSpy status(&m, &SessionModel::statusChanged);
    QSignalSpy elapsed(&m, &SessionModel::elapsedChanged);
    QSignalSpy onTop(&m, &SessionModel::alwaysOnTopChanged);
    QList<bool> pinned;
    QList<bool> shown;
    m.onAlwaysOnTopChange = [&pinned](bool value) { pinned.append(value); };
    m.onDebugVisibilityChange = [&shown](bool value) { shown.append(value); };

    // Writing the unchanged status still emits once, so every write notifies.
    m.setStatus(m.status());
    m.setElapsed(0);
    m.setAlwaysOnTop(false);
    m.setAlwaysOnTop(true);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(elapsed.count(), 1);
    EXPECT_EQ(onTop.count(), 2);
    // The alwaysOnTop callback receives each written value, including the unchanged false.
    EXPECT_EQ(pinned, (QList<bool> {false, true}));

    // Debug's hook runs only on a change.
    QSignalSpy debug(&m, &SessionModel::debugEnabledChanged);
    // Debug is already off. The signal fires, but the visibility hook does not run.
    m.setDebugEnabled(false);
    EXPECT_EQ(debug.count(), 1);
    EXPECT_TRUE(shown.isEmpty());
    m.setDebugEnabled(true);
    m.setDebugEnabled(false);
    EXPECT_EQ(shown, (QList<bool> {true, false}));
}

TEST_F(SessionModelConstruction, TheAccountIsWiredBothWays)
{
    const KnowledgeItem cloudItem = item(8, u"From the cloud"_qs);
    storeCredential(credentialFor(alice));
    AccountReplica replica;
    // One cloud item is stored in the replica before construction, so the account's start can
    // deliver it.
    replica.knowledge.entries.append(SyncedKnowledge {CloudKnowledge::fromItem(cloudItem), false, true});
    storeReplica(replica, alice);

    SessionModel &m = makeModel();
    // Delivered by the account's start.
    ASSERT_FALSE(m.knowledge().isEmpty());
    EXPECT_EQ(m.knowledge().at(0).id, cloudItem.id);
    settleAccount();

    // No signing out while a session is open or changing state.
    m.setActive(true);
    // Sign-out is refused while a session is active.
    run(sharedAccount->signOut());
    EXPECT_TRUE(sharedAccount->user().has_value());
    m.setActive(false);
    // It is also refused while a session is ending.
    m.setEndingSession(true);
    run(sharedAccount->signOut());
    EXPECT_TRUE(sharedAccount->user().has_value());
    m.setEndingSession(false);

    // The user change clears the per-account state.
    m.setConfirmedPriorityIDs({numbered(1)});
    m.setDebugEnabled(true);
    // The detail is passed as a lambda.
    SessionModelProbe::debug(m, u"T"_qs, u"S"_qs, [] { return u"D"_qs; });
    ASSERT_EQ(m.debugTrace().entries().size(), 1);
    run(sharedAccount->signOut());
    EXPECT_FALSE(sharedAccount->user().has_value());
    EXPECT_TRUE(m.confirmedPriorityIDs().isEmpty());
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
    EXPECT_EQ(m.debugHistoryStatus(), SessionModel::historyClearedText);
}

TEST_F(SessionModelConstruction, TransportCallbacksReportUsageAndBudgetNotes)
{
    SessionModel &m = makeModel();
    BudgetedResponsesClient &transport = *client->transport();
    // The fields map in order to workload, estimated, counted, actual input, output and cached;
    // the missing count prints as —.
    transport.onUsage(ModelUsage {ContextWorkload::generate, 1200, std::nullopt, 1100, 80, 1024});
    EXPECT_EQ(
        m.contextUsage(), u"generate · estimated 1200 · counted — · actual input 1100 / output 80 · cached 1024"_qs);
    EXPECT_TRUE(m.diagnostics().last().endsWith(m.contextUsage()));
    transport.onUsage(ModelUsage {ContextWorkload::interpret, 10, 12, 11, 2, 0});
    EXPECT_EQ(m.contextUsage(), u"interpret · estimated 10 · counted 12 · actual input 11 / output 2 · cached 0"_qs);

    // This compact event is only logged and the status stays Ready; the generate event below sets
    // the status.
    transport.onEvent(u"compact: organizing context"_qs);
    EXPECT_EQ(m.status(), u"Ready"_qs);
    EXPECT_TRUE(m.diagnostics().last().endsWith(u"compact: organizing context"_qs));
    transport.onEvent(u"generate: organizing context (2 steps)"_qs);
    EXPECT_EQ(m.status(), u"Organizing context… · captions continue"_qs);

    // Once the model is gone the callbacks reach nothing.
    model.reset();
    // After the model is destroyed the transport's onUsage is an empty function, so the model
    // cleared it.
    EXPECT_FALSE(static_cast<bool>(transport.onUsage));
}

TEST_F(SessionModelConstruction, ComputedValues)
{
    const double now = nowSeconds();
    // The credential expires one hour after now.
    storeCredential(credentialFor(alice, now + 3600));
    SessionModel &m = makeModel();
    settleAccount();
    EXPECT_TRUE(m.cloudAIAvailable());
    // Expiring exactly now is too late.
    clock->setWallNow(QDateTime::fromMSecsSinceEpoch(qint64(sharedAccount->credential()->expires_at * 1000), Qt::UTC));
    EXPECT_FALSE(m.cloudAIAvailable());

    // Without model preferences the answer choice is the built-in quick choice.
    Settings settings = m.settings();
    settings.answerChoice = ModelChoice {u"other"_qs, u"high"_qs};
    m.setSettings(settings);
    // The stored choice is ignored; the built-in quick choice is returned.
    EXPECT_EQ(m.conversationSettings().answerChoice, (ModelChoice {u"gpt-6.1-sol"_qs, u"low"_qs}));

    // Resumes: kind exactly "resume", natural title order, stable.
    KnowledgeItem r10 = item(1, u"Resume 10"_qs);
    r10.kind = u"resume"_qs;
    KnowledgeItem r2 = item(2, u"resume 2"_qs);
    r2.kind = u"resume"_qs;
    KnowledgeItem capital = item(3, u"Resume 1"_qs);
    capital.kind = u"Resume"_qs;
    KnowledgeItem none = item(4, u"Resume 0"_qs);
    KnowledgeItem r2b = item(5, u"Resume 2"_qs);
    r2b.kind = u"resume"_qs;
    // Only the kinds exactly "resume" count: r10, r2 and r2b, while "Resume" and no kind are left
    // out. Natural order puts 2 before 10, and the two titles with 2 keep their input order: r2,
    // r2b, r10.
    m.setKnowledge({r10, r2, capital, none, r2b});
    QList<QUuid> ids;
    for (const KnowledgeItem &resume : m.resumes())
        ids.append(resume.id);
    EXPECT_EQ(ids, (QList<QUuid> {r2.id, r2b.id, r10.id}));

    // The knowledge of the conversation: selected items, only the chosen resume, with paths.
    KnowledgeItem note = item(6, u"Note"_qs);
    KnowledgeItem unselected = item(7, u"Draft"_qs);
    unselected.selected = false;
    r10.selected = true;
    r2.selected = true;
    // The note counts as selected. The Draft is unselected and is dropped, and r10 is selected but
    // is not the chosen resume, so it is dropped too.
    m.setKnowledge({note, unselected, r10, r2});
    m.selectResume(r2.id);
    QList<QUuid> conversation;
    for (const KnowledgeItem &used : m.conversationKnowledge()) {
        conversation.append(used.id);
        // Every used item carries the library path for no folder.
        EXPECT_EQ(used.directoryPath, LibraryStructure {}.path(std::nullopt));
    }
    EXPECT_EQ(conversation, (QList<QUuid> {note.id, r2.id}));

    m.setSystemSpeechStatus(u""_qs);
    m.setMicrophoneSpeechStatus(u""_qs);
    // Empty statuses still keep both labels.
    EXPECT_EQ(m.speechStatus(), u"System:  · You: "_qs);
}

TEST_F(SessionModelConstruction, TheSelfTestModelWithEveryDefaultWritesNothing)
{
    // As the application builds it for the self-test: no argument but the switch.
    {
        // Built directly with the switch only, with none of the harness's injected parts.
        SessionModel m(false);
        EXPECT_FALSE(m.account().enabled());
        Settings settings = m.settings();
        settings.company = u"Umbrella"_qs;
        m.setSettings(settings);
        m.setKnowledge({item(1)});
        m.scheduleSave();
        m.flushWorkspace();
        // Gives any delayed write 500 ms to happen before the scope ends.
        processEventsFor(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(filesUnder(TemporaryHome::dataHome()), QStringList());
}

} // namespace session_model_construction_test
