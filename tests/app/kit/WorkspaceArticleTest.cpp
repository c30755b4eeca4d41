/*
 * Builds WorkspaceArticle widgets from markdown and inspects the QTextDocument each one renders.
 * The checks cover the leading title being dropped, bullets rewritten, code comments coloured,
 * tables built as real grids, and the analysis section held behind a reveal button until clicked.
 * A FakeUrlOpener records each URL the article opens, so the link test can count what activateLink
 * let through. When BRIVANE_SNAPSHOTS names a folder, one test also saves an image of the revealed
 * article.
 */
#include "app/kit/WorkspaceArticle.h"
#include "app/kit/WorkspaceStyle.h"
#include "platform/system/FakeUrlOpener.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace brivane;

namespace workspace_article_test {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The colour of the character at the first occurrence of `piece`.
QColor colourAt(QTextDocument *document, const QString &piece)
{
    // find returns the first match as a selection. A cursor's charFormat is that of the character
    // just before its position, so stepping one past the start reads the match's first character.
    const QTextCursor found = document->find(piece);
    QTextCursor at(document);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat().foreground().color();
}

// Covers each block kind plus two links and ends with the analysis heading, so its last paragraph
// must stay out of the body.
const char *sample = R"(# Two sums

Given an array, find two numbers that add up to a target. See [the notes](https://example.com/notes) and
[a bad one](http://example.com/x).

- Use a hash map
1. Walk once

```python
seen = {}  # value -> index
for i, x in enumerate(nums):
    pass
```

| Approach | Time |
|---|---|
| Brute force | O(n²) |
| Hash map | O(n) |

## Analysis & reference approach

The single pass keeps **every** value seen so far.
)";

TEST(WorkspaceArticle, RendersTheBodyAndHidesTheAnalysis)
{
    FakeUrlOpener opener;
    WorkspaceArticle article(text(sample), &opener);
    article.resize(720, 900);
    article.show();
    QTextDocument *body = article.body()->document();
    const QString plain = body->toPlainText();

    // The leading title is gone; bullets read with a dot, numbers as written.
    EXPECT_FALSE(plain.contains(QStringLiteral("Two sums")));
    EXPECT_TRUE(plain.contains(text("• Use a hash map")));
    EXPECT_TRUE(plain.contains(QStringLiteral("1. Walk once")));
    // "single pass" sits under the analysis heading, so it is absent from the body text until
    // revealed.
    EXPECT_FALSE(plain.contains(QStringLiteral("single pass")));

    // Code keeps its indentation and colours its comment only.
    EXPECT_TRUE(plain.contains(QStringLiteral("    pass")));
    EXPECT_EQ(colourAt(body, QStringLiteral("# value")), WorkspaceStyle::codeComment());
    EXPECT_EQ(colourAt(body, QStringLiteral("seen = ")), WorkspaceStyle::ink());

    // The table is a grid of 3 rows and 2 columns.
    QTextTable *table = nullptr;
    // Tables appear as child frames of the root frame; if several were present, the last one found
    // is kept.
    for (QTextFrame *frame : body->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame))
            table = t;
    ASSERT_NE(table, nullptr);
    // Three rows are the header and two data rows; the separator row does not become a row.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);

    // The analysis opens under its own heading when revealed.
    ASSERT_NE(article.revealButton(), nullptr);
    EXPECT_EQ(article.revealButton()->text(), QStringLiteral("Reveal analysis & reference approach"));
    EXPECT_EQ(article.revealButton()->accessibleDescription(), QStringLiteral("Collapsed"));
    EXPECT_EQ(article.analysis(), nullptr);
    article.revealButton()->click();
    EXPECT_TRUE(article.revealed());
    ASSERT_NE(article.analysis(), nullptr);
    EXPECT_TRUE(
        article.analysis()->document()->toPlainText().startsWith(QStringLiteral("Analysis & reference approach")));
    EXPECT_EQ(article.revealButton()->accessibleDescription(), QStringLiteral("Expanded"));
    article.revealButton()->click();
    EXPECT_FALSE(article.revealed());
    EXPECT_FALSE(article.analysis()->isVisible());

    const QString folder = qEnvironmentVariable("BRIVANE_SNAPSHOTS");
    if (!folder.isEmpty()) {
        // Reveals the analysis and sizes the widget to its hinted height so the saved image shows
        // everything.
        article.setRevealed(true);
        article.resize(720, article.sizeHint().height());
        article.grab().save(QDir(folder).filePath(QStringLiteral("workspace-article.png")));
    }
}

TEST(WorkspaceArticle, OpensOnlySafeLinksAndNeverReadsHtml)
{
    FakeUrlOpener opener;
    WorkspaceArticle article(text("<b>bold?</b> [ok](https://example.com/a) [no](HTTPS://example.com/b) "
                                  "[user](https://me@example.com/c) [js](javascript:alert(1))"),
        &opener);
    QTextDocument *body = article.body()->document();
    // Raw HTML stays literal text, and each link label stays as a plain word in the flow.
    EXPECT_TRUE(body->toPlainText().startsWith(QStringLiteral("<b>bold?</b> ok no user js")));
    // Both automatic link-following flags are off, so every click has to go through the article's
    // own check.
    EXPECT_FALSE(article.body()->openExternalLinks());
    EXPECT_FALSE(article.body()->openLinks());

    // Only the safe link is a link at all.
    int anchors = 0;
    for (QTextBlock block = body->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            anchors += it.fragment().charFormat().isAnchor() ? 1 : 0;
    EXPECT_EQ(anchors, 1);
    // The article maps the anchor "0" to the one accepted link and opens it through the opener.
    Q_EMIT article.body()->anchorClicked(QUrl(QStringLiteral("0")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), QUrl(QStringLiteral("https://example.com/a")));

    // Every activation is checked, whatever asks for it.
    struct Case {
        const char *target;
        bool opens;
    };
    // Only a lower-case https URL without user info is accepted here. An upper-case scheme,
    // credentials, a file URL or empty text all return false.
    for (const Case &c : {Case {"https://example.com/x", true}, Case {"HTTPS://example.com/x", false},
             Case {"https://user:pw@example.com", false}, Case {"file:///etc/passwd", false}, Case {"", false}})
        EXPECT_EQ(article.activateLink(text(c.target)), c.opens) << c.target;
}

TEST(WorkspaceArticle, NoAnalysisBoxWithoutTheHeadingAndATitleAloneStays)
{
    // Without the analysis heading no reveal button exists. A title that is the whole text is kept
    // and rendered without its hashes.
    WorkspaceArticle plain(QStringLiteral("Just a paragraph."), nullptr);
    EXPECT_EQ(plain.revealButton(), nullptr);

    WorkspaceArticle titleOnly(QStringLiteral("# Only a title"), nullptr);
    EXPECT_EQ(titleOnly.body()->document()->toPlainText(), QStringLiteral("Only a title"));

    WorkspaceArticle twice(
        QStringLiteral("Body\n## Analysis & reference approach\nOne\n## Analysis & reference approach\nTwo"), nullptr);
    // With two analysis headings, the revealed view holds both headings and the text after the
    // second.
    twice.setRevealed(true);
    const QString analysis = twice.analysis()->document()->toPlainText();
    EXPECT_EQ(analysis.count(QStringLiteral("Analysis & reference approach")), 2);
    EXPECT_TRUE(analysis.contains(QStringLiteral("Two")));
}

} // namespace workspace_article_test
