/*
 * Checks how ResumePolicy picks out at most one resume. eligible keeps every selected item whose
 * kind is not exactly "resume", plus the chosen resume, in input order, and selected returns that
 * chosen item. The chosen id counts only when it names a selected item of kind "resume"; otherwise
 * both calls act as if no id were given.
 */
#include "core/library/ResumePolicy.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace resume_policy_test {

KnowledgeItem item(const char *title, bool selected, std::optional<QString> kind)
{
    KnowledgeItem k = KnowledgeItem::make(QString::fromLatin1(title), QString(), selected);
    k.kind = std::move(kind);
    return k;
}

QStringList titles(const QList<KnowledgeItem> &items)
{
    QStringList out;
    for (const auto &k : items)
        out.append(k.title);
    return out;
}

TEST(ResumePolicy, OnlyTheChosenSelectedResumePasses)
{
    const QString resume = QStringLiteral("resume");
    const QList<KnowledgeItem> items{
        item("story", true, std::nullopt),      item("cv-a", true, resume),
        item("note", true, QStringLiteral("note")), item("cv-b", true, resume),
        item("cv-off", false, resume),          item("unselected", false, std::nullopt),
        item("Resume-kind-case", true, QStringLiteral("Resume")),
    };
    // "Resume" differs in case from "resume", so that item counts as an ordinary selected item.
    const QStringList others{QStringLiteral("story"), QStringLiteral("note"), QStringLiteral("Resume-kind-case")};

    struct Case {
        std::optional<QUuid> id;
        QStringList eligible;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {std::nullopt, others, std::nullopt},
        {items[3].id, {QStringLiteral("story"), QStringLiteral("note"), QStringLiteral("cv-b"), QStringLiteral("Resume-kind-case")}, QStringLiteral("cv-b")},
        {items[4].id, others, std::nullopt},   // chosen resume not selected
        {items[2].id, others, std::nullopt},   // id names a non-resume item
        {QUuid::createUuid(), others, std::nullopt},
    };
    // The chosen cv-b keeps its input position between note and Resume-kind-case rather than
    // moving to the front.
    for (const Case &c : cases) {
        EXPECT_EQ(titles(ResumePolicy::eligible(items, c.id)), c.eligible);
        const auto chosen = ResumePolicy::selected(items, c.id);
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->title) : std::nullopt, c.chosen);
    }
}

} // namespace resume_policy_test
