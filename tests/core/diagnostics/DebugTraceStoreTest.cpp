/*
 * Exercises a bounded, display-only log of model requests, their replies and other recorded steps.
 * Entries come from live trace events through receive(), from direct record() calls and from
 * journal replay(). Replies attach to the entry opened by their request id, and keyed records fold
 * into the last entry. Old entries are trimmed by count and bytes, long fields are clipped for
 * display, and mergeHistory joins a replayed history with live entries. The helper builds trace
 * events so each test can check titles, statuses, times and clipping.
 */
#include "core/diagnostics/DebugTraceStore.h"

#include "core/foundation/Uuid.h"
#include "core/journal/ReviewEvent.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivane;

namespace debug_trace_store_test {

// A fixed UTC reference; every expected time is an offset from it.
const QDateTime t0(QDate(2025, 5, 1), QTime(10, 0), Qt::UTC);
// Appended to clipped fields; its 69 UTF-8 bytes count against the field cap.
const QString notice = QStringLiteral("\n[Debug display truncated; the actual model payload was not changed.]");

// Every event has the generate workload, which gives the Generate title prefix; requests carry
// elapsed 0 and replies 1.25, so an entry's elapsed can be seen to come from the reply.
ModelTraceEvent event(QUuid id, ModelTraceEvent::Phase phase, QString body = {}, std::optional<qint64> status = {},
                      QString path = {})
{
    return ModelTraceEvent{.id = id,
                           .groupID = std::nullopt,
                           .workload = ContextWorkload::generate,
                           .path = std::move(path),
                           .phase = phase,
                           .body = std::move(body),
                           .statusCode = status,
                           .elapsed = phase == ModelTraceEvent::Phase::request ? 0.0 : 1.25};
}

// Titles in entry order.
QStringList titles(const DebugTraceStore &store)
{
    QStringList out;
    for (const auto &entry : store.entries())
        out.append(entry.title);
    return out;
}

TEST(DebugTraceStore, ClampsItsLimits)
{
    struct Case {
        qint64 entries, bytes, field;
        qint64 storedEntries, storedBytes, storedField;
    };
    // Entries are at least 1 and bytes at least 256; the field cap is at least 128 but at most a
    // quarter of bytes, e.g. bytes 256 cuts field 10 to 64, while bytes 1000 lifts 50 to 128 and
    // cuts 500 to 250.
    const Case cases[] = {
        {150, 16'777'216, 2'097'152, 150, 16'777'216, 2'097'152},
        {0, 100, 10, 1, 256, 64},
        {10, 1000, 50, 10, 1000, 128},
        {10, 1000, 500, 10, 1000, 250},
    };
    for (const Case &c : cases) {
        const DebugTraceStore store(c.entries, c.bytes, c.field);
        EXPECT_EQ(store.maxEntries(), c.storedEntries);
        EXPECT_EQ(store.maxBytes(), c.storedBytes);
        EXPECT_EQ(store.maxFieldBytes(), c.storedField);
    }
}

TEST(DebugTraceStore, CoalescesOnlyIntoTheLastEntryWithTheSameKey)
{
    DebugTraceStore store;
    const auto key = std::optional<QString>(QStringLiteral("k"));
    store.record(QStringLiteral("First"), QStringLiteral("a"), QStringLiteral("d1"), std::nullopt, key, newUuid(), t0);
    store.record(QStringLiteral("Second"), QStringLiteral("b"), QStringLiteral("d2"), std::nullopt, key, newUuid(),
                 t0.addSecs(5));
    ASSERT_EQ(store.entries().size(), 1);
    const auto &folded = store.entries().at(0);
    // The folded entry counts two repeats, keeps the first title, and takes status, detail and
    // time from the newest record.
    EXPECT_EQ(folded.repeats, 2);
    EXPECT_EQ(folded.title, QStringLiteral("First"));
    EXPECT_EQ(folded.status, QStringLiteral("b"));
    EXPECT_EQ(folded.detail, QStringLiteral("d2"));
    EXPECT_EQ(folded.time, t0.addSecs(5));

    // Other has no key, so Again can't fold into First, which is no longer last; keyless records
    // never fold, even into each other.
    store.record(QStringLiteral("Other"), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);
    store.record(QStringLiteral("Again"), QString(), QString(), std::nullopt, key, newUuid(), t0);
    store.record(QStringLiteral("Keyless"), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);
    store.record(QStringLiteral("Keyless 2"), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);
    EXPECT_EQ(titles(store), (QStringList{"First", "Other", "Again", "Keyless", "Keyless 2"}));
}

TEST(DebugTraceStore, PairsRepliesAndFailuresWithTheirRequests)
{
    struct Case {
        ModelTraceEvent::Phase phase;
        std::optional<qint64> status;
        const char *expected;
    };
    // A failure reads Failed / cancelled whatever its status code; a reply without a code shows
    // HTTP ?.
    const Case cases[] = {
        {ModelTraceEvent::Phase::response, 200, "HTTP 200"},
        {ModelTraceEvent::Phase::response, std::nullopt, "HTTP ?"},
        {ModelTraceEvent::Phase::failure, 503, "Failed / cancelled"},
    };
    for (const Case &c : cases) {
        DebugTraceStore store;
        const QUuid id = newUuid();
        // A request opens an entry marked Sending, titled from the workload and the default
        // Responses path.
        store.receive(event(id, ModelTraceEvent::Phase::request, QStringLiteral(R"({"input":"q"})")), t0, false);
        ASSERT_EQ(store.entries().size(), 1);
        EXPECT_EQ(store.entries().at(0).status, QStringLiteral("Sending"));
        EXPECT_EQ(store.entries().at(0).title, QStringLiteral("Generate · Responses"));
        EXPECT_EQ(store.entries().at(0).detail,
                  QStringLiteral("POST /v1/responses\nRequest body only; authentication headers are never recorded."));

        // The reply finds the entry by request id and fills status, response and elapsed in place.
        store.receive(event(id, c.phase, QStringLiteral("reply"), c.status), t0.addSecs(2), false);
        ASSERT_EQ(store.entries().size(), 1);
        const auto &entry = store.entries().at(0);
        EXPECT_EQ(entry.status, QString::fromUtf8(c.expected));
        EXPECT_EQ(entry.request, QStringLiteral(R"({"input":"q"})"));
        EXPECT_EQ(entry.response, QStringLiteral("reply"));
        EXPECT_EQ(entry.elapsed, 1.25);
        EXPECT_EQ(entry.time, t0) << "the entry keeps its request's time";
    }
}

TEST(DebugTraceStore, KeepsAnOrphanReplyOnlyWhenAsked)
{
    DebugTraceStore store;
    const QUuid id = newUuid();
    // With the last argument false, a reply whose request was never seen is dropped.
    store.receive(event(id, ModelTraceEvent::Phase::response, QStringLiteral("r"), 200), t0, false);
    EXPECT_TRUE(store.entries().isEmpty());

    // With true it is kept with a note; the /input_tokens path names it Token count, and it has no
    // request.
    store.receive(event(id, ModelTraceEvent::Phase::response, QStringLiteral("r"), 200, QStringLiteral("/input_tokens")),
                  t0, true);
    ASSERT_EQ(store.entries().size(), 1);
    const auto &orphan = store.entries().at(0);
    EXPECT_EQ(orphan.status, QStringLiteral("HTTP 200"));
    EXPECT_EQ(orphan.detail, QStringLiteral("Request may be in the session history being loaded."));
    EXPECT_EQ(orphan.title, QStringLiteral("Generate · Token count"));
    EXPECT_FALSE(orphan.request);
    EXPECT_EQ(orphan.response, QStringLiteral("r"));
}

TEST(DebugTraceStore, ClipsLongFieldsForDisplayOnly)
{
    DebugTraceStore store(10, 1000, 250);
    // 72 = 69 notice bytes plus 3 for the U+FFFD that may replace a split character, leaving 178
    // bytes of body.
    ASSERT_EQ(notice.toUtf8().size(), 69);
    const QString exact(250, u'a');
    const QString over = QStringLiteral("a") + QString(125, u'é'); // 251 bytes
    // A body of exactly 250 bytes stays whole, with no notice.
    store.receive(event(newUuid(), ModelTraceEvent::Phase::request, exact), t0, false);
    store.receive(event(newUuid(), ModelTraceEvent::Phase::request, over), t0, false);
    EXPECT_EQ(store.entries().at(0).request, exact);
    // 250 − 72 = 178 bytes: "a", 88 × "é" and half an "é", which becomes one U+FFFD.
    const QString expected = QStringLiteral("a") + QString(88, u'é') + QChar(0xFFFD) + notice;
    EXPECT_EQ(store.entries().at(1).request, expected);
    EXPECT_LE(store.entries().at(1).request->toUtf8().size(), 250);
}

// A cut inside a three- or four-byte character drops its incomplete bytes and adds one
// U+FFFD, so the clipped field never passes its byte cap.
TEST(DebugTraceStore, ClipsInsideLongCharactersWithinTheCap)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString han = QString::fromUtf8("\xE4\xB8\xAD");
    const QChar fffd(0xFFFD);
    struct Case {
        QString body;
        QString kept; // of the 178 bytes that 250 − 72 leaves
    };
    // aaa plus 43 four-byte characters is 175 bytes, so 3 bytes of the next are cut and marked; aa
    // plus 44 is exactly 178, a clean cut with no U+FFFD; a plus 44 is 177 with 1 byte left over;
    // ab plus 58 three-byte characters is 176 with 2 bytes left over.
    for (const Case &c :
        {Case {QStringLiteral("aaa") + grin.repeated(70), QStringLiteral("aaa") + grin.repeated(43) + fffd},
            Case {QStringLiteral("aa") + grin.repeated(70), QStringLiteral("aa") + grin.repeated(44)},
            Case {QStringLiteral("a") + grin.repeated(70), QStringLiteral("a") + grin.repeated(44) + fffd},
            Case {QStringLiteral("ab") + han.repeated(90), QStringLiteral("ab") + han.repeated(58) + fffd}}) {
        DebugTraceStore store(10, 1000, 250);
        store.receive(event(newUuid(), ModelTraceEvent::Phase::request, c.body), t0, false);
        const QString clipped = store.entries().at(0).request.value();
        EXPECT_EQ(clipped, c.kept + notice) << c.body.toStdString();
        EXPECT_LE(clipped.toUtf8().size(), 250);
    }
}

// An offset that no date can hold is read as none, like a non-finite one.
TEST(DebugTraceStore, ReplaysOutOfRangeOffsetsAtTheStart)
{
    struct Case {
        std::optional<double> observedMs;
        double time;
        QDateTime expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // observed_ms is in milliseconds and time in seconds; 1e19 ms, -1e19 ms, NaN and 1e17 s all
    // land on t0, while -1500 ms shows that negative offsets still count. A present but unusable
    // observed_ms gives t0 rather than falling back to time, which would be one second later.
    for (const Case &c : {Case {1e19, 1, t0}, Case {-1e19, 1, t0}, Case {nan, 1, t0}, Case {std::nullopt, 1e17, t0},
             Case {std::nullopt, 2.5, t0.addMSecs(2500)}, Case {-1500, 1, t0.addMSecs(-1500)}}) {
        DebugTraceStore store;
        ReviewEvent decision(0, 0, QStringLiteral("decision"), QStringLiteral("Title"), QString());
        decision.time = c.time; // as read from a file, unclamped
        decision.observed_ms = c.observedMs;
        store.replay(decision, t0);
        ASSERT_EQ(store.entries().size(), 1);
        EXPECT_EQ(store.entries().at(0).time, c.expected) << c.observedMs.value_or(c.time);
    }
}

TEST(DebugTraceStore, TrimsTheOldestEntriesByCountAndBytes)
{
    DebugTraceStore byCount;
    // 151 records against the 150-entry limit drop the first one and count it.
    for (int i = 0; i < 151; ++i)
        byCount.record(QString::number(i), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);
    EXPECT_EQ(byCount.entries().size(), 150);
    EXPECT_EQ(byCount.entries().first().title, QStringLiteral("1"));
    EXPECT_EQ(byCount.dropped(), 1);

    DebugTraceStore byBytes(150, 1000, 250);
    // Six 200-byte details pass 1000 bytes, so the oldest goes and the five left hold exactly
    // 1000.
    for (int i = 0; i < 6; ++i)
        byBytes.record(QString::number(i), QString(), QString(200, u'x'), std::nullopt, std::nullopt, newUuid(), t0);
    EXPECT_EQ(byBytes.entries().size(), 5);
    EXPECT_EQ(byBytes.retainedBytes(), 1000);
    EXPECT_EQ(byBytes.dropped(), 1);
    // clear also resets the dropped count and the byte total.
    byBytes.clear();
    EXPECT_EQ(byBytes.dropped(), 0);
    EXPECT_EQ(byBytes.retainedBytes(), 0);
}

TEST(DebugTraceStore, TellsModelPromptsAndStopsOnlyOpenRequests)
{
    DebugTraceStore store;
    const QUuid prompt = newUuid();
    const QUuid count = newUuid();
    const QUuid answered = newUuid();
    store.receive(event(prompt, ModelTraceEvent::Phase::request, QStringLiteral("p")), t0, false);
    store.receive(event(count, ModelTraceEvent::Phase::request, QStringLiteral("c"), {}, QStringLiteral("/input_tokens")),
                  t0, false);
    store.receive(event(answered, ModelTraceEvent::Phase::request, QStringLiteral("a")), t0, false);
    store.receive(event(answered, ModelTraceEvent::Phase::response, QStringLiteral("ok"), 200), t0, false);
    store.record(QStringLiteral("Decision"), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);

    const auto &entries = store.entries();
    // Only requests on the Responses path are model prompts; the token count request and a plain
    // record are not.
    EXPECT_TRUE(entries.at(0).isModelPrompt());
    EXPECT_FALSE(entries.at(1).isModelPrompt());
    EXPECT_TRUE(entries.at(2).isModelPrompt());
    EXPECT_FALSE(entries.at(3).isModelPrompt());

    // Only entries still waiting for a reply are marked stopped and given the explanation; the
    // answered request keeps HTTP 200 and the record gets no response.
    store.stopRecording();
    EXPECT_EQ(store.entries().at(0).status, QStringLiteral("Recording stopped"));
    EXPECT_EQ(store.entries().at(0).response,
              QStringLiteral("Debug was closed before the response arrived. This does not cancel the model request; its "
                             "later response will not be recorded."));
    EXPECT_EQ(store.entries().at(1).status, QStringLiteral("Recording stopped"));
    EXPECT_EQ(store.entries().at(2).status, QStringLiteral("HTTP 200"));
    EXPECT_FALSE(store.entries().at(3).response);
}

TEST(DebugTraceStore, MergesTheLiveEntriesIntoTheReplayedHistory)
{
    const QUuid shared = newUuid();
    const QUuid orphanOfHistory = newUuid();
    const QUuid liveOnly = newUuid();

    DebugTraceStore history;
    history.receive(event(shared, ModelTraceEvent::Phase::request, QStringLiteral("req")), t0.addSecs(1), false);
    history.receive(event(orphanOfHistory, ModelTraceEvent::Phase::request, QStringLiteral("req2")), t0.addSecs(3), false);
    history.record(QStringLiteral("Old decision"), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);

    // With a two-entry limit, the two kept orphan replies push out Trimmed and then Live decision,
    // giving two drops.
    DebugTraceStore live(2);
    live.record(QStringLiteral("Trimmed"), QString(), QString(), std::nullopt, std::nullopt, newUuid(), t0);
    live.record(QStringLiteral("Live decision"), QString(), QString(), std::nullopt, std::nullopt, liveOnly,
                t0.addSecs(2));
    live.receive(event(shared, ModelTraceEvent::Phase::response, QStringLiteral("resp"), 200), t0.addSecs(9), true);
    live.receive(event(orphanOfHistory, ModelTraceEvent::Phase::response, QStringLiteral("resp2"), 201), t0.addSecs(9),
                 true);
    ASSERT_EQ(live.dropped(), 2);

    // merged holds the same live entries without trimming, so the merge can be checked in full.
    DebugTraceStore merged;
    merged.record(QStringLiteral("Live decision"), QString(), QString(), std::nullopt, std::nullopt, liveOnly,
                  t0.addSecs(2));
    merged.receive(event(shared, ModelTraceEvent::Phase::response, QStringLiteral("resp"), 200), t0.addSecs(9), true);
    merged.receive(event(orphanOfHistory, ModelTraceEvent::Phase::response, QStringLiteral("resp2"), 201),
                   t0.addSecs(9), true);
    // Each live reply whose id matches a history request folds into it; every other entry is
    // interleaved by time.
    merged.mergeHistory(history);

    const auto &entries = merged.entries();
    ASSERT_EQ(entries.size(), 4) << "orphans disappear into their requests";
    EXPECT_EQ(entries.at(0).title, QStringLiteral("Old decision"));
    EXPECT_EQ(entries.at(1).id, shared);
    EXPECT_EQ(entries.at(1).status, QStringLiteral("HTTP 200"));
    EXPECT_EQ(entries.at(1).response, QStringLiteral("resp"));
    EXPECT_EQ(entries.at(1).request, QStringLiteral("req"));
    EXPECT_EQ(entries.at(1).detail, history.entries().at(0).detail) << "the history keeps its own detail";
    // Time stays the history request's 1 s, not the reply's 9 s.
    EXPECT_EQ(entries.at(1).time, t0.addSecs(1));
    EXPECT_EQ(entries.at(2).id, liveOnly) << "ordered by time";
    // orphanOfHistory's request at 3 s follows the live decision at 2 s, and Old decision,
    // recorded at t0, comes first.
    EXPECT_EQ(entries.at(3).id, orphanOfHistory);
    EXPECT_EQ(entries.at(3).status, QStringLiteral("HTTP 201"));

    DebugTraceStore withDrops;
    // Merging adds the incoming store's dropped count to this one's: 2 + 2.
    withDrops.mergeHistory(live);
    withDrops.mergeHistory(live);
    EXPECT_EQ(withDrops.dropped(), 4) << "dropped counts add up";
}

TEST(DebugTraceStore, ReplaysJournalEvents)
{
    const QUuid requestID = newUuid();
    const QUuid groupID = newUuid();
    DebugTraceStore store;

    // The title's first segment names the workload, the body is the request, and the request id is
    // uppercase while the group id is lowercase; both parse.
    ReviewEvent request(0, 12.0, QStringLiteral("request"), QStringLiteral("generate ·  · started"),
                        QStringLiteral(R"({"input":"q"})"), uuidUpper(requestID), uuidLower(groupID));
    request.observed_ms = 1500;
    // observed_ms 1500 sets the time, overriding the 12 s in time.
    store.replay(request, t0);
    ReviewEvent response(1, 14.0, QStringLiteral("response"), QStringLiteral("generate ·  · 2.00s"),
                         QStringLiteral("ok"), uuidUpper(requestID));
    response.status_code = 200;
    response.duration_ms = 2000;
    // The response pairs by request id; duration_ms 2000 becomes elapsed 2.0 s and status_code
    // gives HTTP 200.
    store.replay(response, t0);

    ASSERT_EQ(store.entries().size(), 1);
    const auto &entry = store.entries().at(0);
    EXPECT_EQ(entry.title, QStringLiteral("Generate · Responses"));
    EXPECT_EQ(entry.time, t0.addMSecs(1500)) << "observed_ms wins over time";
    EXPECT_EQ(entry.groupID, groupID);
    EXPECT_EQ(entry.status, QStringLiteral("HTTP 200"));
    EXPECT_EQ(entry.elapsed, 2.0);

    // Ignored: no workload first, no valid request id, an unknown kind.
    store.replay(ReviewEvent(2, 1, QStringLiteral("request"), QStringLiteral("Generate ·  · started"), QString(),
                             uuidUpper(newUuid())),
                 t0);
    // The workload name matches case-sensitively, so the capitalized one above is skipped; this
    // one has an id that is no UUID, the next no id at all.
    store.replay(ReviewEvent(3, 1, QStringLiteral("request"), QStringLiteral("generate"), QString(), QStringLiteral("nope")), t0);
    store.replay(ReviewEvent(4, 1, QStringLiteral("request"), QStringLiteral("generate"), QString()), t0);
    // An unknown kind is skipped even with a valid workload.
    store.replay(ReviewEvent(5, 1, QStringLiteral("transcript"), QStringLiteral("generate"), QString()), t0);
    EXPECT_EQ(store.entries().size(), 1);

    const QUuid decisionID = newUuid();
    // A decision's title splits at the first " · ": the part before is the title, the rest, inner
    // separators included, the status.
    ReviewEvent decision(6, 20.5, QStringLiteral("decision"), QStringLiteral("Automatic prompt · Queued · run 2"),
                         QStringLiteral("detail"), std::nullopt, uuidUpper(groupID));
    // The explicit id is kept; time 20.5 s, with no observed_ms, becomes 20500 ms after t0.
    decision.id = uuidUpper(decisionID);
    store.replay(decision, t0);
    ReviewEvent oddID(7, 21, QStringLiteral("decision"), QStringLiteral("Single"), QString());
    // An id that isn't a UUID is replaced by a fresh non-null one instead of the event being
    // skipped.
    oddID.id = QStringLiteral("not-a-uuid");
    store.replay(oddID, t0);

    ASSERT_EQ(store.entries().size(), 3);
    EXPECT_EQ(store.entries().at(1).id, decisionID);
    EXPECT_EQ(store.entries().at(1).title, QStringLiteral("Automatic prompt"));
    EXPECT_EQ(store.entries().at(1).status, QStringLiteral("Queued · run 2"));
    EXPECT_EQ(store.entries().at(1).time, t0.addMSecs(20500));
    EXPECT_EQ(store.entries().at(1).groupID, groupID);
    // Single has no separator, so its status is empty.
    EXPECT_EQ(store.entries().at(2).status, QString());
    EXPECT_FALSE(store.entries().at(2).id.isNull());
}

} // namespace debug_trace_store_test
