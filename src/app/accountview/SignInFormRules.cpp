/*
 * Pure checks for the sign-in form: whether it may submit, and which titles its heading and button
 * show. The idle button and the first-time heading share the same "Log in" text.
 */
#include "app/accountview/SignInFormRules.h"

namespace brivane {

bool SignInFormRules::canSubmit(
    bool blocked, bool authenticating, bool syncing, const QString &email, const QString &password)
{
    return !blocked && !authenticating && !syncing && !email.trimmed().isEmpty() && !password.isEmpty();
}

QString SignInFormRules::heading(bool requiresLogin)
{
    return requiresLogin ? loginAgainTitle : loginTitle;
}

QString SignInFormRules::buttonTitle(bool authenticating)
{
    return authenticating ? loggingInTitle : loginTitle;
}

} // namespace brivane
