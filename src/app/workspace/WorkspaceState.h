#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// What the workspace window decides from plain values: the page and settings section an
// initial page name opens, the page a page value shows, which banners show, the key of the
// preparation load and the sidebar's footer.
struct WorkspaceState {
    static inline const QString prepare = QStringLiteral("Prepare");
    static inline const QString explore = QStringLiteral("Explore");
    static inline const QString knowledge = QStringLiteral("Knowledge");
    static inline const QString history = QStringLiteral("History");
    static inline const QString settings = QStringLiteral("Settings");
    static inline const QString accountSection = QStringLiteral("Account & sync");
    static inline const QString advancedSection = QStringLiteral("Advanced");
    // The sidebar's items in order; Settings sits apart at its bottom.
    static inline const QStringList sidebarPages = {prepare, explore, knowledge, history};
    // The symbol beside a sidebar item's title.
    [[nodiscard]] static QString sidebarSymbol(const QString &page);

    static inline const QString reportsSuffix = QStringLiteral(" new conversation report(s) ready");
    static inline const QString viewInHistory = QStringLiteral("View in History");
    static inline const QString setupNote
        = QStringLiteral("Startup runs in stages. Device timeouts will show recovery steps; you can cancel here.");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString dismiss = QStringLiteral("Dismiss");
    static inline const QString permissionTitle = QStringLiteral("Screen recording access needs attention");
    static inline const QString openSystemSettings = QStringLiteral("Open System Settings");
    static inline const QString checkAccess = QStringLiteral("Check access");
    static inline const QString quitApp = QStringLiteral("Quit app");
    static inline const QString repairScreenAccess = QStringLiteral("Repair screen access…");
    static inline const QString repairNote = QStringLiteral(
        "Repair closes this app, resets only its screen recording permission, then reopens it. Your knowledge and "
        "settings are kept.");
    static inline const QString defaultVersion = QStringLiteral("0.1.24");

    struct Start {
        QString page;
        QString settingsSection;
        bool operator==(const Start &) const = default;
    };
    // "Account" and "Diagnostics" open Settings on their sections, "My knowledge" opens
    // Knowledge; any other name is taken as the page unchanged.
    [[nodiscard]] static Start start(const QString &initialPage);
    // Any value that names no page shows the Prepare page.
    [[nodiscard]] static QString shownPage(const QString &page);

    [[nodiscard]] static bool showsReports(bool active, bool busy, qint64 unread);
    [[nodiscard]] static QString reportsText(qint64 unread);
    [[nodiscard]] static bool showsSetup(bool busy, const QString &progress);
    // The permission banner alone shows a problem reported through both texts.
    [[nodiscard]] static bool showsError(const QString &error, const QString &permissionHelp);
    [[nodiscard]] static bool showsPermission(const QString &permissionHelp);

    // The preparation state is loaded on Prepare and Knowledge while no session runs.
    [[nodiscard]] static bool loadsPreparation(bool active, const QString &page);
    // The user's id (empty when signed out), the page and the session's activity.
    [[nodiscard]] static QString preparationKey(const std::optional<QUuid> &user, const QString &page, bool active);
    // "Technical preview\nNative Linux · v" and the version (the default one when empty).
    [[nodiscard]] static QString footer(const QString &version);
};

} // namespace brivane
