#pragma once

#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brivane {

// How the knowledge reader shows an entry's fields and how the editor stores them.
namespace KnowledgeEntryFields {

struct Option {
    QString value;
    QString label;
};

// "Untitled entry" for an empty title.
[[nodiscard]] QString displayTitle(const KnowledgeItem &item);
// `kind`, else the category with "idea" read as "note".
[[nodiscard]] QString materialType(const KnowledgeItem &item);
// Every word with its first letter upper case and the rest lower case.
[[nodiscard]] QString capitalized(const QString &text);
// Stores the kind and the category that go with it.
void setMaterialType(KnowledgeItem &item, const QString &value);
[[nodiscard]] const QList<Option> &materialTypes();

// "preserve" when absent.
[[nodiscard]] QString wording(const KnowledgeItem &item);
// The reader's label; anything unknown reads as "Preserve my voice".
[[nodiscard]] QString wordingLabel(const KnowledgeItem &item);
[[nodiscard]] const QList<Option> &wordings();

// At most 20 comma-separated tags, trimmed of spaces and tabs, empty ones dropped.
[[nodiscard]] QStringList parseTags(const QString &text);
[[nodiscard]] QString tagsText(const KnowledgeItem &item);
// One question per line feed, kept as typed.
[[nodiscard]] QStringList parseQuestions(const QString &text);
[[nodiscard]] QString questionsText(const KnowledgeItem &item);

// "Included" / "Not included".
[[nodiscard]] QString liveConversationsLabel(const KnowledgeItem &item);
[[nodiscard]] bool isResume(const KnowledgeItem &item);
// The archive card's label of a stored category.
[[nodiscard]] QString categoryLabel(const QString &category);

} // namespace KnowledgeEntryFields

} // namespace brivane
