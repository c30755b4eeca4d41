/*
 * Turns each kind of context failure into the text shown to the user, and passes a service message
 * through as it stands.
 */
#include "core/modelservice/ContextFailure.h"

namespace brivane {

QString ContextFailure::description() const
{
    switch (kind) {
    case Kind::service:
        return message;
    case Kind::tooLarge:
        return QStringLiteral(
            "The current question and protected context exceed the safe input budget. Show only relevant material on "
            "screen or shorten the session brief, then retry. Captions and original history are preserved.");
    case Kind::invalidSummary:
        return QStringLiteral("History summary validation failed; original evidence was preserved.");
    }
    // Reached only for a value outside the enum, and gives an empty text.
    return {};
}

} // namespace brivane
