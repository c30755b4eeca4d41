/*
 * Converts compaction-reply quotes and drafts to and from JSON objects. Reading collects fields
 * through a JsonReader labelled with the type name and hands the built value to the reader's
 * finish step, which yields the JsonResult.
 */
#include "core/context/SummaryDraft.h"

namespace brivane {

QJsonObject SummaryQuote::toJson() const
{
    return QJsonObject {
        {QStringLiteral("source_id"), sourceID},
        {QStringLiteral("quotes"), json::fromStrings(quotes)},
    };
}

JsonResult<SummaryQuote> SummaryQuote::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SummaryQuote"));
    // The keys read here are the ones toJson writes, so a quote written out reads back equal.
    SummaryQuote quote {
        r.string(QStringLiteral("source_id")),
        r.stringList(QStringLiteral("quotes")),
    };
    return r.finish(std::move(quote));
}

QJsonObject SummaryDraft::toJson() const
{
    return QJsonObject {
        {QStringLiteral("entries"), json::fromList(entries, &SummaryQuote::toJson)},
    };
}

JsonResult<SummaryDraft> SummaryDraft::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SummaryDraft"));
    // Each entry is decoded by SummaryQuote::fromJson, the same function the writer above pairs
    // with SummaryQuote::toJson.
    SummaryDraft draft {r.list(QStringLiteral("entries"), &SummaryQuote::fromJson)};
    return r.finish(std::move(draft));
}

} // namespace brivane
