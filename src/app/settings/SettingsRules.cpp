/*
 * Formats the two measurement lines of the Settings sections from session counters, joining
 * numbers and fixed text with middle dots.
 */
#include "app/settings/SettingsRules.h"

namespace brivane {

QString SettingsRules::measurementLine(qint64 automaticPrompts, const QString &latency, qint64 screenVersion)
{
    // The latency arrives preformatted; for example, (4, "1.2 s", 7) gives "4 automatic prompts ·
    // latest model latency 1.2 s · screen version 7".
    return QString::number(automaticPrompts) + QStringLiteral(" automatic prompts · latest model latency ") + latency
        + QStringLiteral(" · screen version ") + QString::number(screenVersion);
}

QString SettingsRules::countsLine(qsizetype transcripts, qsizetype prompts)
{
    // For example, (12, 3) gives "12 speech segments · 3 prompt entries." followed by the fixed
    // disclaimer.
    return QString::number(transcripts) + QStringLiteral(" speech segments · ") + QString::number(prompts)
        + QStringLiteral(" prompt entries. These are local measurements, not service guarantees.");
}

} // namespace brivane
