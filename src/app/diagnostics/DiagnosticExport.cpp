/*
 * Produces the bytes of a JSON diagnostics export for one conversation. data() first records the
 * account's user, access token and stored review. It then reads the local journal on a worker
 * thread. Only when no journal was found and a token exists does it call downloadEvidence, which
 * fetches evidence pages chunk by chunk and then the manifest. The account must still exist with
 * the same user after each downloaded page and again before the document is built; otherwise the
 * export ends as Cancelled. The collected Evidence then gets a source label and limitation notes,
 * is wrapped with the record's content, analysis and review, and is sanitised, indented and
 * slash-escaped.
 */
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
    // The path is the owner's journal root plus the lower-case session UUID; a missing folder and
    // a failed load both give nullopt, which data() treats as having no journal.
    const QString directory = SessionJournal::root(owner) + QLatin1Char('/') + uuidLower(session);
    if (!QDir(directory).exists())
        return std::nullopt;
    auto loaded = SessionJournal::load(directory);
    if (!loaded)
        return std::nullopt;
    return std::move(*loaded);
}

// Gives nullopt both when the account is gone and when nobody is signed in.
std::optional<QUuid> userId(const QPointer<CloudAccount> &account)
{
    if (!account || !account->user())
        return std::nullopt;
    return account->user()->id;
}

// The same user as at the start (nobody both times counts as the same).
bool sameUser(const QPointer<CloudAccount> &account, const std::optional<QUuid> &owner)
{
    // A destroyed account fails even when the owner was nullopt at the start.
    return account && userId(account) == owner;
}

// Several paths can add the same note; each text appears at most once.
void addOnce(QStringList &limitations, const QString &text)
{
    if (!limitations.contains(text))
        limitations.append(text);
}

// The evidence of the export and what it cannot show.
struct Evidence {
    // Journal events, or downloaded pages appended in chunk order.
    QList<ReviewEvent> events;
    std::optional<ReviewManifest> manifest;
    QStringList limitations;
};

DiagnosticExportError cancelled()
{
    return DiagnosticExportError(Cancelled {});
}

// The review report the account stores for the conversation.
std::optional<SessionReview> storedReview(const CloudAccount &account, const QUuid &session)
{
    // A replica without reviews counts as an empty list; the first state whose session matches is
    // returned.
    for (const ReviewState &state : account.replica().reviews.value_or(QList<ReviewState> {})) {
        if (state.session_id == session)
            return state.result;
    }
    return std::nullopt;
}

// The uploaded evidence pages up to the last chunk, then the manifest. A change of the
// signed-in user (or the account going) while downloading cancels the export.
QCoro::Task<std::expected<void, DiagnosticExportError>> downloadEvidence(QUuid session, QString token,
    QString serviceUrl, QPointer<CloudAccount> account, std::optional<QUuid> owner, Evidence *evidence)
{
    const ReviewAPI reviews(serviceUrl);
    bool limitReached = false;
    std::optional<ReviewAPIError> failure;
    // Chunks are requested from 0 upward. An empty page ends the list, and a failed request stops
    // the loop with its error kept. After chunk 255 the loop stops regardless: 256 non-empty pages
    // set limitReached.
    for (qint64 chunk = 0;; ++chunk) {
        auto requesting = reviews.evidence(session, chunk, token);
        auto page = co_await std::move(requesting);
        // Checked before the page is used, so a page that arrives after the user changed is
        // discarded and the export is cancelled.
        if (!sameUser(account, owner))
            co_return std::unexpected(cancelled());
        if (!page) {
            failure = page.error();
            break;
        }
        if (page->isEmpty())
            break;
        evidence->events.append(*page);
        if (chunk == DiagnosticExport::lastChunk) {
            limitReached = true;
            break;
        }
    }
    // The manifest is fetched only when every page request succeeded.
    if (!failure) {
        auto requesting = reviews.manifest(session, token);
        auto reply = co_await std::move(requesting);
        // Only the account's existence is checked here; data() checks the user again after this
        // task returns.
        if (!account)
            co_return std::unexpected(cancelled());
        if (reply)
            evidence->manifest = *reply;
        else
            failure = reply.error();
    }
    // A cancelled request cancels the whole export. Any other failure keeps the pages already
    // appended and adds the unavailable note. The chunk-limit note is added only when nothing
    // failed.
    if (failure) {
        if (failure->is<Cancelled>())
            co_return std::unexpected(cancelled());
        addOnce(evidence->limitations, DiagnosticExport::cloudUnavailableText);
    } else if (limitReached) {
        addOnce(evidence->limitations, DiagnosticExport::chunkLimitText);
    }
    co_return {};
}

// Where the events came from: this computer's journal, the review service or nowhere.
QString evidenceSource(bool fromJournal, const QList<ReviewEvent> &events)
{
    // Gives local whenever a journal was found, even an empty one; otherwise cloud if any event
    // was downloaded, else unavailable.
    QString source = fromJournal ? QStringLiteral("local") : QStringLiteral("unavailable");
    if (!fromJournal && !events.isEmpty())
        source = QStringLiteral("cloud");
    return source;
}

// The plain-language limitations of what the events and manifest show.
void addLimitations(Evidence &evidence, const QString &source)
{
    const QList<ReviewEvent> &events = evidence.events;
    if (events.isEmpty())
        addOnce(evidence.limitations, DiagnosticExport::noEvidenceText);
    // The environment counts as recorded only if some event has exactly this title, so an empty
    // event list also gets this note.
    const bool environmentRecorded = std::any_of(events.cbegin(), events.cend(),
        [](const ReviewEvent &event) { return event.title == QStringLiteral("Session environment"); });
    if (!environmentRecorded)
        addOnce(evidence.limitations, DiagnosticExport::noEnvironmentText);
    // A missing manifest is noted only for downloaded evidence; local and unavailable sources skip
    // this note.
    if (source == QStringLiteral("cloud") && !evidence.manifest)
        addOnce(evidence.limitations, DiagnosticExport::noManifestText);
    // For example, a manifest recording 40 events with 38 exported adds the mismatch note.
    if (evidence.manifest && evidence.manifest->events != events.size())
        addOnce(evidence.limitations, DiagnosticExport::countMismatchText);
}

// The diagnostics block: the evidence with its request statistics.
QJsonObject diagnosticsBlock(const Evidence &evidence, const QString &source, const DiagnosticExport::Options &options)
{
    const std::optional<ReviewManifest> &manifest = evidence.manifest;
    // Without a manifest, the statistics are computed with 0 dropped events and not interrupted.
    const SessionReview statistics = SessionReview::local(
        evidence.events, manifest ? manifest->dropped : 0, manifest ? manifest->interrupted : false, options.now());

    QJsonObject diagnostics {
        {QStringLiteral("schema_version"), DiagnosticExport::diagnosticsSchemaVersion},
        {QStringLiteral("source"), source},
        {QStringLiteral("events"), json::fromList(evidence.events, &ReviewEvent::toJson)},
        {QStringLiteral("event_count"), qint64(evidence.events.size())},
        {QStringLiteral("limitations"), json::fromStrings(evidence.limitations)},
        {QStringLiteral("raw_audio_included"), false},
        {QStringLiteral("images_included"), false},
        {QStringLiteral("exported_at"), options.now().toUTC().toString(Qt::ISODate)},
        {QStringLiteral("request_metrics"),
            statistics.request_metrics ? QJsonValue(statistics.request_metrics->toJson()) : QJsonValue(QJsonObject())},
    };
    // The manifest key is present only when a manifest exists.
    if (manifest)
        diagnostics.insert(QStringLiteral("manifest"), manifest->toJson());
    return diagnostics;
}

// The conversation's content, analysis and stored review, with the diagnostics block.
QJsonObject exportDocument(const CloudInterview &record, const std::optional<SessionReview> &review,
    const Evidence &evidence, const QString &source, const DiagnosticExport::Options &options)
{
    // The document starts from the content JSON, so the keys inserted below replace any content
    // keys with the same name.
    QJsonObject document = record.content.toJson();
    document.insert(QStringLiteral("export_schema_version"), DiagnosticExport::exportSchemaVersion);
    document.insert(QStringLiteral("session_id"), uuidUpper(record.id));
    if (record.analysis)
        document.insert(QStringLiteral("analysis"), record.analysis->toJson());
    if (review)
        document.insert(QStringLiteral("review"), review->toJson());
    document.insert(QStringLiteral("diagnostics"), diagnosticsBlock(evidence, source, options));
    return document;
}

} // namespace

QCoro::Task<std::expected<DiagnosticExport::Document, DiagnosticExportError>> DiagnosticExport::data(
    CloudInterview record, QPointer<CloudAccount> account, Options options)
{
    // A destroyed account ends the export before anything is read.
    if (!account)
        co_return std::unexpected(cancelled());

    // 1. What the account holds now.
    const std::optional<QUuid> owner = userId(account);
    // A token is taken only when the account has a shared credential; without one, nothing is
    // downloaded.
    std::optional<QString> token;
    if (const auto credential = account->sharedCredential())
        token = credential->access_token;
    const std::optional<SessionReview> review = storedReview(*account, record.id);

    // 2. This computer's journal, read on a worker thread.
    std::optional<SessionJournal::Pending> journal;
    // With nobody signed in there is no owner folder to read, so the journal stays nullopt.
    if (owner) {
        const QUuid ownerId = *owner;
        const QUuid session = record.id;
        // The worker lambda captures copies of the two UUIDs and not the account, so it uses no
        // object that lives on the GUI thread.
        auto reading = QtConcurrent::run([ownerId, session] { return readJournal(ownerId, session); });
        journal = co_await std::move(reading);
    }

    // 3. The journal's evidence.
    Evidence evidence;
    // A found journal supplies both the events and its manifest, which may itself be absent.
    if (journal) {
        evidence.events = journal->events;
        evidence.manifest = journal->manifest;
    }

    // 4. The uploaded evidence, only without a local journal.
    if (!journal && token) {
        auto downloading = downloadEvidence(record.id, *token, options.reviewServiceUrl, account, owner, &evidence);
        const auto downloaded = co_await std::move(downloading);
        // A cancellation from the download becomes the result of the whole export.
        if (!downloaded)
            co_return std::unexpected(downloaded.error());
    }

    // 5.
    if (!sameUser(account, owner))
        co_return std::unexpected(cancelled());

    // 6–7.
    const QString source = evidenceSource(journal.has_value(), evidence.events);
    // Limitations are added only after the source is known, because the manifest note depends on
    // it.
    addLimitations(evidence, source);

    // 8–10.
    const QJsonObject document = exportDocument(record, review, evidence, source, options);

    // 11. Keys come out sorted: QJsonObject keeps them in code-unit order.
    auto encoded = encodeJsonIndented(DiagnosticPrivacy::sanitize(document));
    // An encoding failure is returned as the JsonError alternative.
    if (!encoded)
        co_return std::unexpected(DiagnosticExportError(encoded.error()));
    // The indented encoding has its forward slashes escaped before it is wrapped as the document
    // bytes.
    co_return Document {escapeForwardSlashes(std::move(*encoded))};
}

} // namespace brivane
