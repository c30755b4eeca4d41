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

TEST(ModelTraceEvent, PhasesUseTheirCaseNames)
{
    for (auto phase : {ModelTraceEvent::Phase::request, ModelTraceEvent::Phase::response, ModelTraceEvent::Phase::failure})
        EXPECT_EQ(modelTracePhaseFromRaw(rawValue(phase)), phase);
    EXPECT_EQ(rawValue(ModelTraceEvent::Phase::failure), QStringLiteral("failure"));
    EXPECT_FALSE(modelTracePhaseFromRaw(u"Request"));
}
