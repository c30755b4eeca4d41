/*
 * Tests the debug view and session export. The view holds a live trace fed by the transport's
 * onTrace callback and merges in a replay of the session journal when Debug is switched on. An
 * epoch makes a load that is overtaken by a newer load, a clear or a sign-out change nothing.
 * trace reports a request and its response under one id, and the view keeps them as a single
 * entry. loaded waits up to five seconds for a journal load to end. Exports are checked for a
 * guest, with a journal, for a failed write, and for a document cancelled by sign-out.
 */
#include "SessionHarness.h"

#include "app/diagnostics/DiagnosticExport.h"

#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;

namespace session_model_debug_test {

class SessionModelDebug : public SessionHarness
{
protected:
    // A request and its reply as the model client reports them.
    void trace(const QUuid &request, double elapsed = 0.4)
    {
        BudgetedResponsesClient &transport = *client->transport();
        transport.onTrace(ModelTraceEvent {request, std::nullopt, ContextWorkload::generate, u""_qs,
            ModelTraceEvent::Phase::request, u"{\"q\":1}"_qs, std::nullopt, std::nullopt});
        transport.onTrace(ModelTraceEvent {request, std::nullopt, ContextWorkload::generate, u""_qs,
            ModelTraceEvent::Phase::response, u"{\"a\":1}"_qs, 200, elapsed});
    }

    [[nodiscard]] bool loaded(SessionModel &m)
    {
        // [[nodiscard]] makes callers use the result, which they do through ASSERT_TRUE.
        return waitUntil([&m] { return !m.debugHistoryLoading(); }, std::chrono::seconds(5));
    }

    static qsizetype entriesFor(const SessionModel &m, const QUuid &request)
    {
        // A count of 1 means the two phases merged and the replay added no duplicate.
        return std::count_if(m.debugTrace().entries().cbegin(), m.debugTrace().entries().cend(),
            [&request](const DebugTraceEntry &entry) { return entry.id == request; });
    }
};

TEST_F(SessionModelDebug, SwitchingOnWithoutAJournalStartsTheLiveTrace)
{
    SessionModel &m = makeModel();
    QList<bool> shown;
    m.onDebugVisibilityChange = [&shown](bool value) { shown.append(value); };
    m.setDebugEnabled(true);
    // Without a journal nothing loads, and the live trace starts at once.
    EXPECT_EQ(m.debugHistoryStatus(), u"No saved session diagnostics yet · new events will appear here"_qs);
    EXPECT_FALSE(m.debugHistoryLoading());
    EXPECT_EQ(shown, QList<bool> {true});
    trace(numbered(1));
    EXPECT_EQ(entriesFor(m, numbered(1)), 1);

    // Switching off empties the trace, and later requests are not recorded.
    m.setDebugEnabled(false);
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
    trace(numbered(2));
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
}

TEST_F(SessionModelDebug, EarlierRequestsAreMergedWithThoseOfTheLoad)
{
    SessionModel &m = signedInWithJournal();
    trace(numbered(1)); // before Debug: journaled only
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());

    m.setDebugEnabled(true);
    EXPECT_TRUE(m.debugHistoryLoading());
    EXPECT_EQ(m.debugHistoryStatus(), u"Loading this session’s earlier requests…"_qs);
    // A load is now in progress.
    trace(numbered(2)); // during the load
    ASSERT_TRUE(loaded(m));
    EXPECT_EQ(m.debugHistoryStatus(), u"Recent session records · includes requests before Debug was opened"_qs);
    // Each id appears once: the journaled request comes from the replay, and the load does not
    // duplicate the live one.
    EXPECT_EQ(entriesFor(m, numbered(1)), 1);
    EXPECT_EQ(entriesFor(m, numbered(2)), 1);
}

TEST_F(SessionModelDebug, AnOvertakenLoadChangesNothing)
{
    SessionModel &m = signedInWithJournal();
    trace(numbered(1));

    // Off and on again: the first load's result is dropped, the second one merges.
    m.setDebugEnabled(true);
    // Off and on again makes a new epoch, so the first load's result belongs to an overtaken
    // epoch.
    const QUuid firstEpoch = m.debugEpoch();
    m.setDebugEnabled(false);
    m.setDebugEnabled(true);
    EXPECT_NE(m.debugEpoch(), firstEpoch);
    ASSERT_TRUE(loaded(m));
    // Extra time lets the dropped first load finish too; the single entry shows it added nothing.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(entriesFor(m, numbered(1)), 1);
    EXPECT_EQ(m.debugHistoryStatus(), SessionModel::historyMergedText);

    // Clearing the view during a load empties the trace and drops the load.
    m.setDebugEnabled(false);
    m.setDebugEnabled(true);
    ASSERT_TRUE(m.debugHistoryLoading());
    // Clearing ends the loading state at once.
    m.clearDebugView();
    EXPECT_FALSE(m.debugHistoryLoading());
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
    EXPECT_EQ(m.debugHistoryStatus(), u"View cleared · new events will appear here"_qs);

    // A replay that finishes after the user signed out is dropped.
    m.setDebugEnabled(false);
    m.setDebugEnabled(true);
    ASSERT_TRUE(m.debugHistoryLoading());
    // Signing out while the replay runs.
    run(sharedAccount->signOut());
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(entriesFor(m, numbered(1)), 0);
    EXPECT_NE(m.debugHistoryStatus(), SessionModel::historyMergedText);
}

TEST_F(SessionModelDebug, AGuestExportIsWrittenWithDefaultPermissions)
{
    SessionModel &m = makeModel();
    m.setTranscripts({Transcript {u"s1"_qs, Speaker::interviewer, u"What is a/b testing?"_qs, true, 2}});
    m.setLatestScreen(u"SELECT 1;"_qs);
    const QString path = TemporaryHome::home() + u"/interview-session.json"_qs;

    // A guest without a journal can still export.
    run(m.exportSession(path));
    EXPECT_EQ(m.errorMessage(), u""_qs);
    EXPECT_TRUE(m.diagnostics().last().endsWith(u" · Session and diagnostics explicitly exported"_qs));
    const QByteArray bytes = fileBytes(path);
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(document["session_id"], uuidUpper(m.sessionID()));
    EXPECT_EQ(document["screenText"], u"SELECT 1;"_qs);
    EXPECT_EQ(document["conversation"][0]["text"], u"What is a/b testing?"_qs);
    // A guest export has no diagnosticOnly key.
    EXPECT_FALSE(document.contains("diagnosticOnly"));
    EXPECT_EQ(document["analysis"]["schema_version"], 1);
    // With no journal, the diagnostics source is unavailable.
    EXPECT_EQ(document["diagnostics"]["source"], u"unavailable"_qs);
    // The raw file holds the slash escaped as \/, while the parsed text above reads a/b.
    EXPECT_TRUE(bytes.contains(R"(a\/b)"));
    // Group read permission is present, so the file keeps default permissions.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadGroup);
}

TEST_F(SessionModelDebug, AnExportCarriesTheJournalWrittenSoFar)
{
    SessionModel &m = signedInWithJournal();
    trace(numbered(5));
    m.log(u"about to export"_qs);
    const QString path = TemporaryHome::home() + u"/session.json"_qs;

    run(m.exportSession(path));
    EXPECT_EQ(m.errorMessage(), u""_qs);
    const QJsonObject document = QJsonDocument::fromJson(fileBytes(path)).object();
    const QJsonObject diagnostics = document["diagnostics"].toObject();
    EXPECT_EQ(diagnostics["source"], u"local"_qs);
    EXPECT_EQ(diagnostics["limitations"], QJsonArray());
    EXPECT_EQ(diagnostics["events"][0]["title"], u"Session environment"_qs);
    // The one traced request is counted as one model request.
    EXPECT_EQ(diagnostics["request_metrics"]["model_requests"], 1);
    // The export's own log line follows the export.
    EXPECT_TRUE(journalEvents().last().title == u"Session event · Info"_qs);
    EXPECT_EQ(journalEvents().last().body, SessionModel::exportedLogLine);
}

TEST_F(SessionModelDebug, AFailedWriteIsReportedAndLogsNothing)
{
    SessionModel &m = makeModel();
    const qsizetype lines = m.diagnostics().size();
    // The folder does not exist, so the write must fail.
    const QString path = TemporaryHome::home() + u"/missing-folder/interview-session.json"_qs;
    run(m.exportSession(path));
    EXPECT_TRUE(m.errorMessage().startsWith(u"Export failed: "_qs)) << m.errorMessage().toStdString();
    EXPECT_GT(m.errorMessage().size(), SessionModel::exportFailurePrefix.size());
    EXPECT_FALSE(QFileInfo::exists(path));
    // A failed export adds no diagnostic line.
    EXPECT_EQ(m.diagnostics().size(), lines);
}

TEST_F(SessionModelDebug, AnExportWhoseDocumentFailsWritesAndLogsNothing)
{
    // Signed in without a journal of this session: the evidence is downloaded, and the
    // sign-out during the download cancels the export.
    storeCredential(credentialFor(alice));
    SessionModel &m = makeModel();
    settleAccount();
    // The review GET for this session answers after 200 ms, so the sign-out can happen during the
    // download.
    reviews.serve(m.sessionID());
    server.enqueue("GET", FakeReviewService::reviewPath(m.sessionID()),
        FakeHttpReply::json(200, QJsonObject {{"payload", QJsonArray()}}).after(std::chrono::milliseconds(200)));
    const qsizetype before = server.requests().size();
    const qsizetype lines = m.diagnostics().size();
    const QString path = TemporaryHome::home() + u"/interview-session.json"_qs;

    auto exporting = m.exportSession(path);
    // Waits until the download request has gone out.
    ASSERT_TRUE(server.waitForRequests(before + 1));
    run(sharedAccount->signOut());
    run(std::move(exporting));

    // The cancellation appears as the export failure text.
    EXPECT_EQ(m.errorMessage(), u"Export failed: Cancelled."_qs);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(m.diagnostics().size(), lines);
}

} // namespace session_model_debug_test
