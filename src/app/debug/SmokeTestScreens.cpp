/*
 * Builds the widgets the self-test shows over the workspace window. The workspace view is returned
 * as it is, while the conversation setup form and a review report are each wrapped by paperScroll.
 * paperScroll puts them in a borderless scroll area whose page has the workspace paper background,
 * ink text and accent highlight. The functions share no state, and each call builds a fresh widget
 * tree from the objects it is given.
 */
#include "app/debug/SmokeTestScreens.h"

#include "app/kit/WorkspaceStyle.h"
#include "app/preparation/ConversationSetupView.h"
#include "app/review/AccountReviewSource.h"
#include "app/review/SessionReviewView.h"
#include "app/session/SessionModel.h"
#include "app/workspace/WorkspaceView.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Used for all four content margins of the scrolled page.
constexpr int pagePadding = 32;

// A vertical scroll view on the workspace paper holding `content` padded by 32 points.
QWidget *paperScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    // Resizable, so the page always fills the viewport's width; the stretch added at the bottom
    // keeps short content at the top.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *page = new QWidget;
    // The ID selector matches only this page, so the background rule does not spread to the
    // content's child widgets.
    page->setObjectName(QStringLiteral("smokeTestPage"));
    page->setStyleSheet(
        QStringLiteral("#smokeTestPage { background: %1; }").arg(WorkspaceStyle::css(WorkspaceStyle::paper())));
    // The palette supplies text and selection colours to children that draw from the palette
    // rather than from a stylesheet.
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
    // The self-test's account never signs in, so the view shows its sign-in screen.
    return new WorkspaceView(model, initialPage);
}

QWidget *SmokeTestScreens::conversationSetup(SessionModel &model, PreparationStore &preparation)
{
    // An empty lambda is passed as the view's callback argument, so calling it has no effect on
    // this screen.
    return paperScroll(new ConversationSetupView(&model, &preparation, [] {}));
}

QWidget *SmokeTestScreens::localReport(SessionModel &model, const CloudInterview &record)
{
    // The holder owns both the review source and the review view through parenting, so both are
    // destroyed along with the scroll area; its zero margins leave all padding to paperScroll.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *source = new AccountReviewSource(&model.account(), holder);
    layout->addWidget(new SessionReviewView(record.id, record.content.review, source, holder));
    return paperScroll(holder);
}

} // namespace brivane
