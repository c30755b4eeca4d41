#pragma once

#include "core/insights/InsightSource.h"

#include <QList>
#include <QString>

namespace brivane {

// The Markdown text of one insight text with its source markers "[id]" turned into links.
// Sources are applied in order; a source whose URL does not parse or whose scheme as written
// is not exactly "https" is skipped and its markers stay literal. The search is plain and
// case-sensitive, so a marker inside an existing link is replaced too.
[[nodiscard]] QString linkedInsightMarkdown(const QString &text, const QList<InsightSource> &sources);

// "• " + the bullet's text.
[[nodiscard]] QString insightBulletText(const QString &bullet);

// Only a section of kind exactly "code" is drawn as a code block.
[[nodiscard]] bool isInsightCodeSection(const QString &kind);

} // namespace brivane
