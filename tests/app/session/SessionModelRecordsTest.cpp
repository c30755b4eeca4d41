/*
 * Checks how SessionModel records what happens in a session: journal events, debug trace entries,
 * the capped diagnostics log, the context store, and the history record built for the
 * conversation. Each test gets a model from the SessionHarness fixture (makeModel,
 * signedInWithJournal or signedInLive) and drives it through public setters or SessionModelProbe
 * hooks. It then reads the journal back through journalEvents and compares kinds, titles, bodies,
 * ids and times. Sha256 supplies the expected import hash.
 */
#include "SessionHarness.h"

#include "core/foundation/Sha256.h"

using namespace brivane;
using namespace brivane::test;

namespace session_model_records_test {

// Fixture adding one helper, so tests count only the records their own actions produce.
class SessionModelRecords : public SessionHarness
{
protected:
    // The events after the environment and input-health records that open every journal.
    QList<ReviewEvent> laterEvents()
    {
        QList<ReviewEvent> events = journalEvents();
        // Order matters: the input-health record is stripped only once it is first, so it goes
        // after the environment check; a title that matches neither leaves the list whole.
        if (!events.isEmpty() && events.first().title == u"Session environment"_qs)
            events.removeFirst();
        if (!events.isEmpty() && events.first().title == u"Input health"_qs)
            events.removeFirst();
        return events;
    }
};

// Builds a caption segment with a fixed 3.5 in its last field, which no test here checks; the
// speaker defaults to the interviewer.
Transcript segment(const QString &id, const QString &text, bool final, Speaker speaker = Speaker::interviewer)
{
    return Transcript {id, speaker, text, final, 3.5};
}

TEST_F(SessionModelRecords, WithoutDebugOrJournalNoDetailIsBuilt)
{
    // makeModel gives a model with no journal, as the final check of this test confirms.
    SessionModel &m = makeModel();
    int built = 0;
    SessionModelProbe::debug(m, u"Prompt request"_qs, u"Skipped"_qs, [&built] {
        ++built;
        return u"Session is paused or ended."_qs;
    });
    // The detail lambda is lazy: with debug off and no journal it never runs, so nothing is added
    // to the trace.
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());

    // Debug on, no journal: the trace only.
    m.setDebugEnabled(true);
    SessionModelProbe::debug(m, u"Prompt request"_qs, u"Skipped"_qs, [&built] {
        ++built;
        return u"Session is paused or ended."_qs;
    });
    // Once debug is on, the lambda runs exactly once and yields one trace entry.
    EXPECT_EQ(built, 1);
    ASSERT_EQ(m.debugTrace().entries().size(), 1);
    EXPECT_EQ(m.journal(), nullptr);
}

TEST_F(SessionModelRecords, TheEnvironmentRecordOpensTheJournal)
{
    // With version and build cleared, the record falls back to "development" and "unknown".
    appInfo->versionValue.clear();
    appInfo->buildValue.clear();
    SessionModel &m = signedInWithJournal();
    ASSERT_NE(m.journal(), nullptr);
    EXPECT_EQ(sharedAccount->activeReviewSession(), m.sessionID());
    // The journal lives under the user's root, in a folder named by the lower-case session UUID.
    EXPECT_EQ(m.journal()->directory(), SessionJournal::root(alice) + u'/' + uuidLower(m.sessionID()));

    const QList<ReviewEvent> events = journalEvents();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first().kind, u"lifecycle"_qs);
    EXPECT_EQ(events.first().title, u"Session environment"_qs);
    const QJsonObject body = parseJsonObject(events.first().body.toUtf8()).value();
    // The body has 18 keys; only some are checked here.
    EXPECT_EQ(body.size(), 18);
    EXPECT_EQ(body["app_version"], u"development"_qs);
    EXPECT_EQ(body["build"], u"unknown"_qs);
    EXPECT_EQ(body["bundle_id"], u"dev.brivane.test"_qs);
    EXPECT_EQ(body["architecture"], u"x86_64"_qs);
    EXPECT_EQ(body["signed_in"], u"true"_qs);
    EXPECT_EQ(body["local_speech_supported"], u"true"_qs);
    EXPECT_EQ(body["quick_model"], u"gpt-6.1-sol"_qs);
}

TEST_F(SessionModelRecords, StateChangesAreJournaled)
{
    SessionModel &m = signedInWithJournal();
    // Every later event takes this elapsed time, as the last loop checks.
    m.setElapsed(12.5);

    // Three partial versions and the final one: four records; the same list again: none.
    m.setTranscripts({segment(u"a"_qs, u"Tell"_qs, false)});
    m.setTranscripts({segment(u"a"_qs, u"Tell me"_qs, false)});
    m.setTranscripts({segment(u"a"_qs, u"Tell me about"_qs, false)});
    m.setTranscripts(
        {segment(u"a"_qs, u"Tell me about it"_qs, true), segment(u"b"_qs, u"Sure"_qs, false, Speaker::candidate)});
    // Setting the same list again writes nothing.
    m.setTranscripts(m.transcripts());

    PromptEntry card;
    card.id = numbered(1);
    card.title = u"Answer"_qs;
    m.setPrompts({card});
    PromptEntry revised = card;
    revised.title = u"Revised"_qs;
    m.setPrompts({revised}); // same id: not again
    m.setPrompts({}); // removal: nothing

    m.setLatestScreen(u"def solve():"_qs);
    m.setLatestScreen(u"def solve():"_qs);
    // A repeated screen text is dropped, but a change to empty is still recorded.
    m.setLatestScreen(u""_qs);

    const QList<ReviewEvent> events = laterEvents();
    QStringList lines;
    for (const ReviewEvent &event : events)
        lines.append(event.kind + u'|' + event.title);
    // Four interviewer records (three partials and the final), the candidate's partial under
    // "You", one prompt, two screens.
    EXPECT_EQ(lines,
        (QStringList {u"transcript|Interviewer"_qs, u"transcript|Interviewer"_qs, u"transcript|Interviewer"_qs,
            u"transcript|Interviewer"_qs, u"transcript|You"_qs, u"prompt|Answer"_qs, u"screen|Screen text"_qs,
            u"screen|Screen text"_qs}));
    ASSERT_EQ(events.size(), 8);
    // Index 3 is the finished segment, and its body is the whole transcript as JSON.
    EXPECT_EQ(Transcript::fromJson(parseJson(events.at(3).body.toUtf8()).value()).value().text, u"Tell me about it"_qs);
    EXPECT_EQ(PromptEntry::fromJson(parseJson(events.at(5).body.toUtf8()).value()).value(), card);
    EXPECT_EQ(events.at(6).body, u"def solve():"_qs);
    EXPECT_EQ(events.at(7).body, u""_qs);
    for (const ReviewEvent &event : events)
        EXPECT_EQ(event.time, 12.5);
}

// Captions as the speech channels deliver them: each new or revised segment is journaled
// once, as it now stands; a repeat is not. When the published list was replaced from
// elsewhere in between, every segment that differs from it is journaled.
TEST_F(SessionModelRecords, ReceivedCaptionsJournalWhatChanged)
{
    SessionModel &m = signedInLive();
    // Counts what signing in already wrote, so only this test's records are compared.
    const qsizetype opened = journalEvents().size();

    SessionModelProbe::receive(m, segment(u"a"_qs, u"Tell"_qs, false));
    SessionModelProbe::receive(m, segment(u"a"_qs, u"Tell me about it"_qs, true));
    SessionModelProbe::receive(m, segment(u"a"_qs, u"Tell me about it"_qs, true)); // the same: nothing
    SessionModelProbe::receive(m, segment(u"b"_qs, u"Sure, here it is"_qs, true, Speaker::candidate));
    // The published list now holds only "a", so when "c" arrives, "b" differs from it and is
    // journaled a second time.
    m.setTranscripts({segment(u"a"_qs, u"Tell me about it"_qs, true)});
    SessionModelProbe::receive(m, segment(u"c"_qs, u"And the other one"_qs, true));

    const QList<ReviewEvent> events = journalEvents().mid(opened);
    QStringList texts;
    for (const ReviewEvent &event : events) {
        if (event.kind == u"transcript")
            texts.append(Transcript::fromJson(parseJson(event.body.toUtf8()).value()).value().text);
    }
    EXPECT_EQ(texts,
        (QStringList {u"Tell"_qs, u"Tell me about it"_qs, u"Sure, here it is"_qs, u"Sure, here it is"_qs,
            u"And the other one"_qs}));
    // The received list keeps a, b and c, whatever the replacement held.
    EXPECT_EQ(m.transcripts().size(), 3);
}

TEST_F(SessionModelRecords, ModelTracesAreJournaledWithTheirTiming)
{
    SessionModel &m = signedInWithJournal();
    const QUuid request = numbered(10);
    const QUuid group = numbered(11);
    BudgetedResponsesClient &transport = *client->transport();
    // A request phase with no status or duration gives the title suffix "started" and a null
    // duration_ms.
    transport.onTrace(ModelTraceEvent {request, group, ContextWorkload::generate, u""_qs,
        ModelTraceEvent::Phase::request, u"{}"_qs, std::nullopt, std::nullopt});
    // 0.25 seconds becomes duration_ms 250 and the title suffix "0.250s".
    transport.onTrace(ModelTraceEvent {request, group, ContextWorkload::generate, u""_qs,
        ModelTraceEvent::Phase::response, u"{\"ok\":true}"_qs, 200, 0.25});
    // A failure carries its path into the title and has no group id.
    transport.onTrace(ModelTraceEvent {numbered(12), std::nullopt, ContextWorkload::interpret, u"/input_tokens"_qs,
        ModelTraceEvent::Phase::failure, u"timed out"_qs, std::nullopt, 1.5});
    EXPECT_TRUE(m.debugTrace().entries().isEmpty()); // Debug is off

    const QList<ReviewEvent> events = laterEvents();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events.at(0).kind, u"request"_qs);
    // An empty path leaves an empty middle between the two separators.
    EXPECT_EQ(events.at(0).title, u"generate ·  · started"_qs);
    EXPECT_EQ(events.at(0).duration_ms, std::nullopt);
    // Request and group ids are journaled as upper-case UUID strings.
    EXPECT_EQ(events.at(0).requestID, uuidUpper(request));
    EXPECT_EQ(events.at(0).groupID, uuidUpper(group));
    EXPECT_EQ(events.at(1).title, u"generate ·  · 0.250s"_qs);
    EXPECT_EQ(events.at(1).duration_ms, 250.0);
    EXPECT_EQ(events.at(1).status_code, 200);
    EXPECT_EQ(events.at(2).kind, u"failure"_qs);
    EXPECT_EQ(events.at(2).title, u"interpret · /input_tokens · 1.500s"_qs);
    EXPECT_EQ(events.at(2).groupID, std::nullopt);

    // A hook bound to an earlier session id neither journals nor shows its event.
    const auto earlier = transport.onTrace;
    m.setDebugEnabled(true);
    SessionModelProbe::setSessionID(m, numbered(99));
    earlier(ModelTraceEvent {numbered(13), std::nullopt, ContextWorkload::generate, u""_qs,
        ModelTraceEvent::Phase::request, u"{}"_qs, std::nullopt, std::nullopt});
    // The stale hook adds no journal record and no trace entry, even with debug now on.
    EXPECT_EQ(laterEvents().size(), 3);
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
}

TEST_F(SessionModelRecords, DecisionRecordsAreMaskedAndCoalescedOnlyInTheTrace)
{
    SessionModel &m = signedInWithJournal();
    // A real token lets the test prove that it is masked.
    const QString token = sharedAccount->sharedCredential()->access_token;
    ASSERT_FALSE(token.isEmpty());
    m.setDebugEnabled(true);
    // The history load of the switch.
    ASSERT_TRUE(waitUntil([&m] { return !m.debugHistoryLoading(); }));

    const QUuid run = numbered(20);
    // The detail carries the token; run becomes the group id of the record.
    SessionModelProbe::debug(
        m, u"Prompt pipeline"_qs, u"Failed"_qs, [&token] { return u"Bearer "_qs + token + u" rejected"_qs; }, run);
    // Three identical skips that share the key "local-filter".
    for (int n = 0; n < 3; ++n) {
        SessionModelProbe::debug(
            m, u"Local filter"_qs, u"Skipped"_qs, [] { return u"Excerpt is too short or is an acknowledgment."_qs; },
            std::nullopt, u"local-filter"_qs);
    }
    // While the history loads, nothing is merged.
    m.setDebugHistoryLoading(true);
    // Each of these stays a separate trace entry because the history is loading.
    for (int n = 0; n < 2; ++n)
        SessionModelProbe::debug(
            m, u"Automatic prompt"_qs, u"Queued"_qs, [] { return u"queued"_qs; }, std::nullopt, u"queued"_qs);
    m.setDebugHistoryLoading(false);
    // A plain log line is journaled as a decision titled "Session event · Info".
    m.log(u"Screen capture enabled"_qs);

    QList<ReviewEvent> decisions;
    for (const ReviewEvent &event : laterEvents()) {
        if (event.kind == u"decision"_qs)
            decisions.append(event);
    }
    QStringList titles;
    for (const ReviewEvent &event : decisions)
        titles.append(event.title);
    // The journal keeps every decision, with no merging.
    EXPECT_EQ(titles,
        (QStringList {u"Prompt pipeline · Failed"_qs, u"Local filter · Skipped"_qs, u"Local filter · Skipped"_qs,
            u"Local filter · Skipped"_qs, u"Automatic prompt · Queued"_qs, u"Automatic prompt · Queued"_qs,
            u"Session event · Info"_qs}));
    ASSERT_EQ(decisions.size(), 7);
    EXPECT_EQ(decisions.at(0).body, u"Bearer [REDACTED] rejected"_qs);
    EXPECT_EQ(decisions.at(0).groupID, uuidUpper(run));
    EXPECT_EQ(decisions.at(1).groupID, std::nullopt);
    EXPECT_EQ(decisions.at(6).body, u"Screen capture enabled"_qs);

    // In the trace: the same event ids; the filter skips folded into one entry.
    const QList<DebugTraceEntry> &entries = m.debugTrace().entries();
    // Five entries: the pipeline failure, one folded filter entry, two queued entries and the log
    // line.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.at(0).detail, u"Bearer [REDACTED] rejected"_qs);
    // The trace entry reuses the journal event id.
    EXPECT_EQ(entries.at(0).id, parseUuid(decisions.at(0).id).value());
    EXPECT_EQ(entries.at(1).repeats, 3);
    EXPECT_EQ(entries.at(2).repeats, 1);
    EXPECT_EQ(entries.at(3).repeats, 1);
    // The diagnostics line must not carry the token either.
    EXPECT_FALSE(m.diagnostics().last().contains(token));
}

TEST_F(SessionModelRecords, TheLogKeepsTheLast150Lines)
{
    SessionModel &m = makeModel();
    // With the start-up line already there, the 150th line pushes it out.
    for (int n = 1; n <= 150; ++n)
        m.log(QStringLiteral("line %1").arg(n));
    ASSERT_EQ(m.diagnostics().size(), 150);
    EXPECT_TRUE(m.diagnostics().first().endsWith(u" · line 1"_qs)); // the start-up line went first
    m.log(u"line 151"_qs);
    ASSERT_EQ(m.diagnostics().size(), 150);
    EXPECT_TRUE(m.diagnostics().first().endsWith(u" · line 2"_qs));
    EXPECT_TRUE(m.diagnostics().last().endsWith(u" · line 151"_qs));
}

TEST_F(SessionModelRecords, InsightCardsAndStepsAreRecorded)
{
    SessionModel &m = signedInWithJournal();
    m.setElapsed(30);
    InsightEntry entry;
    entry.id = numbered(40);
    entry.title = u"Trade-offs"_qs;
    entry.body = u"Body"_qs;
    entry.bullets = {u"one"_qs, u"two"_qs};
    entry.sections = QList<AnswerSection> {AnswerSection {u"steps"_qs, u"Plan"_qs, u"Steps"_qs}};
    // Showing an insight writes a journal record and a context event.
    SessionModelProbe::insightDisplayed(m, entry);
    // A step is journaled with the suffix "Observed" and its group id.
    SessionModelProbe::insightStep(m, u"Routing"_qs, u"Deep answer"_qs, numbered(41));

    const QList<ReviewEvent> events = laterEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).kind, u"insight"_qs);
    EXPECT_EQ(events.at(0).title, u"Trade-offs"_qs);
    EXPECT_EQ(events.at(1).title, u"Routing · Observed"_qs);
    EXPECT_EQ(events.at(1).groupID, uuidUpper(numbered(41)));

    const SessionContextStore &context = SessionModelProbe::context(m);
    ASSERT_EQ(context.events().size(), 1);
    EXPECT_EQ(context.events().at(0).id, u"insight:"_qs + uuidUpper(entry.id));
    EXPECT_EQ(context.events().at(0).kind, ContextEvent::Kind::ai);
    // The text joins title, body, bullets and the last two section fields with newlines; the first
    // section field, "steps", does not appear.
    EXPECT_EQ(context.events().at(0).text, u"Trade-offs\nBody\none\ntwo\nPlan\nSteps"_qs);
    EXPECT_EQ(context.events().at(0).time, 30.0);
}

TEST_F(SessionModelRecords, TheConversationRecord)
{
    SessionModel &m = makeModel();
    struct Case {
        QString company;
        QString type;
        QString title;
    };
    const QString long200(200, u'x');
    // Both fields give "company · type", one gives that one alone, and none gives "Conversation".
    // A blank company is kept as it is, and a 200-character company is cut to 160 in both the
    // title and the field.
    for (const Case &c :
        QList<Case> {{u"Acme"_qs, u"Technical"_qs, u"Acme · Technical"_qs}, {u"Acme"_qs, u""_qs, u"Acme"_qs},
            {u""_qs, u"Technical"_qs, u"Technical"_qs}, {u""_qs, u""_qs, u"Conversation"_qs},
            {u"  "_qs, u""_qs, u"  "_qs}, {long200, u""_qs, QString(160, u'x')}}) {
        Settings settings = m.settings();
        settings.company = c.company;
        settings.interviewType = c.type;
        m.setSettings(settings);
        const CloudInterview record = m.historyRecord({});
        EXPECT_EQ(record.title, c.title);
        EXPECT_EQ(record.company.size(), std::min<qsizetype>(c.company.size(), 160));
    }
    const CloudInterview record = m.historyRecord({});
    EXPECT_EQ(record.id, m.sessionID());
    // The import hash is the SHA-256 hex of "mac-session:" followed by the lower-case session id.
    EXPECT_EQ(record.import_hash, sha256Hex(u"mac-session:"_qs + uuidLower(m.sessionID())));
    // The interview date is the local date of the session start.
    EXPECT_EQ(record.interviewed_on, m.sessionStart().toLocalTime().date().toString(u"yyyy-MM-dd"_qs));
    EXPECT_EQ(record.analysis, std::nullopt);
    // last_event_seconds is clamped: -2 gives 0, 700000 gives 604800, and 12.5 passes through.
    for (const auto &[elapsed, expected] : QList<std::pair<double, double>> {{-2, 0}, {700000, 604800}, {12.5, 12.5}}) {
        m.setElapsed(elapsed);
        EXPECT_EQ(m.historyRecord({}).last_event_seconds, expected);
    }
}

} // namespace session_model_records_test
