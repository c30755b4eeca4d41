#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace brivane {

// What the account page shows and allows for a state of the account, apart from its
// widgets. Buttons whose action the account would refuse are disabled instead.
struct AccountPageRules {
    struct Input {
        bool hasUser = false;
        std::optional<QString> email;
        bool syncing = false;
        bool authenticating = false;
        bool requiresLogin = false;
        // A live conversation holds the session.
        bool blocked = false;
    };

    static inline const QString unnamedUser = QStringLiteral("brivane account");

    // The "Signed in" and "Bring your local content" boxes.
    [[nodiscard]] static bool showsSignedIn(const Input &in) { return in.hasUser; }
    // The sign-in form, also beside the boxes when the stored session needs a new login.
    [[nodiscard]] static bool showsForm(const Input &in) { return !in.hasUser || in.requiresLogin; }
    [[nodiscard]] static QString userTitle(const Input &in);
    [[nodiscard]] static QString syncTitle(const Input &in);
    [[nodiscard]] static bool syncEnabled(const Input &in) { return !in.syncing && !in.requiresLogin; }
    [[nodiscard]] static bool signOutEnabled(const Input &in)
    {
        return !in.blocked && !in.syncing && !in.authenticating;
    }
    [[nodiscard]] static bool copyEnabled(const Input &in) { return !in.authenticating && !in.syncing && !in.blocked; }
    // The message of the copy dialog.
    [[nodiscard]] static QString copyMessage(const std::optional<QString> &email);
    // "Last synced " and the time of day only, in the locale's short format.
    [[nodiscard]] static QString lastSyncText(const QDateTime &lastSync, const QLocale &locale = QLocale::system());
};

} // namespace brivane
