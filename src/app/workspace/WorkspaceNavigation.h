#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace brivane {

// What a page may ask of the workspace window that shows it. Every member is set by the
// window; each call acts at once on the window's state.
struct WorkspaceNavigation {
    // Shows a page by its identifier.
    std::function<void(const QString &page)> showPage;
    // Scrolls the page area to its top.
    std::function<void()> scrollToTop;
    // The knowledge entry selected on the Knowledge page (a two-way binding).
    std::function<std::optional<QUuid>()> selectedKnowledge;
    std::function<void(const std::optional<QUuid> &)> selectKnowledge;
    // Tells `follow` every later change of the selected entry while `context` lives, so a
    // page already shown learns of a selection made elsewhere.
    std::function<void(QObject *context, std::function<void(const std::optional<QUuid> &)> follow)>
        followSelectedKnowledge;
    // The section shown on the Settings page (a two-way binding).
    std::function<QString()> settingsSection;
    std::function<void(const QString &)> showSettingsSection;
    // The Explore page's onPrepare: the company-guide preparation, then the Knowledge page.
    std::function<void()> prepareCompanyGuide;
    // The Knowledge page's onMaterial: a sync, the Knowledge page and the entry (by id text).
    std::function<void(const QString &)> openMaterial;
    // The Prepare page's review link: no entry selected, the Knowledge page.
    std::function<void()> reviewKnowledge;
};

} // namespace brivane
