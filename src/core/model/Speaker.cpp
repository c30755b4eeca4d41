/*
 * Converts Speaker to and from its stored label; the two functions are exact inverses, and any
 * other text reads as no speaker.
 */
#include "core/model/Speaker.h"

namespace brivane {

QString rawValue(Speaker speaker)
{
    switch (speaker) {
    case Speaker::interviewer: return QStringLiteral("Interviewer");
    case Speaker::candidate: return QStringLiteral("You");
    }
    return {};
}

std::optional<Speaker> speakerFromRaw(QStringView raw)
{
    if (raw == u"Interviewer")
        return Speaker::interviewer;
    if (raw == u"You")
        return Speaker::candidate;
    return std::nullopt;
}

} // namespace brivane
