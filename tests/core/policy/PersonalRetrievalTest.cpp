#include "core/modelservice/ContextTokens.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace personal_retrieval_test {

QUuid id(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
}

KnowledgeItem item(int n, const char *title, const char *body, std::optional<QString> kind = QStringLiteral("story"))
{
    KnowledgeItem entry = KnowledgeItem::make(QString::fromUtf8(title), QString::fromUtf8(body), true);
    entry.id = id(n);
    entry.kind = std::move(kind);
    return entry;
}

QuestionPolicy policyOf(QuestionType type)
{
    return QuestionPolicy::make(type, QStringLiteral("general"), QStringLiteral("none"), QStringLiteral("none"));
}

PersonalRetrieval retrieve(const QList<KnowledgeItem> &items, const char *question, QuestionType type,
    const QSet<QUuid> &previous = {}, const QSet<QUuid> &priority = {})
{
    SessionStrategy strategy;
    strategy.priorityIDs = priority;
    return PersonalRetriever::retrieve(items, QString::fromUtf8(question), policyOf(type), strategy, previous);
}

TEST(PersonalRetriever, Terms)
{
    EXPECT_EQ(
        PersonalRetriever::terms(QStringLiteral("Tell me about a time you resolved a CONFLICT with your manager.")),
        (QSet<QString> {QStringLiteral("resolved"), QStringLiteral("conflict"), QStringLiteral("manager"),
            QStringLiteral("disagreement"), QStringLiteral("disagree"), QStringLiteral("分歧"),
            QStringLiteral("冲突")}));
    // Aliases are added even when short; post-training splits into words.
    EXPECT_EQ(PersonalRetriever::terms(QStringLiteral("SFT, post-training")),
        (QSet<QString> {QStringLiteral("sft"), QStringLiteral("post"), QStringLiteral("training"),
            QStringLiteral("posttraining"), QStringLiteral("dpo"), QStringLiteral("后训练")}));
    EXPECT_TRUE(PersonalRetriever::terms(QStringLiteral("Evaluation")).contains(QStringLiteral("eval")));
    EXPECT_TRUE(PersonalRetriever::terms(QStringLiteral("Why? How... and the")).isEmpty());

    // Chinese is split into dictionary words, not single ideographs; one-character words drop.
    const QSet<QString> chinese = PersonalRetriever::terms(QStringLiteral("你如何处理团队冲突"));
    EXPECT_TRUE(chinese.contains(QStringLiteral("处理")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("团队")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("冲突")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("management"))); // alias of 团队
    EXPECT_FALSE(chinese.contains(QStringLiteral("你")));
}

TEST(PreparationSelector, PolicyScopesAndPriorities)
{
    Settings settings;
    settings.company = QStringLiteral("  OpenAI \n");
    settings.role = QStringLiteral("Staff Engineer");
    settings.interviewType = QStringLiteral("Behavioral");
    settings.jobDescription = QStringLiteral("Own RLHF pipelines, ranking and agent tooling for kubernetes.");
    const KnowledgeItem kubernetes = item(1, "Kubernetes migration", "");
    const KnowledgeItem confirmed = item(2, "Team offsite", "");
    KnowledgeItem tagged = item(3, "Offsite", "");
    tagged.tags = QStringList {QStringLiteral("pipelines")};
    KnowledgeItem unselected = item(4, "Kubernetes", "");
    unselected.selected = false;
    const KnowledgeItem other = item(5, "Cooking", "");

    const SessionStrategy strategy
        = PreparationSelector::select(settings, {kubernetes, confirmed, tagged, unselected, other}, {id(2), id(4)});
    EXPECT_EQ(strategy.policy,
        QuestionPolicy::make(
            QuestionType::behavioral, QStringLiteral("ic"), QStringLiteral("none"), QStringLiteral("none")));
    EXPECT_EQ(strategy.preferredScopes,
        (QStringList {QStringLiteral("llm-agents"), QStringLiteral("post-training"),
            QStringLiteral("search-recommendations"), QStringLiteral("company:openai")}));
    EXPECT_EQ(strategy.priorityIDs, (QSet<QUuid> {id(1), id(2), id(3)}));
    EXPECT_EQ(strategy.fingerprint.size(), 64);

    settings.company = QStringLiteral("Open AI");
    settings.jobDescription.clear();
    EXPECT_TRUE(PreparationSelector::select(settings, {}, {}).preferredScopes.isEmpty());
}

TEST(PreparationSelector, FingerprintFollowsEveryInput)
{
    Settings settings;
    settings.company = QStringLiteral("Acme");
    KnowledgeItem story = item(1, "Launch", "We shipped.");
    const KnowledgeItem project = item(2, "Search", "Ranking work.", QStringLiteral("project"));
    KnowledgeItem hidden = item(3, "Hidden", "x");
    hidden.selected = false;
    const QString base = PreparationSelector::select(settings, {story, project, hidden}, {}).fingerprint;

    // The library's order and items that cannot enter the conversation do not matter.
    EXPECT_EQ(PreparationSelector::select(settings, {project, story, hidden}, {}).fingerprint, base);
    KnowledgeItem renamedHidden = hidden;
    renamedHidden.title = QStringLiteral("Renamed");
    EXPECT_EQ(PreparationSelector::select(settings, {story, project, renamedHidden}, {}).fingerprint, base);

    KnowledgeItem reworded = story;
    reworded.voicePreference = QStringLiteral("outline");
    EXPECT_NE(PreparationSelector::select(settings, {reworded, project, hidden}, {}).fingerprint, base);
    KnowledgeItem edited = story;
    edited.body += u'!';
    EXPECT_NE(PreparationSelector::select(settings, {edited, project, hidden}, {}).fingerprint, base);
    KnowledgeItem retagged = story;
    retagged.tags = QStringList {QStringLiteral("a\", \"b")};
    KnowledgeItem twoTags = story;
    twoTags.tags = QStringList {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_NE(PreparationSelector::select(settings, {retagged, project}, {}).fingerprint,
        PreparationSelector::select(settings, {twoTags, project}, {}).fingerprint);
    EXPECT_NE(PreparationSelector::select(settings, {story, project, hidden}, {id(1)}).fingerprint, base);
    Settings otherRole = settings;
    otherRole.role = QStringLiteral("Designer");
    EXPECT_NE(PreparationSelector::select(otherRole, {story, project, hidden}, {}).fingerprint, base);
}

TEST(PersonalRetriever, OnlyPersonalQuestionsRetrieve)
{
    const QList<KnowledgeItem> items {item(1, "Cache rewrite", "We rewrote the cache.")};
    const PersonalRetrieval none = retrieve(items, "How does the cache work?", QuestionType::coding);
    EXPECT_TRUE(none.sections.isEmpty());
    EXPECT_TRUE(none.ids.isEmpty());
    EXPECT_EQ(none.detail, QStringLiteral("No personal retrieval for coding"));
    EXPECT_EQ(retrieve(items, "Cache rewrite?", QuestionType::motivation).ids, QList<QUuid> {id(1)});
}

TEST(PersonalRetriever, Candidates)
{
    KnowledgeItem unselected = item(1, "Cache outage", "cache outage");
    unselected.selected = false;
    const KnowledgeItem resume = item(2, "Cache outage", "cache outage", QStringLiteral("resume"));
    const KnowledgeItem note = item(3, "Cache outage", "cache outage", QStringLiteral("note"));
    KnowledgeItem filedProject = item(4, "Cache outage", "cache outage", std::nullopt);
    filedProject.setCategory(QStringLiteral("project"));
    const KnowledgeItem story = item(5, "Cache outage", "cache outage");
    const QList<KnowledgeItem> items {unselected, resume, note, filedProject, story};

    EXPECT_EQ(
        retrieve(items, "Describe the cache outage", QuestionType::behavioral).ids, (QList<QUuid> {id(4), id(5)}));
    // Other personal questions take notes too, never resumes or unselected items.
    EXPECT_EQ(
        retrieve(items, "Describe the cache outage", QuestionType::mixed).ids, (QList<QUuid> {id(3), id(4), id(5)}));

    // "Tell me about yourself" reaches material marked as an introduction without overlap.
    KnowledgeItem intro = item(6, "About me", "Ten years of backend work.", QStringLiteral("project"));
    intro.tags = QStringList {QStringLiteral("introduction")};
    KnowledgeItem filedResume = item(7, "Resume", "Backend engineer.", std::nullopt);
    filedResume.setCategory(QStringLiteral("resume"));
    const KnowledgeItem kindResume = item(8, "Resume", "Backend engineer.", QStringLiteral("resume"));
    const PersonalRetrieval yourself
        = retrieve({intro, filedResume, kindResume}, "Tell me about yourself", QuestionType::behavioral);
    EXPECT_EQ(yourself.ids, (QList<QUuid> {id(6), id(7)}));
    EXPECT_EQ(yourself.sections.at(0).priority, 652); // introduction match only: base 2
    EXPECT_EQ(yourself.detail,
        QStringLiteral("Policy behavioral; 2 relevant candidates; selected "
                       "00000000-0000-4000-8000-000000000006, "
                       "00000000-0000-4000-8000-000000000007; one-pass ranking, bounded "
                       "priority bonus"));
}

TEST(PersonalRetriever, RankingAndSections)
{
    KnowledgeItem strong = item(1, "Kafka lag incident", "Consumer lag grew.");
    strong.voicePreference = QStringLiteral("light polish");
    const KnowledgeItem tieLate = item(9, "Other", "kafka");
    const KnowledgeItem tieEarly = item(3, "Other", "kafka");
    const KnowledgeItem usedBefore = item(7, "Unrelated", "nothing shared");
    const PersonalRetrieval ranked = retrieve(
        {tieLate, strong, tieEarly, usedBefore}, "Tell me about the kafka lag incident", QuestionType::mixed, {id(7)});
    // Items used before come first, then higher scores, then the id text.
    EXPECT_EQ(ranked.ids, (QList<QUuid> {id(7), id(1), id(3)}));
    EXPECT_EQ(ranked.sections.at(0).priority, 650); // base 0
    const ContextSection &section = ranked.sections.at(1);
    EXPECT_EQ(section.id, QStringLiteral("knowledge:00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(section.knowledgeID, QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_FALSE(section.isProtected);
    EXPECT_EQ(section.priority, 659); // 3 shared terms, all in the title: 3 + 2 × 3
    EXPECT_EQ(section.text,
        QStringLiteral("Personal material [00000000-0000-4000-8000-000000000001] Kafka lag "
                       "incident\nKind: story. Wording preference: light polish. Private "
                       "ownership does not prove personal experience.\nConsumer lag grew."));
    EXPECT_TRUE(ranked.detail.startsWith(QStringLiteral("Policy mixed; 4 relevant candidates; selected ")));

    // Behavioral questions take two items.
    EXPECT_EQ(retrieve({tieLate, strong, tieEarly}, "kafka lag incident", QuestionType::behavioral).ids.size(), 2);
}

TEST(PersonalRetriever, BoundedBonuses)
{
    // Three shared body terms, used before: 3 + 0.9 gives priority 653.
    const KnowledgeItem three = item(1, "Story", "redis eviction latency");
    EXPECT_EQ(retrieve({three}, "redis eviction latency", QuestionType::mixed, {id(1)}).sections.at(0).priority, 653);
    // Priority bonus (at most 1) and directory bonus (at most 0.5).
    KnowledgeItem filed = three;
    filed.directoryPath = QStringLiteral("Stories → Redis");
    EXPECT_EQ(retrieve({filed}, "redis eviction latency", QuestionType::mixed, {}, {id(1)}).sections.at(0).priority,
        653); // 3 + 0.45 + 0.3
    // The added part is capped at 100.
    QString words;
    for (int i = 0; i < 40; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    KnowledgeItem large = item(2, "", "");
    large.title = words;
    EXPECT_EQ(
        PersonalRetriever::retrieve({large}, words, policyOf(QuestionType::mixed), {}, {}).sections.at(0).priority,
        750);
}

TEST(PersonalRetriever, LongFirstItemBecomesAnExcerpt)
{
    QStringList lines;
    for (int i = 0; i < 600; ++i)
        lines.append(
            QStringLiteral("line %1 alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu").arg(i));
    lines.first() = QStringLiteral("FIRST-LINE opening");
    lines.last() = QStringLiteral("LAST-LINE closing");
    lines[300] = QStringLiteral("the zookeeper cut-over happened here");
    KnowledgeItem huge = item(1, "Zookeeper migration", "", QStringLiteral("project"));
    huge.body = lines.join(u'\n');
    ASSERT_GE(ContextTokens::estimate(huge.body), 12001);

    // Ranked second and third (equal scores, id order): too big for the rest, then small enough.
    const KnowledgeItem tooBig = item(2, "Other", QString(QStringLiteral("migration ") + QString(9000, u'x')).toUtf8());
    const KnowledgeItem fits = item(3, "Other", "migration notes");

    const PersonalRetrieval retrieval
        = retrieve({fits, tooBig, huge}, "Tell me about the zookeeper migration project", QuestionType::project);
    EXPECT_EQ(retrieval.ids, (QList<QUuid> {id(1), id(3)}));
    const QString text = retrieval.sections.at(0).text;
    const QString body = text.mid(text.indexOf(u'\n', text.indexOf(u'\n') + 1) + 1);
    EXPECT_TRUE(
        body.startsWith(QStringLiteral("EXCERPT ONLY; missing conditions or outcomes may change its meaning. Do "
                                       "not infer absent facts.\nFIRST-LINE opening\n")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("\nLAST-LINE closing")));
    EXPECT_TRUE(body.contains(QStringLiteral("the zookeeper cut-over happened here")));
    EXPECT_TRUE(body.contains(QStringLiteral("\n[omitted passage]\n")));
    EXPECT_FALSE(body.contains(QStringLiteral("line 200 ")));
    EXPECT_LT(ContextTokens::estimate(body), 6000);
}

} // namespace personal_retrieval_test
