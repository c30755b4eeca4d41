#include "app/workspace/WorkspacePages.h"

#include "app/history/HistoryView.h"
#include "app/knowledge/ExploreBrowser.h"
#include "app/knowledge/ExploreView.h"
#include "app/session/SessionModel.h"
#include "app/workspace/WorkspaceArticle.h"
#include "app/workspace/WorkspaceHeading.h"

#include <QVBoxLayout>

namespace brivane {

namespace {

// A page whose real view is not part of this build yet: its name as a heading.
QWidget *placeholder(const QString &name, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkspaceHeading({}, name, {}, page));
    layout->addStretch(1);
    return page;
}

} // namespace

QWidget *makeSignInPage(
    SessionModel &, PreparationStore &, const WorkspaceServices &, const WorkspaceNavigation &, QWidget *parent)
{
    return placeholder(QStringLiteral("Sign in"), parent);
}

QWidget *makePreparePage(
    SessionModel &, PreparationStore &, const WorkspaceServices &, const WorkspaceNavigation &, QWidget *parent)
{
    return placeholder(QStringLiteral("Prepare"), parent);
}

QWidget *makeExplorePage(SessionModel &model, PreparationStore &, const WorkspaceServices &services,
    const WorkspaceNavigation &navigation, QWidget *parent)
{
    // The page owns its browser, and with it a shared-knowledge client of its own.
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("Explore"));
    auto *browser = new ExploreBrowser(&model.account(), services.explore, page);
    auto *view = new ExploreView(browser, services.urlOpener.get(), page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    QObject::connect(browser, &ExploreBrowser::navigated, page, [scroll = navigation.scrollToTop] {
        if (scroll)
            scroll();
    });
    QObject::connect(view, &ExploreView::prepareRequested, page, [prepare = navigation.prepareCompanyGuide] {
        if (prepare)
            prepare();
    });
    browser->show();
    return page;
}

QWidget *makeKnowledgePage(
    SessionModel &, PreparationStore &, const WorkspaceServices &, const WorkspaceNavigation &, QWidget *parent)
{
    return placeholder(QStringLiteral("Knowledge"), parent);
}

QWidget *makeHistoryPage(SessionModel &model, PreparationStore &, const WorkspaceServices &services,
    const WorkspaceNavigation &, QWidget *parent)
{
    auto *page = new HistoryView(&model.account(), services.history(), parent);
    page->setObjectName(QStringLiteral("History"));
    return page;
}

QWidget *makeSettingsPage(
    SessionModel &, PreparationStore &, const WorkspaceServices &, const WorkspaceNavigation &, QWidget *parent)
{
    return placeholder(QStringLiteral("Settings"), parent);
}

} // namespace brivane
