#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace brivane {

// The workspace window's one visual language: a fixed light palette (opaque sRGB, never
// following the system's appearance), its type, the gallery columns and the date line of
// synced records. Pages take their look from here and the components of this folder.
struct WorkspaceStyle {
    // Primary text, selected filter fill.
    static QColor ink() { return QColor(20, 47, 42); }
    // Secondary text: subtitles, summaries, footers.
    static QColor muted() { return QColor(103, 120, 112); }
    // Page backgrounds, tag chip fill.
    static QColor paper() { return QColor(252, 253, 251); }
    // Hairline borders of cards, fields, boxes and chips.
    static QColor line() { return QColor(223, 231, 225); }
    // Secondary button fill, empty-state fill, soft highlights.
    static QColor tint() { return QColor(238, 245, 239); }
    // Comments inside the code blocks of study articles.
    static QColor codeComment() { return QColor(89, 113, 102); }
    // The workspace sidebar's background.
    static QColor sidebar() { return QColor(240, 245, 240); }
    // The selected sidebar item and chosen options.
    static QColor selected() { return QColor(223, 238, 227); }
    // The accent of every component: the brand colour.
    static QColor accent();
    static QColor white() { return QColor(255, 255, 255); }

    // The date line of a synced record from its update stamp.
    [[nodiscard]] static QString date(const std::optional<QString> &stamp);
    // The gallery grid for a width: the column count and the width of each column.
    [[nodiscard]] static int columns(double width);
    [[nodiscard]] static double columnWidth(double width);
    static constexpr double columnSpacing = 18;

    // The system font at a size in points of the workspace (device-independent pixels), with
    // a weight and a letter spacing.
    [[nodiscard]] static QFont font(int size, QFont::Weight weight = QFont::Normal, double tracking = 0);
    // The monospaced system font at a size.
    [[nodiscard]] static QFont monospaced(int size);
    // A colour as a style-sheet value, with an opacity.
    [[nodiscard]] static QString css(const QColor &colour, double opacity = 1);
};

} // namespace brivane
