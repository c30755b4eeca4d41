/*
 * Qt widget tests for the insight column and its cards, the Python evidence view and test sheet,
 * the insight controls and the session report, each driven through FakeInsightViewModel or plain
 * value structs. A test builds a view, pushes state either by setting the fake's fields and
 * emitting its change signals or by calling its setters, then reads back enabled and visible
 * flags, label texts, text formats and link anchors. A recurring check is that every QLabel uses
 * Qt::PlainText, so markup in titles, statuses and outputs shows as literal text. Links are handed
 * to a FakeUrlOpener, and the tests read its opened list to see which URLs got through.
 */
#include "FakeInsightViewModel.h"
#include "app/insights/InsightCard.h"
#include "app/insights/InsightColumn.h"
#include "app/insights/InsightControls.h"
#include "app/insights/InsightReportView.h"
#include "app/insights/InsightTextView.h"
#include "app/insights/PythonEvidenceView.h"
#include "app/insights/PythonTestSheet.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/InterviewGlass.h"
#include "app/look/SymbolIcon.h"
#include "platform/system/FakeUrlOpener.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace brivane;
using brivane::test::FakeInsightViewModel;

namespace insight_views_test {

// Builds an entry with the given title, a body that mixes a [s1] citation with inline HTML, and
// one source s1 on an https URL; tests use it to check that the citation becomes a link while the
// tags stay text.
InsightEntry entry(const QString &title)
{
    InsightEntry value;
    // A fresh id per call; the report test matches InsightRun::id against this value.
    value.id = QUuid::createUuid();
    value.title = title;
    value.body = QStringLiteral("See [s1] and <b>bold</b>.");
    value.sources.append({QStringLiteral("s1"), QStringLiteral("S"), QStringLiteral("https://a.example/x"), {}, {}});
    return value;
}

// Walks every block and every fragment in document order and collects the href of each fragment
// formatted as an anchor, so a document with no links yields an empty list.
QStringList anchors(const QTextDocument *document)
{
    QStringList result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                result.append(it.fragment().charFormat().anchorHref());
        }
    }
    return result;
}

// Button state follows the settings' mode, the running flag, and the paused and demo flags, while
// request and cancel clicks reach the model as counted calls.
TEST(InsightViews, ColumnButtonsFollowTheSession)
{
    FakeInsightViewModel model;
    Settings settings;
    settings.setInsightMode(InsightMode::onDemand);
    // Set directly because the column reads it when constructed; once the column exists, changes
    // go through setSettings instead.
    model.settingsValue = settings;
    InsightColumn column(&model, std::make_shared<FakeUrlOpener>());
    // Shown at a fixed size because Qt reports a widget as not visible until it and its parents
    // are shown, which the isVisible checks depend on.
    column.resize(360, 600);
    column.show();

    EXPECT_TRUE(column.requestButton()->isEnabled());
    EXPECT_TRUE(column.pythonButton()->isEnabled());
    EXPECT_FALSE(column.cancelButton()->isVisible());
    // Both icons are bundled symbols in the glass's ink, never the style's.
    const std::pair<QAbstractButton *, QString> symbols[] {
        {column.requestButton(), u"play.fill"_qs}, {column.pythonButton(), u"terminal"_qs}};
    for (const auto &[button, symbol] : symbols) {
        // Icons are compared as rendered pixels rather than as objects, against a symbol freshly
        // tinted at the same 16 px size.
        const QImage shown = button->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(shown.isNull()) << symbol.toStdString();
        EXPECT_TRUE(shown == QIcon(tintedSymbol(symbol, 16, InterviewGlass::ink())).pixmap(16, 16).toImage())
            << symbol.toStdString();
    }
    // The header's title carries its bundled symbol.
    const QImage headerSymbol = column.headerSymbol()->pixmap().toImage();
    EXPECT_FALSE(headerSymbol.isNull());
    // The header symbol is checked at 14 px, unlike the 16 px button icons.
    EXPECT_TRUE(headerSymbol == tintedSymbol(u"sparkle.magnifyingglass"_qs, 14, InterviewGlass::ink()).toImage());
    EXPECT_TRUE(column.headerSymbol()->isVisible());
    EXPECT_EQ(column.statusLabel()->text(), QStringLiteral("Ready when you need a deeper look."));
    EXPECT_TRUE(column.cards().isEmpty());
    EXPECT_FALSE(column.draftBlock()->isVisible());

    column.requestButton()->click();
    EXPECT_EQ(model.requests, 1);

    // Mode off: only the Python button is disabled.
    settings.setInsightMode(InsightMode::off);
    model.setSettings(settings);
    // Turning the mode off leaves a manual request possible, as the click count above depends on.
    EXPECT_TRUE(column.requestButton()->isEnabled());
    EXPECT_FALSE(column.pythonButton()->isEnabled());

    settings.setInsightMode(InsightMode::automatic);
    model.setSettings(settings);
    // Running disables both buttons whatever the mode and reveals cancel, which hides again when
    // running ends.
    model.setRunning(true);
    EXPECT_FALSE(column.requestButton()->isEnabled());
    EXPECT_FALSE(column.pythonButton()->isEnabled());
    EXPECT_TRUE(column.cancelButton()->isVisible());
    column.cancelButton()->click();
    EXPECT_EQ(model.cancels, 1);
    model.setRunning(false);
    EXPECT_FALSE(column.cancelButton()->isVisible());

    // A pointer-to-member loop runs the same check for the paused and demo flags: either one alone
    // disables both buttons. Each flag is reset and re-signalled before the next, so the two cases
    // don't overlap.
    for (auto flag : {&FakeInsightViewModel::pausedValue, &FakeInsightViewModel::demoValue}) {
        model.*flag = true;
        Q_EMIT model.sessionStateChanged();
        EXPECT_FALSE(column.requestButton()->isEnabled());
        EXPECT_FALSE(column.pythonButton()->isEnabled());
        model.*flag = false;
        Q_EMIT model.sessionStateChanged();
    }
}

TEST(InsightViews, ColumnCardsDraftAndStatus)
{
    FakeInsightViewModel model;
    InsightColumn column(&model, std::make_shared<FakeUrlOpener>());
    column.resize(360, 600);
    column.show();

    // A title holding markup, carried through to the card unchanged.
    const InsightEntry first = entry(QStringLiteral("<i>First</i>"));
    model.setEntries({first});
    ASSERT_EQ(column.cards().size(), 1);
    // Kept to check the card's identity after the list grows.
    InsightCard *kept = column.cards().first();
    model.setEntries({first, entry(QStringLiteral("Second"))});
    ASSERT_EQ(column.cards().size(), 2);
    // An appended card leaves the cards before it in place.
    EXPECT_EQ(column.cards().first(), kept);
    EXPECT_EQ(column.cards()[1]->entry().title, QStringLiteral("Second"));

    // A whitespace-only draft still counts as a draft: the block shows and the label keeps the
    // spaces verbatim.
    model.draftValue = QStringLiteral("   ");
    Q_EMIT model.draftChanged();
    EXPECT_TRUE(column.draftBlock()->isVisible());
    EXPECT_EQ(column.draftLabel()->text(), QStringLiteral("   "));
    // Only an empty draft hides the block.
    model.draftValue.clear();
    Q_EMIT model.draftChanged();
    EXPECT_FALSE(column.draftBlock()->isVisible());

    // 2000 'w's with each run of five replaced by "word " gives 400 words in 2000 characters, far
    // more than fits on two lines at 360 px.
    model.statusValue = QString(2000, u'w').replace(QStringLiteral("wwwww"), QStringLiteral("word "));
    Q_EMIT model.statusChanged();
    EXPECT_EQ(column.statusLabel()->text(), model.statusValue);
    // The full text is kept, but the label's height stays within two line spacings however long
    // the status is.
    EXPECT_LE(column.statusLabel()->height(), 2 * column.statusLabel()->fontMetrics().lineSpacing());
    EXPECT_EQ(column.statusLabel()->textFormat(), Qt::PlainText);
}

TEST(InsightViews, CardShowsOutsideTextAsTextAndLinksOnlySafeSources)
{
    InsightEntry value = entry(QStringLiteral("<b>Title</b>"));
    // Two bullets: one cites the https source s1, the other cites s2, added next with an http URL.
    value.bullets = {QStringLiteral("cites [s1]"), QStringLiteral("cites [s2]")};
    value.sources.append({QStringLiteral("s2"), QStringLiteral("S2"), QStringLiteral("http://b.example/"), {}, {}});
    value.sections
        = QList<AnswerSection> {{QStringLiteral("Code"), QStringLiteral("Not code"), QStringLiteral("x [s1]")},
            {QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("```python\nprint(1)\n```")}};
    auto opener = std::make_shared<FakeUrlOpener>();
    InsightCard card(value, 14, opener);

    auto *title = card.findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<b>Title</b>"));

    auto *body = card.findChild<InsightTextView *>(QStringLiteral("body"));
    ASSERT_NE(body, nullptr);
    // Only s1's https URL became an anchor; the single citation in the body yields exactly one
    // link.
    EXPECT_EQ(anchors(body->document()), QStringList {QStringLiteral("https://a.example/x")});
    // No HTML is read from the body.
    EXPECT_TRUE(body->document()->toPlainText().contains(QStringLiteral("<b>bold</b>")));

    const QList<InsightTextView *> bullets = card.findChildren<InsightTextView *>(QStringLiteral("bullet"));
    ASSERT_EQ(bullets.size(), 2);
    EXPECT_EQ(bullets[0]->document()->toPlainText(), QStringLiteral("\u2022 cites s1"));
    EXPECT_EQ(bullets[1]->document()->toPlainText(), QStringLiteral("\u2022 cites [s2]"));
    EXPECT_TRUE(anchors(bullets[1]->document()).isEmpty());

    // Kind "Code" is linked text; only "code" is a code block.
    EXPECT_EQ(card.findChildren<InsightTextView *>(QStringLiteral("section")).size(), 1);
    EXPECT_EQ(card.findChildren<InsightTextView *>(QStringLiteral("codeSection")).size(), 1);
    // No PythonEvidenceView is created for this entry.
    EXPECT_EQ(card.findChild<PythonEvidenceView *>(), nullptr);

    // Activation goes through the safe-link rule on the raw text.
    EXPECT_TRUE(body->activate(QStringLiteral("https://a.example/x")));
    // The check is case-sensitive on the scheme: upper-case HTTPS, a URL with user info and a
    // javascript: URL are all refused, and activate returns false without calling the opener.
    EXPECT_FALSE(body->activate(QStringLiteral("HTTPS://a.example/x")));
    EXPECT_FALSE(body->activate(QStringLiteral("https://user:pw@a.example/")));
    EXPECT_FALSE(body->activate(QStringLiteral("javascript:alert(1)")));
    // Of the four attempts, only the first reached the opener.
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.first(), QUrl(QStringLiteral("https://a.example/x")));
    // The widget doesn't open links itself, so activate is the only path to the opener.
    EXPECT_FALSE(body->openExternalLinks());
}

TEST(InsightViews, PythonEvidence)
{
    PythonExecution execution;
    execution.status = QStringLiteral("Complete");
    // A 20-character hash; the code snapshot group's title shows only its first 12 characters,
    // "0123456789ab".
    execution.codeHash = QStringLiteral("0123456789abcdef0123");
    execution.code = QStringLiteral("print(1)");
    execution.limitation = QStringLiteral("<b>limited</b>");
    execution.calls.append(
        {QStringLiteral("c1"), QStringLiteral("completed"), QStringLiteral("print(1)"), QString(), true, true});
    PythonEvidenceView view(execution);
    QStringList texts;
    // Every label is checked for plain text, so the limitation's markup appears literally.
    for (QLabel *label : view.findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Python execution not verified")));
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>limited</b>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No execution output returned.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Execution evidence was truncated.")));
    // This execution sets no checks, and no label mentions requested checks.
    EXPECT_FALSE(texts.filter(QStringLiteral("Requested checks")).size());
    QStringList groups;
    // Every disclosure group starts collapsed.
    for (DisclosureGroup *group : view.findChildren<DisclosureGroup *>()) {
        EXPECT_FALSE(group->isExpanded());
        groups.append(group->title());
    }
    // Group titles come in this order: the code snapshot with the short hash, then the call's
    // status.
    EXPECT_EQ(groups,
        (QStringList {QStringLiteral("Code snapshot \u00b7 0123456789ab"),
            QStringLiteral("Executed script & output \u00b7 completed")}));
}

// A run whose tests failed: the failure output is shown as text and nothing claims the
// execution was verified.
TEST(InsightViews, PythonEvidenceOfAFailedRun)
{
    // A lower-case "failed" status with one failing call whose text holds angle brackets.
    PythonExecution execution;
    execution.status = QStringLiteral("failed");
    execution.codeHash = QStringLiteral("fedcba9876543210fedc");
    execution.code = QStringLiteral("assert add(1, 1) == 3");
    execution.calls.append({QStringLiteral("c1"), QStringLiteral("failed"), execution.code,
        QStringLiteral("AssertionError: <assert add(1, 1) == 3>"), false, false});
    PythonEvidenceView view(execution);
    QStringList texts;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Python execution not verified")));
    // Neither the verified nor the observed wording appears for a failed run.
    EXPECT_FALSE(texts.contains(QStringLiteral("Python execution observed \u00b7 inspect test results below")));
    // filter instead of contains because the error text only has to appear within some label; its
    // angle brackets show literally.
    EXPECT_FALSE(texts.filter(QStringLiteral("AssertionError: <assert add(1, 1) == 3>")).isEmpty());
    QStringList groups;
    for (DisclosureGroup *group : view.findChildren<DisclosureGroup *>())
        groups.append(group->title());
    EXPECT_TRUE(groups.contains(QStringLiteral("Executed script & output \u00b7 failed")));
}

// The controls start from the model's settings and write a changed mode or web-search choice back
// through the model.
TEST(InsightViews, ControlsWriteSettings)
{
    FakeInsightViewModel model;
    Settings settings;
    settings.setWebSearch(false);
    model.settingsValue = settings;
    InsightControls controls(&model);
    // Default settings show the mode as Off.
    EXPECT_EQ(controls.modePicker()->currentText(), QStringLiteral("Off"));
    // With the mode Off, the web-search switch is disabled as well as unchecked.
    EXPECT_FALSE(controls.webSearchSwitch()->isEnabled());
    EXPECT_FALSE(controls.webSearchSwitch()->isChecked());
    QStringList options;
    for (int i = 0; i < controls.modePicker()->count(); ++i)
        options.append(controls.modePicker()->itemText(i));
    EXPECT_EQ(options, (QStringList {QStringLiteral("Off"), QStringLiteral("Auto"), QStringLiteral("On demand")}));

    // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction, so
    // the test emits it by hand; index 2 is "On demand" from the list above.
    controls.modePicker()->setCurrentIndex(2);
    Q_EMIT controls.modePicker()->activated(2);
    EXPECT_EQ(model.settingsValue.insightMode(), InsightMode::onDemand);
    // Leaving Off enables the switch, and clicking it writes web search on into the model's
    // settings.
    EXPECT_TRUE(controls.webSearchSwitch()->isEnabled());
    controls.webSearchSwitch()->click();
    EXPECT_TRUE(model.settingsValue.webSearch());
}

TEST(InsightViews, PythonSheetPrefillsAndRuns)
{
    FakeInsightViewModel model;
    Settings settings;
    settings.setInsightMode(InsightMode::onDemand);
    model.settingsValue = settings;
    model.question = QStringLiteral("Reverse a list");
    PromptEntry prompt;
    // A fenced python block; the sheet prefills its editor with just the block's contents,
    // trailing newline kept.
    prompt.body = QStringLiteral("```python\nprint(1)\n```");
    model.promptsValue = {prompt};

    InsightColumn column(&model, std::make_shared<FakeUrlOpener>());
    column.pythonButton()->click();
    PythonTestSheet *sheet = column.pythonSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->questionField()->text(), QStringLiteral("Reverse a list"));
    EXPECT_EQ(sheet->codeEditor()->toPlainText(), QStringLiteral("print(1)\n"));
    // "print(1)\n" is 9 characters, shown against 8,000.
    EXPECT_EQ(sheet->codeCounter()->text(), QStringLiteral("Python code \u00b7 9/8,000"));
    EXPECT_TRUE(sheet->runButton()->isEnabled());

    // 2001 question characters disable Run; clearing the field enables it again, so an empty
    // question is allowed.
    sheet->questionField()->setText(QString(2001, u'q'));
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    sheet->questionField()->clear();
    EXPECT_TRUE(sheet->runButton()->isEnabled());
    // A running session also disables Run.
    model.setRunning(true);
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    model.setRunning(false);
    sheet->checksEditor()->setPlainText(QStringLiteral("assert True"));
    sheet->runButton()->click();
    // One run recorded as code, checks and an empty third string.
    ASSERT_EQ(model.pythonRuns.size(), 1);
    EXPECT_EQ(model.pythonRuns.first(),
        (QStringList {QStringLiteral("print(1)\n"), QStringLiteral("assert True"), QString()}));
    // Flushing DeferredDelete events is what makes pythonSheet() return null after the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(column.pythonSheet(), nullptr);
}

// With no prompts the editor starts empty, Run stays disabled, and Cancel runs nothing.
TEST(InsightViews, PythonSheetEmptyWithoutCode)
{
    FakeInsightViewModel model;
    PythonTestSheet sheet(&model);
    EXPECT_TRUE(sheet.codeEditor()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    sheet.cancelButton()->click();
    EXPECT_TRUE(model.pythonRuns.isEmpty());
}

TEST(InsightViews, ReportViewEmptyAndRuns)
{
    // Collects every label's text, checking each one for plain text.
    auto texts = [](const QWidget &view) {
        QStringList result;
        for (QLabel *label : view.findChildren<QLabel *>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            result.append(label->text());
        }
        return result;
    };
    SessionAnalysis onlyInsights;
    onlyInsights.insights.append(entry(QStringLiteral("x")));
    // No analysis at all and an analysis holding insights but no runs both show only the empty
    // message.
    for (const std::optional<SessionAnalysis> &analysis :
        {std::optional<SessionAnalysis>(), std::optional(onlyInsights)}) {
        InsightReportView view(analysis, std::make_shared<FakeUrlOpener>());
        EXPECT_EQ(texts(view), QStringList {QStringLiteral("No deeper analysis was used in this session.")});
    }

    InsightEntry card = entry(QStringLiteral("Matched card"));
    InsightRun matched;
    matched.id = card.id;
    matched.question = QStringLiteral("<q>");
    InsightRun alone;
    alone.id = QUuid::createUuid();
    alone.question = QStringLiteral("alone");
    // Two cards and two runs: one run shares its id with the first card, the other matches
    // nothing.
    InsightReportView view(SessionAnalysis::make({card, entry(QStringLiteral("Other"))}, {matched, alone}),
        std::make_shared<FakeUrlOpener>());
    const QStringList shown = texts(view);
    // The first label is the report's heading.
    EXPECT_EQ(shown.first(), QStringLiteral("AI performance"));
    // Only direct children, so one group per run, in run order.
    const QList<DisclosureGroup *> groups = view.findChildren<DisclosureGroup *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(groups.size(), 2);
    // The run's question appears literally, followed by "interrupted", and its group starts
    // collapsed.
    EXPECT_TRUE(groups[0]->title().startsWith(QStringLiteral("<q> \u00b7 interrupted \u00b7 ")));
    EXPECT_FALSE(groups[0]->isExpanded());
    // The card whose id equals the run's id sits in that run's group; the "Other" card is in
    // neither group, and the unmatched run's group holds no card.
    ASSERT_EQ(groups[0]->findChildren<InsightCard *>().size(), 1);
    EXPECT_EQ(groups[0]->findChildren<InsightCard *>().first()->entry().title, QStringLiteral("Matched card"));
    EXPECT_TRUE(groups[1]->findChildren<InsightCard *>().isEmpty());
}

// On a workspace page, whose fonts are sized in pixels, the controls' note and the
// report's title keep a readable size relative to the page's text.
TEST(InsightViews, SmallerAndLargerTextsFollowAPixelSizedPage)
{
    QWidget page;
    // A 14 px page font, which both views size their text against.
    page.setFont(WorkspaceStyle::font(14));
    FakeInsightViewModel model;
    auto *controls = new InsightControls(&model, &page);
    QList<int> sizes;
    for (const QLabel *label : controls->findChildren<QLabel *>()) {
        // wordWrap picks out the controls' note label.
        if (label->wordWrap())
            sizes.append(label->font().pixelSize());
    }
    // Exactly one wrapped label, at 12 px against the page's 14.
    EXPECT_EQ(sizes, QList<int> {12});

    SessionAnalysis analysis;
    InsightRun run;
    run.id = QUuid::createUuid();
    run.question = QStringLiteral("How would you shard it?");
    analysis.runs = {run};
    // Built with a null opener and one run, enough for the title to appear.
    auto *report = new InsightReportView(analysis, nullptr, &page);
    const QLabel *title = nullptr;
    for (const QLabel *label : report->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("AI performance"))
            title = label;
    }
    ASSERT_NE(title, nullptr);
    // The report title is 20 px against the page's 14.
    EXPECT_EQ(title->font().pixelSize(), 20);
}

} // namespace insight_views_test
