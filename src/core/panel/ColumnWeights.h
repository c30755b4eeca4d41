#pragma once

#include <QString>
#include <QStringView>

namespace brivane {

// The width shares of the interview panel's columns: "live" (conversation) and "quick"
// (quick prompts) are stored, "insights" takes what remains but at least a tenth.
struct ColumnWeights {
    static constexpr double defaultLive = 0.30;
    static constexpr double defaultQuick = 0.32;
    static constexpr double minimumInsights = 0.1;

    double live = defaultLive;
    double quick = defaultQuick;

    bool operator==(const ColumnWeights &) const = default;

    // A stored weight that is not a finite number in 0…1 reads as its default.
    [[nodiscard]] static double readLive(double stored);
    [[nodiscard]] static double readQuick(double stored);

    // The weight of a column key; any key but "live" and "quick" is the insights column.
    [[nodiscard]] double weight(QStringView key) const;

    // Stores new weights for two neighbouring columns. When one of them is the insights
    // column, the third column gets 1 − a − b, so the insights column comes out at its
    // dragged weight while the pair keeps its combined weight.
    void setPair(QStringView left, QStringView right, double a, double b);
};

} // namespace brivane
