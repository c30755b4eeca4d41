#include "core/diagnostics/ModelTraceEvent.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(ModelTraceEvent, RedactMasksTheSecretAsWrittenAndJsonEscaped)
{
    EXPECT_EQ(ModelTraceEvent::redact(QStringLiteral("token abc"), QString()), QStringLiteral("token abc"));

    const QString secret = QStringLiteral("ab/c\"d");
    const QString text = QStringLiteral(R"(raw ab/c"d, slashed "ab\/c\"d", plain "ab/c\"d")");
    EXPECT_EQ(ModelTraceEvent::redact(text, secret),
              QStringLiteral(R"(raw [REDACTED], slashed "[REDACTED]", plain "[REDACTED]")"));
}

TEST(ModelTraceEvent, PhasesKeepTheirStoredNames)
{
    // Journals store these names and replay reads them back; a renamed case would orphan them.
    const std::pair<ModelTraceEvent::Phase, QString> names[] = {
        {ModelTraceEvent::Phase::request, u"request"_qs},
        {ModelTraceEvent::Phase::response, u"response"_qs},
        {ModelTraceEvent::Phase::failure, u"failure"_qs},
    };
    for (const auto &[phase, name] : names) {
        EXPECT_EQ(rawValue(phase), name);
        EXPECT_EQ(modelTracePhaseFromRaw(name), phase) << name.toStdString();
    }
    for (const char16_t *other : {u"Request", u"failed", u""})
        EXPECT_FALSE(modelTracePhaseFromRaw(other)) << QString::fromUtf16(other).toStdString();
}
