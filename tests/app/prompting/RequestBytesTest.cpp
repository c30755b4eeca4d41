// The bytes every model request of the prompt pipeline puts on the wire, pinned by digest
// over varied conversations: escaping, non-ASCII text, screen images, personal material,
// cuts with exact counts, compaction and the connection check. The digests were taken from
// the request writer as it stood before it was rewritten for speed; any change to a request
// body, however small, shows here.

#include "app/prompting/ModelClient.h"
#include "core/async/ManualClock.h"
#include "core/foundation/Sha256.h"
#include "core/knowledge/SharedKnowledgeHit.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"

#include "PromptingFixtures.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brivane;
using namespace std::chrono_literals;
using test::candidate;
using test::FakeHttpReply;
using test::FakeHttpServer;
using test::interviewer;
using test::RecordedRequest;
using test::screen;
using test::snapshotOf;

namespace request_bytes_test {

// The same token goes into every call, so it is part of every pinned digest.
const QString token = QStringLiteral("tok-golden/1");

// Pads n to twelve decimal digits: for example 50 gives the last group 000000000050, so every id,
// and with it every digest, is the same on every run.
QUuid fixedId(int n)
{
    return QUuid(QStringLiteral("{7A1C2F4E-0000-4000-8000-%1}").arg(n, 12, 10, QChar(u'0')));
}

// Goes through the decoder with every key set, so the dereference holds. The quotes in the reason
// check escaping in the request body.
Interpretation decision(const QString &question, const QString &type)
{
    return *Interpretation::fromJson(
        QJsonObject {{"action", "answer"}, {"question", question}, {"reason", "complete \"quoted\""},
            {"invalidates_previous", false}, {"question_relation", "new"}, {"needs_deep", false}, {"needs_web", false},
            {"public_search_intent", QJsonValue::Null}, {"question_type", type}, {"answer_stage", "initial"},
            {"deep_need", "none"}, {"external_evidence_need", "none"}});
}

// Replaces the id make gave with a fixed one and sets kind and tags, so nothing varies between
// runs.
KnowledgeItem item(int n, const QString &title, const QString &body, const QString &kind)
{
    KnowledgeItem made = KnowledgeItem::make(title, body, true);
    made.id = fixedId(n);
    made.kind = kind;
    made.tags = QStringList {QStringLiteral("redis"), QStringLiteral("leadership")};
    return made;
}

// The 120-line story makes one item far longer than the others. The third item has a non-ASCII
// title, an emoji and a tab in its body.
QList<KnowledgeItem> knowledge()
{
    QStringList story;
    for (int k = 0; k < 120; ++k)
        story.append(QStringLiteral("Line %1: I led the migration of the \"ledger\" service, cutting p99 from 80 ms "
                                    "to 12 ms; conflict with the team lead resolved by a written design review.")
                         .arg(k));
    return {
        item(1, QStringLiteral("Resume"), QStringLiteral("Backend engineer, 6 years.\nPayments, Redis, Go."),
            QStringLiteral("resume")),
        item(2, QStringLiteral("Ledger migration"), story.join(u'\n'), QStringLiteral("story")),
        item(3, QStringLiteral("Failure story \u2014 \u5931\u8d25"),
            QStringLiteral("We shipped late \U0001F605 because I did not escalate.\tLesson: escalate early."),
            QStringLiteral("story")),
    };
}

SharedKnowledgeHit sharedHit()
{
    return SharedKnowledgeHit {.id = "7A1C2F4E-0000-4000-8000-0000000000AA",
        .entry_id = "e",
        .version_id = "v1",
        .pack_id = "p",
        .pack_title = "Culture",
        .title = "Why companies ask",
        .body = "Motivation answers \"matter\"...",
        .source_url = "https://example.org/why",
        .score = 0.5};
}

// These bytes are not a real image; the 64 added bytes are k*7, and values above 127 wrap when
// converted to char.
ScreenImage image()
{
    QByteArray jpeg("\xff\xd8 not really a jpeg ");
    for (int k = 0; k < 64; ++k)
        jpeg.append(char(k * 7));
    return ScreenImage(jpeg, 640, 400, QStringLiteral("code-like text"));
}

// A long technical conversation: the routing budget is exceeded, so the requests are cut
// and counted exactly. One summary covers its oldest turns.
HintSnapshot large()
{
    const QString answer = QStringLiteral(
        "I would keep a token bucket per client in Redis, with a Lua script so the check and the decrement are "
        "atomic.\nIf the limit must hold across regions I would accept a small overshoot; it must never block.");
    QList<ContextEvent> events;
    // 420 turns 7.5 apart in time: even indexes are interviewer questions, odd ones the same
    // candidate answer, and index 380 changes the topic.
    for (int i = 0; i < 420; ++i) {
        const double time = i * 7.5;
        if (i == 380)
            events.append(interviewer(QStringLiteral("speech:q%1").arg(i),
                QStringLiteral("Moving on: how do you roll out a schema change?"), time));
        else if (i % 2 == 0)
            events.append(interviewer(QStringLiteral("speech:q%1").arg(i),
                QStringLiteral("Question %1: how would you shard the user table without downtime?").arg(i), time));
        else
            events.append(candidate(QStringLiteral("speech:a%1").arg(i), answer, time));
    }
    // The memory covers the first six events by id and hash; its time, 37.5, is that of the sixth
    // event, 5 × 7.5.
    QMap<QString, QString> sources;
    for (int i = 0; i < 6; ++i)
        sources.insert(events[i].id, events[i].hash());
    const ContextMemory memory {
        fixedId(50), sources, QStringLiteral("[source=speech:q0, interviewer]\nQuestion 0"), 37.5};
    HintSnapshot snapshot = snapshotOf({}, QStringLiteral("System design"));
    // Replaces the context built by snapshotOf with a store that holds all events and the memory,
    // under a fixed id.
    snapshot.context = SessionContextStore(fixedId(60), 1, events, {memory});
    snapshot.settings.role = QStringLiteral("Backend Engineer");
    snapshot.settings.jobDescription = QStringLiteral("Scale the payments platform");
    snapshot.knowledge = knowledge();
    return snapshot;
}

class RequestBytesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counts read a token per payload byte, so large payloads are cut.
        server.setHandler("POST", "/api/conversation/quick", [](const RecordedRequest &request) {
            const QJsonObject body = request.jsonBody();
            if (body.value("countOnly").toBool())
                return FakeHttpReply::json(200, QJsonObject {{"input_tokens", request.body.size()}});
            // Every other request gets a completed reply whose text is an empty JSON object, with
            // fixed usage numbers.
            return FakeHttpReply::json(200,
                QJsonObject {{"status", "completed"},
                    {"output",
                        QJsonArray {QJsonObject {{"type", "message"}, {"role", "assistant"}, {"status", "completed"},
                            {"content", QJsonArray {QJsonObject {{"type", "output_text"}, {"text", "{}"}}}}}}},
                    {"usage", QJsonObject {{"input_tokens", 1000}, {"output_tokens", 10}}}});
        });
        // The manual clock also supplies the wall clock, so no real time reaches a request.
        client = std::make_unique<ModelClient>(BudgetedResponsesClient::Options {
            .baseUrl = server.baseUrl(), .clock = clock, .wallClock = clock->wallClock()});
        // Only request-phase traces are kept; digest adds them after the bodies the server
        // received.
        client->transport()->onTrace = [this](const ModelTraceEvent &event) {
            if (event.phase == ModelTraceEvent::Phase::request)
                traces.append(event.body.toUtf8());
        };
    }

    // Fails the test if the task does not finish within 20 seconds.
    template <class T> void run(QCoro::Task<T> task) { ASSERT_TRUE(test::runTask(std::move(task), 20s)); }

    // Each call passes its own fixed id, 90 for interpret and 91 for generate, so those ids stay
    // stable inside the bodies.
    void interpret(const HintSnapshot &snapshot) { run(client->interpret(snapshot, token, fixedId(90))); }
    void personalTurn(const HintSnapshot &snapshot) { run(client->personalTurn(snapshot, token, std::nullopt)); }
    void generate(const HintSnapshot &snapshot, const Interpretation &decision, bool prepared = false,
        QList<SharedKnowledgeHit> shared = {})
    {
        // When prepared, the generate envelope is composed beforehand and passed in, which covers
        // the path where the caller supplies it.
        std::optional<ContextEnvelope> envelope;
        if (prepared)
            envelope = ModelClient::compose(snapshot, ContextWorkload::generate);
        run(client->generate(snapshot, decision, token, fixedId(91), shared, envelope, {}));
    }
    // The insight context is the insights envelope cut to its target.
    void insights(const HintSnapshot &snapshot)
    {
        // This text is never sent to the server, so it is collected in extra to become part of the
        // digest.
        extra.append(ModelClient::compose(snapshot, ContextWorkload::insights).render(24000).text.toUtf8());
    }

    // Everything sent (and traced) since the last call, as one digest.
    QString digest()
    {
        // Each body is framed as its byte count, a colon, the bytes and a newline, so a reply of
        // "{}" adds "2:{}\n". Moving bytes from one request to the next changes the digest even
        // when the joined text stays the same.
        QByteArray all;
        const QList<RecordedRequest> requests = server.requests();
        for (qsizetype i = consumed; i < requests.size(); ++i)
            all += QByteArray::number(requests[i].body.size()) + ':' + requests[i].body + '\n';
        // consumed moves past what was hashed, so each case's digest covers only the requests it
        // made.
        consumed = requests.size();
        // Traces come before extra, and both are cleared so the next case starts empty.
        for (const QByteArray &text : std::as_const(traces) + std::as_const(extra))
            all += QByteArray::number(text.size()) + ':' + text + '\n';
        traces.clear();
        extra.clear();
        return sha256Hex(all);
    }

    FakeHttpServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<ModelClient> client;
    QList<QByteArray> traces;
    QList<QByteArray> extra;
    qsizetype consumed = 0;
};

TEST_F(RequestBytesTest, RequestBodiesStayByteForByteTheSame)
{
    struct Case {
        const char *name;
        std::function<void()> run;
        const char *digest;
    };
    // Cases run in order on one fixture and capture it by reference; each relies on digest having
    // consumed the requests of the cases before it.
    const QList<Case> cases {
        {"empty conversation",
            [&] {
                const HintSnapshot snapshot = snapshotOf({});
                interpret(snapshot);
                generate(snapshot, decision(QStringLiteral("Why here?"), "motivation"));
                insights(snapshot);
            },
            "89ad2c506a52c8ff4c8e343ba06523117308ac80542d96ea904526d6954ab4d3"},
        {"escapes and control characters",
            [&] {
                HintSnapshot snapshot = snapshotOf({
                    interviewer("i1", QStringLiteral("Say \"hi\" \\ back\tslash / </script> & <b>'x'</b>"), 1),
                    candidate(
                        "c1", QStringLiteral("ctrl \x01\x02\x1f del \x7f bell \a ff \f vt \v cr \r nl \n end"), 2),
                    interviewer("i2", QStringLiteral("If x = {1, 2} and y <= 3, what is O(n)? No loops."), 3),
                });
                // Quotes and backslashes in the trigger and company name reach the request through
                // settings as well as through speech.
                snapshot.trigger = QStringLiteral("Interviewer \"completed\" a turn");
                snapshot.settings.company = QStringLiteral("Acme \"Pay\" \\ Co");
                interpret(snapshot);
                personalTurn(snapshot);
                generate(snapshot, decision(QStringLiteral("What is O(n)?\n\"x\""), "coding"), true, {sharedHit()});
                insights(snapshot);
            },
            "ca68eebd01914b85be75995d21b143f12f1d278fe8b73ed3b0a430af1f911ff8"},
        {"non-ASCII text",
            [&] {
                // An unpaired high surrogate before 'a', a lone low surrogate, and a high
                // surrogate at the end: three ill-formed spots in one string.
                const QString lone = QString(QChar(0xD800)) + u'a' + QChar(0xDC00) + QChar(0xDBFF);
                HintSnapshot snapshot = snapshotOf({
                    interviewer("i1",
                        QStringLiteral("\u5982\u4f55\u8bbe\u8ba1\u4e00\u4e2a\u9650\u6d41\u5668\uff1f\u4e0d\u80fd"
                                       "\u963b\u585e\u3002 \U0001F600 caf\u00e9 e\u0301 \u2028 \u2029 \ufeff"),
                        1),
                    candidate("c1", QStringLiteral("lone surrogates: ") + lone, 2),
                    interviewer("i2", QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u00bf\u00f1? \u2014 \u2026"), 3),
                });
                snapshot.currentQuestion = QStringLiteral("\u9650\u6d41\u5668 \U0001F680");
                // With the current question marked as answered, that state also enters the
                // request.
                snapshot.currentQuestionAnswered = true;
                interpret(snapshot);
                generate(snapshot, decision(QStringLiteral("\u9650\u6d41\u5668\uff1f") + lone, "system_design"));
                insights(snapshot);
            },
            "48e78acbc52868479d6801240827270b50ec9a2f0d8c81cad63c9ea22de53bd1"},
        {"screen with an image",
            [&] {
                HintSnapshot snapshot = snapshotOf(
                    {
                        screen("screen:1", QStringLiteral("class RateLimiter {\n  bool allow(int cost = 1);\n};"), 1),
                        interviewer("i1", QStringLiteral("What does allow() return when the bucket is empty?"), 2),
                    },
                    QStringLiteral("Coding interview"), true);
                // A manual screen request carries both the image and its text, on a snapshot whose
                // automatic capture is on.
                snapshot.trigger = QStringLiteral("User requested screen reading");
                snapshot.screenImage = image();
                snapshot.screenText = QStringLiteral("class RateLimiter { bool allow(int cost = 1); };");
                snapshot.includesManualScreen = true;
                interpret(snapshot);
                generate(snapshot, decision(QStringLiteral("What does allow() return?"), "coding"));
                insights(snapshot);
            },
            "473fa0313c56beb36694731cb2daf5e478d6aef39bc49dec774ad141fd27ea5b"},
        {"personal material",
            [&] {
                HintSnapshot snapshot = snapshotOf({
                    interviewer("i1", QStringLiteral("Tell me about a time you failed and what you learned."), 1),
                    candidate("c1", QStringLiteral("Sure, let me think."), 2),
                });
                snapshot.knowledge = knowledge();
                snapshot.settings.selectedResumeID = fixedId(1);
                personalTurn(snapshot);
                // snapshot keeps no policy or personal selection, and decided adds them. insights
                // runs on both, so the digest covers both envelopes.
                HintSnapshot decided = snapshot;
                const QString question = QStringLiteral("Tell me about a time you failed.");
                const QuestionPolicy policy = QuestionPolicy::resolve(QStringLiteral("behavioral"), question,
                    snapshot.settings.interviewType, snapshot.settings.role, QStringLiteral("none"),
                    QStringLiteral("none"), std::nullopt, QStringLiteral("new"));
                const SessionStrategy strategy = PreparationSelector::select(snapshot.settings, snapshot.knowledge, {});
                decided.policy = policy;
                decided.currentQuestion = question;
                // The personal material is picked from the same knowledge with the resolved policy
                // and strategy, so generate sends the selection those produce.
                decided.personal = PersonalRetriever::retrieve(snapshot.knowledge, question, policy, strategy, {});
                generate(decided, decision(question, "behavioral"), true);
                insights(snapshot);
                insights(decided);
            },
            "b8fa7d37726198e53e7e57adc92d9e62b4cdaf36e800b071bbb11e7f5d246de1"},
        {"large conversation cut to fit",
            [&] {
                HintSnapshot snapshot = large();
                // interpret runs before a current question is set and generate after, so the two
                // requests see different snapshot states.
                interpret(snapshot);
                snapshot.currentQuestion = QStringLiteral("How would you shard the user table?");
                generate(snapshot, decision(*snapshot.currentQuestion, "system_design"), true, {sharedHit()});
                insights(snapshot);
            },
            "8af1eb253b0f5d0d40f818f7f9bc78ef43ed89c0b22cc632f8029eb3155f0a29"},
        {"compaction and connection check",
            [&] {
                const HintSnapshot snapshot = large();
                // batch(true) is dereferenced directly; the large conversation must give a batch
                // to compact.
                run(client->compact(*snapshot.context.batch(true), token, QStringLiteral("gpt-6-luna")));
                run(client->verify(token, QStringLiteral("gpt-6-luna")));
                // The connection check runs with two model names, and each request is part of the
                // digest.
                run(client->verify(token, QStringLiteral("gpt-6.1-sol")));
            },
            "fb7a6ada2216edb6868d0e28ecaf457225e141154a3ae7528549c82ded605ad7"},
    };
    for (const Case &c : cases) {
        c.run();
        // The case name is reported with a failing digest, so the case whose bytes changed can be
        // found.
        EXPECT_EQ(digest().toStdString(), c.digest) << c.name;
    }
}

} // namespace request_bytes_test
