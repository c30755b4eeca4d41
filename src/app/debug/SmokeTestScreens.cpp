#include "app/debug/SmokeTestScreens.h"

#include "app/review/AccountReviewSource.h"
#include "app/review/SessionReviewView.h"
#include "app/session/SessionModel.h"
#include "app/workspace/WorkspaceEmpty.h"
#include "app/workspace/WorkspaceStyle.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brivane {

namespace {

constexpr int pagePadding = 32;

// A vertical scroll view on the workspace paper holding `content` padded by 32 points.
QWidget *paperScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("smokeTestPage"));
    page->setStyleSheet(
        QStringLiteral("#smokeTestPage { background: %1; }").arg(WorkspaceStyle::css(WorkspaceStyle::paper())));
    QPalette palette = page->palette();
    palette.setColor(QPalette::WindowText, WorkspaceStyle::ink());
    palette.setColor(QPalette::Highlight, WorkspaceStyle::accent());
    page->setPalette(palette);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    layout->addWidget(content);
    layout->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

QWidget *SmokeTestScreens::workspace(SessionModel &model, const QString &initialPage)
{
    Q_UNUSED(model);
    // Stand-in until the workspace view is built: the self-test's account never signs in,
    // so the view would show its sign-in screen on every page.
    return paperScroll(new WorkspaceEmpty(QStringLiteral("Sign in to brivane"),
        QStringLiteral("The workspace opens on “%1” once you are signed in.").arg(initialPage)));
}

QWidget *SmokeTestScreens::conversationSetup(SessionModel &model, PreparationStore &preparation)
{
    Q_UNUSED(preparation);
    // Stand-in until the conversation setup form is built: what the form shows of the
    // settings the self-test changes, following them as they change.
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Today’s conversation"), form);
    heading->setFont(WorkspaceStyle::font(22, QFont::DemiBold));
    layout->addWidget(heading);
    auto *type = new QLabel(form);
    auto *screen = new QLabel(form);
    for (QLabel *label : {type, screen}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(WorkspaceStyle::font(14));
        layout->addWidget(label);
    }
    const auto show = [&model, type, screen] {
        const Settings &settings = model.settings();
        type->setText(QStringLiteral("Interview type: ") + settings.interviewType);
        screen->setText(QStringLiteral("Read the screen: ") + (settings.screenCaptureEnabled() ? u"On"_qs : u"Off"_qs));
    };
    show();
    QObject::connect(&model, &SessionModel::settingsChanged, form, show);
    return paperScroll(form);
}

QWidget *SmokeTestScreens::localReport(SessionModel &model, const CloudInterview &record)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *source = new AccountReviewSource(&model.account(), holder);
    layout->addWidget(new SessionReviewView(record.id, record.content.review, source, holder));
    return paperScroll(holder);
}

} // namespace brivane
