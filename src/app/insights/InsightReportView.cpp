/*
 * Lays out the insight report as a vertical column of plain-text labels. When there is nothing to
 * report it shows only the empty message. Otherwise it shows an enlarged title, the report lines,
 * and one collapsible group per run holding that run's timing and usage texts and every insight
 * card whose id matches the run. All figures come from InsightReportText::of; the view computes
 * none of its own.
 */
#include "app/insights/InsightReportView.h"

#include "app/insights/InsightCard.h"
#include "app/insights/InsightReportText.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/InterviewGlass.h"
#include "app/look/ResizedFont.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Plain text format keeps report strings from being read as markup. Secondary lines take the
// secondary ink through the label's palette.
QLabel *line(QLayout *layout, QWidget *parent, const QString &text, bool secondary)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
        label->setPalette(palette);
    }
    layout->addWidget(label);
    return label;
}

} // namespace

InsightReportView::InsightReportView(
    const std::optional<SessionAnalysis> &analysis, std::shared_ptr<UrlOpener> opener, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const InsightReportText text = InsightReportText::of(analysis);
    if (text.empty) {
        line(layout, this, InsightReportText::emptyText, true);
        layout->addStretch(1);
        return;
    }
    QLabel *title = line(layout, this, QStringLiteral("AI performance"), false);
    QFont font = title->font();
    font = resizedFont(font, 6);
    title->setFont(font);
    for (const InsightReportLine &row : text.lines)
        line(layout, this, row.text, row.secondary);
    for (const InsightReportRun &run : text.runs) {
        auto *group = new DisclosureGroup(run.label, this);
        line(group->contentLayout(), group->content(), run.timings, false);
        line(group->contentLayout(), group->content(), run.usage, false);
        // This is reached only when the text is non-empty, which `of` gives only for a present
        // analysis, so `analysis` holds a value here. Every matching entry is added, so one run
        // can hold several cards.
        for (const InsightEntry &entry : analysis->insights) {
            if (entry.id == run.id)
                group->contentLayout()->addWidget(new InsightCard(entry, 12, opener, group->content()));
        }
        layout->addWidget(group);
    }
    // The trailing stretch keeps the content packed at the top.
    layout->addStretch(1);
}

} // namespace brivane
