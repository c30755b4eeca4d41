// The session's evidence: decision records, log lines, journal records of state changes,
// the environment record and the conversation record.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/journal/SessionJournal.h"
#include "app/session/SessionEnvironment.h"
#include "app/session/SessionRecords.h"
#include "core/foundation/Json.h"
#include "core/foundation/Sha256.h"
#include "core/foundation/TextUnits.h"
#include "platform/screen/ScreenSource.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "platform/system/LinuxAppInfo.h"
#include "platform/system/MediaPermissions.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace brivane {

namespace {

// Grapheme cap for the title, company and role in historyRecord; a 200-grapheme company name keeps
// only its first 160 graphemes.
constexpr qsizetype recordFieldCharacters = 160;
// Upper bound for last_event_seconds in historyRecord; an elapsed time of 700000 is stored as
// 604800.
constexpr double longestSessionSeconds = 604800;

// The locale's time of day with seconds.
QString timeOfDay(const QDateTime &moment)
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // A short format without a seconds field gets them after the minutes, so "h:mm AP" becomes
    // "h:mm:ss AP"; a format that already shows seconds is kept as it is.
    if (!format.contains(QLatin1Char('s')))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    // The moment is moved to local time first, so the clock reading is in the user's zone whatever
    // zone the QDateTime carries.
    return locale.toString(moment.toLocalTime().time(), format);
}

// Wraps dictionary keys and format values so they read as string literals in the health record
// text.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// `["Interviewer": 12, "You": 3]`, keys in order; `[:]` when empty.
QString dictionaryText(const QMap<QString, QString> &values)
{
    if (values.isEmpty())
        return QStringLiteral("[:]");
    // Pairs follow QMap key order, which is sorted, so {"You": "3", "Interviewer": "12"} renders
    // as `["Interviewer": 12, "You": 3]`. Values go in as given: callers quote string values
    // themselves, as the formats map does.
    QStringList pairs;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        pairs.append(quoted(it.key()) + QStringLiteral(": ") + it.value());
    return QLatin1Char('[') + pairs.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The shortest text that reads back as the same float, with ".0" on integral values.
QString shortestFloatText(float value)
{
    std::array<char, 32> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The length comes from result.ptr, because to_chars writes no terminating null.
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // Worked cases: 1.0f prints "1" and becomes "1.0"; 0.25f stays "0.25"; 1e+20f contains 'e' and
    // stays as it is; inf and nan fail isfinite and get no suffix.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// Returns at once when neither the debug trace nor the journal is on. The detail closure runs only
// after that check, so a caller can pass a costly text builder that costs nothing when both sinks
// are off.
void SessionModel::debug(const QString &title, const QString &status, const std::function<QString()> &detail,
    const std::optional<QUuid> &groupID, const std::optional<QString> &coalescingKey)
{
    if (!m_debugEnabled && !m_journal)
        return;
    // The detail is passed through redact with the current access token before it reaches either
    // sink.
    const QString text = ModelTraceEvent::redact(detail(), accessToken());
    // One id is shared by the journal record and the trace entry, so the two can be matched.
    const QUuid eventID = m_env.makeId();
    if (m_journal) {
        m_journal->append(m_elapsed, QStringLiteral("decision"), title + QStringLiteral(" · ") + status, text,
            std::nullopt, groupID ? std::optional<QString>(uuidUpper(*groupID)) : std::nullopt, std::nullopt,
            std::nullopt, eventID);
    }
    if (m_debugEnabled) {
        // No coalescing key is passed to the trace while debug history is loading.
        const std::optional<QString> key = m_debugHistoryLoading ? std::nullopt : coalescingKey;
        const QDateTime now = m_env.wallClock->now();
        changeDebugTrace(
            [&](DebugTraceStore &trace) { trace.record(title, status, text, groupID, key, eventID, now); });
    }
}

// Each message goes both to the decision trail, as "Session event" with status "Info", and to the
// time-stamped diagnostics list.
void SessionModel::log(const QString &message)
{
    debug(QStringLiteral("Session event"), QStringLiteral("Info"), [&message] { return message; });
    QStringList lines = m_diagnostics;
    lines.append(timeOfDay(m_env.wallClock->now()) + QStringLiteral(" · ") + message);
    // The list is trimmed from the front, so the newest diagnosticsLimit lines survive; one line
    // over the limit drops the oldest line.
    if (lines.size() > diagnosticsLimit)
        lines.remove(0, lines.size() - diagnosticsLimit);
    setDiagnostics(lines);
}

// Does nothing without a journal. A value that encodeJson cannot encode is dropped without any
// message. Otherwise the body is stored as UTF-8 text under a fresh id.
void SessionModel::recordEvidence(const QString &kind, const QString &title, const QJsonValue &value)
{
    if (!m_journal)
        return;
    const auto body = encodeJson(value);
    if (!body)
        return;
    m_journal->append(m_elapsed, kind, title, QString::fromUtf8(*body), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, m_env.makeId());
}

void SessionModel::recordTrace(const ModelTraceEvent &event)
{
    if (!m_journal)
        return;
    // The trace phase's raw value becomes the record kind. The event's elapsed value is scaled by
    // 1000, so 0.25 is stored as 250.
    m_journal->append(m_elapsed, rawValue(event.phase), SessionRecords::traceTitle(event), event.body,
        uuidUpper(event.id), event.groupID ? std::optional<QString>(uuidUpper(*event.groupID)) : std::nullopt,
        event.elapsed ? std::optional<double>(*event.elapsed * 1000.0) : std::nullopt, event.statusCode,
        m_env.makeId());
}

void SessionModel::transcriptsChangedFrom(const QList<Transcript> &previous)
{
    if (!m_journal)
        return;
    // Only the segments that changedTranscripts reports against the previous list are recorded,
    // one transcript record each.
    for (const Transcript &segment : SessionRecords::changedTranscripts(previous, m_transcripts))
        recordEvidence(QStringLiteral("transcript"), SessionRecords::transcriptTitle(segment), segment.toJson());
}

void SessionModel::publishStoredSegment(const QString &id)
{
    // The list is refreshed from the store and the signal is emitted before the journal check, so
    // the view updates even when no journal is open.
    m_transcripts = m_store.items();
    Q_EMIT transcriptsChanged();
    if (!m_journal)
        return;
    // New and revised segments are mostly the newest.
    const auto segment = std::find_if(m_transcripts.crbegin(), m_transcripts.crend(),
        [&id](const Transcript &candidate) { return candidate.id == id; });
    // An id that is not in the list records nothing.
    if (segment != m_transcripts.crend())
        recordEvidence(QStringLiteral("transcript"), SessionRecords::transcriptTitle(*segment), segment->toJson());
}

void SessionModel::promptsChangedFrom(const QList<PromptEntry> &previous)
{
    if (!m_journal)
        return;
    // Only the cards that newPrompts reports are recorded, each titled with its card title.
    for (const PromptEntry &card : SessionRecords::newPrompts(previous, m_prompts))
        recordEvidence(QStringLiteral("prompt"), card.title, card.toJson());
}

void SessionModel::latestScreenChangedFrom(const QString &previous)
{
    // No record is written when the screen text is unchanged or no journal is open. Otherwise the
    // full latest text is stored.
    if (previous == m_latestScreen || !m_journal)
        return;
    m_journal->append(m_elapsed, QStringLiteral("screen"), QStringLiteral("Screen text"), m_latestScreen, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, m_env.makeId());
}

void SessionModel::startJournal()
{
    // Any earlier journal is dropped first. Without a persistent workspace and a signed-in user,
    // the session runs with no journal, and every record method above returns early.
    m_journal.reset();
    if (m_persistentWorkspace && m_account->user()) {
        CloudSessionContent empty;
        empty.demo = m_demo;
        // The journal is seeded from historyRecord of an empty content that carries only the demo
        // flag. The account then marks this session as its active review session.
        m_journal = std::make_shared<SessionJournal>(m_account->user()->id, historyRecord(empty));
        m_account->setActiveReviewSession(m_sessionID);
    }
}

void SessionModel::openJournal()
{
    // The journal is opened first, so that configureDebugTrace and the environment record that
    // follow can see it.
    startJournal();
    configureDebugTrace();
    recordEnvironment();
}

void SessionModel::recordEnvironment()
{
    // Falls back to LinuxAppInfo and PocketSphinxSpeechService when the environment injects none.
    const std::shared_ptr<AppInfo> app = m_env.appInfo ? m_env.appInfo : std::make_shared<LinuxAppInfo>();
    const std::shared_ptr<SpeechRecognitionService> speech
        = m_env.speech ? m_env.speech : std::make_shared<PocketSphinxSpeechService>();
    const QMap<QString, QString> values = sessionEnvironment(
        m_settings, m_account->user().has_value(), m_account->replica().modelPreferences, *app, *speech);
    QJsonObject body;
    // Each environment value is stored as a JSON string under its own key.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        body.insert(it.key(), it.value());
    recordEvidence(QStringLiteral("lifecycle"), QStringLiteral("Session environment"), body);
    // A forced health record follows the environment at once, ignoring the spacing rule.
    recordInputHealth(true);
}

void SessionModel::recordInputHealth(bool force)
{
    if (!m_journal)
        return;
    // Unforced calls are spaced out. With a spacing of 30, a last record at 100 and a call at 120,
    // nothing is written; a call at 130 writes a record.
    if (!force && m_elapsed - m_lastHealthRecord < healthRecordSpacing)
        return;
    m_lastHealthRecord = m_elapsed;
    // Every field in the body is text: flags become "true" or "false", and counts become decimal
    // strings.
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    QMap<QString, QString> packets;
    for (auto it = m_inputPackets.cbegin(); it != m_inputPackets.cend(); ++it)
        packets.insert(it.key(), QString::number(it.value()));
    QMap<QString, QString> peaks;
    for (auto it = m_inputPeaks.cbegin(); it != m_inputPeaks.cend(); ++it)
        peaks.insert(it.key(), shortestFloatText(it.value()));
    QMap<QString, QString> formats;
    for (auto it = m_inputFormats.cbegin(); it != m_inputFormats.cend(); ++it)
        formats.insert(it.key(), quoted(it.value()));
    QJsonObject body;
    body.insert(QStringLiteral("screen_permission"), flag(m_env.screen.source->preflightAccess()));
    // Permission statuses are stored as the integer values of their enums.
    body.insert(QStringLiteral("microphone_permission"), QString::number(int(m_permissions->microphoneStatus())));
    body.insert(QStringLiteral("speech_permission"), QString::number(int(m_permissions->speechStatus())));
    body.insert(QStringLiteral("microphone"), m_microphoneStatus);
    body.insert(QStringLiteral("system_audio"), m_meetingStatus);
    body.insert(QStringLiteral("screen"), m_screenStatus);
    body.insert(QStringLiteral("microphone_recognizer"), m_microphoneSpeechStatus);
    body.insert(QStringLiteral("system_recognizer"), m_systemSpeechStatus);
    body.insert(QStringLiteral("microphone_signal"), m_microphoneHealth.label(m_elapsed));
    body.insert(QStringLiteral("system_signal"), m_meetingHealth.label(m_elapsed));
    body.insert(QStringLiteral("packets_total"), dictionaryText(packets));
    body.insert(QStringLiteral("peak_since_last_sample"), dictionaryText(peaks));
    body.insert(QStringLiteral("formats"), dictionaryText(formats));
    body.insert(QStringLiteral("captions"), QString::number(m_transcripts.size()));
    body.insert(QStringLiteral("prompts"), QString::number(m_prompts.size()));
    body.insert(QStringLiteral("cloud_authenticated"), flag(cloudAIAvailable()));
    recordEvidence(QStringLiteral("lifecycle"), QStringLiteral("Input health"), body);
    // Peaks are cleared only after a record is actually written, so each peak covers the span
    // since the previous record.
    m_inputPeaks.clear();
}

void SessionModel::insightDisplayed(const InsightEntry &entry)
{
    recordEvidence(QStringLiteral("insight"), entry.title, entry.toJson());
    QStringList sections;
    for (const AnswerSection &section : entry.sections.value_or(QList<AnswerSection> {}))
        sections.append(section.title + QLatin1Char('\n') + section.content);
    ContextEvent event;
    // The context id comes from the entry id, so the same entry always maps to the same context
    // event id.
    event.id = QStringLiteral("insight:") + uuidUpper(entry.id);
    event.kind = ContextEvent::Kind::ai;
    event.time = m_elapsed;
    // Parts are joined with newlines whether or not they are empty; an insight with no bullets
    // still leaves a blank line.
    event.text = entry.title + QLatin1Char('\n') + entry.body + QLatin1Char('\n')
        + entry.bullets.join(QLatin1Char('\n')) + QLatin1Char('\n') + sections.join(QLatin1Char('\n'));
    event.finalized = true;
    m_context.upsert(event);
}

void SessionModel::insightStep(const QString &title, const QString &detail, const QUuid &group)
{
    // Insight steps are logged with the fixed status "Observed" under the caller's group.
    debug(
        title, QStringLiteral("Observed"), [&detail] { return detail; }, group);
}

CloudInterview SessionModel::historyRecord(const CloudSessionContent &content) const
{
    QStringList parts;
    if (!m_settings.company.isEmpty())
        parts.append(m_settings.company);
    if (!m_settings.interviewType.isEmpty())
        parts.append(m_settings.interviewType);
    // A company "North" and an interview type "Panel" give "North · Panel"; with both empty the
    // title is "Conversation".
    const QString title = parts.isEmpty() ? QStringLiteral("Conversation") : parts.join(QStringLiteral(" · "));

    CloudInterview record;
    record.id = m_sessionID;
    record.title = graphemePrefix(title, recordFieldCharacters);
    record.company = graphemePrefix(m_settings.company, recordFieldCharacters);
    record.role = graphemePrefix(m_settings.role, recordFieldCharacters);
    // The date is the local calendar day of the session start.
    record.interviewed_on = m_sessionStart.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Depends only on the lower-case session id, so the same session always yields the same hash.
    record.import_hash = sha256Hex(QStringLiteral("mac-session:") + uuidLower(m_sessionID));
    record.content = content;
    // An elapsed time that is NaN, infinite, zero or negative is stored as 0; any other value is
    // capped at longestSessionSeconds.
    record.last_event_seconds
        = std::isfinite(m_elapsed) && m_elapsed > 0 ? std::min(m_elapsed, longestSessionSeconds) : 0.0;
    return record;
}

} // namespace brivane
