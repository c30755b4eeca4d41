/*
 * Compares the editor's remembered entry with the entry now, field by field, and carries caret
 * positions across a text replacement. changedFields runs one comparison per editor field, through
 * the same accessors the editor fills its fields from. movedPosition splits the old and new text
 * into a shared prefix, a changed middle and a shared suffix, and maps a position by which of the
 * three it falls in.
 */
#include "app/library/KnowledgeEditorRefresh.h"

#include "core/library/KnowledgeEntryFields.h"
#include "core/sync/CloudKnowledge.h"

#include <algorithm>

namespace brivane {

namespace {

// An entry without tags compares equal to one with an empty tag list.
QStringList tags(const KnowledgeItem &item)
{
    return item.tags.value_or(QStringList());
}

// The questions as the account's copy of the entry holds them.
QStringList keptQuestions(const KnowledgeItem &item)
{
    return CloudKnowledge::fromItem(item).related_questions.value_or(QStringList());
}

} // namespace

QList<KnowledgeEditorRefresh::Field> KnowledgeEditorRefresh::changedFields(
    const KnowledgeItem &shown, const KnowledgeItem &current)
{
    using namespace KnowledgeEntryFields;
    QList<Field> fields;
    if (shown.title != current.title)
        fields.append(Field::title);
    if (shown.sectionID != current.sectionID)
        fields.append(Field::section);
    if (materialType(shown) != materialType(current))
        fields.append(Field::materialType);
    if (wording(shown) != wording(current))
        fields.append(Field::wording);
    if (tags(shown) != tags(current))
        fields.append(Field::tags);
    if (keptQuestions(shown) != keptQuestions(current))
        fields.append(Field::questions);
    if (shown.body != current.body)
        fields.append(Field::body);
    if (shown.selected != current.selected)
        fields.append(Field::live);
    return fields;
}

// Example: "abXYZef" becomes "abQef". The prefix is 2 and the suffix is 2, so the changed stretch
// is 2–5. Position 1 stays 1, position 3 moves to 3 (the end of "Q"), and position 6 moves to 6 +
// 5 − 7 = 4.
int KnowledgeEditorRefresh::movedPosition(const QString &before, const QString &after, int position)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    if (prefix > 0 && before.at(prefix - 1).isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // The bound shorter − prefix keeps the prefix and suffix from overlapping: "aa" to "aaa" gives
    // prefix 2 and suffix 0.
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    if (suffix > 0 && before.at(before.size() - suffix).isLowSurrogate())
        --suffix;

    if (position <= prefix)
        return position;
    if (position >= before.size() - suffix)
        return int(std::clamp<qsizetype>(position + after.size() - before.size(), 0, after.size()));
    return int(after.size() - suffix);
}

} // namespace brivane
