/*
 * Builds the diagnostics section and keeps it in step with the running session. Eight model
 * signals call render(), which rewrites the summary labels and the export button together. The
 * diagnostics signal alone calls renderEvents(), which matches one label to each event line.
 * Export asks the file chooser for a path and hands that path to the model. Labels made by
 * monospaced() use a fixed-width font and can be selected with the mouse or keyboard for copying.
 */
#include "app/settings/DiagnosticsSettings.h"

#include "app/kit/WorkspacePageParts.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/session/SessionModel.h"
#include "app/settings/SettingsRules.h"
#include "platform/files/FileChooser.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brivane {

namespace {

using Parts = WorkspacePageParts;

// The scroll area's fixed height in pixels, so long screen text scrolls instead of stretching the
// page.
constexpr int screenAreaHeight = 170;

QLabel *monospaced(const QString &text, int size, QWidget *parent)
{
    QLabel *label = Parts::text(text, size, parent);
    label->setFont(WorkspaceStyle::monospaced(size));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

DiagnosticsSettings::DiagnosticsSettings(SessionModel &model, FileChooser &chooser, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_chooser(chooser)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    QLabel *title = Parts::text(QStringLiteral("Diagnostics"), 22, this);
    title->setFont(WorkspaceStyle::font(22, QFont::DemiBold));
    column->addWidget(title);
    m_measurements = Parts::text(QString(), 14, this);
    m_counts = Parts::secondary(QString(), 13, this);
    column->addWidget(m_measurements);
    column->addWidget(m_counts);

    auto context = Parts::groupBox(QStringLiteral("Context management"), 8, 6, this);
    m_contextStatus = Parts::text(QString(), 14, context.box);
    m_contextUsage = monospaced(QString(), 11, context.box);
    context.layout->addWidget(m_contextStatus);
    context.layout->addWidget(m_contextUsage);
    context.layout->addWidget(
        Parts::secondary(QStringLiteral("Background compression: interpretation 24k / hints 128k. Hard input limits: "
                                        "32k / 240k. Local estimates are approximate; large inputs use the "
                                        "token-count API."),
            13, context.box));
    column->addWidget(context.box);

    auto screen = Parts::groupBox(QStringLiteral("Latest locally recognized screen text"), 0, 0, this);
    auto *scroll = new QScrollArea(screen.box);
    scroll->setFixedHeight(screenAreaHeight);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the group box show through instead of the viewport painting its own background.
    scroll->viewport()->setAutoFillBackground(false);
    m_latestScreen = monospaced(QString(), 12, scroll);
    m_latestScreen->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_latestScreen->setContentsMargins(8, 8, 8, 8);
    scroll->setWidget(m_latestScreen);
    screen.layout->addWidget(scroll);
    column->addWidget(screen.box);

    auto events = Parts::groupBox(QStringLiteral("Session events · no transcript or key in this log"), 8, 6, this);
    // The events box and its layout are kept so renderEvents() can add labels to them later.
    m_events = events.box;
    m_eventLayout = events.layout;
    column->addWidget(events.box);

    m_export = Parts::button(QStringLiteral("Export last session…"), this);
    column->addWidget(m_export, 0, Qt::AlignLeft);
    connect(m_export, &QPushButton::clicked, this, &DiagnosticsSettings::exportSession);

    // The initializer list requires all eight signals to share one pointer-to-member type. Each
    // signal redraws the whole summary, not only the part it concerns.
    for (auto signal : {&SessionModel::automaticPromptCountChanged, &SessionModel::modelLatencyChanged,
             &SessionModel::screenVersionChanged, &SessionModel::transcriptsChanged, &SessionModel::promptsChanged,
             &SessionModel::contextStatusChanged, &SessionModel::contextUsageChanged,
             &SessionModel::latestScreenChanged})
        connect(&m_model, signal, this, &DiagnosticsSettings::render);
    connect(&m_model, &SessionModel::diagnosticsChanged, this, &DiagnosticsSettings::renderEvents);
    render();
    renderEvents();
}

// Reads the texts back from the labels, so the result matches what is shown, in display order.
QStringList DiagnosticsSettings::eventLines() const
{
    QStringList lines;
    for (const QLabel *label : m_eventLabels)
        lines.append(label->text());
    return lines;
}

void DiagnosticsSettings::render()
{
    m_measurements->setText(SettingsRules::measurementLine(
        m_model.automaticPromptCount(), m_model.modelLatency(), m_model.screenVersion()));
    // Counts come from the sizes of the model's transcript and prompt lists, read fresh on every
    // render.
    m_counts->setText(SettingsRules::countsLine(m_model.transcripts().size(), m_model.prompts().size()));
    m_contextStatus->setText(m_model.contextStatus());
    m_contextUsage->setText(m_model.contextUsage());
    m_latestScreen->setText(SettingsRules::latestScreenText(m_model.latestScreen()));
    // The export button is enabled or disabled from the same two sizes, through
    // SettingsRules::exportEnabled().
    m_export->setEnabled(SettingsRules::exportEnabled(m_model.transcripts().size(), m_model.prompts().size()));
}

void DiagnosticsSettings::renderEvents()
{
    // One line per entry, by position: equal lines are listed separately.
    const QStringList &lines = m_model.diagnostics();
    // Surplus labels are deleted from the end. A deleted widget also leaves its layout. Example: 5
    // labels and 3 lines deletes the last 2 labels, then rewrites the first 3.
    while (m_eventLabels.size() > lines.size())
        delete m_eventLabels.takeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The index reaches the label count only when there are more lines than labels, so a label
        // is created and laid out for each extra line. Example: 3 labels and 5 lines adds labels
        // at indices 3 and 4.
        if (i == m_eventLabels.size()) {
            m_eventLabels.append(monospaced(QString(), 11, m_events));
            m_eventLayout->addWidget(m_eventLabels.last());
        }
        m_eventLabels.at(i)->setText(lines.at(i));
    }
}

void DiagnosticsSettings::exportSession()
{
    const auto path
        = m_chooser.chooseSaveFile(
            this, QStringLiteral("Export last session"), SessionModel::exportFileName, QStringLiteral("JSON"), {QStringLiteral("json")});
    // No path returned: the dialog produced no destination, so nothing is exported.
    if (!path)
        return;
    // Runs on by itself; a failure shows in the session's error message.
    m_model.exportSession(*path);
}

} // namespace brivane
