/*
 * Tests the preview that pulls the answer out of a stored knowledge body. Leading header lines and
 * blank lines are skipped. When a question line is followed, after optional blank lines, by an
 * answer marker, the preview is the answer text with the marker and the space after it removed;
 * otherwise the body is returned from its first content line on. Markers and headers match in any
 * letter case, CRLF line ends become LF, a lone carriage return is kept, and later lines keep
 * their own spacing.
 */
#include "core/library/KnowledgePreview.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace knowledge_preview_test {

struct PreviewCase {
    const char *name;
    QString body;
    QString preview;
};

TEST(KnowledgePreviewTest, AnswerOfABody)
{
    // A header line is recognised only in a set form: the call-type lines need their middle dot,
    // and the script line must end with a duration. Headers are skipped only before the first
    // content line.
    const QList<PreviewCase> cases {
        {"empty body", u""_qs, u""_qs},
        {"blank lines only", u"\n  \n\t\n"_qs, u""_qs},
        {"only header lines",
            u"HR call / EM phone screen · Harbor Systems\n\n英文口语稿｜60秒\nDifficult feedback · peer\n"_qs, u""_qs},
        {"question, inline answer and a further line",
            u"Question: Why us?\nAnswer: Because of the team.\nAnd the product."_qs,
            u"Because of the team.\nAnd the product."_qs},
        {"blank lines between question and answer", u"Question: Why us?\n\n \nAnswer:   Because.\nMore."_qs,
            u"Because.\nMore."_qs},
        {"answer marker alone, then blank lines and text",
            u"Question: Why us?\nAnswer:\n\n\nFirst line\nSecond line"_qs, u"First line\nSecond line"_qs},
        {"answer marker alone at the end", u"Question: Why us?\nAnswer:  \n\n"_qs, u""_qs},
        {"inline answer on the last line", u"Question: Why?\nAnswer: Short."_qs, u"Short."_qs},
        {"question followed by other text", u"Question: Why us?\nI like it.\nReally."_qs,
            u"Question: Why us?\nI like it.\nReally."_qs},
        {"question line alone", u"Question: Why us?\n\n"_qs, u"Question: Why us?\n\n"_qs},
        {"question marker with nothing after it", u"Question:\nAnswer: no"_qs, u"Question:\nAnswer: no"_qs},
        {"answer line without a question", u"\nAnswer: Direct.\nMore"_qs, u"Answer: Direct.\nMore"_qs},
        {"markers and headers in any letter case", u"hr call · Meridian\nQUESTION: why?\nanswer: Lower.\nTail"_qs,
            u"Lower.\nTail"_qs},
        {"headers after the headings are skipped, later ones stay",
            u"EM phone screen · Meridian / Lumen Health\n中英文口语稿 | 2 分钟 \nBody\nHR call · Harbor Systems"_qs,
            u"Body\nHR call · Harbor Systems"_qs},
        {"the indentation of the first content line stays", u"\n   Indented start\nnext"_qs,
            u"   Indented start\nnext"_qs},
        {"an inline answer loses the space after the colon", u"Question: q\n  Answer:\t  words  \n  tail  "_qs,
            u"words\n  tail  "_qs},
        {"carriage-return line feeds", u"Question: q\r\nAnswer: a\r\nb\r\n"_qs, u"a\nb\n"_qs},
        {"a lone carriage return stays", u"Body\rmore"_qs, u"Body\rmore"_qs},
        {"a header without its middle dot is content", u"HR call Harbor\nBody"_qs, u"HR call Harbor\nBody"_qs},
        {"a script header must end with its length", u"英文口语稿｜draft\nBody"_qs, u"英文口语稿｜draft\nBody"_qs},
        {"a trailing line feed stays", u"Body\n"_qs, u"Body\n"_qs},
    };
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KnowledgePreview::answer(c.body), c.preview);
    }
}

} // namespace knowledge_preview_test
