#pragma once

#include "app/history/HistoryServices.h"
#include "app/knowledge/ExploreBrowser.h"
#include "app/preparation/PreparationStore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace brivane {

class FileChooser;
class SettingsOpener;
class UrlOpener;

// The services the workspace window hands to its pages: the machine's browser and file
// dialogs, the service addresses and the clock. The application passes none and gets the
// desktop's; tests put fakes and loopback addresses here.
struct WorkspaceServices {
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<FileChooser> fileChooser;
    // The desktop's sound settings, for the Settings page.
    std::shared_ptr<SettingsOpener> settingsOpener;
    // The review service: evidence pages and export downloads.
    QString serviceBaseUrl = BuildConfig::serviceBaseUrl();
    // Where the Explore page reads the shared packs and searches.
    ExploreBrowser::Environment explore;
    // The window's one preparation store.
    PreparationStore::Session preparation;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    // The desktop's browser, file dialogs and settings where none is given.
    [[nodiscard]] WorkspaceServices withDefaults() const;
    [[nodiscard]] HistoryServices history() const;
};

} // namespace brivane
