#pragma once

#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Json.h"
#include "core/sync/CloudInterview.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>

namespace brivane {

class CloudAccount;

// A cancellation (the signed-in user changed, or a download was cancelled) or a failure
// to encode the document.
using DiagnosticExportError = AnyError<Cancelled, JsonError>;

// Where evidence is downloaded from and the clock of "exported_at".
struct DiagnosticExportOptions {
    QString reviewServiceUrl = BuildConfig::serviceBaseUrl();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
};

// Builds the JSON export of one recorded conversation: its content and analysis, the
// stored review report, and a diagnostics block with the journal's evidence events, the
// manifest, request statistics and plain-language limitations. Evidence comes from this
// computer's journal first; only without one, and with a credential, is it downloaded
// from the review service. Produces bytes only; the caller writes the file.
class DiagnosticExport
{
public:
    // The bytes of the document (a task of expected<QByteArray> does not compile with GCC 12).
    struct Document {
        QByteArray bytes;
    };

    using Options = DiagnosticExportOptions;

    static constexpr qint64 exportSchemaVersion = 2;
    static constexpr qint64 diagnosticsSchemaVersion = 1;
    // Chunks 0 to 255 at most.
    static constexpr qint64 lastChunk = 255;

    static inline const QString chunkLimitText = QStringLiteral("Evidence chunk limit reached; export is partial.");
    static inline const QString cloudUnavailableText = QStringLiteral(
        "Cloud evidence unavailable or partially downloaded. Existing conversation is included; retry export while "
        "online.");
    static inline const QString noEvidenceText = QStringLiteral(
        "No detailed evidence is available. Older releases, an unfinished upload or expired 30-day retention may be "
        "responsible. This does not prove that no requests occurred.");
    static inline const QString noEnvironmentText = QStringLiteral(
        "Capture-machine configuration was not recorded by this release; current-machine settings are intentionally "
        "not substituted.");
    static inline const QString noManifestText
        = QStringLiteral("Original finalization metadata is unavailable; evidence completeness is unknown.");
    static inline const QString countMismatchText
        = QStringLiteral("Recorded and exported event counts differ; evidence is partial.");

    // Runs on the GUI thread; the journal is read on a worker thread.
    [[nodiscard]] static QCoro::Task<std::expected<Document, DiagnosticExportError>> data(
        CloudInterview record, QPointer<CloudAccount> account, Options options = {});
};

} // namespace brivane
