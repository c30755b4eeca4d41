#pragma once

#include <QString>

namespace brivane {

// The part of a knowledge entry worth showing in an expanded row: for an entry written as a
// rehearsed answer (heading lines, "Question:", "Answer:"), just the answer; otherwise the
// body from its first content line on.
class KnowledgePreview
{
public:
    // Never fails; empty when the body holds nothing but blank and heading lines.
    [[nodiscard]] static QString answer(const QString &text);

    KnowledgePreview() = delete;
};

} // namespace brivane
