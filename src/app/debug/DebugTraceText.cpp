/*
 * Derives every string of the debug window, and which entries it lists, from the trace store and
 * its entries; the functions keep no state. visibleEntries keeps only model prompts in Minimal,
 * requestSummary counts those prompts by kind, and the other functions format the count, empty,
 * model, title and status lines.
 */
#include "app/debug/DebugTraceText.h"

#include "core/foundation/NumberText.h"
#include "core/foundation/Uuid.h"

#include <QMap>

namespace brivane {

namespace {

// Spaces and tabs only, as the request kind is keyed.
QString trimSpacesAndTabs(const QString &text)
{
    // Only spaces and tabs are trimmed: "  generate\t" becomes "generate", while a line feed is
    // kept.
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QList<DebugTraceEntry> DebugTraceText::visibleEntries(const DebugTraceStore &trace, bool detailed)
{
    // Detailed returns a copy of every entry, in store order.
    if (detailed)
        return trace.entries();
    QList<DebugTraceEntry> prompts;
    for (const DebugTraceEntry &entry : trace.entries()) {
        if (entry.isModelPrompt())
            prompts.append(entry);
    }
    return prompts;
}

QString DebugTraceText::requestSummary(const QList<DebugTraceEntry> &entries)
{
    // QMap keeps its keys sorted, which gives the summary its ascending order of kinds.
    QMap<QString, qint64> counts;
    for (const DebugTraceEntry &entry : entries) {
        if (!entry.isModelPrompt())
            continue;
        // "interpret · Responses" splits into "interpret " and " Responses", giving the key
        // "interpret"; " · generate" gives the blank first piece " ", so that entry is not
        // counted.
        const QStringList pieces = entry.title.split(u'·', Qt::SkipEmptyParts);
        const QString key = pieces.isEmpty() ? QString() : trimSpacesAndTabs(pieces.first());
        // A title of nothing but separators and blanks names no kind; it is left out.
        if (key.isEmpty())
            continue;
        ++counts[key];
    }
    QStringList groups;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        groups.append(it.key() + u' ' + QString::number(it.value()));
    return groups.join(QStringLiteral(" · "));
}

QString DebugTraceText::countLine(const DebugTraceStore &trace, bool detailed, qsizetype visibleCount)
{
    if (!detailed)
        return QStringLiteral("Recorded model requests · ") + QString::number(visibleCount);
    // The size uses integer division, so 2047 retained bytes show as 1 KB.
    return QStringLiteral("Bounded view · %1 records · %2 KB · %3 older records removed")
        .arg(QString::number(trace.entries().size()), QString::number(trace.retainedBytes() / 1024),
            QString::number(trace.dropped()));
}

QString DebugTraceText::emptyText(bool historyLoading, bool detailed)
{
    if (historyLoading)
        return QStringLiteral("Loading session records…");
    if (detailed)
        return QStringLiteral("No records in this view.");
    return QStringLiteral("No model requests in this view. Try Detailed for routing decisions and errors.");
}

QString DebugTraceText::modelLine(const std::optional<ModelPreferences> &preferences)
{
    // Without preferences, the quick choice of a default-constructed ModelPreferences is shown.
    const ModelChoice quick = preferences.value_or(ModelPreferences {}).quick;
    return quick.model + QStringLiteral(" / ") + quick.effort + QStringLiteral(" · Cloud AI · brivane account");
}

QString DebugTraceText::title(const DebugTraceEntry &entry, bool detailed)
{
    if (detailed)
        return entry.title;
    QString shown = entry.title;
    // Minimal mode relabels every " · Responses" in the title as " · Prompt"; Detailed keeps the
    // title as recorded.
    return shown.replace(QStringLiteral(" · Responses"), QStringLiteral(" · Prompt"));
}

QString DebugTraceText::statusLine(const DebugTraceEntry &entry)
{
    QString line = entry.status;
    // Each part is added only when present: status "ok" with an elapsed time and 3 repeats gives
    // "ok · <seconds> s · ×3", with seconds at two decimals; a single repeat adds nothing.
    if (entry.elapsed)
        line += QStringLiteral(" · ") + fixedText(*entry.elapsed, 2) + QStringLiteral(" s");
    if (entry.repeats >= 2)
        line += QStringLiteral(" · ×") + QString::number(entry.repeats);
    if (entry.groupID)
        line += QStringLiteral(" · group ") + uuidUpper(*entry.groupID).left(6);
    return line;
}

} // namespace brivane
