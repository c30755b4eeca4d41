/*
 * Chooses the user's own knowledge items for one question and renders them as context sections.
 * retrieve first filters by question type. It then turns the question and each item into term sets
 * with terms() and scores each item by term overlap, counting metadata overlap twice more. Capped
 * bonuses are added for strategy priority, earlier use and a directory-path match. The candidates
 * are then sorted and taken in order while a token budget allows. The top item is always included;
 * when it is very long, an excerpt of its best-matching chunks replaces its body.
 */
#include "core/policy/PersonalRetriever.h"

#include "core/context/ContextBuilder.h"
#include "core/foundation/TextSearch.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/foundation/WordTokens.h"
#include "core/modelservice/ContextTokens.h"

#include <algorithm>
#include <array>

namespace brivane {

namespace {

// Only the first item may be excerpted, and only from this size on.
constexpr qint64 excerptFromTokens = 12001;
// The chunk size, in estimated tokens, that excerpt() splits a long body into.
constexpr qint64 excerptChunkTokens = 1000;
// The number of top-scoring chunks kept, in addition to the first and last chunk.
constexpr qsizetype excerptBestChunks = 3;
// A section's priority is this base plus its score capped at the range below, so priorities fall
// between 650 and 750.
constexpr qint64 sectionBasePriority = 650;
constexpr qint64 sectionPriorityRange = 100;

// These words are compared against lower-cased tokens in terms(). Short entries such as "how" or
// "and" are listed because they would pass the three-grapheme minimum.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words {
        QStringLiteral("about"),
        QStringLiteral("tell"),
        QStringLiteral("your"),
        QStringLiteral("you"),
        QStringLiteral("have"),
        QStringLiteral("with"),
        QStringLiteral("that"),
        QStringLiteral("this"),
        QStringLiteral("what"),
        QStringLiteral("when"),
        QStringLiteral("were"),
        QStringLiteral("would"),
        QStringLiteral("could"),
        QStringLiteral("should"),
        QStringLiteral("from"),
        QStringLiteral("they"),
        QStringLiteral("their"),
        QStringLiteral("then"),
        QStringLiteral("than"),
        QStringLiteral("into"),
        QStringLiteral("time"),
        QStringLiteral("example"),
        QStringLiteral("question"),
        QStringLiteral("please"),
        QStringLiteral("interview"),
        QStringLiteral("explain"),
        QStringLiteral("describe"),
        QStringLiteral("how"),
        QStringLiteral("why"),
        QStringLiteral("and"),
        QStringLiteral("the"),
        QStringLiteral("for"),
        QStringLiteral("are"),
        QStringLiteral("was"),
        QStringLiteral("our"),
    };
    return words;
}

// When a text mentions any member of a group, terms() adds every member, so English and Chinese
// wordings match each other. Matching is substring containment, so "mentors" triggers the coaching
// group through "mentor".
const std::array<QStringList, 8> &aliasGroups()
{
    static const std::array<QStringList, 8> groups {
        QStringList {QStringLiteral("conflict"), QStringLiteral("disagreement"), QStringLiteral("disagree"),
            QStringLiteral("分歧"), QStringLiteral("冲突")},
        QStringList {QStringLiteral("coaching"), QStringLiteral("mentoring"), QStringLiteral("mentor"),
            QStringLiteral("培养"), QStringLiteral("辅导")},
        QStringList {QStringLiteral("failure"), QStringLiteral("failed"), QStringLiteral("mistake"),
            QStringLiteral("失败"), QStringLiteral("错误")},
        QStringList {
            QStringLiteral("feedback"), QStringLiteral("performance"), QStringLiteral("反馈"), QStringLiteral("绩效")},
        QStringList {QStringLiteral("leadership"), QStringLiteral("managed"), QStringLiteral("management"),
            QStringLiteral("团队"), QStringLiteral("管理")},
        QStringList {QStringLiteral("evaluation"), QStringLiteral("eval"), QStringLiteral("评估")},
        QStringList {
            QStringLiteral("posttraining"), QStringLiteral("dpo"), QStringLiteral("sft"), QStringLiteral("后训练")},
        QStringList {
            QStringLiteral("search"), QStringLiteral("retrieval"), QStringLiteral("检索"), QStringLiteral("搜索")},
    };
    return groups;
}

// toUcs4 yields whole code points, so a character outside the BMP is tested as one scalar and not
// as two surrogates.
bool hasCjk(const QString &word)
{
    const QList<uint> scalars = word.toUcs4();
    return std::any_of(scalars.cbegin(), scalars.cend(), [](uint scalar) { return isCjkScalar(char32_t(scalar)); });
}

// Only these four question types use personal material. Every other type gets an empty retrieval.
bool retrievesPersonalMaterial(QuestionType type)
{
    return type == QuestionType::behavioral || type == QuestionType::project || type == QuestionType::motivation
        || type == QuestionType::mixed;
}

// Both arguments are sets, so each shared term counts once, however often it appears in the source
// text.
qsizetype sharedCount(const QSet<QString> &terms, const QSet<QString> &questionTerms)
{
    return std::count_if(
        questionTerms.cbegin(), questionTerms.cend(), [&](const QString &term) { return terms.contains(term); });
}

// The first and last chunk and the chunks that share the most terms with the question,
// in body order.
QString excerpt(const QString &body, const QSet<QString> &questionTerms)
{
    // Example: a body split into 20 chunks whose best matches are chunks 7, 3 and 12 keeps {0, 3,
    // 7, 12, 19}. A body of two chunks keeps just {0, 1} after duplicates are removed.
    const QStringList chunks = ContextBuilder::chunk(body, excerptChunkTokens);
    QList<qsizetype> order(chunks.size());
    QList<qsizetype> shared(chunks.size());
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        order[i] = i;
        shared[i] = sharedCount(PersonalRetriever::terms(chunks.at(i)), questionTerms);
    }
    // Ties keep the earlier chunk.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return shared[a] > shared[b]; });
    // mid() returns fewer than three indices when there are fewer chunks.
    QList<qsizetype> kept = order.mid(0, excerptBestChunks);
    // This guard matters on an empty chunk list, where size() - 1 would be -1.
    if (!chunks.isEmpty()) {
        kept.append(0);
        kept.append(chunks.size() - 1);
    }
    // Sorting restores body order, and std::unique needs duplicates next to each other before it
    // can remove them.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    QStringList parts;
    for (qsizetype index : std::as_const(kept))
        parts.append(chunks.at(index));
    // The marker is placed between every pair of kept chunks, even consecutive ones such as 0 and
    // 1.
    return QStringLiteral("EXCERPT ONLY; missing conditions or outcomes may change its meaning. Do not infer absent "
                          "facts.\n")
        + parts.join(QStringLiteral("\n[omitted passage]\n"));
}

// `item` points into the list passed to retrieve and is valid only during that call. `idText` is
// the upper-case id used for labels and for breaking ties.
struct Candidate {
    const KnowledgeItem *item = nullptr;
    QString idText;
    bool previous = false;
    double score = 0;
};

ContextSection sectionFor(const Candidate &candidate, const QString &taken)
{
    const KnowledgeItem &item = *candidate.item;
    // Kind falls back to the item's category. Wording preference defaults to "preserve", the same
    // default the fingerprint uses.
    const QString text = QStringLiteral("Personal material [") + candidate.idText + QStringLiteral("] ") + item.title
        + QStringLiteral("\nKind: ") + item.kind.value_or(item.category()) + QStringLiteral(". Wording preference: ")
        + item.voicePreference.value_or(QStringLiteral("preserve"))
        + QStringLiteral(". Private ownership does not prove personal experience.\n") + taken;
    // The score is capped at 100 and truncated toward zero, so a score of 7.9 gives priority 657.
    const auto added = static_cast<qint64>(std::min(candidate.score, double(sectionPriorityRange)));
    return ContextSection {
        QStringLiteral("knowledge:") + candidate.idText, text, sectionBasePriority + added, false, candidate.idText};
}

} // namespace

QSet<QString> PersonalRetriever::terms(const QString &text)
{
    QSet<QString> result;
    const QStringList words = wordTokens(text.toLower());
    for (const QString &word : words) {
        // A CJK token such as "团队" (two graphemes) is kept; a Latin token such as "me" is dropped.
        const qsizetype minimum = hasCjk(word) ? 2 : 3;
        if (graphemeCount(word) >= minimum && !stopWords().contains(word))
            result.insert(word);
    }
    for (const QStringList &group : aliasGroups()) {
        const bool mentioned = std::any_of(group.cbegin(), group.cend(),
            [&](const QString &alias) { return localizedCaseInsensitiveContains(text, alias); });
        if (mentioned) {
            for (const QString &alias : group)
                result.insert(alias);
        }
    }
    return result;
}

PersonalRetrieval PersonalRetriever::retrieve(const QList<KnowledgeItem> &items, const QString &question,
    const QuestionPolicy &policy, const SessionStrategy &strategy, const QSet<QUuid> &previousIDs)
{
    const QuestionType type = policy.type;
    // Other types return no sections, only a detail line naming the type.
    if (!retrievesPersonalMaterial(type))
        return PersonalRetrieval {{}, {}, QStringLiteral("No personal retrieval for ") + rawValue(type)};

    const QSet<QString> questionTerms = terms(question);
    const bool introduction = question.toLower().contains(u"tell me about yourself");
    // For behavioral and project questions, only story, project and resume kinds are considered.
    const bool storiesOnly = type == QuestionType::behavioral || type == QuestionType::project;

    QList<Candidate> candidates;
    for (const KnowledgeItem &item : items) {
        // An item whose kind is exactly "resume" is skipped. One with no kind whose category is
        // "resume" can still pass the storiesOnly filter below.
        if (!item.selected || item.kind == QStringLiteral("resume"))
            continue;
        if (storiesOnly) {
            const QString kind = item.kind.value_or(item.category());
            if (kind != u"story" && kind != u"project" && kind != u"resume")
                continue;
        }
        const QString described = item.title + u' ' + item.tags.value_or(QStringList()).join(u' ') + u' '
            + item.relatedQuestions.value_or(QStringList()).join(u' ');
        const QSet<QString> metaTerms = terms(described);
        const QSet<QString> allTerms = metaTerms + terms(item.body);
        const qsizetype overlap = sharedCount(allTerms, questionTerms);
        const qsizetype metaOverlap = sharedCount(metaTerms, questionTerms);
        const bool introductionMatch = introduction
            && (metaTerms.contains(QStringLiteral("resume")) || metaTerms.contains(QStringLiteral("introduction")));
        const bool previous = previousIDs.contains(item.id);
        // An item stays a candidate only if it shares a term, matches an introduction question, or
        // was used before.
        if (overlap == 0 && !introductionMatch && !previous)
            continue;

        // Example: 3 shared terms, 2 of them from metadata, gives 3 + 2·2 = 7. The priority bonus
        // is min(1.05, 1) = 1, the previous bonus min(2.1, 2) = 2 and the path bonus min(0.7, 0.5)
        // = 0.5, for 10.5. A previous item with base 0 gets no bonus.
        const double base = (introductionMatch ? 2 : 0) + double(overlap) + 2 * double(metaOverlap);
        double bonus = 0;
        if (strategy.priorityIDs.contains(item.id))
            bonus += std::min(0.15 * base, 1.0);
        if (previous)
            bonus += std::min(0.3 * base, 2.0);
        if (terms(item.directoryPath.value_or(QString())).intersects(questionTerms))
            bonus += std::min(0.1 * base, 0.5);
        candidates.append(Candidate {&item, uuidUpper(item.id), previous, base + bonus});
    }

    // Ranking puts previously used items first, then higher scores, then the ascending id text, so
    // equal inputs always give the same order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.previous != b.previous)
            return a.previous;
        if (a.score != b.score)
            return a.score > b.score;
        return a.idText < b.idText;
    });

    const qsizetype maxItems = type == QuestionType::behavioral ? 2 : 3;
    const qint64 budget = type == QuestionType::project ? 6000 : 4000;
    PersonalRetrieval retrieval;
    QStringList selected;
    qint64 used = 0;
    // Only the first maxItems candidates are examined. A candidate skipped for budget does not let
    // a lower-ranked one in.
    for (qsizetype i = 0; i < std::min(maxItems, candidates.size()); ++i) {
        const Candidate &candidate = candidates.at(i);
        const QString &body = candidate.item->body;
        const qint64 estimate = ContextTokens::estimate(body);
        QString taken;
        if (i == 0) {
            // The best item is always taken, if need be as an excerpt.
            taken = estimate >= excerptFromTokens ? excerpt(body, questionTerms) : body;
        } else {
            // std::max guards against a first item larger than the budget, which would make the
            // remainder negative. Example: for a project question whose first item uses 5000
            // tokens, a 1200-token second item exceeds the remaining 1000 and is skipped.
            if (estimate > std::max<qint64>(0, budget - used))
                continue;
            taken = body;
        }
        // The budget counts the text actually taken, so an excerpted first item counts at its
        // excerpt size.
        used += ContextTokens::estimate(taken);
        retrieval.sections.append(sectionFor(candidate, taken));
        retrieval.ids.append(candidate.item->id);
        selected.append(candidate.idText);
    }
    retrieval.detail = QStringLiteral("Policy ") + rawValue(type) + QStringLiteral("; ")
        + QString::number(candidates.size()) + QStringLiteral(" relevant candidates; selected ")
        + selected.join(QStringLiteral(", ")) + QStringLiteral("; one-pass ranking, bounded priority bonus");
    return retrieval;
}

} // namespace brivane
