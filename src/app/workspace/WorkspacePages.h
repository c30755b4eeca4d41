#pragma once

#include "app/workspace/WorkspaceNavigation.h"
#include "app/workspace/WorkspaceServices.h"

class QWidget;

namespace brivane {

class PreparationStore;
class SessionModel;

// Every page of the workspace window is made here, one function per page, from what the
// window has: the session, its one preparation store, the services and the window's
// navigation. The window creates a page anew each time it is shown.
[[nodiscard]] QWidget *makeSignInPage(SessionModel &model, PreparationStore &preparation,
    const WorkspaceServices &services, const WorkspaceNavigation &navigation, QWidget *parent);
[[nodiscard]] QWidget *makePreparePage(SessionModel &model, PreparationStore &preparation,
    const WorkspaceServices &services, const WorkspaceNavigation &navigation, QWidget *parent);
[[nodiscard]] QWidget *makeExplorePage(SessionModel &model, PreparationStore &preparation,
    const WorkspaceServices &services, const WorkspaceNavigation &navigation, QWidget *parent);
[[nodiscard]] QWidget *makeKnowledgePage(SessionModel &model, PreparationStore &preparation,
    const WorkspaceServices &services, const WorkspaceNavigation &navigation, QWidget *parent);
[[nodiscard]] QWidget *makeHistoryPage(SessionModel &model, PreparationStore &preparation,
    const WorkspaceServices &services, const WorkspaceNavigation &navigation, QWidget *parent);
[[nodiscard]] QWidget *makeSettingsPage(SessionModel &model, PreparationStore &preparation,
    const WorkspaceServices &services, const WorkspaceNavigation &navigation, QWidget *parent);

} // namespace brivane
