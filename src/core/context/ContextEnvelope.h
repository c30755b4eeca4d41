#pragma once

#include "core/context/ContextSection.h"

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

// The context blocks of one model request in building order. That order breaks priority
// ties when the envelope is cut and is the order of the rendered text.
class ContextEnvelope
{
public:
    // Every optional block costs at least this much on top of its text, so a target of 0
    // keeps the protected blocks alone.
    static constexpr qint64 sectionOverheadTokens = 30;

    ContextEnvelope() = default;
    explicit ContextEnvelope(QList<ContextSection> sections);

    [[nodiscard]] const QList<ContextSection> &sections() const { return m_sections; }

    // Packs the blocks into `target` estimated tokens, larger priorities first; protected
    // blocks always enter. Without a target nothing is cut. The text starts with a header
    // that warns the model about the nature of the data and counts what was left out.
    [[nodiscard]] ContextRendering render(std::optional<qint64> target) const;

    bool operator==(const ContextEnvelope &other) const { return m_sections == other.m_sections; }

private:
    QList<ContextSection> m_sections;
    // Derived once, since an envelope is rendered at several targets.
    QList<qint64> m_costs;
    QList<qsizetype> m_priorityOrder;
};

} // namespace brivane
