/*
 * Holds the fixed domain and role choice tables and filters the shared pack catalog for the
 * Explore shelf. A pack's section comes from its catalog kind, or the core section when it has
 * none. Both visiblePacks and domainChoices match that section exactly. The role and domain
 * filters are checked against lists in the pack's catalog, and an empty filter value means no
 * filtering on that field.
 */
#include "app/knowledge/ExploreShelf.h"

#include <QSet>

#include <algorithm>

namespace brivane {

namespace {

bool listed(const std::optional<QStringList> &list, const QString &value)
{
    // A missing list matches nothing, so a pack without a roles or domains list is hidden by any
    // non-empty filter on that field.
    return list && list->contains(value);
}

} // namespace

const QList<ExploreShelf::Choice> &ExploreShelf::domainTable()
{
    // Built once on first use. domainNames is derived from this table, so a label changed here
    // changes the name map too.
    static const QList<Choice> table {
        {QStringLiteral("ml-foundations"), QStringLiteral("ML foundations")},
        {QStringLiteral("search-recommendations"), QStringLiteral("Search & recommendations")},
        {QStringLiteral("ml-system-design"), QStringLiteral("ML system design")},
        {QStringLiteral("llm-agents"), QStringLiteral("LLM & agents")},
        {QStringLiteral("evaluation"), QStringLiteral("Evaluation & experimentation")},
        {QStringLiteral("post-training"), QStringLiteral("Post-training")},
        {QStringLiteral("infrastructure"), QStringLiteral("Infrastructure & reliability")},
        {QStringLiteral("engineering"), QStringLiteral("Practical engineering")},
        {QStringLiteral("technical-leadership"), QStringLiteral("Technical leadership")},
        {QStringLiteral("people-leadership"), QStringLiteral("People leadership")},
    };
    return table;
}

QHash<QString, QString> ExploreShelf::domainNames()
{
    QHash<QString, QString> names;
    for (const Choice &domain : domainTable())
        names.insert(domain.value, domain.label);
    return names;
}

const QList<ExploreShelf::Choice> &ExploreShelf::roleChoices()
{
    // The empty value stands for "All roles". visiblePacks skips the role filter when the role is
    // empty, so choosing it shows every role.
    static const QList<Choice> roles {
        {QString(), QStringLiteral("All roles")},
        {QStringLiteral("em"), QStringLiteral("Engineering Manager")},
        {QStringLiteral("senior-ic"), QStringLiteral("Senior IC")},
    };
    return roles;
}

QString ExploreShelf::kind(const SharedPack &pack)
{
    if (pack.catalog && pack.catalog->kind)
        return *pack.catalog->kind;
    return core;
}

QList<SharedPack> ExploreShelf::visiblePacks(
    const QList<SharedPack> &packs, const QString &section, const QString &role, const QString &domain)
{
    QList<SharedPack> out;
    for (const SharedPack &pack : packs) {
        if (kind(pack) != section)
            continue;
        // All three conditions must hold. For example, role "em" with domain "evaluation" keeps
        // only the section's packs whose catalog lists both.
        if (!role.isEmpty() && !(pack.catalog && listed(pack.catalog->roles, role)))
            continue;
        if (!domain.isEmpty() && !(pack.catalog && listed(pack.catalog->domains, domain)))
            continue;
        out.append(pack);
    }
    return out;
}

QList<ExploreShelf::Choice> ExploreShelf::domainChoices(
    const QList<SharedPack> &packs, const QString &section, const QHash<QString, QString> &names)
{
    QSet<QString> seen;
    QStringList slugs;
    for (const SharedPack &pack : packs) {
        // Only domains of packs in the current section are offered, whatever role or domain filter
        // is set.
        if (kind(pack) != section || !pack.catalog || !pack.catalog->domains)
            continue;
        for (const QString &slug : *pack.catalog->domains) {
            if (!seen.contains(slug)) {
                seen.insert(slug);
                slugs.append(slug);
            }
        }
    }
    // Sorts by slug, not by label, after removing duplicates. The empty "All domains" choice is
    // added before the sorted slugs and always comes first.
    std::sort(slugs.begin(), slugs.end());
    QList<Choice> out {{QString(), QStringLiteral("All domains")}};
    for (const QString &slug : slugs)
        out.append({slug, names.value(slug, slug)});
    return out;
}

} // namespace brivane
