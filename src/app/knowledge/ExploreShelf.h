#pragma once

#include "app/knowledge/SharedPack.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// The bookshelf's filters: which packs a section, role and domain show, and which
// domains the domain picker offers.
struct ExploreShelf {
    // A value of a picker and the text it is shown with.
    struct Choice {
        QString value;
        QString label;

        bool operator==(const Choice &) const = default;
    };

    static inline const QString core = QStringLiteral("core");
    static inline const QString company = QStringLiteral("company");

    // The known domains, slug and display name, in the order of their table.
    [[nodiscard]] static const QList<Choice> &domainTable();
    // Display names by slug.
    [[nodiscard]] static QHash<QString, QString> domainNames();
    // The role picker: all roles (empty value), then each role.
    [[nodiscard]] static const QList<Choice> &roleChoices();

    // "core" or "company"; a pack without a catalog block or kind is a core-skills book.
    [[nodiscard]] static QString kind(const SharedPack &pack);
    // The packs of `packs`, in their order, of the section that serve the role and domain
    // (an empty role or domain lets every pack through).
    [[nodiscard]] static QList<SharedPack> visiblePacks(
        const QList<SharedPack> &packs, const QString &section, const QString &role, const QString &domain);
    // All domains (empty value) first, then every distinct domain of a pack of the section,
    // by slug, each under its display name or, when it has none, its slug. The role filter
    // does not narrow them.
    [[nodiscard]] static QList<Choice> domainChoices(
        const QList<SharedPack> &packs, const QString &section, const QHash<QString, QString> &names);
};

} // namespace brivane
