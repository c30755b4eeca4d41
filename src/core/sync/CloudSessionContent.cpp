#include "core/sync/CloudSessionContent.h"

namespace brivane {

bool CloudSessionContent::isEmpty() const
{
    return diagnosticOnly != true && conversation.isEmpty() && prompts.isEmpty() && screenText.isEmpty();
}

QJsonObject CloudSessionContent::toJson() const
{
    QJsonObject o {
        {QStringLiteral("demo"), demo},
        {QStringLiteral("conversation"), json::fromList(conversation, &Transcript::toJson)},
        {QStringLiteral("prompts"), json::fromList(prompts, &PromptEntry::toJson)},
        {QStringLiteral("screenText"), screenText},
    };
    json::putOptional(o, QStringLiteral("diagnosticOnly"), diagnosticOnly);
    json::putOptional(o, QStringLiteral("review"), review, &SessionReview::toJson);
    return o;
}

JsonResult<CloudSessionContent> CloudSessionContent::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("CloudSessionContent"));
    CloudSessionContent content;
    content.diagnosticOnly = r.optBoolean(QStringLiteral("diagnosticOnly"));
    content.review = r.optValue(QStringLiteral("review"), &SessionReview::fromJson);
    content.demo = r.boolean(QStringLiteral("demo"));
    content.conversation = r.list(QStringLiteral("conversation"), &Transcript::fromJson);
    content.prompts = r.list(QStringLiteral("prompts"), &PromptEntry::fromJson);
    content.screenText = r.string(QStringLiteral("screenText"));
    return r.finish(std::move(content));
}

} // namespace brivane
