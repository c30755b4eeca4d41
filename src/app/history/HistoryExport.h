#pragma once

#include "app/history/HistoryServices.h"
#include "core/sync/CloudInterview.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace brivane {

class CloudAccount;

// The export of one conversation from the history: the diagnostic document, written to the
// file the user chose. The write replaces the file atomically (a temporary file in the same
// folder, renamed over it), so a failed write leaves no partial file; the file keeps the
// system's default permissions, as it leaves the application's folder.
struct HistoryExport {
    // Empty when the file was written, otherwise the description of the failure.
    [[nodiscard]] static QCoro::Task<QString> run(
        CloudInterview record, QPointer<CloudAccount> account, QString path, HistoryServices services);
    // The write alone, for any thread.
    [[nodiscard]] static QString write(const QString &path, const QByteArray &bytes);
};

} // namespace brivane
