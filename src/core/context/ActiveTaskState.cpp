#include "core/context/ActiveTaskState.h"

#include "core/context/ContextText.h"
#include "core/model/TextPolicy.h"
#include "core/model/TimeLabel.h"

#include <QStringList>

namespace brivane {

ActiveTaskState::ActiveTaskState(const QList<ContextEvent> &events, const QSet<QString> &protectedIDs)
{
    qsizetype start = 0;
    const QRegularExpression &topicChange = ContextText::topicChangeExpression();
    for (qsizetype i = events.size() - 1; i >= 0; --i) {
        if (events[i].kind == ContextEvent::Kind::interviewer && topicChange.match(events[i].text).hasMatch()) {
            start = i;
            break;
        }
    }

    const ContextEvent *anchor = nullptr;
    QStringList entries;
    const QRegularExpression &constraint = ContextText::constraintExpression();
    for (qsizetype i = start; i < events.size(); ++i) {
        const ContextEvent &event = events[i];
        if (event.kind != ContextEvent::Kind::interviewer && event.kind != ContextEvent::Kind::candidate)
            continue;
        // The anchor is chosen before protected events are set aside.
        const bool isAnchor
            = !anchor && event.kind == ContextEvent::Kind::interviewer && !TextPolicy::isAcknowledgment(event.text);
        if (isAnchor)
            anchor = &event;
        if (protectedIDs.contains(event.id))
            continue;

        QString lines;
        if (isAnchor) {
            lines = event.text;
        } else {
            QStringList matching;
            for (const QStringView line : ContextText::lines(event.text)) {
                if (constraint.match(line).hasMatch())
                    matching.append(line.toString());
            }
            if (matching.isEmpty())
                continue;
            lines = matching.join(u'\n');
        }
        entries.append(QStringLiteral("[source=") + event.id + QStringLiteral(", ") + rawValue(event.kind)
            + QStringLiteral(", ") + timeLabel(event.time) + QStringLiteral("] ") + lines);
    }
    evidence = entries.join(QStringLiteral("\n\n"));
}

} // namespace brivane
