// The readable form of request and response payloads, and what the copy button copies.
#include "app/debug/DebugPayloadView.h"
#include "app/debug/DebugTextView.h"
#include "core/diagnostics/DebugPromptText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace brivane;

namespace debug_payload_view_test {

// Separator placed between consecutive sections of the formatted text.
const QString rule = u"\n\n────────\n\n"_qs;

// format puts the extracted INSTRUCTIONS, INPUT and OUTPUT TEXT sections before a RAW JSON section
// with keys sorted and four-space indentation. Input that does not parse as a JSON object or array
// comes back unchanged.
TEST(DebugPayloadFormat, SectionsBeforeTheSortedPrettyJson)
{
    struct Case {
        const char *name;
        QString raw;
        QString expected;
    };
    // In the output case, the expected raw section is produced by QJsonDocument itself; chopped(1)
    // removes the newline its indented output ends with.
    const QList<Case> cases = {
        {"instructions and input", uR"({"input":"Question?","model":"m","instructions":"Be brief"})"_qs,
            u"INSTRUCTIONS\nBe brief"_qs + rule + u"INPUT\nQuestion?"_qs + rule
                + u"RAW JSON (formatted)\n{\n    \"input\": \"Question?\",\n    \"instructions\": \"Be brief\",\n    "
                  u"\"model\": \"m\"\n}"_qs},
        {"empty instructions still make a section", uR"({"instructions":""})"_qs,
            u"INSTRUCTIONS\n"_qs + rule + u"RAW JSON (formatted)\n{\n    \"instructions\": \"\"\n}"_qs},
        {"an input of messages is not extracted", uR"({"input":[{"role":"user"}]})"_qs,
            u"RAW JSON (formatted)\n{\n    \"input\": [\n        {\n            \"role\": \"user\"\n        }\n    ]\n}"_qs},
        {"output texts of every message part",
            uR"({"output":[{"type":"reasoning"},{"content":[{"text":"First"},{"type":"x"},{"text":"Second"}]}]})"_qs,
            u"OUTPUT TEXT\nFirst\nSecond"_qs + rule + u"RAW JSON (formatted)\n"_qs
                + QString::fromUtf8(
                    QJsonDocument::fromJson(
                        R"({"output":[{"type":"reasoning"},{"content":[{"text":"First"},{"type":"x"},{"text":"Second"}]}]})")
                        .toJson(QJsonDocument::Indented))
                      .chopped(1)},
        {"forward slashes come out escaped", uR"({"url":"https://a/b"})"_qs,
            u"RAW JSON (formatted)\n{\n    \"url\": \"https:\\/\\/a\\/b\"\n}"_qs},
        {"an array has only the raw section", u"[1,2]"_qs, u"RAW JSON (formatted)\n[\n    1,\n    2\n]"_qs},
        {"plain text is returned unchanged", u"HTTP 500: upstream failed"_qs, u"HTTP 500: upstream failed"_qs},
        {"a bare JSON string is returned unchanged", u"\"text\""_qs, u"\"text\""_qs},
        {"truncated JSON is returned unchanged", uR"({"input":"abc)"_qs, uR"({"input":"abc)"_qs},
    };
    // Every case runs even after a failure, and each failure message carries the case's name.
    for (const Case &c : cases)
        EXPECT_EQ(DebugPayloadView::format(c.raw), c.expected) << c.name;
}

TEST(DebugPayloadView, PreparesTheTextOffTheMainThreadAndCopiesTheRecordedBytes)
{
    // The input contains a slash, so the readable text (slash escaped) and the copied raw text
    // visibly differ.
    const QString raw = uR"({"instructions":"Rules","input":"Q / A"})"_qs;
    DebugPayloadView detailed(u"Actual request body"_qs, raw, false, 12, 0);
    EXPECT_EQ(detailed.copyButton()->text(), u"Copy raw"_qs);
    // Until the background work finishes, the text view shows a placeholder. readableChanged marks
    // the moment it is replaced, and the wait gives up after 5000 ms.
    EXPECT_EQ(detailed.textView()->text(), u"Preparing text…"_qs);
    QSignalSpy ready(&detailed, &DebugPayloadView::readableChanged);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(detailed.readable(), DebugPayloadView::format(raw));
    EXPECT_EQ(detailed.textView()->text(), DebugPayloadView::format(raw));

    // In Detailed, Copy raw puts the recorded body on the clipboard exactly as received, not the
    // formatted text.
    detailed.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), raw);

    // With the third argument true, the button becomes Copy prompt and copies the prompt rendered
    // by DebugPromptText.
    DebugPayloadView minimal(u"Prompt sent"_qs, raw, true, 12, 0);
    EXPECT_EQ(minimal.copyButton()->text(), u"Copy prompt"_qs);
    minimal.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), DebugPromptText::render(raw));
}

TEST(DebugPayloadView, KeepsTheOldTextUntilANewOneIsReady)
{
    DebugPayloadView view(u"Raw model response / error"_qs, u"first"_qs, false, 12, 0);
    QSignalSpy ready(&view, &DebugPayloadView::readableChanged);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(view.textView()->text(), u"first"_qs);

    // update does not blank the view. "first" stays on screen until the next readableChanged
    // delivers "second".
    view.update(u"second"_qs, false, 12, 0);
    EXPECT_EQ(view.textView()->text(), u"first"_qs);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(view.textView()->text(), u"second"_qs);
}

} // namespace debug_payload_view_test
