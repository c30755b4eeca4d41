/*
 * Wraps the model catalogue for one model and effort choice, adding validity checks, output
 * budgeting and JSON reading and writing.
 */
#include "core/modelservice/ModelChoice.h"

#include "core/modelservice/ModelCatalogue.h"

#include <algorithm>

namespace brivane {

QStringList ModelChoice::models()
{
    return modelcatalogue::models();
}

ModelChoice ModelChoice::routing()
{
    // Luna with "none" is a valid pair, since "none" is offered for luna.
    return ModelChoice{modelcatalogue::lunaModel.toString(), modelcatalogue::noEffort.toString()};
}

QStringList ModelChoice::efforts(QStringView model)
{
    return modelcatalogue::efforts(model);
}

qint64 ModelChoice::outputBudget(qint64 visible) const
{
    const qint64 reserve = modelcatalogue::effortReserveTokens(effort);
    // Capping before adding keeps a huge allowance from overflowing.
    return std::min(visible, modelcatalogue::outputCeilingTokens - reserve) + reserve;
}

bool ModelChoice::valid() const
{
    // Efforts are checked against the model's own list, so "none" is valid only with luna.
    return models().contains(model) && efforts(model).contains(effort);
}

QJsonObject ModelChoice::toJson() const
{
    return QJsonObject{
        {QStringLiteral("model"), model},
        {QStringLiteral("effort"), effort},
    };
}

JsonResult<ModelChoice> ModelChoice::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ModelChoice"));
    ModelChoice choice;
    choice.model = r.string(QStringLiteral("model"));
    choice.effort = r.string(QStringLiteral("effort"));
    // finish decides the result from what the reader met while reading both strings.
    return r.finish(std::move(choice));
}

} // namespace brivane
