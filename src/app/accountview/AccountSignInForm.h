#pragma once

#include "app/accountview/WebWorkspace.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class UrlOpener;

// The e-mail and password form of the sign-in screen and the account page. It never talks
// to the backend itself: it calls the account's sign-in and shows the account's state.
// The password leaves the field the moment a sign-in is accepted, so a second press finds
// nothing to send, and it is never shown unless the user asks for it.
class AccountSignInForm final : public QWidget
{
    Q_OBJECT

public:
    // `opener` opens the registration page; it must outlive the form.
    AccountSignInForm(CloudAccount *account, bool blocked, UrlOpener *opener, QWidget *parent = nullptr,
        WebWorkspace web = WebWorkspace());

    void setBlocked(bool blocked);
    [[nodiscard]] bool blocked() const { return m_blocked; }
    [[nodiscard]] bool canSubmit() const;

    // The parts a person works with; tests drive them.
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QLineEdit *emailField() const { return m_email; }
    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }
    [[nodiscard]] QCheckBox *showPasswordToggle() const { return m_showPassword; }
    [[nodiscard]] QPushButton *loginButton() const { return m_login; }
    [[nodiscard]] QPushButton *signUpButton() const { return m_signUp; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFields(QVBoxLayout *column);
    void buildLogin(QVBoxLayout *column);
    void buildSignUp(QVBoxLayout *column);
    void connectControls();
    void submit();
    void prefill();
    void render();

    QPointer<CloudAccount> m_account;
    bool m_blocked;
    UrlOpener *m_opener;
    WebWorkspace m_web;

    QLabel *m_heading = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_showPassword = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_signUp = nullptr;
};

} // namespace brivane
