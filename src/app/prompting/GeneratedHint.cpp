/*
 * Decides whether a model hint has anything worth showing, and reads a hint from the reply's JSON.
 * Each key goes through JsonReader, whose finish turns the built hint into the JsonResult.
 */
#include "app/prompting/GeneratedHint.h"

#include <algorithm>

namespace brivane {

namespace {

bool blank(const QString &text)
{
    // Whitespace counts as blank here, so a title of only spaces hides the whole hint.
    return text.trimmed().isEmpty();
}

} // namespace

bool GeneratedHint::hasVisibleContent() const
{
    // A hint needs a real title, whatever its other content.
    if (blank(title))
        return false;
    if (!blank(body))
        return true;
    if (std::any_of(bullets.cbegin(), bullets.cend(), [](const QString &bullet) { return !blank(bullet); }))
        return true;
    // Sections are the last resort and count only when present. For example, title "Tip", body "
    // ", bullets [" "] and no sections gives false.
    return sections && std::any_of(sections->cbegin(), sections->cend(), [](const AnswerSection &section) {
        return !blank(section.content);
    });
}

JsonResult<GeneratedHint> GeneratedHint::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("GeneratedHint"));
    // Only sections is read as optional; every other key is read as required.
    GeneratedHint hint {
        .sections = r.optList(QStringLiteral("sections"), &AnswerSection::fromJson),
        .should_show = r.boolean(QStringLiteral("should_show")),
        .title = r.string(QStringLiteral("title")),
        .bullets = r.stringList(QStringLiteral("bullets")),
        .body = r.string(QStringLiteral("body")),
        .sources = r.stringList(QStringLiteral("sources")),
    };
    return r.finish(std::move(hint));
}

} // namespace brivane
