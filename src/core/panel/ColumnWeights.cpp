/*
 * Reads the stored live and quick shares, falling back to defaults for bad values, derives the
 * insights share, and stores new shares after a drag between neighbours.
 */
#include "core/panel/ColumnWeights.h"

#include <algorithm>
#include <cmath>

namespace brivane {

namespace {

double readWeight(double stored, double fallback)
{
    return std::isfinite(stored) && stored >= 0 && stored <= 1 ? stored : fallback;
}

} // namespace

double ColumnWeights::readLive(double stored)
{
    return readWeight(stored, defaultLive);
}

double ColumnWeights::readQuick(double stored)
{
    return readWeight(stored, defaultQuick);
}

double ColumnWeights::weight(QStringView key) const
{
    const double liveWeight = readLive(live);
    const double quickWeight = readQuick(quick);
    if (key == u"live")
        return liveWeight;
    if (key == u"quick")
        return quickWeight;
    // With live 0.5 and quick 0.45 the remainder is 0.05, which is raised to 0.1, so the weights
    // can then sum above 1.
    return std::max(1 - liveWeight - quickWeight, minimumInsights);
}

void ColumnWeights::setPair(QStringView left, QStringView right, double a, double b)
{
    if (left == u"live")
        live = a;
    if (right == u"live")
        live = b;
    if (left == u"quick")
        quick = a;
    if (right == u"quick")
        quick = b;
    if (left == u"insights") {
        // For insights|quick with a = 0.4 and b = 0.3, live becomes 0.3, and insights reads 1 −
        // 0.3 − 0.3 = 0.4 = a.
        double &third = right == u"live" ? quick : live;
        third = 1 - a - b;
    }
    if (right == u"insights") {
        double &third = left == u"live" ? quick : live;
        third = 1 - a - b;
    }
}

} // namespace brivane
