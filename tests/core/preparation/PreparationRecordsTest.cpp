/*
 * Covers the preparation records exchanged with the server: strict decoding of the full state
 * reply and of a saved reply, acceptance of HTTP responses, the form of outgoing requests and the
 * JSON form of each action. targetJson and stateJson build one complete, valid reply. The table
 * tests change one field at a time, so each row shows which single change makes decoding fail.
 * text serializes compactly, so results can be compared byte for byte against literal wire
 * strings.
 */
#include "core/foundation/Json.h"
#include "core/preparation/PreparationAction.h"
#include "core/preparation/PreparationError.h"
#include "core/preparation/PreparationRequest.h"
#include "core/preparation/PreparationSaved.h"
#include "core/preparation/PreparationState.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace brivane {
namespace preparation_records_test {

// A saved target with every key the decoder requires. The tables show that removing guide,
// updated_at or jd makes it unreadable, while an empty team is allowed.
QJsonObject targetJson(const QString &id = QStringLiteral("t1"))
{
    return QJsonObject {{u"id"_qs, id}, {u"company"_qs, u"Acme"_qs}, {u"role"_qs, u"Engineer"_qs}, {u"team"_qs, u""_qs},
        {u"jd"_qs, u"Build things"_qs}, {u"guide"_qs, u"anthropic-em"_qs},
        {u"updated_at"_qs, u"2025-01-02T03:04:05.123456+00:00"_qs}};
}

// Every top-level key the state decoder reads, each list holding one entry. The match and the link
// point at r1 and m1 so the entries refer to one another.
QJsonObject stateJson()
{
    return QJsonObject {
        {u"targets"_qs, QJsonArray {targetJson(), targetJson(u"t2"_qs)}},
        {u"target"_qs, targetJson()},
        {u"requirements"_qs,
            QJsonArray {
                QJsonObject {{u"id"_qs, u"r1"_qs}, {u"title"_qs, u"Lead"_qs}, {u"prompt"_qs, u"Show leadership"_qs}}}},
        {u"materials"_qs,
            QJsonArray {QJsonObject {{u"id"_qs, u"m1"_qs}, {u"title"_qs, u"Story"_qs}, {u"updated_at"_qs, u"v1"_qs}}}},
        {u"matches"_qs,
            QJsonArray {QJsonObject {{u"requirement_id"_qs, u"r1"_qs}, {u"material_id"_qs, u"m1"_qs},
                {u"quote"_qs, u"I led"_qs}, {u"reason"_qs, u"fits"_qs}, {u"missing"_qs, QJsonArray {u"numbers"_qs}},
                {u"questions"_qs, QJsonArray {}}, {u"updated_at"_qs, u"a1"_qs}}}},
        {u"links"_qs,
            QJsonArray {QJsonObject {{u"requirement_id"_qs, u"r1"_qs}, {u"material_id"_qs, u"m1"_qs},
                {u"confirmed"_qs, true}, {u"stale"_qs, false}}}},
        {u"coverage"_qs, QJsonObject {{u"done"_qs, 1}, {u"total"_qs, 4}, {u"materials"_qs, 7}}},
        {u"needs_analysis"_qs, false},
        {u"model_available"_qs, true},
    };
}

QByteArray text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Spot-checks one field from each list and each scalar. updated_at is kept as an opaque string
// rather than parsed as a time, since the material's "v1" decodes too.
TEST(PreparationStateTest, DecodesEveryFieldInReplyOrder)
{
    auto state = PreparationState::decode(text(stateJson()));
    // The streamed message is evaluated only when the assertion fails, so error() is read only
    // when there is one.
    ASSERT_TRUE(state.has_value()) << state.error().message.toStdString();
    ASSERT_EQ(state->targets.size(), 2);
    EXPECT_EQ(state->targets.at(1).id, u"t2"_qs);
    ASSERT_TRUE(state->target.has_value());
    EXPECT_EQ(state->target->updated_at, u"2025-01-02T03:04:05.123456+00:00"_qs);
    EXPECT_EQ(state->requirements.at(0).prompt, u"Show leadership"_qs);
    EXPECT_EQ(state->materials.at(0).updated_at, u"v1"_qs);
    EXPECT_EQ(state->matches.at(0).missing, QStringList {u"numbers"_qs});
    EXPECT_TRUE(state->links.at(0).confirmed);
    EXPECT_EQ(state->coverage, (PreparationCoverage {1, 4, 7}));
    EXPECT_FALSE(state->needs_analysis);
    EXPECT_TRUE(state->model_available);
}

// Decoding is strict about types but lenient about extras. Unknown keys are ignored and an
// integral double is accepted as a count. A missing required key, a null list, a wrong scalar type
// or a fractional count rejects the whole reply, including inside a nested list entry. The current
// target may be absent or null.
TEST(PreparationStateTest, StrictDecodingTable)
{
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
        bool decodes;
        bool hasTarget;
    };
    // Edits the first entry of one list: an undefined value removes the key and any other value
    // replaces it. at() and toObject() return copies, so the entry and the array must both be
    // written back.
    const auto setIn = [](QJsonObject &object, const QString &list, const QString &key, const QJsonValue &value) {
        QJsonArray array = object.value(list).toArray();
        QJsonObject first = array.at(0).toObject();
        if (value.isUndefined())
            first.remove(key);
        else
            first.insert(key, value);
        array.replace(0, first);
        object.insert(list, array);
    };
    const QList<Case> cases {
        {"unchanged", [](QJsonObject &) {}, true, true},
        {"no current target", [](QJsonObject &o) { o.remove(u"target"_qs); }, true, false},
        {"null current target", [](QJsonObject &o) { o.insert(u"target"_qs, QJsonValue::Null); }, true, false},
        {"unknown keys", [](QJsonObject &o) { o.insert(u"extra"_qs, 5); }, true, true},
        {"integral double",
            [](QJsonObject &o) {
                o.insert(u"coverage"_qs, QJsonObject {{u"done"_qs, 1.0}, {u"total"_qs, 4}, {u"materials"_qs, 7}});
            },
            true, true},
        {"no coverage", [](QJsonObject &o) { o.remove(u"coverage"_qs); }, false, true},
        {"string for a boolean", [](QJsonObject &o) { o.insert(u"needs_analysis"_qs, u"true"_qs); }, false, true},
        {"number for a boolean", [](QJsonObject &o) { o.insert(u"model_available"_qs, 1); }, false, true},
        {"null list", [](QJsonObject &o) { o.insert(u"links"_qs, QJsonValue::Null); }, false, true},
        {"fractional count",
            [](QJsonObject &o) {
                o.insert(u"coverage"_qs, QJsonObject {{u"done"_qs, 1.5}, {u"total"_qs, 4}, {u"materials"_qs, 7}});
            },
            false, true},
        {"current target without guide",
            [](QJsonObject &o) {
                QJsonObject t = targetJson();
                t.remove(u"guide"_qs);
                o.insert(u"target"_qs, t);
            },
            false, true},
        {"saved target without updated_at",
            [&](QJsonObject &o) { setIn(o, u"targets"_qs, u"updated_at"_qs, QJsonValue::Undefined); }, false, true},
        {"match with a number in missing",
            [&](QJsonObject &o) { setIn(o, u"matches"_qs, u"missing"_qs, QJsonArray {1}); }, false, true},
        {"link with null stale", [&](QJsonObject &o) { setIn(o, u"links"_qs, u"stale"_qs, QJsonValue::Null); }, false,
            true},
        {"material id a number", [&](QJsonObject &o) { setIn(o, u"materials"_qs, u"id"_qs, 3); }, false, true},
        {"requirement without prompt",
            [&](QJsonObject &o) { setIn(o, u"requirements"_qs, u"prompt"_qs, QJsonValue::Undefined); }, false, true},
    };
    // Each row mutates a fresh copy of the valid state.
    for (const Case &c : cases) {
        QJsonObject object = stateJson();
        c.change(object);
        auto state = PreparationState::decode(text(object));
        EXPECT_EQ(state.has_value(), c.decodes) << c.name;
        if (state) {
            // Checked only when decoding succeeded, since a failed result has no target to
            // inspect.
            EXPECT_EQ(state->target.has_value(), c.hasTarget) << c.name;
        }
    }
    // A top-level array, an empty body and non-JSON text are each rejected.
    EXPECT_FALSE(PreparationState::decode("[]").has_value());
    EXPECT_FALSE(PreparationState::decode("").has_value());
    EXPECT_FALSE(PreparationState::decode("not json").has_value());
}

// A saved reply is read by the keys it has. An empty object reads with nothing set. material_id
// may be a string or null but not a number. A target must be complete. A full state reply also
// reads, yielding its current target.
TEST(PreparationSavedTest, ReadsByContent)
{
    struct Case {
        const char *name;
        QByteArray body;
        bool reads;
        std::optional<QString> material;
        std::optional<QString> target;
    };
    QJsonObject incomplete = targetJson(u"t9"_qs);
    incomplete.remove(u"jd"_qs);
    const QList<Case> cases {
        {"empty object", "{}", true, {}, {}},
        {"material", R"({"material_id":"m7"})", true, u"m7"_qs, {}},
        {"null material", R"({"material_id":null})", true, {}, {}},
        {"material a number", R"({"material_id":7})", false, {}, {}},
        {"complete target", text(QJsonObject {{u"target"_qs, targetJson(u"t9"_qs)}}), true, {}, u"t9"_qs},
        {"target lacking a key", text(QJsonObject {{u"target"_qs, incomplete}}), false, {}, {}},
        {"a full state", text(stateJson()), true, {}, u"t1"_qs},
        {"an array", "[]", false, {}, {}},
        {"not JSON", "<html>", false, {}, {}},
    };
    for (const Case &c : cases) {
        auto saved = PreparationSaved::decode(c.body);
        ASSERT_EQ(saved.has_value(), c.reads) << c.name;
        if (!saved)
            continue;
        EXPECT_EQ(saved->material_id, c.material) << c.name;
        // Only the target's id is compared; an absent target maps to nullopt so both sides are
        // optional<QString>.
        EXPECT_EQ(saved->target ? std::optional(saved->target->id) : std::nullopt, c.target) << c.name;
    }
}

// Only status 200 passes, and the body comes back unchanged even when empty; 201 and 204 fail. Any
// other status fails with the server's text when the body is an object whose error is a string,
// and with the fixed fallback otherwise. Status 0 still takes the error text from the body.
TEST(PreparationRequestTest, OnlyExactly200Succeeds)
{
    const QString fallback = u"Preparation is temporarily unavailable. Your notes are unchanged."_qs;
    struct Case {
        int status;
        QByteArray body;
        std::optional<QString> failure;
    };
    const QList<Case> cases {
        {200, text(stateJson()), std::nullopt},
        {200, "", std::nullopt},
        {201, text(stateJson()), fallback},
        {204, "", fallback},
        {500, R"({"error":"The analysis service is down."})", u"The analysis service is down."_qs},
        {409, R"({"error":"Target changed elsewhere.","code":3})", u"Target changed elsewhere."_qs},
        {500, R"({"error":42})", fallback},
        {500, R"({"error":null})", fallback},
        {502, "", fallback},
        {503, "<html>Bad gateway</html>", fallback},
        {400, R"(["error"])", fallback},
        {0, R"({"error":"no status"})", u"no status"_qs},
    };
    for (const Case &c : cases) {
        HttpResponse response;
        response.statusCode = c.status;
        response.body = c.body;
        auto accepted = PreparationRequest::accept(response);
        if (!c.failure) {
            ASSERT_TRUE(accepted.has_value()) << c.status;
            EXPECT_EQ(*accepted, c.body);
        } else {
            ASSERT_FALSE(accepted.has_value()) << c.status << " " << c.body.toStdString();
            // The failure is compared through description(), the text a user would see.
            EXPECT_EQ(accepted.error().description(), *c.failure);
        }
    }
}

TEST(PreparationRequestTest, FormOfStateRequestsAndActions)
{
    // With neither body nor target the request is a GET to /api/preparation, and the base's
    // trailing slash is not doubled. It carries only the bearer header, a 60-second transfer
    // timeout and the credentials flag.
    auto get = PreparationRequest::build(u"https://service.example/"_qs, u"tok"_qs, std::nullopt, std::nullopt);
    ASSERT_TRUE(get.has_value());
    EXPECT_EQ(get->url.toString(), u"https://service.example/api/preparation"_qs);
    EXPECT_EQ(get->method, "GET");
    EXPECT_TRUE(get->body.isEmpty());
    ASSERT_EQ(get->headers.size(), 1);
    EXPECT_EQ(get->headers.at(0), (std::pair<QByteArray, QByteArray>("Authorization", "Bearer tok")));
    EXPECT_EQ(get->transferTimeout, std::chrono::seconds(60));
    EXPECT_TRUE(get->carriesCredentials);

    // Free text in the target id stays one parameter's value.
    auto forTarget
        = PreparationRequest::build(u"https://service.example"_qs, u"tok"_qs, std::nullopt, u"a&b=c#d+e f"_qs);
    // Each reserved character and the space are percent-encoded, so '&', '=', '#' and '+' cannot
    // split the query or start a fragment.
    ASSERT_TRUE(forTarget.has_value());
    EXPECT_EQ(forTarget->url.toString(QUrl::FullyEncoded),
        u"https://service.example/api/preparation?target=a%26b%3Dc%23d%2Be%20f"_qs);

    // A body turns the request into a POST and adds a JSON content type after the Authorization
    // header. A plain-http loopback base is accepted.
    auto post = PreparationRequest::build(u"http://127.0.0.1:9"_qs, u"tok"_qs, QByteArray("{}"), std::nullopt);
    ASSERT_TRUE(post.has_value());
    EXPECT_EQ(post->method, "POST");
    EXPECT_EQ(post->body, "{}");
    EXPECT_EQ(post->headers,
        (QList<std::pair<QByteArray, QByteArray>> {
            {"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}}));
    // Without a target there is no query at all, not an empty one.
    EXPECT_FALSE(post->url.hasQuery());

    // The bearer token never travels in clear text to another host.
    EXPECT_FALSE(PreparationRequest::build(u"http://service.example"_qs, u"tok"_qs, std::nullopt, std::nullopt));
}

// Each action encodes as one object with its name under "action", and keys are in sorted order as
// QJsonObject keeps them. Fields are sent as typed, so role keeps its spaces. The edited target
// shows that editing does not replace the fields' own guide with the saved target's.
TEST(PreparationActionTest, WireFormOfEveryAction)
{
    PreparationTargetFields fresh(u"Acme"_qs, u" Engineer "_qs, u""_qs, u"JD"_qs);
    const QList<PreparationTarget> targets {
        {u"t1"_qs, u"Acme"_qs, u"Lead"_qs, u""_qs, u""_qs, u"other-guide"_qs, u"v7"_qs}};
    PreparationTargetFields edited = fresh;
    // t1 is in the list, so the encoding gains that target's id and its saved updated_at.
    edited.editing(u"t1"_qs, targets);
    PreparationTargetFields gone = fresh;
    // t2 is not in the list, so the encoding matches that of a fresh target.
    gone.editing(u"t2"_qs, targets);

    struct Case {
        PreparationAction action;
        QString name;
        QByteArray wire;
    };
    const QList<Case> cases {
        {PreparationAction::activate(u"t1"_qs), u"activate"_qs, R"({"action":"activate","target_id":"t1"})"},
        {PreparationAction::analyze(u"t1"_qs), u"analyze"_qs, R"({"action":"analyze","target_id":"t1"})"},
        {PreparationAction::saveTarget(fresh), u"save_target"_qs,
            R"({"action":"save_target","target":{"company":"Acme","guide":"anthropic-em","jd":"JD","role":" Engineer ","team":""}})"},
        {PreparationAction::saveTarget(edited), u"save_target"_qs,
            R"({"action":"save_target","target":{"company":"Acme","guide":"anthropic-em","id":"t1","jd":"JD","role":" Engineer ","team":"","updated_at":"v7"}})"},
        {PreparationAction::saveTarget(gone), u"save_target"_qs,
            R"({"action":"save_target","target":{"company":"Acme","guide":"anthropic-em","jd":"JD","role":" Engineer ","team":""}})"},
        {PreparationAction::link(u"t1"_qs, u"v7"_qs, u"r1"_qs, u"m1"_qs, u"mv"_qs), u"link"_qs,
            R"({"action":"link","confirmed":true,"material_id":"m1","material_updated_at":"mv","requirement_id":"r1","target_id":"t1","target_updated_at":"v7"})"},
        {PreparationAction::unlink(u"t1"_qs, u"r1"_qs, u"m1"_qs), u"unlink"_qs,
            R"({"action":"unlink","material_id":"m1","requirement_id":"r1","target_id":"t1"})"},
        {PreparationAction::startStory(u"t1"_qs, u"r1"_qs), u"start_story"_qs,
            R"({"action":"start_story","requirement_id":"r1","target_id":"t1"})"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.action.name(), c.name);
        // The assertion guards the dereference on the next line if encoding fails.
        auto encoded = encodeJson(c.action.toJson());
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(*encoded, c.wire) << c.name.toStdString();
    }
}

// builtInTarget reuses the first saved target, in list order, whose company and role match the
// built-in one, whatever its team or guide. With no such target, or no state at all, it asks to
// create the target with an empty team and jd.
TEST(PreparationActionTest, BuiltInTargetIsActivatedWhenSaved)
{
    const auto withTargets = [](QList<PreparationTarget> targets) {
        PreparationState state;
        state.targets = std::move(targets);
        return state;
    };
    const PreparationTarget other {u"t1"_qs, u"Anthropic"_qs, u"Engineer"_qs, {}, {}, u"anthropic-em"_qs, u"v"_qs};
    const PreparationTarget first {
        u"t2"_qs, u"Anthropic"_qs, u"Engineering Manager"_qs, u"Search"_qs, {}, u"g"_qs, u"v"_qs};
    const PreparationTarget second {u"t3"_qs, u"Anthropic"_qs, u"Engineering Manager"_qs, {}, {}, u"g"_qs, u"v"_qs};
    const QByteArray create
        = R"({"action":"save_target","target":{"company":"Anthropic","guide":"anthropic-em","jd":"","role":"Engineering Manager","team":""}})";
    struct Case {
        const char *name;
        std::optional<PreparationState> state;
        QByteArray wire;
    };
    const QList<Case> cases {
        {"no state", std::nullopt, create},
        {"no targets", withTargets({}), create},
        {"another role only", withTargets({other}), create},
        {"the first match", withTargets({other, first, second}), R"({"action":"activate","target_id":"t2"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encodeJson(PreparationAction::builtInTarget(c.state).toJson()).value(), c.wire) << c.name;
}

} // namespace
} // namespace brivane
