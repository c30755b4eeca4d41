#include "app/diagnostics/DiagnosticExport.h"

#include "app/account/CloudAccount.h"
#include "app/journal/ReviewAPI.h"
#include "app/journal/SessionJournal.h"
#include "core/diagnostics/DiagnosticPrivacy.h"
#include "core/journal/SessionReview.h"

#include <QCoroFuture>
#include <QDir>
#include <QtConcurrentRun>

#include <algorithm>

namespace brivane {

namespace {

// The journal folder of the conversation under the owner, read off the GUI thread.
std::optional<SessionJournal::Pending> readJournal(const QUuid &owner, const QUuid &session)
{
    const QString directory = SessionJournal::root(owner) + QLatin1Char('/') + uuidLower(session);
    if (!QDir(directory).exists())
        return std::nullopt;
    auto loaded = SessionJournal::load(directory);
    if (!loaded)
        return std::nullopt;
    return std::move(*loaded);
}

std::optional<QUuid> userId(const QPointer<CloudAccount> &account)
{
    if (!account || !account->user())
        return std::nullopt;
    return account->user()->id;
}

// The same user as at the start (nobody both times counts as the same).
bool sameUser(const QPointer<CloudAccount> &account, const std::optional<QUuid> &owner)
{
    return account && userId(account) == owner;
}

void addOnce(QStringList &limitations, const QString &text)
{
    if (!limitations.contains(text))
        limitations.append(text);
}

} // namespace

QCoro::Task<std::expected<DiagnosticExport::Document, DiagnosticExportError>> DiagnosticExport::data(
    CloudInterview record, QPointer<CloudAccount> account, Options options)
{
    if (!account)
        co_return std::unexpected(DiagnosticExportError(Cancelled {}));

    // 1. What the account holds now.
    const std::optional<QUuid> owner = userId(account);
    std::optional<QString> token;
    if (const auto credential = account->sharedCredential())
        token = credential->access_token;
    std::optional<SessionReview> storedReview;
    for (const ReviewState &state : account->replica().reviews.value_or(QList<ReviewState> {})) {
        if (state.session_id == record.id) {
            storedReview = state.result;
            break;
        }
    }

    // 2. This computer's journal, read on a worker thread.
    std::optional<SessionJournal::Pending> journal;
    if (owner) {
        const QUuid ownerId = *owner;
        const QUuid session = record.id;
        auto reading = QtConcurrent::run([ownerId, session] { return readJournal(ownerId, session); });
        journal = co_await std::move(reading);
    }

    // 3.
    QList<ReviewEvent> events;
    std::optional<ReviewManifest> manifest;
    if (journal) {
        events = journal->events;
        manifest = journal->manifest;
    }
    QStringList limitations;

    // 4. The uploaded evidence, only without a local journal.
    if (!journal && token) {
        const ReviewAPI reviews(options.reviewServiceUrl);
        bool limitReached = false;
        std::optional<ReviewAPIError> failure;
        for (qint64 chunk = 0;; ++chunk) {
            auto requesting = reviews.evidence(record.id, chunk, *token);
            auto page = co_await std::move(requesting);
            if (!sameUser(account, owner))
                co_return std::unexpected(DiagnosticExportError(Cancelled {}));
            if (!page) {
                failure = page.error();
                break;
            }
            if (page->isEmpty())
                break;
            events.append(*page);
            if (chunk == lastChunk) {
                limitReached = true;
                break;
            }
        }
        if (!failure) {
            auto requesting = reviews.manifest(record.id, *token);
            auto reply = co_await std::move(requesting);
            if (!account)
                co_return std::unexpected(DiagnosticExportError(Cancelled {}));
            if (reply)
                manifest = *reply;
            else
                failure = reply.error();
        }
        if (failure) {
            if (failure->is<Cancelled>())
                co_return std::unexpected(DiagnosticExportError(Cancelled {}));
            addOnce(limitations, cloudUnavailableText);
        } else if (limitReached) {
            addOnce(limitations, chunkLimitText);
        }
    }

    // 5.
    if (!sameUser(account, owner))
        co_return std::unexpected(DiagnosticExportError(Cancelled {}));

    // 6.
    QString source = journal ? QStringLiteral("local") : QStringLiteral("unavailable");
    if (!journal && !events.isEmpty())
        source = QStringLiteral("cloud");

    // 7.
    if (events.isEmpty())
        addOnce(limitations, noEvidenceText);
    const bool environmentRecorded = std::any_of(events.cbegin(), events.cend(),
        [](const ReviewEvent &event) { return event.title == QStringLiteral("Session environment"); });
    if (!environmentRecorded)
        addOnce(limitations, noEnvironmentText);
    if (source == QStringLiteral("cloud") && !manifest)
        addOnce(limitations, noManifestText);
    if (manifest && manifest->events != events.size())
        addOnce(limitations, countMismatchText);

    // 8.
    QJsonObject document = record.content.toJson();
    document.insert(QStringLiteral("export_schema_version"), exportSchemaVersion);
    document.insert(QStringLiteral("session_id"), uuidUpper(record.id));
    if (record.analysis)
        document.insert(QStringLiteral("analysis"), record.analysis->toJson());
    if (storedReview)
        document.insert(QStringLiteral("review"), storedReview->toJson());

    // 9.
    const SessionReview statistics = SessionReview::local(
        events, manifest ? manifest->dropped : 0, manifest ? manifest->interrupted : false, options.now());

    // 10.
    QJsonObject diagnostics {
        {QStringLiteral("schema_version"), diagnosticsSchemaVersion},
        {QStringLiteral("source"), source},
        {QStringLiteral("events"), json::fromList(events, &ReviewEvent::toJson)},
        {QStringLiteral("event_count"), qint64(events.size())},
        {QStringLiteral("limitations"), json::fromStrings(limitations)},
        {QStringLiteral("raw_audio_included"), false},
        {QStringLiteral("images_included"), false},
        {QStringLiteral("exported_at"), options.now().toUTC().toString(Qt::ISODate)},
        {QStringLiteral("request_metrics"),
            statistics.request_metrics ? QJsonValue(statistics.request_metrics->toJson()) : QJsonValue(QJsonObject())},
    };
    if (manifest)
        diagnostics.insert(QStringLiteral("manifest"), manifest->toJson());
    document.insert(QStringLiteral("diagnostics"), diagnostics);

    // 11. Keys come out sorted: QJsonObject keeps them in code-unit order.
    auto encoded = encodeJsonIndented(DiagnosticPrivacy::sanitize(document));
    if (!encoded)
        co_return std::unexpected(DiagnosticExportError(encoded.error()));
    co_return Document {escapeForwardSlashes(std::move(*encoded))};
}

} // namespace brivane
