/*
 * Lists the offered models and, from one table, the efforts with their reasoning reserves, which
 * both the picker lists and the output budget read.
 */
#include "core/modelservice/ModelCatalogue.h"

#include <array>
#include <utility>

namespace brivane::modelcatalogue {

namespace {

// Every effort with its reserve, in picker order after "none".
constexpr std::array<std::pair<QStringView, qint64>, 6> reserves{{
    {noEffort, 0},
    {u"low", 3000},
    {u"medium", 7000},
    {u"high", 13000},
    {u"xhigh", 21000},
    {u"max", 29000},
}};

} // namespace

QStringList models()
{
    return {lunaModel.toString(), solModel.toString(), astraModel.toString()};
}

QStringList efforts(QStringView model)
{
    QStringList out;
    // "none" is offered only for the luna model and goes first; every model then gets the other
    // five in table order.
    if (model == lunaModel)
        out.append(noEffort.toString());
    for (const auto &[effort, reserve] : reserves) {
        if (effort != noEffort)
            out.append(effort.toString());
    }
    return out;
}

qint64 effortReserveTokens(QStringView effort)
{
    for (const auto &[name, reserve] : reserves) {
        if (name == effort)
            return reserve;
    }
    // An unknown effort gets 0, the same as "none".
    return 0;
}

} // namespace brivane::modelcatalogue
