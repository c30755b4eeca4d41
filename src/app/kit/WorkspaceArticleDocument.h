#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

namespace brivane {

// Writes the blocks of study-article Markdown into a text document through cursors and
// formats, never as markup. Link text carries an anchor that is the index of its written
// target in `links`, so activation can check the target exactly as written.
struct WorkspaceArticleDocument {
    static void write(QTextDocument *document, const QString &markdown, QStringList &links);
};

} // namespace brivane
