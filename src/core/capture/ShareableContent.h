#pragma once

#include <QList>
#include <QSizeF>

#include <optional>

namespace brivane {

// A display that may be captured: its number, its size in logical pixels and how many
// device pixels one logical pixel covers.
struct ShareableDisplay {
    quint32 id = 0;
    QSizeF size;
    double pixelScale = 1;

    bool operator==(const ShareableDisplay &) const = default;
};

// What may be captured, as last listed by the screen source. The application itself
// always counts as present, so its own windows can always be kept out of a screenshot.
struct ShareableContent {
    QList<ShareableDisplay> displays;

    [[nodiscard]] QList<quint32> displayIds() const
    {
        QList<quint32> ids;
        for (const ShareableDisplay &display : displays)
            ids.append(display.id);
        return ids;
    }

    [[nodiscard]] std::optional<ShareableDisplay> display(quint32 id) const
    {
        for (const ShareableDisplay &display : displays)
            if (display.id == id)
                return display;
        return std::nullopt;
    }

    bool operator==(const ShareableContent &) const = default;
};

} // namespace brivane
