/*
 * Checks, writes and reads the per-purpose model choices: two required choices and three optional
 * overrides, each stored as a ModelChoice object.
 */
#include "core/modelservice/ModelPreferences.h"

namespace brivane {

namespace {

bool validOverride(const std::optional<ModelChoice> &choice)
{
    // An absent override is valid by itself; only a present one is checked.
    return !choice || choice->valid();
}

} // namespace

bool ModelPreferences::valid() const
{
    // Every present choice must pass ModelChoice::valid, so one bad override makes the whole set
    // invalid.
    return version == 1 && quick.valid() && deep.valid() && validOverride(python) && validOverride(preparation)
        && validOverride(review);
}

QJsonObject ModelPreferences::toJson() const
{
    QJsonObject o{
        {QStringLiteral("version"), version},
        {QStringLiteral("quick"), quick.toJson()},
        {QStringLiteral("deep"), deep.toJson()},
    };
    const auto encode = [](const ModelChoice &choice) { return choice.toJson(); };
    // putOptional is given the same encoder for all three overrides.
    json::putOptional(o, QStringLiteral("python"), python, encode);
    json::putOptional(o, QStringLiteral("preparation"), preparation, encode);
    json::putOptional(o, QStringLiteral("review"), review, encode);
    return o;
}

JsonResult<ModelPreferences> ModelPreferences::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ModelPreferences"));
    ModelPreferences p;
    // Reading does not call valid(), so a decoded value can still hold another version or a model
    // outside the catalogue.
    p.version = r.integer(QStringLiteral("version"));
    p.quick = r.value(QStringLiteral("quick"), &ModelChoice::fromJson);
    p.deep = r.value(QStringLiteral("deep"), &ModelChoice::fromJson);
    p.python = r.optValue(QStringLiteral("python"), &ModelChoice::fromJson);
    p.preparation = r.optValue(QStringLiteral("preparation"), &ModelChoice::fromJson);
    p.review = r.optValue(QStringLiteral("review"), &ModelChoice::fromJson);
    return r.finish(std::move(p));
}

} // namespace brivane
