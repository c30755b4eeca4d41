/*
 * Builds the full-window sign-in screen: a brand bar, then a scrolling column centred at a capped
 * width, holding the intro, a restoring spinner, the shared sign-in form, a finishing note, a
 * message box and two links. Unlike the account page, the blocked state is not passed in.
 * blocked() derives it from the session model. render reruns on three model signals and three
 * account signals. It forwards the blocked state to the form and shows or hides the status parts.
 */
#include "app/accountview/SignInView.h"

#include "app/account/CloudAccount.h"
#include "app/accountview/AccountSignInForm.h"
#include "app/accountview/LoginStyle.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspacePageParts.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/Brand.h"
#include "app/session/SessionModel.h"
#include "platform/system/UrlOpener.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Maximum width of the content column; the stretches on either side centre it.
constexpr int columnWidth = 430;

QLabel *text(const QString &content, const QFont &font, const QColor &colour, QWidget *parent)
{
    QLabel *label = plainLabel(content, parent, true);
    label->setFont(font);
    // The colour goes through a style sheet so the label keeps it regardless of palette.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(colour)));
    return label;
}

QPushButton *link(const QString &title, QWidget *parent)
{
    // A flat button styled as underlined, muted text with no border, background or padding.
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = WorkspaceStyle::font(14);
    font.setUnderline(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                         "padding: 0; }")
                              .arg(WorkspaceStyle::css(LoginStyle::muted())));
    return button;
}

} // namespace

SignInView::SignInView(SessionModel &model, UrlOpener &opener, QWidget *parent, WebWorkspace web)
    : QWidget(parent)
    , m_model(model)
    , m_account(&model.account())
    , m_opener(opener)
    , m_web(std::move(web))
{
    // The light palette is set on the whole view, and its children take their colours from it.
    applyLightPalette();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    buildBar(outer);
    QWidget *content = buildScrollPage(outer);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(30, 20, 30, 20);
    column->setSpacing(0);

    buildIntro(content, column);
    buildRestoring(content, column);
    // The account is taken from the model's reference, so it is non-null here. The form starts
    // with the model-derived blocked state.
    m_form = new AccountSignInForm(m_account, blocked(), &m_opener, content, m_web);
    column->addWidget(m_form);
    buildFinishingAndMessage(content, column);
    buildLinks(content, column);
    column->addStretch(1);

    connect(m_openWeb, &QPushButton::clicked, this, [this] { m_opener.open(m_web.home()); });
    connect(m_privacy, &QPushButton::clicked, this, [this] { m_opener.open(m_web.privacy()); });

    // These three session signals are the inputs of blocked().
    for (auto signal : {&SessionModel::activeChanged, &SessionModel::busyChanged, &SessionModel::endingSessionChanged})
        connect(&m_model, signal, this, &SignInView::render);
    // Restoring and syncing decide the spinner, and the message fills the message box.
    for (auto signal :
        {&CloudAccount::restoringSessionChanged, &CloudAccount::syncingChanged, &CloudAccount::messageChanged})
        connect(m_account, signal, this, &SignInView::render);
    render();
}

void SignInView::applyLightPalette()
{
    // The screen keeps its light look whatever the system's appearance.
    setAutoFillBackground(true);
    // Starts from the current palette so only these four roles change.
    QPalette light = palette();
    light.setColor(QPalette::Window, LoginStyle::paper());
    light.setColor(QPalette::Base, WorkspaceStyle::white());
    light.setColor(QPalette::WindowText, LoginStyle::ink());
    light.setColor(QPalette::Text, LoginStyle::ink());
    setPalette(light);
}

void SignInView::buildBar(QVBoxLayout *outer)
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(9);
    bar->setContentsMargins(36, 14, 36, 14);
    bar->addWidget(new BrandMark(30, this));
    QFont rounded = WorkspaceStyle::font(25, QFont::DemiBold);
    rounded.setStyleHint(QFont::SansSerif);
    bar->addWidget(text(QStringLiteral("brivane"), rounded, LoginStyle::ink(), this));
    bar->addStretch(1);
    outer->addLayout(bar);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(WorkspaceStyle::css(LoginStyle::line(), 0.6)));
    outer->addWidget(divider);
}

QWidget *SignInView::buildScrollPage(QVBoxLayout *outer)
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The vertical bar is always shown, so the column's available width does not jump when content
    // outgrows the window.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll, 1);

    auto *page = new QWidget(scroll);
    // The page and the viewport stay transparent so the view's paper colour shows through.
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(page);
    // The content is capped at columnWidth and takes stretch 100 against 1 and 1. In a 1000-pixel
    // window it stays 430 wide and centred; in a 400-pixel window it takes roughly 400×100/102 ≈
    // 392 pixels.
    content->setMaximumWidth(columnWidth);
    centre->addStretch(1);
    centre->addWidget(content, 100);
    centre->addStretch(1);
    return content;
}

void SignInView::buildIntro(QWidget *content, QVBoxLayout *column)
{
    column->addWidget(text(QStringLiteral("A PLACE FOR YOUR PERSPECTIVE"), WorkspaceStyle::font(11, QFont::Bold, 1.7),
        LoginStyle::ink(), content));
    column->addSpacing(18);
    column->addWidget(text(QStringLiteral("Welcome to\nyour idea space."), WorkspaceStyle::font(37, QFont::Bold, -1.5),
        LoginStyle::ink(), content));
    column->addSpacing(10);
    column->addWidget(
        text(QStringLiteral("Sign in or create an account to keep your stories, projects, and ideas together."),
            WorkspaceStyle::font(16), LoginStyle::muted(), content));
    column->addSpacing(20);
}

void SignInView::buildRestoring(QWidget *content, QVBoxLayout *column)
{
    m_restoring = new QWidget(content);
    auto *restoring = new QVBoxLayout(m_restoring);
    restoring->setContentsMargins(0, 0, 0, 18);
    auto *spinner = new QProgressBar(m_restoring);
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    restoring->addWidget(spinner);
    restoring->addWidget(
        text(QStringLiteral("Restoring your session…"), WorkspaceStyle::font(14), LoginStyle::ink(), m_restoring));
    column->addWidget(m_restoring);
}

void SignInView::buildFinishingAndMessage(QWidget *content, QVBoxLayout *column)
{
    m_finishing
        = text(QStringLiteral("Finishing your session…"), WorkspaceStyle::font(14), LoginStyle::muted(), content);
    m_finishing->setContentsMargins(0, 18, 0, 0);
    column->addWidget(m_finishing);

    m_message = text(QString(), WorkspaceStyle::font(14), LoginStyle::ink(), content);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_message->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 14px; }")
            .arg(WorkspaceStyle::css(LoginStyle::ink()), WorkspaceStyle::css(WorkspacePageParts::orange(), 0.08)));
    // The space above goes with the box.
    m_messageBox = new QWidget(content);
    auto *messageBox = new QVBoxLayout(m_messageBox);
    messageBox->setContentsMargins(0, 18, 0, 0);
    // The label is moved into m_messageBox so hiding the box also hides its 18-pixel top margin.
    m_message->setParent(m_messageBox);
    messageBox->addWidget(m_message);
    column->addWidget(m_messageBox);
}

void SignInView::buildLinks(QWidget *content, QVBoxLayout *column)
{
    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 20, 0, 0);
    m_openWeb = link(QStringLiteral("Open ") + m_web.host(), content);
    m_privacy = link(QStringLiteral("Privacy"), content);
    links->addWidget(m_openWeb);
    links->addStretch(1);
    links->addWidget(m_privacy);
    column->addLayout(links);
}

bool SignInView::blocked() const
{
    // Blocked while a session is active, busy, or ending.
    return m_model.active() || m_model.busy() || m_model.endingSession();
}

void SignInView::render()
{
    const bool isBlocked = blocked();
    m_form->setBlocked(isBlocked);
    // The finishing note shows for any of the three blocked reasons.
    m_finishing->setVisible(isBlocked);
    // The spinner shows only while the account is both restoring a session and syncing.
    m_restoring->setVisible(m_account && m_account->restoringSession() && m_account->syncing());
    const QString message = m_account ? m_account->message() : QString();
    m_message->setText(message);
    // An empty message hides the whole box, its margin included.
    m_messageBox->setVisible(!message.isEmpty());
}

} // namespace brivane
