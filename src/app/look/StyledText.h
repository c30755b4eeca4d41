#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brivane {

// The look of a run of characters.
struct CharacterStyle {
    enum class Family { system, monospace };
    // CSS-style weights: 400 regular, 500 medium, 600 semibold.
    static constexpr int regular = 400;
    static constexpr int medium = 500;
    static constexpr int semibold = 600;

    Family family = Family::system;
    double size = 12; // points
    int weight = regular;
    bool italic = false;
    bool strikethrough = false;
    QColor color;
    std::optional<QColor> background;

    bool operator==(const CharacterStyle &) const = default;
};

// The frame of a code block: one cell with a background, padding, a thin border and a
// margin below. `index` tells neighbouring blocks apart; StyledText::append renumbers it.
struct CodeFrame {
    QColor background;
    QColor borderColor;
    double padding = 10;
    double borderWidth = 0.5;
    double bottomMargin = 8;
    int index = 0;

    bool operator==(const CodeFrame &) const = default;
};

// The look of a paragraph; the style of a paragraph's first character applies to all of it.
struct ParagraphStyle {
    double lineSpacing = 0; // extra space between the lines of the paragraph
    double paragraphSpacing = 0; // space after the paragraph
    double headIndent = 0; // wrapped lines start here; the first line at the edge
    std::optional<double> tabStop;
    std::optional<double> defaultTabInterval;
    std::optional<CodeFrame> codeFrame;

    bool operator==(const ParagraphStyle &) const = default;
};

struct StyledRun {
    QString text;
    CharacterStyle character;
    ParagraphStyle paragraph;

    bool operator==(const StyledRun &) const = default;
};

} // namespace brivane

// Every member moves by memory copy (QString, QColor, plain values), so long lists of runs grow
// without element-wise moves.
Q_DECLARE_TYPEINFO(brivane::StyledRun, Q_RELOCATABLE_TYPE);

namespace brivane {

// Text with character and paragraph styles: what the panel's text builders produce and
// what one renderer maps onto a QTextDocument. Neighbouring runs of equal styles are
// merged, so two texts that look the same compare equal.
class StyledText
{
public:
    StyledText() = default;
    StyledText(const QString &text, const CharacterStyle &character, const ParagraphStyle &paragraph);

    void append(const QString &text, const CharacterStyle &character, const ParagraphStyle &paragraph);
    void append(const StyledText &other);

    [[nodiscard]] const QList<StyledRun> &runs() const { return m_runs; }
    [[nodiscard]] QString plainText() const;
    [[nodiscard]] qsizetype length() const { return m_length; }
    [[nodiscard]] bool isEmpty() const { return m_length == 0; }
    [[nodiscard]] int codeFrameCount() const { return m_codeFrames; }

    // The run holding the character at `position`, or nullptr past the end.
    [[nodiscard]] const StyledRun *runAt(qsizetype position) const;

    // Changes the style of every character in [from, from + length).
    void editCharacters(qsizetype from, qsizetype length, const std::function<void(CharacterStyle &)> &edit);
    // The same for several ranges [from, to), sorted and not overlapping, in one pass.
    void editCharacters(
        const QList<std::pair<qsizetype, qsizetype>> &ranges, const std::function<void(CharacterStyle &)> &edit);
    // Gives every character the same paragraph style.
    void setParagraphStyle(const ParagraphStyle &paragraph);

    bool operator==(const StyledText &) const = default;

private:
    QList<StyledRun> m_runs;
    qsizetype m_length = 0;
    int m_codeFrames = 0;
};

} // namespace brivane
