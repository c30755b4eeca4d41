#pragma once

#include "core/foundation/BuildConfig.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace brivane {

class FileChooser;
class UrlOpener;

// What the history views reach beyond the account: the save dialog of the export, the
// browser for links in insights, the review service (evidence pages, export downloads)
// and the clock of an export's time stamp. Tests put fakes and loopback addresses here.
struct HistoryServices {
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<UrlOpener> urlOpener;
    QString serviceBaseUrl = BuildConfig::serviceBaseUrl();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace brivane
