/*
 * Works out the stored facts of one event in a single pass: its rendered text and sizes, its
 * sorted distinct words with their keys, its constraint lines, and two flags set only for
 * interviewer turns.
 */
#include "core/context/ContextEventFacts.h"

#include "core/context/ContextBuilder.h"
#include "core/context/ContextText.h"
#include "core/context/ContextWords.h"
#include "core/model/TextPolicy.h"

namespace brivane {

ContextEventFacts ContextEventFacts::of(const ContextEvent &event)
{
    ContextEventFacts facts;
    facts.rendered = event.rendered();
    facts.labelSize = event.label().size();
    facts.renderedSize = utf8Size(facts.rendered);
    facts.words = ContextBuilder::words(event.text).values();
    // Sorting makes the word order independent of the set's iteration order, so the same event
    // always gives equal facts, and wordKeys is then built to match index by index.
    facts.words.sort();
    facts.wordKeys.reserve(facts.words.size());
    for (const QString &word : std::as_const(facts.words))
        facts.wordKeys.append(ContextWords::key(word));

    QStringList matching;
    const QRegularExpression &constraint = ContextText::constraintExpression();
    for (const QStringView line : ContextText::lines(event.text)) {
        if (constraint.match(line).hasMatch())
            matching.append(line.toString());
    }
    facts.constraintLines = matching.join(u'\n');

    if (event.kind == ContextEvent::Kind::interviewer) {
        facts.acknowledgment = TextPolicy::isAcknowledgment(event.text);
        facts.topicChange = ContextText::topicChangeExpression().match(event.text).hasMatch();
    }
    return facts;
}

} // namespace brivane
