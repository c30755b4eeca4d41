#include "core/library/KnowledgeSearch.h"

#include "core/library/KnowledgeSearchIndex.h"

#include <QStringList>

namespace brivane::KnowledgeSearch {

namespace {

QString fold(QStringView text)
{
    return text.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
}

// NFC and case folding of the whole text, done piecewise: an ASCII letter is a starter that
// never composes with what precedes it, so runs of ASCII fold on their own (to lower case)
// and only each non-ASCII run, together with the character before it (which may take a
// combining mark), goes through the full normalisation.
QString foldForSearch(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype start = i;
        while (i < size && text[i].unicode() < 0x80)
            ++i;
        if (i > start) {
            const qsizetype from = out.size();
            out.append(text.sliced(start, i - start));
            QChar *data = out.data() + from;
            for (qsizetype k = 0; k < i - start; ++k) {
                const char16_t c = data[k].unicode();
                if (c >= u'A' && c <= u'Z')
                    data[k] = QChar(char16_t(c + 32));
            }
        }
        if (i == size)
            break;
        start = i;
        while (i < size && text[i].unicode() >= 0x80)
            ++i;
        if (start > 0) {
            out.chop(1);
            --start;
        }
        out.append(fold(text.sliced(start, i - start)));
    }
    return out;
}

} // namespace

QString trimmedQuery(const QString &query)
{
    return query.trimmed();
}

QString searchText(const KnowledgeItem &item, const LibraryStructure &structure)
{
    QStringList parts {item.title, item.body, structure.path(item.sectionID)};
    if (item.tags)
        parts += *item.tags;
    if (item.relatedQuestions)
        parts += *item.relatedQuestions;
    return parts.join(QLatin1Char(' '));
}

QString folded(QStringView text)
{
    return foldForSearch(text);
}

QList<KnowledgeItem> results(const QList<KnowledgeItem> &items, const LibraryStructure &structure, const QString &query)
{
    if (trimmedQuery(query).isEmpty())
        return {};
    return KnowledgeSearchIndex(items, structure).results(query);
}

} // namespace brivane::KnowledgeSearch
