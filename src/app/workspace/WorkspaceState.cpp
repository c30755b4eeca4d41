/*
 * Pure mappings from plain values to the workspace window's choices. No function keeps state of
 * its own; sidebarSymbol only builds its fixed table once.
 */
#include "app/workspace/WorkspaceState.h"

#include <QHash>

#include "core/foundation/Uuid.h"

namespace brivane {

WorkspaceState::Start WorkspaceState::start(const QString &initialPage)
{
    if (initialPage == QStringLiteral("Account"))
        return {settings, accountSection};
    if (initialPage == QStringLiteral("Diagnostics"))
        return {settings, advancedSection};
    if (initialPage == QStringLiteral("My knowledge"))
        return {knowledge, accountSection};
    // Any other name passes through unchanged, and shownPage turns one that names no page into
    // Prepare.
    return {initialPage, accountSection};
}

QString WorkspaceState::shownPage(const QString &page)
{
    // Prepare itself, an empty string and any unknown name all fall through to the final return.
    if (page == explore || page == knowledge || page == history || page == settings)
        return page;
    return prepare;
}

bool WorkspaceState::showsReports(bool active, bool busy, qint64 unread)
{
    // A zero or negative unread count hides the banner, as do an active or busy session.
    return !active && !busy && unread > 0;
}

QString WorkspaceState::reportsText(qint64 unread)
{
    // For example, 3 gives "3 new conversation report(s) ready".
    return QString::number(unread) + reportsSuffix;
}

bool WorkspaceState::showsSetup(bool busy, const QString &progress)
{
    return busy && !progress.isEmpty();
}

bool WorkspaceState::showsError(const QString &error, const QString &permissionHelp)
{
    // An empty error never shows, and an error equal to the permission help is left to the
    // permission banner.
    return !error.isEmpty() && error != permissionHelp;
}

bool WorkspaceState::showsPermission(const QString &permissionHelp)
{
    return !permissionHelp.isEmpty();
}

bool WorkspaceState::loadsPreparation(bool active, const QString &page)
{
    return !active && (page == prepare || page == knowledge);
}

QString WorkspaceState::preparationKey(const std::optional<QUuid> &user, const QString &page, bool active)
{
    // Signed out, idle on Prepare, this gives "-Prepare-false". A change of user, page or activity
    // gives a new key.
    return (user ? uuidUpper(*user) : QString()) + u'-' + page + u'-'
        + (active ? QStringLiteral("true") : QStringLiteral("false"));
}

QString WorkspaceState::footer(const QString &version)
{
    // An empty version falls back to defaultVersion.
    return QStringLiteral("Technical preview\nNative Linux · v") + (version.isEmpty() ? defaultVersion : version);
}

QString WorkspaceState::sidebarSymbol(const QString &page)
{
    static const QHash<QString, QString> symbols {{prepare, QStringLiteral("list.clipboard")},
        {explore, QStringLiteral("safari")}, {knowledge, QStringLiteral("book")},
        {history, QStringLiteral("clock.arrow.circlepath")}, {settings, QStringLiteral("gearshape")}};
    // A page without an entry, such as Sign in, gets an empty symbol.
    return symbols.value(page);
}

} // namespace brivane
