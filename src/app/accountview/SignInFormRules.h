#pragma once

#include <QString>

namespace brivane {

// What the e-mail and password form allows and shows, apart from its widgets.
struct SignInFormRules {
    static inline const QString loginTitle = QStringLiteral("Log in");
    static inline const QString loginAgainTitle = QStringLiteral("Log in again");
    static inline const QString loggingInTitle = QStringLiteral("Logging in…");

    // Not blocked, not signing in or out, not syncing, an e-mail that is more than white
    // space and any password (a password of blanks counts: it is never trimmed).
    [[nodiscard]] static bool canSubmit(
        bool blocked, bool authenticating, bool syncing, const QString &email, const QString &password);
    [[nodiscard]] static QString heading(bool requiresLogin);
    [[nodiscard]] static QString buttonTitle(bool authenticating);
};

} // namespace brivane
