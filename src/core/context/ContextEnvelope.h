#pragma once

#include "core/context/ContextSection.h"
#include "core/foundation/TextUnits.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace brivane {

// What one render of an envelope sends: the context text and the ids of the knowledge
// items whose blocks made it in.
struct ContextRendering {
    QString text;
    QSet<QString> knowledgeIDs;

    bool operator==(const ContextRendering &) const = default;
};

// The blocks one render keeps, before they are joined: the header, then the kept blocks
// in building order with a blank line between them.
struct ContextCut {
    QString header;
    QList<qsizetype> kept; // indexes into the envelope's sections
    QSet<QString> knowledgeIDs;
    // The UTF-8 size of the joined text.
    Utf8Size size;
};

// The context blocks of one model request in building order. That order breaks priority
// ties when the envelope is cut and is the order of the rendered text. Each block's size is
// measured once, when it enters, however often the envelope is extended or cut.
class ContextEnvelope
{
public:
    // Every optional block costs at least this much on top of its text, so a target of 0
    // keeps the protected blocks alone.
    static constexpr qint64 sectionOverheadTokens = 30;
    static constexpr QStringView separator = u"\n\n";

    ContextEnvelope() = default;
    explicit ContextEnvelope(QList<ContextSection> sections);
    // With the UTF-8 sizes of the sections' texts already known, one per section.
    ContextEnvelope(QList<ContextSection> sections, QList<Utf8Size> sizes);

    [[nodiscard]] const QList<ContextSection> &sections() const { return m_sections; }

    void append(ContextSection section);
    void append(const QList<ContextSection> &sections);
    void prepend(ContextSection section);
    // Removes the section of that id and returns it; none when there is none.
    std::optional<ContextSection> take(const QString &id);

    // Which blocks fit `target` estimated tokens, larger priorities first; protected blocks
    // always enter. Without a target nothing is cut.
    [[nodiscard]] ContextCut cut(std::optional<qint64> target) const;
    // The blocks of a cut joined behind its header, which warns the model about the nature
    // of the data and counts what was left out.
    [[nodiscard]] ContextRendering render(std::optional<qint64> target) const;
    // The token estimate of the rendered text, without rendering it.
    [[nodiscard]] qint64 estimate(std::optional<qint64> target) const;

    bool operator==(const ContextEnvelope &other) const { return m_sections == other.m_sections; }

private:
    QList<ContextSection> m_sections;
    QList<Utf8Size> m_sizes;
};

} // namespace brivane
