/*
 * Tests the interview records kept for sync: when a session's content counts as empty, and the
 * strict JSON form of CloudInterview, CloudSessionContent and SyncedInterview. Each record must
 * read back equal to what it wrote, absent optionals must be left out of the written object, and
 * removing a required key must make reading fail.
 */
#include "core/sync/SyncedInterview.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace conversation_records_test {

// A full interview with one transcript segment, a 64-character import hash and a last event time,
// so the JSON tests cover nested content.
CloudInterview record()
{
    CloudInterview r;
    r.id = parseUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964FF").value();
    r.title = u"Acme · Mixed interview"_qs;
    r.company = u"Acme"_qs;
    r.role = u"Engineer"_qs;
    r.interviewed_on = u"2025-01-31"_qs;
    r.import_hash = QString(64, u'a');
    r.content.conversation = {Transcript {u"t1"_qs, Speaker::interviewer, u"Hello"_qs, true, 1.5}};
    r.last_event_seconds = 61.25;
    return r;
}

TEST(CloudSessionContent, EmptinessLooksOnlyAtWhatWasSaidShownAndRead)
{
    struct Case {
        const char *name;
        std::function<void(CloudSessionContent &)> change;
        bool empty;
    };
    // A true diagnosticOnly, screen text of even one space, or one default prompt makes content
    // non-empty. A false diagnosticOnly or a demo flag alone leaves it empty.
    const Case cases[] = {
        {"nothing", [](CloudSessionContent &) {}, true},
        {"diagnostic only", [](CloudSessionContent &c) { c.diagnosticOnly = true; }, false},
        {"diagnostic false", [](CloudSessionContent &c) { c.diagnosticOnly = false; }, true},
        {"screen text of a space", [](CloudSessionContent &c) { c.screenText = u" "_qs; }, false},
        {"demo only", [](CloudSessionContent &c) { c.demo = true; }, true},
        {"a prompt", [](CloudSessionContent &c) { c.prompts.append(PromptEntry {}); }, false},
    };
    for (const Case &c : cases) {
        CloudSessionContent content;
        c.change(content);
        EXPECT_EQ(content.isEmpty(), c.empty) << c.name;
    }
}

TEST(CloudInterview, JsonFormIsStrictAndOmitsAbsentOptionals)
{
    const CloudInterview r = record();
    const QJsonObject json = r.toJson();
    EXPECT_FALSE(json.contains(u"analysis"_qs));
    EXPECT_FALSE(json.value(u"content"_qs).toObject().contains(u"diagnosticOnly"_qs));
    EXPECT_FALSE(json.value(u"content"_qs).toObject().contains(u"review"_qs));
    // The id is written in upper case.
    EXPECT_EQ(json.value(u"id"_qs).toString(), u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs);
    EXPECT_EQ(CloudInterview::fromJson(json).value(), r);

    // A null analysis reads as absent instead of failing.
    QJsonObject nullAnalysis = json;
    nullAnalysis.insert(u"analysis"_qs, QJsonValue::Null);
    EXPECT_FALSE(CloudInterview::fromJson(nullAnalysis).value().analysis.has_value());

    // A default analysis is still present, so it must differ from none and survive the round trip.
    CloudInterview analysed = r;
    analysed.analysis = SessionAnalysis {};
    EXPECT_NE(analysed, r);
    EXPECT_EQ(CloudInterview::fromJson(analysed.toJson()).value(), analysed);

    CloudInterview reviewed = r;
    // A local review built from empty, zero and false arguments is enough to make review present.
    reviewed.content.review = SessionReview::local({}, 0, false);
    EXPECT_NE(reviewed, r);
    EXPECT_TRUE(reviewed.toJson().value(u"content"_qs).toObject().contains(u"review"_qs));
    EXPECT_EQ(CloudInterview::fromJson(reviewed.toJson()).value(), reviewed);

    // Each of these top-level keys is required, and reading fails without it.
    for (const char *key : {"last_event_seconds", "import_hash", "content"}) {
        QJsonObject missing = json;
        missing.remove(QString::fromLatin1(key));
        EXPECT_FALSE(CloudInterview::fromJson(missing).has_value()) << key;
    }
    // demo and screenText are required, even though demo alone leaves content empty.
    for (const char *key : {"demo", "screenText"}) {
        QJsonObject content = json.value(u"content"_qs).toObject();
        content.remove(QString::fromLatin1(key));
        EXPECT_FALSE(CloudSessionContent::fromJson(content).has_value()) << key;
    }
    // Sets the first segment's speaker to the text interviewer. Since the round trip above
    // succeeded, the encoded form of Speaker::interviewer must differ from that text, so this read
    // must fail.
    QJsonObject badSpeaker = json;
    QJsonObject content = json.value(u"content"_qs).toObject();
    QJsonArray conversation = content.value(u"conversation"_qs).toArray();
    QJsonObject segment = conversation[0].toObject();
    segment.insert(u"speaker"_qs, u"interviewer"_qs);
    conversation[0] = segment;
    content.insert(u"conversation"_qs, conversation);
    badSpeaker.insert(u"content"_qs, content);
    EXPECT_FALSE(CloudInterview::fromJson(badSpeaker).has_value());
}

TEST(SyncedInterview, EveryFlagIsRequired)
{
    // The entry is built as {record, uploaded, pendingDelete}.
    const SyncedInterview entry {record(), true, false};
    const QJsonObject json = entry.toJson();
    EXPECT_EQ(SyncedInterview::fromJson(json).value(), entry);
    QJsonObject missing = json;
    // pendingDelete is required here, unlike the optional newerThanBackend mark.
    missing.remove(u"pendingDelete"_qs);
    EXPECT_FALSE(SyncedInterview::fromJson(missing).has_value());
}

} // namespace conversation_records_test
