/*
 * Builds the session strategy from the settings and the library before an interview starts. It
 * resolves a question policy from the interview type and role only. Selected eligible items become
 * priority items when they are confirmed or when their title and tags share terms with the role
 * and job description. Scopes come from domain keywords found in the job text and from a known
 * company name. A digest is taken over the spec version, company, job text, interview type, resume
 * choice, every eligible item's fingerprint and the sorted priority ids.
 */
#include "core/policy/PreparationSelector.h"

#include "core/foundation/TextSearch.h"
#include "core/foundation/Uuid.h"
#include "core/library/ResumePolicy.h"
#include "core/modelservice/ContextTokens.h"
#include "core/policy/InterviewPolicySpec.h"
#include "core/policy/PersonalRetriever.h"

#include <algorithm>

namespace brivane {

namespace {

// ["a", "b"], with quotes, backslashes and line breaks inside elements escaped so that
// no element can pass for two.
QString listLiteral(const std::optional<QStringList> &values)
{
    // An absent list and an empty list both render as "[]". The backslash is escaped first, so the
    // backslashes added for quotes and line breaks are not doubled again.
    QStringList quoted;
    for (const QString &value : values.value_or(QStringList())) {
        QString escaped = value;
        escaped.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\t', QStringLiteral("\\t"));
        quoted.append(u'"' + escaped + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

QString fingerprintLine(const KnowledgeItem &item)
{
    // The fields are joined with ':' and are not escaped, and the body enters only as its digest.
    return QStringList {
        uuidUpper(item.id),
        item.selected ? QStringLiteral("true") : QStringLiteral("false"),
        item.title,
        item.category(),
        item.kind.value_or(QString()),
        listLiteral(item.tags),
        item.voicePreference.value_or(QStringLiteral("preserve")),
        item.sectionID ? uuidUpper(*item.sectionID) : QString(),
        listLiteral(item.relatedQuestions),
        item.directoryPath.value_or(QString()),
        ContextTokens::digest(QStringView(item.body)),
    }
        .join(u':');
}

QStringList scopesOf(const QString &jobText, const QString &company)
{
    QStringList scopes;
    const auto &domains = InterviewPolicySpec::domains();
    // A domain becomes a scope when any one of its keywords appears in the job text, compared
    // case-insensitively.
    for (auto it = domains.cbegin(); it != domains.cend(); ++it) {
        const bool touched = std::any_of(it.value().cbegin(), it.value().cend(),
            [&](const QString &keyword) { return localizedCaseInsensitiveContains(jobText, keyword); });
        if (touched)
            scopes.append(it.key());
    }
    const QString normalizedCompany = company.toLower().trimmed();
    // The company must match a listed name exactly once it is lower-cased and trimmed; partial
    // names add no scope.
    if (InterviewPolicySpec::companies().contains(normalizedCompany))
        scopes.append(QStringLiteral("company:") + normalizedCompany);
    return scopes;
}

} // namespace

SessionStrategy PreparationSelector::select(
    const Settings &settings, const QList<KnowledgeItem> &materials, const QSet<QUuid> &confirmed)
{
    // Which items are eligible depends on the selected resume.
    const QList<KnowledgeItem> eligible = ResumePolicy::eligible(materials, settings.selectedResumeID);
    const QuestionPolicy policy = QuestionPolicy::resolve(std::nullopt, QString(), settings.interviewType,
        settings.role, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const QString jobText = settings.role + u' ' + settings.jobDescription;

    const QSet<QString> jobTerms = PersonalRetriever::terms(jobText);
    QSet<QUuid> priorityIDs;
    QStringList lines;
    // Every eligible item adds its fingerprint line, selected or not, so toggling selection
    // changes the digest. Only selected items can become priority items.
    for (const KnowledgeItem &item : eligible) {
        lines.append(fingerprintLine(item));
        if (!item.selected)
            continue;
        const QString described = item.title + u' ' + item.tags.value_or(QStringList()).join(u' ');
        // Priority matching uses only the title and tags; unlike retrieval, it does not use
        // related questions or the body.
        if (confirmed.contains(item.id) || PersonalRetriever::terms(described).intersects(jobTerms))
            priorityIDs.insert(item.id);
    }
    // Sorting makes the digest independent of the order of the materials.
    std::sort(lines.begin(), lines.end());

    QStringList priorityTexts;
    // QSet iteration order is not defined, so the ids are sorted before they enter the digest.
    for (const QUuid &id : std::as_const(priorityIDs))
        priorityTexts.append(uuidUpper(id));
    std::sort(priorityTexts.begin(), priorityTexts.end());

    // The parts are concatenated without separators, with "no-resume" standing in when no resume
    // is selected.
    const QString digestInput = InterviewPolicySpec::version() + settings.company + jobText + settings.interviewType
        + (settings.selectedResumeID ? uuidUpper(*settings.selectedResumeID) : QStringLiteral("no-resume"))
        + lines.join(u'\n') + priorityTexts.join(QString());

    return SessionStrategy {
        policy, priorityIDs, scopesOf(jobText, settings.company), ContextTokens::digest(QStringView(digestInput))};
}

} // namespace brivane
