/*
 * Builds and runs the email and password sign-in form for a CloudAccount. The constructor lays out
 * the heading, the fields, the log-in button and the sign-up link, wires the controls, then
 * prefills and renders. render() recomputes the heading, the button's title, icon and enabled
 * state, and the link's state from the account and the fields. submit() serves the button, Return
 * in either field and the form-wide shortcuts, and checks canSubmit() first. With a null account
 * nothing can ever be submitted.
 */
#include "app/accountview/AccountSignInForm.h"

#include "app/account/CloudAccount.h"
#include "app/accountview/LoginStyle.h"
#include "app/accountview/SignInFormRules.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/SymbolIcon.h"
#include "platform/system/UrlOpener.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace brivane {

namespace {

constexpr int fieldHeight = 46;
constexpr int buttonHeight = 48;
constexpr double dimmedOpacity = 0.55;

// The look of both fields: no chrome of their own, white with a rounded border that turns
// brand-coloured and thicker while the field has the focus.
void styleField(QLineEdit *field)
{
    field->setFixedHeight(fieldHeight);
    field->setFont(WorkspaceStyle::font(14));
    field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: white; border: 1px solid %2; "
                                        "border-radius: 7px; padding: 0 12px; }"
                                        "QLineEdit:focus { border: 2px solid %3; padding: 0 11px; }")
                             .arg(WorkspaceStyle::css(LoginStyle::ink()), WorkspaceStyle::css(LoginStyle::line()),
                                 WorkspaceStyle::css(WorkspaceStyle::accent())));
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setFont(WorkspaceStyle::font(14, QFont::Medium));
    return label;
}

QVBoxLayout *group(QLabel *label, QLineEdit *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(label);
    column->addWidget(field);
    return column;
}

} // namespace

AccountSignInForm::AccountSignInForm(
    CloudAccount *account, bool blocked, UrlOpener *opener, QWidget *parent, WebWorkspace web)
    : QWidget(parent)
    , m_account(account)
    , m_blocked(blocked)
    , m_opener(opener)
    , m_web(std::move(web))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(LoginStyle::ink())));

    m_heading = plainLabel(QString(), this);
    m_heading->setFont(WorkspaceStyle::font(25, QFont::Bold, -0.5));
    column->addWidget(m_heading);
    column->addSpacing(6);

    buildFields(column);
    buildLogin(column);
    buildSignUp(column);
    connectControls();

    // Without an account no signals are connected, and render() treats every account state as
    // false.
    if (m_account) {
        for (auto signal : {&CloudAccount::authenticatingChanged, &CloudAccount::syncingChanged,
                 &CloudAccount::requiresLoginChanged, &CloudAccount::userChanged})
            connect(m_account, signal, this, &AccountSignInForm::render);
    }
    // textChanged is already connected at this point, so a prefilled email renders too; the final
    // render() covers the case with nothing to prefill.
    prefill();
    render();
}

void AccountSignInForm::buildFields(QVBoxLayout *column)
{
    m_email = new QLineEdit(this);
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    m_email->setAccessibleName(QStringLiteral("Email address"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    styleField(m_email);
    column->addLayout(group(fieldLabel(QStringLiteral("Email address"), this), m_email));

    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    styleField(m_password);
    column->addLayout(group(fieldLabel(QStringLiteral("Password"), this), m_password));

    m_showPassword = new QCheckBox(QStringLiteral("Show password"), this);
    m_showPassword->setFont(WorkspaceStyle::font(14));
    m_showPassword->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(LoginStyle::muted())));
    column->addWidget(m_showPassword);
}

void AccountSignInForm::buildLogin(QVBoxLayout *column)
{
    m_login = new QPushButton(this);
    m_login->setFixedHeight(buttonHeight);
    m_login->setFont(WorkspaceStyle::font(14, QFont::DemiBold));
    // The arrow follows the title.
    m_login->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(m_login);

    QLabel *hint = plainLabel(QStringLiteral("Use the email and password you registered with."), this, true);
    hint->setFont(WorkspaceStyle::font(14));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(LoginStyle::muted())));
    column->addWidget(hint);
}

void AccountSignInForm::buildSignUp(QVBoxLayout *column)
{
    m_signUp = new QPushButton(QStringLiteral("New to brivane? Create an account"), this);
    m_signUp->setFlat(true);
    m_signUp->setCursor(Qt::PointingHandCursor);
    QFont underlined = WorkspaceStyle::font(14);
    underlined.setUnderline(true);
    m_signUp->setFont(underlined);
    m_signUp->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                .arg(WorkspaceStyle::css(LoginStyle::muted())));
    // The host is escaped because a tooltip may be shown as rich text.
    m_signUp->setToolTip(QStringLiteral("Opens account registration on ") + m_web.host().toHtmlEscaped());
    column->addSpacing(6);
    column->addWidget(m_signUp, 0, Qt::AlignHCenter);
}

void AccountSignInForm::connectControls()
{
    connect(m_email, &QLineEdit::textChanged, this, &AccountSignInForm::render);
    connect(m_password, &QLineEdit::textChanged, this, &AccountSignInForm::render);
    connect(m_email, &QLineEdit::returnPressed, this, &AccountSignInForm::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &AccountSignInForm::submit);
    connect(m_login, &QPushButton::clicked, this, &AccountSignInForm::submit);
    // Log in is the default action wherever the focus is inside the form.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        // The shortcuts fire only while the focus is in this form or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &AccountSignInForm::submit);
    }
    // Only the echo mode changes, so the typed text stays.
    connect(m_showPassword, &QCheckBox::toggled, this,
        [this](bool shown) { m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    connect(m_signUp, &QPushButton::clicked, this, [this] {
        // Without an opener, the sign-up link does nothing.
        if (m_opener)
            m_opener->open(m_web.signUp());
    });
}

void AccountSignInForm::setBlocked(bool blocked)
{
    m_blocked = blocked;
    render();
}

bool AccountSignInForm::canSubmit() const
{
    // Returns false without an account; otherwise the rules decide from the blocked flag, the
    // account's activity and the two field texts.
    return m_account
        && SignInFormRules::canSubmit(
            m_blocked, m_account->authenticating(), m_account->syncing(), m_email->text(), m_password->text());
}

void AccountSignInForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The email is prefilled again on each show, replacing whatever is in the email field.
    prefill();
}

void AccountSignInForm::prefill()
{
    // The email is set only when the account has a user with an email; otherwise the field keeps
    // its text.
    if (m_account && m_account->user() && m_account->user()->email)
        m_email->setText(*m_account->user()->email);
}

void AccountSignInForm::submit()
{
    if (!canSubmit())
        return;
    // The secret leaves the field before the request starts; the copy lives only in the
    // sign-in task. setText() also drops the undo and redo history, which clear() would
    // keep, so Ctrl+Z cannot bring it back.
    QString password = m_password->text();
    m_password->setText(QString());
    // Unchecking fires the toggled handler, which sets the echo mode back to Password for the next
    // entry.
    m_showPassword->setChecked(false);
    // Runs on by itself; success and failure show in the account's state.
    m_account->signIn(m_email->text(), std::move(password));
}

void AccountSignInForm::render()
{
    const bool authenticating = m_account && m_account->authenticating();
    m_heading->setText(SignInFormRules::heading(m_account && m_account->requiresLogin()));
    m_login->setText(SignInFormRules::buttonTitle(authenticating));
    // No arrow is shown while authenticating.
    m_login->setIcon(authenticating ? QIcon() : QIcon(tintedSymbol(QStringLiteral("arrow.right"), 16, Qt::white)));
    const bool submittable = canSubmit();
    m_login->setEnabled(submittable);
    m_login->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                          "border-radius: 7px; }")
                               .arg(WorkspaceStyle::css(WorkspaceStyle::accent(), submittable ? 1 : dimmedOpacity)));
    // The sign-up link is disabled only while a sign-in is under way.
    m_signUp->setEnabled(!authenticating);
}

} // namespace brivane
