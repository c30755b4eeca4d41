/*
 * Converts a knowledge row to and from the application's KnowledgeItem and to and from JSON. It
 * also checks a row against the client's upload limits and compares two rows' content loosely.
 * KnowledgeReplica builds rows with fromItem and uses sameContent to decide whether an entry
 * changed or conflicts. The comparison treats canonically equivalent Unicode text, absent and
 * empty lists, and an absent voice preference and "preserve" as equal.
 */
#include "core/sync/CloudKnowledge.h"

#include "core/foundation/TextUnits.h"

#include <algorithm>

namespace brivane {

namespace {

// Text counts as blank when trimSeparatorsAndControls leaves nothing of it.
bool blank(const QString &text)
{
    return trimSeparatorsAndControls(text).isEmpty();
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // The direct comparison comes first, so normalization only runs on differing text. After NFC
    // normalization, "é" written as one code point equals "e" followed by a combining acute
    // accent.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QStringList &a, const QStringList &b)
{
    // Sizes are checked first because this form of std::equal reads as many elements of b as a
    // has. Order matters, so ["a","b"] differs from ["b","a"].
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const QString &x, const QString &y) {
        return canonicallyEqual(x, y);
    });
}

bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two absent values are equal, one absent and one present differ, and two present values
    // compare their text.
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

bool oneOf(const QString &value, std::initializer_list<const char16_t *> allowed)
{
    // Exact, case-sensitive match against the literal list; "Story" is not "story".
    return std::any_of(
        allowed.begin(), allowed.end(), [&](const char16_t *candidate) { return value == QStringView(candidate); });
}

} // namespace

CloudKnowledge CloudKnowledge::fromItem(const KnowledgeItem &item)
{
    CloudKnowledge row;
    row.id = item.id;
    row.title = item.title;
    row.body = item.body;
    // The item decides the category; per the header, "story" when none is stored.
    row.category = item.category();
    row.kind = item.kind;
    row.tags = item.tags;
    row.voice_preference = item.voicePreference;
    row.section_id = item.sectionID;
    // Absent related questions stay absent, while a present list is trimmed with blank entries
    // removed. For example, [" a ", "  "] becomes ["a"], and a list of only blanks becomes an
    // empty but present list.
    if (item.relatedQuestions) {
        QStringList questions;
        for (const QString &question : *item.relatedQuestions) {
            QString trimmed = trimSeparatorsAndControls(question);
            if (!trimmed.isEmpty())
                questions.append(std::move(trimmed));
        }
        row.related_questions = std::move(questions);
    }
    return row;
}

KnowledgeItem CloudKnowledge::toItem(bool selected) const
{
    KnowledgeItem item;
    item.id = id;
    item.title = title;
    item.body = body;
    item.selected = selected;
    item.kind = kind;
    item.tags = tags;
    item.voicePreference = voice_preference;
    item.sectionID = section_id;
    item.relatedQuestions = related_questions;
    // The row's category goes to storedCategory. The stamps and archive time are not carried into
    // the item.
    item.storedCategory = category;
    return item;
}

bool CloudKnowledge::canUpload() const
{
    // Absent questions count as none, so they pass.
    const QStringList questions = related_questions.value_or(QStringList {});
    // A count limit, so 20 questions pass and 21 fail.
    if (questions.size() > maxRelatedQuestions)
        return false;
    for (const QString &question : questions) {
        // Question, title and body lengths count Unicode scalars, while tags count graphemes.
        if (blank(question) || scalarCount(question) > maxRelatedQuestionScalars)
            return false;
    }
    // An absent kind or voice preference passes; a present one must be one of the listed values
    // exactly.
    if (kind && !oneOf(*kind, {u"story", u"project", u"resume", u"reference", u"note"}))
        return false;
    if (voice_preference && !oneOf(*voice_preference, {u"preserve", u"light polish", u"outline"}))
        return false;
    const QStringList tagList = tags.value_or(QStringList {});
    if (tagList.size() > maxTags)
        return false;
    for (const QString &tag : tagList) {
        // A tag fails only when empty, not when blank, so " " passes this check.
        if (tag.isEmpty() || graphemeCount(tag) > maxTagCharacters)
            return false;
    }
    if (blank(title) || scalarCount(title) > maxTitleScalars)
        return false;
    if (blank(body) || scalarCount(body) > maxBodyScalars)
        return false;
    // Checked last, after every limit. The "story" that fromItem falls back to passes.
    return oneOf(category, {u"story", u"project", u"idea"});
}

bool CloudKnowledge::sameContent(const CloudKnowledge &other) const
{
    // An absent voice_preference counts as "preserve", so absent and "preserve" compare equal.
    const QString preserve = QStringLiteral("preserve");
    // ids and updated_at are ignored. Archive state counts only as present or absent, so two
    // different archive stamps still match. section_id is compared exactly.
    return section_id == other.section_id
        && canonicallyEqual(
            related_questions.value_or(QStringList {}), other.related_questions.value_or(QStringList {}))
        && canonicallyEqual(kind, other.kind)
        && canonicallyEqual(tags.value_or(QStringList {}), other.tags.value_or(QStringList {}))
        && canonicallyEqual(voice_preference.value_or(preserve), other.voice_preference.value_or(preserve))
        && canonicallyEqual(title, other.title) && canonicallyEqual(body, other.body)
        && canonicallyEqual(category, other.category) && archived_at.has_value() == other.archived_at.has_value();
}

QJsonObject CloudKnowledge::toJson() const
{
    QJsonObject o {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("category"), category},
    };
    // The four required fields above are always written; the optional ones go through putOptional.
    json::putOptional(o, QStringLiteral("updated_at"), updated_at);
    json::putOptional(o, QStringLiteral("archived_at"), archived_at);
    json::putOptional(o, QStringLiteral("kind"), kind);
    json::putOptional(o, QStringLiteral("tags"), tags);
    json::putOptional(o, QStringLiteral("voice_preference"), voice_preference);
    json::putOptional(o, QStringLiteral("section_id"), section_id);
    json::putOptional(o, QStringLiteral("related_questions"), related_questions);
    return o;
}

// Reads the same keys toJson writes; id and section_id are read as UUIDs.
JsonResult<CloudKnowledge> CloudKnowledge::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("CloudKnowledge"));
    CloudKnowledge k;
    k.id = r.uuid(QStringLiteral("id"));
    k.title = r.string(QStringLiteral("title"));
    k.body = r.string(QStringLiteral("body"));
    k.category = r.string(QStringLiteral("category"));
    k.updated_at = r.optString(QStringLiteral("updated_at"));
    k.archived_at = r.optString(QStringLiteral("archived_at"));
    k.kind = r.optString(QStringLiteral("kind"));
    k.tags = r.optStringList(QStringLiteral("tags"));
    k.voice_preference = r.optString(QStringLiteral("voice_preference"));
    k.section_id = r.optUuid(QStringLiteral("section_id"));
    k.related_questions = r.optStringList(QStringLiteral("related_questions"));
    return r.finish(std::move(k));
}

} // namespace brivane
