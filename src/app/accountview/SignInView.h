#pragma once

#include "app/accountview/WebWorkspace.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class AccountSignInForm;
class CloudAccount;
class SessionModel;
class UrlOpener;

// The full-window sign-in screen the workspace shows while the account cannot reach the
// workspace. It has a light look of its own and shows the account's state: a restored
// session loading, the form, the account's message and, while a live conversation still
// holds the session, that the session is finishing (the form cannot be submitted then).
class SignInView final : public QWidget
{
    Q_OBJECT

public:
    // `opener` opens the web workspace's pages; both must outlive the view.
    SignInView(SessionModel &model, UrlOpener &opener, QWidget *parent = nullptr, WebWorkspace web = WebWorkspace());

    // A live conversation is running, starting or ending.
    [[nodiscard]] bool blocked() const;

    [[nodiscard]] AccountSignInForm *form() const { return m_form; }
    [[nodiscard]] QWidget *restoring() const { return m_restoring; }
    [[nodiscard]] QLabel *finishing() const { return m_finishing; }
    [[nodiscard]] QLabel *message() const { return m_message; }
    [[nodiscard]] QPushButton *openWebLink() const { return m_openWeb; }
    [[nodiscard]] QPushButton *privacyLink() const { return m_privacy; }

private:
    void applyLightPalette();
    void buildBar(QVBoxLayout *outer);
    // The scrolled, centred page; returns the column's widget.
    [[nodiscard]] QWidget *buildScrollPage(QVBoxLayout *outer);
    void buildIntro(QWidget *content, QVBoxLayout *column);
    void buildRestoring(QWidget *content, QVBoxLayout *column);
    void buildFinishingAndMessage(QWidget *content, QVBoxLayout *column);
    void buildLinks(QWidget *content, QVBoxLayout *column);
    void render();

    SessionModel &m_model;
    QPointer<CloudAccount> m_account;
    UrlOpener &m_opener;
    WebWorkspace m_web;

    AccountSignInForm *m_form = nullptr;
    QWidget *m_restoring = nullptr;
    QLabel *m_finishing = nullptr;
    QWidget *m_messageBox = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_openWeb = nullptr;
    QPushButton *m_privacy = nullptr;
};

} // namespace brivane
