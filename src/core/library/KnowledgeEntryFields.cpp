/*
 * Maps a KnowledgeItem's stored fields to what the knowledge reader and editor show, and parses
 * the editor's text back into fields. The material type is read from kind, else from the category,
 * and setMaterialType writes both so the pair stays consistent. The option lists are built once in
 * function-local statics and returned by reference. Tags and related questions round-trip through
 * text joined by commas and by line feeds.
 */
#include "core/library/KnowledgeEntryFields.h"

#include "core/foundation/TextUnits.h"

namespace brivane::KnowledgeEntryFields {

namespace {

// The count at which parseTags stops keeping tags.
constexpr qsizetype maxTags = 20;

} // namespace

QString displayTitle(const KnowledgeItem &item)
{
    return item.title.isEmpty() ? QStringLiteral("Untitled entry") : item.title;
}

QString materialType(const KnowledgeItem &item)
{
    if (item.kind)
        return *item.kind;
    const QString category = item.category();
    // For example, no kind and category "idea" gives "note", while "story" stays "story".
    return category == u"idea" ? QStringLiteral("note") : category;
}

QString capitalized(const QString &text)
{
    // Lower-casing everything first means only word starts end up upper case: "LIGHT polish"
    // becomes "Light Polish".
    QString out = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Only white space starts a new word; punctuation does not, so "re-use" becomes "Re-use".
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            out[i] = c.toUpper();
            wordStart = false;
        }
    }
    return out;
}

void setMaterialType(KnowledgeItem &item, const QString &value)
{
    item.kind = value;
    // Only "story" and "project" are categories of their own; every other kind, "resume" included,
    // is stored under "idea".
    if (value == u"story" || value == u"project")
        item.setCategory(value);
    else
        item.setCategory(QStringLiteral("idea"));
}

const QList<Option> &materialTypes()
{
    // Built on the first call; each label comes from capitalized, so "resume" is shown as
    // "Resume".
    static const QList<Option> options = [] {
        QList<Option> list;
        for (const char *value : {"story", "project", "resume", "reference", "note"})
            list.append({QString::fromLatin1(value), capitalized(QString::fromLatin1(value))});
        return list;
    }();
    return options;
}

QString wording(const KnowledgeItem &item)
{
    return item.voicePreference.value_or(QStringLiteral("preserve"));
}

QString wordingLabel(const KnowledgeItem &item)
{
    const QString value = wording(item);
    // A linear lookup over the three wordings; when nothing matches, the first option is the
    // fallback.
    for (const Option &option : wordings()) {
        if (option.value == value)
            return option.label;
    }
    return wordings().constFirst().label;
}

const QList<Option> &wordings()
{
    static const QList<Option> options{
        {QStringLiteral("preserve"), QStringLiteral("Preserve my voice")},
        {QStringLiteral("light polish"), QStringLiteral("Light polish")},
        {QStringLiteral("outline"), QStringLiteral("Outline")},
    };
    return options;
}

QStringList parseTags(const QString &text)
{
    QStringList tags;
    // SkipEmptyParts drops only pieces with nothing between the commas; a piece of spaces is
    // dropped after trimming, so " a, ,b,,c" gives a, b and c.
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tag = trimSpacesAndTabs(piece);
        if (tag.isEmpty())
            continue;
        tags.append(tag);
        // The limit counts only kept tags, so empty pieces never use up any of the twenty places.
        if (tags.size() == maxTags)
            break;
    }
    return tags;
}

QString tagsText(const KnowledgeItem &item)
{
    return item.tags ? item.tags->join(QStringLiteral(", ")) : QString();
}

QStringList parseQuestions(const QString &text)
{
    // KeepEmptyParts keeps blank lines, so "a\n\nb" yields three questions, one of them empty, and
    // questionsText joins them back unchanged.
    return text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

QString questionsText(const KnowledgeItem &item)
{
    return item.relatedQuestions ? item.relatedQuestions->join(QLatin1Char('\n')) : QString();
}

QString liveConversationsLabel(const KnowledgeItem &item)
{
    return item.selected ? QStringLiteral("Included") : QStringLiteral("Not included");
}

bool isResume(const KnowledgeItem &item)
{
    return materialType(item) == u"resume";
}

QString categoryLabel(const QString &category)
{
    // Any category other than story or project, an unknown one included, reads as "Idea & note".
    if (category == u"story")
        return QStringLiteral("Personal story");
    if (category == u"project")
        return QStringLiteral("Project deep dive");
    return QStringLiteral("Idea & note");
}

} // namespace brivane::KnowledgeEntryFields
