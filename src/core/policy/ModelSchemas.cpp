/*
 * Builds the JSON Schema objects that constrain the model's structured replies. Four small helpers
 * make the leaf and container nodes, and each public function builds its schema once, in a
 * function-local static set up by a lambda, and returns a copy of it. Several schemas are built
 * from others: hint embeds sections, requiredHint tightens hint's properties, and personalTurn
 * adds interpretation to hint as a required property. Because a derived static calls the base
 * function while it is being set up, the base schema is built first, on demand.
 */
#include "core/policy/ModelSchemas.h"

#include "core/foundation/Json.h"
#include "core/policy/QuestionType.h"

#include <QJsonArray>

namespace brivane::ModelSchemas {

namespace {

// A leaf node that names only a JSON type, for example {"type":"string"}. It is used for free
// text, booleans and the null branch.
QJsonObject typed(const QString &type)
{
    return QJsonObject {{QStringLiteral("type"), type}};
}

// A string limited to the listed values, which json::fromStrings turns into the "enum" array.
QJsonObject stringEnum(const QStringList &values)
{
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("enum"), json::fromStrings(values)}};
}

// An array whose elements must each match `items`. No length bounds are set, so an empty array
// passes.
QJsonObject arrayOf(const QJsonObject &items)
{
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), items}};
}

// A strict object: no other properties, every listed one required.
QJsonObject strictObject(const QJsonObject &properties, const QStringList &required)
{
    // With "additionalProperties" false, any key not declared in `properties` is rejected. Callers
    // pass a `required` list that names every declared property, so no field may be left out.
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("properties"), properties},
        {QStringLiteral("required"), json::fromStrings(required)},
    };
}

} // namespace

// The router's decision. Its question_type values come from allQuestionTypes, so a new
// QuestionType becomes an allowed value here without editing the schema.
QJsonObject interpretation()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        QStringList questionTypes;
        for (const QuestionType type : allQuestionTypes)
            questionTypes.append(rawValue(type));

        // The public search intent: topic strings plus exactly one focus from the fixed list. It
        // is only reachable through the anyOf below.
        const QJsonObject searchIntent = strictObject(
            QJsonObject {
                {QStringLiteral("topics"), arrayOf(typed(QStringLiteral("string")))},
                {QStringLiteral("focus"),
                    stringEnum({QStringLiteral("architecture"), QStringLiteral("limitations"),
                        QStringLiteral("latest features"), QStringLiteral("version compatibility"),
                        QStringLiteral("evaluation methodology"), QStringLiteral("performance tradeoffs"),
                        QStringLiteral("official documentation"), QStringLiteral("company research"),
                        QStringLiteral("public products")})},
            },
            {QStringLiteral("topics"), QStringLiteral("focus")});

        // public_search_intent is required but may be null through anyOf, so "no search" is sent
        // as an explicit null; an absent key would fail the required list.
        const QJsonObject properties {
            {QStringLiteral("action"),
                stringEnum({QStringLiteral("answer"), QStringLiteral("adapt"), QStringLiteral("review"),
                    QStringLiteral("wait"), QStringLiteral("ignore")})},
            {QStringLiteral("question"), typed(QStringLiteral("string"))},
            {QStringLiteral("reason"), typed(QStringLiteral("string"))},
            {QStringLiteral("invalidates_previous"), typed(QStringLiteral("boolean"))},
            {QStringLiteral("question_relation"),
                stringEnum({QStringLiteral("same"), QStringLiteral("follow_up"), QStringLiteral("new")})},
            {QStringLiteral("needs_deep"), typed(QStringLiteral("boolean"))},
            {QStringLiteral("needs_web"), typed(QStringLiteral("boolean"))},
            {QStringLiteral("public_search_intent"),
                QJsonObject {{QStringLiteral("anyOf"), QJsonArray {typed(QStringLiteral("null")), searchIntent}}}},
            {QStringLiteral("question_type"), stringEnum(questionTypes)},
            {QStringLiteral("answer_stage"),
                stringEnum({QStringLiteral("initial"), QStringLiteral("follow_up"), QStringLiteral("correction")})},
            {QStringLiteral("deep_need"),
                stringEnum({QStringLiteral("none"), QStringLiteral("substantive_tradeoff"),
                    QStringLiteral("correctness_check"), QStringLiteral("complex_follow_up")})},
            {QStringLiteral("external_evidence_need"),
                stringEnum({QStringLiteral("none"), QStringLiteral("current_fact"), QStringLiteral("version_behavior"),
                    QStringLiteral("explicit_source_request")})},
        };
        // The required list repeats all twelve property names. A property added above must also be
        // added here to stay required.
        return strictObject(properties,
            {QStringLiteral("action"), QStringLiteral("question"), QStringLiteral("reason"),
                QStringLiteral("invalidates_previous"), QStringLiteral("question_relation"),
                QStringLiteral("needs_deep"), QStringLiteral("needs_web"), QStringLiteral("public_search_intent"),
                QStringLiteral("question_type"), QStringLiteral("answer_stage"), QStringLiteral("deep_need"),
                QStringLiteral("external_evidence_need")});
    }();
    return schema;
}

QJsonObject sections()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        // Each section is a strict object whose kind is one of seven fixed values. Title and
        // content may be empty strings here.
        return arrayOf(strictObject(
            QJsonObject {
                {QStringLiteral("kind"),
                    stringEnum({QStringLiteral("spoken_answer"), QStringLiteral("approach"), QStringLiteral("code"),
                        QStringLiteral("complexity"), QStringLiteral("checks"), QStringLiteral("risks"),
                        QStringLiteral("alternatives")})},
                {QStringLiteral("title"), typed(QStringLiteral("string"))},
                {QStringLiteral("content"), typed(QStringLiteral("string"))},
            },
            {QStringLiteral("kind"), QStringLiteral("title"), QStringLiteral("content")}));
    }();
    return schema;
}

QJsonObject hint()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        // The plain hint allows should_show false and empty text. Sections appear in the required
        // list even though they are declared after body.
        return strictObject(
            QJsonObject {
                {QStringLiteral("should_show"), typed(QStringLiteral("boolean"))},
                {QStringLiteral("title"), typed(QStringLiteral("string"))},
                {QStringLiteral("bullets"), arrayOf(typed(QStringLiteral("string")))},
                {QStringLiteral("sections"), sections()},
                {QStringLiteral("body"), typed(QStringLiteral("string"))},
                {QStringLiteral("sources"), arrayOf(typed(QStringLiteral("string")))},
            },
            {QStringLiteral("should_show"), QStringLiteral("title"), QStringLiteral("bullets"), QStringLiteral("body"),
                QStringLiteral("sources"), QStringLiteral("sections")});
    }();
    return schema;
}

QJsonObject requiredHint()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        // This starts from a copy of hint's schema. Editing the copy leaves the static returned by
        // hint() unchanged.
        QJsonObject required = hint();
        QJsonObject properties = required.value(QStringLiteral("properties")).toObject();
        const QJsonObject nonEmptyText {
            {QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("minLength"), 1}};
        // An enum with the single value true forces should_show to true in replies where an answer
        // is required.
        properties.insert(QStringLiteral("should_show"),
            QJsonObject {
                {QStringLiteral("type"), QStringLiteral("boolean")}, {QStringLiteral("enum"), QJsonArray {true}}});
        // minLength 1 rejects an empty title or body. A title made only of spaces still passes.
        properties.insert(QStringLiteral("title"), nonEmptyText);
        properties.insert(QStringLiteral("body"), nonEmptyText);
        // The edited properties must be written back, because value() returned a separate object.
        required.insert(QStringLiteral("properties"), properties);
        return required;
    }();
    return schema;
}

QJsonObject compact()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        // Each extract pairs a source_id with its verbatim quotes. The quotes array may be empty.
        const QJsonObject entry = strictObject(
            QJsonObject {
                {QStringLiteral("source_id"), typed(QStringLiteral("string"))},
                {QStringLiteral("quotes"), arrayOf(typed(QStringLiteral("string")))},
            },
            {QStringLiteral("source_id"), QStringLiteral("quotes")});
        return strictObject(QJsonObject {{QStringLiteral("entries"), arrayOf(entry)}}, {QStringLiteral("entries")});
    }();
    return schema;
}

QJsonObject verify()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        // The connection check accepts any status string, as long as it is the only key.
        return strictObject(
            QJsonObject {{QStringLiteral("status"), typed(QStringLiteral("string"))}}, {QStringLiteral("status")});
    }();
    return schema;
}

QJsonObject personalTurn()
{
    // Constant: built once, handed out as shared copies.
    static const QJsonObject schema = [] {
        // The personal-turn reply is a hint object with the router's decision nested under
        // "interpretation".
        QJsonObject combined = hint();
        QJsonObject properties = combined.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("interpretation"), interpretation());
        combined.insert(QStringLiteral("properties"), properties);
        // Adding the property alone would leave it optional, so its name is also appended to the
        // required array.
        QJsonArray required = combined.value(QStringLiteral("required")).toArray();
        required.append(QStringLiteral("interpretation"));
        combined.insert(QStringLiteral("required"), required);
        return combined;
    }();
    return schema;
}

} // namespace brivane::ModelSchemas
