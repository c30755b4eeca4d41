#pragma once

#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QString>

namespace brivane {

// How the open knowledge editor follows its entry when the entry changes elsewhere (a sync,
// another device, the resume import). The editor remembers the entry as its fields show it;
// a field whose value differs in the entry now is shown afresh, and every other field, the
// one being typed in among them, keeps what the user sees. The user's own edits go into the
// remembered entry before they are written, so they never come back as changes.
class KnowledgeEditorRefresh
{
public:
    // The editor's fields, top to bottom.
    enum class Field { title, section, materialType, wording, tags, questions, body, live };

    // The fields whose shown value differs between the entry as the editor shows it and the
    // entry now, in the order above. Related questions count as the same when they differ
    // only by what the account's copy drops (blank questions, spaces at the ends), so the
    // line being typed is not cut short when a sync hands the entry back.
    [[nodiscard]] static QList<Field> changedFields(const KnowledgeItem &shown, const KnowledgeItem &current);

    // Where a caret or selection end of a text field goes when its text is replaced: it
    // stays before the changed stretch, keeps its distance from the end after it, and goes
    // to the end of the new stretch when it was inside the old one. Never between the two
    // halves of a surrogate pair.
    [[nodiscard]] static int movedPosition(const QString &before, const QString &after, int position);
};

} // namespace brivane
