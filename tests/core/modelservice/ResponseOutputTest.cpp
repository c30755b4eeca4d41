/*
 * Feeds hand-written response output arrays to ResponseOutput::decode and checks either the
 * decoded test Answer or the exact failure. It also checks how a rate-limit failure words its
 * wait. Decoding picks the one final assistant message, joins its output_text parts and parses the
 * result as the requested type, and each way that fails maps to one of three service texts.
 */
#include "core/modelservice/ModelServiceFailure.h"
#include "core/modelservice/ResponseOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brivane;

namespace response_output_test {

struct Answer {
    QString title;
    // finish turns a missing or non-string title into an error, as the wrong-shape case shows, so
    // a text of the wrong shape fails decoding.
    static JsonResult<Answer> fromJson(const QJsonValue &value)
    {
        JsonReader r(value, QStringLiteral("Answer"));
        Answer answer{r.string(QStringLiteral("title"))};
        return r.finish(std::move(answer));
    }
};

// textA means no single final message could be chosen. textB means the chosen message held no
// output_text with text. textC means its text did not parse as an Answer.
const char *const textA = "The model returned no unambiguous final answer. No prompt was appended.";
const char *const textB = "The model returned no usable final output.";
const char *const textC = "The model's final answer did not match the expected structure.";

TEST(ResponseOutput, DecodesTheOneFinalMessageOrSaysWhyNot)
{
    struct Case {
        const char *name;
        const char *output;
        const char *error; // nullptr: decodes with title "ok"
    };
    // Text parts are joined, so the two halves form one JSON object. Reasoning items, commentary
    // beside a phaseless message, a null phase and a part without text are passed over. A refusal
    // part, a user role, an incomplete status or two final answers, even with equal text, give
    // textA.
    const Case cases[] = {
        {"reasoning then final",
         R"([{"type":"reasoning"},{"type":"message","role":"assistant","phase":"final_answer","status":"completed",
             "content":[{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])",
         nullptr},
        {"bare message", R"([{"content":[{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])", nullptr},
        {"two halves", R"([{"content":[{"type":"output_text","text":"{\"title\":"},{"type":"output_text","text":"\"ok\"}"}]}])",
         nullptr},
        {"commentary plus phaseless",
         R"([{"phase":"commentary","content":[{"type":"output_text","text":"{}"}]},
             {"content":[{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])",
         nullptr},
        {"null phase counts as none", R"([{"phase":null,"content":[{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])",
         nullptr},
        {"part without text skipped",
         R"([{"content":[{"type":"output_text"},{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])", nullptr},
        {"two finals with the same text",
         R"([{"phase":"final_answer","content":[{"type":"output_text","text":"{\"title\":\"ok\"}"}]},
             {"phase":"final_answer","content":[{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])",
         textA},
        {"commentary alone", R"([{"phase":"commentary","content":[{"type":"output_text","text":"{}"}]}])", textA},
        {"incomplete", R"([{"status":"incomplete","content":[{"type":"output_text","text":"{}"}]}])", textA},
        {"empty output", "[]", textA},
        {"user role", R"([{"role":"user","content":[{"type":"output_text","text":"{}"}]}])", textA},
        {"type not a string", R"([{"type":1,"content":[{"type":"output_text","text":"{}"}]}])", textA},
        {"no content", R"([{"type":"message"}])", textA},
        {"content of non-objects", R"([{"content":["x"]}])", textA},
        {"refusal", R"([{"content":[{"type":"refusal","text":"no"},{"type":"output_text","text":"{\"title\":\"ok\"}"}]}])",
         textA},
        {"empty content", R"([{"content":[]}])", textB},
        {"other parts only", R"([{"content":[{"type":"image"}]}])", textB},
        {"empty text", R"([{"content":[{"type":"output_text","text":""}]}])", textC},
        {"wrong shape", R"([{"content":[{"type":"output_text","text":"{\"name\":1}"}]}])", textC},
        {"not JSON", R"([{"content":[{"type":"output_text","text":"Sure! Here is"}]}])", textC},
    };
    for (const Case &c : cases) {
        const auto output = parseJson(QByteArray(c.output));
        // Every case must be a JSON array, so a malformed literal fails here rather than as a
        // decode error.
        ASSERT_TRUE(output && output->isArray()) << c.name;
        const auto answer = ResponseOutput::decode<Answer>(output->toArray());
        if (!c.error) {
            ASSERT_TRUE(answer) << c.name << ": " << answer.error().description().toStdString();
            EXPECT_EQ(answer->title, QStringLiteral("ok")) << c.name;
        } else {
            ASSERT_FALSE(answer) << c.name;
            // Each failure is a service ContextFailure carrying the expected text, compared by
            // equality.
            EXPECT_EQ(answer.error(), ContextFailure::service(QString::fromUtf8(c.error))) << c.name;
        }
    }
}

TEST(ModelServiceFailure, SaysWhenTheNextTryComesInWholeSeconds)
{
    struct Case {
        double retryAfter;
        const char *seconds;
    };
    // The wait is rounded up to whole seconds and clamped to the range 0 to 86400. So 2.1 shows as
    // 3, a huge or infinite wait shows as 86400, and NaN or a negative wait shows as 0.
    const Case cases[] = {{2.1, "3"}, {0, "0"}, {60, "60"}, {1e300, "86400"},
                          {std::numeric_limits<double>::infinity(), "86400"}, {std::nan(""), "0"}, {-4, "0"}};
    for (const Case &c : cases) {
        EXPECT_EQ(ModelServiceFailure::rateLimited(c.retryAfter).description(),
                  QStringLiteral("AI request limit reached. Retrying in %1 seconds; captions continue.")
                      .arg(QLatin1StringView(c.seconds)));
    }
}

} // namespace response_output_test
