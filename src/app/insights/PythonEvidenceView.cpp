/*
 * Builds the evidence panel of one Python execution as a vertical stack. It holds a semibold
 * status caption, the limitation in secondary ink, and a collapsible code snapshot with any
 * requested checks. One collapsible group follows per tool call, holding the script, a divider,
 * the output, and a truncation note when the call is flagged. Every label is plain text, so code
 * and logs show literally. Titles and fallback texts come from the PythonTestText helpers.
 */
#include "app/insights/PythonEvidenceView.h"

#include "app/insights/PythonTestText.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/InterviewGlass.h"
#include "app/look/ResizedFont.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Plain text format shows code and logs verbatim rather than as rich text. Mouse selection is
// enabled only when asked for.
QLabel *label(const QString &text, QWidget *parent, bool selectable)
{
    auto *result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    if (selectable)
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return result;
}

// Code uses the system fixed-width font at 12 points and is always selectable.
QLabel *code(const QString &text, QWidget *parent)
{
    QLabel *result = label(text, parent, true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    result->setFont(font);
    return result;
}

// Captions are two steps smaller than the base font via resizedFont. Semibold ones use DemiBold
// weight.
QFont caption(const QFont &base, bool semibold)
{
    QFont font = resizedFont(base, -2);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

PythonEvidenceView::PythonEvidenceView(const PythonExecution &execution, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pythonEvidence"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    QLabel *status = label(pythonEvidenceStatus(execution), this, false);
    status->setFont(caption(font(), true));
    layout->addWidget(status);
    QLabel *limitation = label(execution.limitation, this, false);
    limitation->setFont(caption(font(), false));
    QPalette secondary = limitation->palette();
    secondary.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    limitation->setPalette(secondary);
    layout->addWidget(limitation);

    auto *snapshot = new DisclosureGroup(pythonSnapshotTitle(execution), this);
    snapshot->contentLayout()->addWidget(code(execution.code, snapshot->content()));
    // The requested checks line appears only when the execution carried checks.
    if (!execution.checks.isEmpty())
        snapshot->contentLayout()->addWidget(
            label(QStringLiteral("Requested checks: ") + execution.checks, snapshot->content(), true));
    layout->addWidget(snapshot);

    for (const PythonToolCall &call : execution.calls) {
        auto *group = new DisclosureGroup(pythonCallTitle(call), this);
        group->contentLayout()->setSpacing(8);
        group->contentLayout()->addWidget(code(call.code, group->content()));
        auto *divider = new QFrame(group->content());
        divider->setFrameShape(QFrame::HLine);
        group->contentLayout()->addWidget(divider);
        group->contentLayout()->addWidget(code(pythonCallOutput(call), group->content()));
        // The truncation note depends only on the call's own `truncated` flag.
        if (call.truncated) {
            QLabel *truncated = label(QStringLiteral("Execution evidence was truncated."), group->content(), true);
            truncated->setFont(caption(font(), false));
            group->contentLayout()->addWidget(truncated);
        }
        layout->addWidget(group);
    }
}

} // namespace brivane
