/*
 * Builds the diagnostic document for one conversation and writes it to the chosen path. run awaits
 * DiagnosticExport::data with the service address and clock from the services, then runs write on
 * a worker thread and returns its error text, empty on success.
 */
#include "app/history/HistoryExport.h"

#include "app/account/CloudAccount.h"
#include "app/diagnostics/DiagnosticExport.h"

#include <QSaveFile>
#include <QtConcurrentRun>

#include <QCoroFuture>

namespace brivane {

QString HistoryExport::write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write counts as a failure: cancelWriting drops the temporary file, so commit is
    // never reached and the target file stays as it was.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QCoro::Task<QString> HistoryExport::run(
    CloudInterview record, QPointer<CloudAccount> account, QString path, HistoryServices services)
{
    DiagnosticExport::Options options;
    options.reviewServiceUrl = services.serviceBaseUrl;
    options.now = services.now;
    auto exporting = DiagnosticExport::data(std::move(record), std::move(account), std::move(options));
    const auto document = co_await std::move(exporting);
    if (!document)
        co_return document.error().description();
    const QByteArray bytes = document->bytes;
    auto writing = QtConcurrent::run([path, bytes] { return write(path, bytes); });
    co_return co_await std::move(writing);
}

} // namespace brivane
