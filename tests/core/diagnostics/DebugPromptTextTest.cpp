/*
 * Feeds recorded request bodies to DebugPromptText::render and compares the text: INSTRUCTIONS and
 * INPUT sections with blank instructions left out, non-string input shown as indented JSON, a note
 * when neither gives text, and the raw excerpt when the body isn't a JSON object.
 */
#include "core/diagnostics/DebugPromptText.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(DebugPromptText, RendersInstructionsAndInput)
{
    struct Case {
        const char *body;
        const char *expected;
    };
    // Empty input still prints its INPUT header, but with no input key the note appears instead;
    // object keys print sorted, content before role.
    const Case cases[] = {
        {R"({"instructions":"Be brief.","input":"Q: why?"})", "INSTRUCTIONS\nBe brief.\n\nINPUT\nQ: why?"},
        {R"({"instructions":"","input":""})", "INPUT\n"},
        {R"({"instructions":""})", "No prompt text in this request."},
        {R"({"input":[{"role":"user","content":"hi"}]})",
         "INPUT\n[\n    {\n        \"content\": \"hi\",\n        \"role\": \"user\"\n    }\n]"},
        {R"({"input":7})", "INPUT\n7"},
        {R"({"instructions":"x","inp)",
         "This debug request is truncated or unavailable as JSON. Recorded excerpt:\n\n{\"instructions\":\"x\",\"inp"},
        {R"(["not an object"])",
         "This debug request is truncated or unavailable as JSON. Recorded excerpt:\n\n[\"not an object\"]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DebugPromptText::render(QString::fromUtf8(c.body)), QString::fromUtf8(c.expected)) << c.body;
}
