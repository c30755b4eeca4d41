/*
 * Builds each workspace page and names it by its page title through setObjectName. Each page's
 * signals are wired to the window's navigation callbacks. Every callback is copied into its lambda
 * and tested before it is called, because any navigation member may be empty. The sign-in and
 * settings pages dereference the URL opener, settings opener and file chooser as given, so these
 * must be set beforehand.
 */
#include "app/workspace/WorkspacePages.h"

#include "app/accountview/SignInView.h"
#include "app/history/HistoryView.h"
#include "app/kit/WorkspaceArticle.h"
#include "app/knowledge/ExploreBrowser.h"
#include "app/knowledge/ExploreView.h"
#include "app/library/KnowledgeView.h"
#include "app/panel/SessionCommands.h"
#include "app/panel/SessionInsightViewModel.h"
#include "app/preparation/PreparationView.h"
#include "app/session/SessionModel.h"
#include "app/settings/SettingsPage.h"
#include "app/settings/SettingsSections.h"
#include "app/workspace/PreparePage.h"
#include "platform/documents/PopplerPdfEngine.h"
#include "platform/files/FileChooser.h"
#include "platform/system/SettingsOpener.h"
#include "platform/system/UrlOpener.h"

#include <QPointer>
#include <QVBoxLayout>

namespace brivane {

QWidget *makeSignInPage(SessionModel &model, PreparationStore &, const WorkspaceServices &services,
    const WorkspaceNavigation &, QWidget *parent)
{
    auto *page = new SignInView(model, *services.urlOpener, parent);
    page->setObjectName(QStringLiteral("Sign in"));
    return page;
}

QWidget *makePreparePage(SessionModel &model, PreparationStore &preparation, const WorkspaceServices &services,
    const WorkspaceNavigation &navigation, QWidget *parent)
{
    // Made before the page because the page takes it in its constructor, then reparented so the
    // page owns and deletes it.
    auto *insights = new SessionInsightViewModel(model);
    auto *page = new PreparePage(model, preparation, insights, parent);
    insights->setParent(page);
    page->setObjectName(QStringLiteral("Prepare"));
    // The callback is copied, so the lambda holds no reference to the navigation struct, which is
    // only borrowed here.
    QObject::connect(page, &PreparePage::reviewRequested, page, [review = navigation.reviewKnowledge] {
        if (review)
            review();
    });
    // The QPointer turns null if the session is destroyed. It is tested before the dialog and
    // again after it returns, because the session may be gone by then.
    QPointer<SessionModel> session(&model);
    QObject::connect(page, &PreparePage::exportRequested, page, [page, session, files = services.fileChooser] {
        if (!files || !session)
            return;
        // Offers the session's export file name with a JSON filter; an empty result, as on cancel,
        // writes nothing.
        const std::optional<QString> path = files->chooseSaveFile(page, QStringLiteral("Export last session"),
            SessionModel::exportFileName, QStringLiteral("JSON"), {QStringLiteral("json")});
        if (path && session)
            SessionCommands::exportSession(*session, *path);
    });
    return page;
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
    // Each navigation inside the browser scrolls the page area back to its top.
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

QWidget *makeKnowledgePage(SessionModel &model, PreparationStore &preparation, const WorkspaceServices &services,
    const WorkspaceNavigation &navigation, QWidget *parent)
{
    KnowledgeView::Services pageServices;
    pageServices.files = services.fileChooser.get();
    // Each Knowledge page gets a PDF engine of its own.
    pageServices.pdf = std::make_shared<PopplerPdfEngine>();
    // The factory captures the model by reference and the open-material callback by copy. Given a
    // store and an owner, it makes a PreparationView parented to that owner.
    pageServices.readiness = [&model, onMaterial = navigation.openMaterial](PreparationStore &store, QWidget *owner) {
        return new PreparationView(&store, &model.account(), onMaterial, owner);
    };
    auto *page = new KnowledgeView(model, preparation, std::move(pageServices), parent);
    page->setObjectName(QStringLiteral("Knowledge"));
    // The page opens on the window's current selection.
    if (navigation.selectedKnowledge)
        page->setSelected(navigation.selectedKnowledge());
    // "Open material" and "Start a story" select an entry while this page is shown.
    if (navigation.followSelectedKnowledge)
        navigation.followSelectedKnowledge(page, [page](const std::optional<QUuid> &id) {
            // Only a different id is applied, so an update equal to the page's own selection
            // changes nothing.
            if (page->selected() != id)
                page->setSelected(id);
        });
    QObject::connect(page, &KnowledgeView::selectedChanged, page, [select = navigation.selectKnowledge](const std::optional<QUuid> &id) {
        if (select)
            select(id);
    });
    QObject::connect(page, &KnowledgeView::navigated, page, [scroll = navigation.scrollToTop] {
        if (scroll)
            scroll();
    });
    return page;
}

QWidget *makeHistoryPage(SessionModel &model, PreparationStore &, const WorkspaceServices &services,
    const WorkspaceNavigation &, QWidget *parent)
{
    auto *page = new HistoryView(&model.account(), services.history(), parent);
    page->setObjectName(QStringLiteral("History"));
    return page;
}

QWidget *makeSettingsPage(SessionModel &model, PreparationStore &, const WorkspaceServices &services,
    const WorkspaceNavigation &navigation, QWidget *parent)
{
    // With no section getter, or an empty section, the page opens on the account section.
    const QString section = navigation.settingsSection ? navigation.settingsSection() : QString();
    auto *page = new SettingsPage(model, *services.urlOpener, *services.settingsOpener, *services.fileChooser, parent,
        section.isEmpty() ? SettingsSections::account : section);
    page->setObjectName(QStringLiteral("Settings"));
    QObject::connect(page, &SettingsPage::sectionChanged, page, [show = navigation.showSettingsSection](const QString &chosen) {
        if (show)
            show(chosen);
    });
    return page;
}

} // namespace brivane
