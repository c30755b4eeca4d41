/*
 * Binds the mode picker and the web-search switch to the model's settings in both directions. The
 * picker's items follow the order of allInsightModes, so an item's index is the mode's position in
 * that array. A user action copies the settings, changes one field and writes the copy back.
 * settingsChanged then triggers refresh, which reads everything back into the widgets.
 */
#include "app/insights/InsightControls.h"

#include "app/insights/InsightViewModel.h"
#include "app/look/InterviewGlass.h"
#include "app/look/ResizedFont.h"
#include "core/insights/InsightMode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brivane {

InsightControls::InsightControls(InsightViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_mode(new QComboBox(this))
    , m_webSearch(new QCheckBox(QStringLiteral("Web search \u00b7 Auto"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto *picker = new QFormLayout;
    // Each item's text is the mode's raw value, and its data is the enum's integer.
    for (InsightMode mode : allInsightModes)
        m_mode->addItem(rawValue(mode), static_cast<int>(mode));
    picker->addRow(QStringLiteral("Insights"), m_mode);
    layout->addLayout(picker);
    layout->addWidget(m_webSearch);
    auto *note = new QLabel(QStringLiteral("Search uses public technical topics. Relevant conversation and material go to "
                                           "cloud analysis; search off does not mean offline."),
        this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    QFont caption = note->font();
    // The caption is drawn two steps smaller than the inherited font.
    caption = resizedFont(caption, -2);
    note->setFont(caption);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    note->setPalette(palette);
    layout->addWidget(note);

    // activated and clicked fire only on user input, not on refresh's setCurrentIndex or
    // setChecked. This keeps refresh from writing the settings back again.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (!m_model)
            return;
        Settings settings = m_model->settings();
        // The index maps back to a mode by position, because items were added in array order.
        settings.setInsightMode(allInsightModes.at(static_cast<std::size_t>(index)));
        m_model->setSettings(settings);
    });
    connect(m_webSearch, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_model)
            return;
        Settings settings = m_model->settings();
        settings.setWebSearch(on);
        m_model->setSettings(settings);
    });
    if (m_model)
        connect(m_model, &InsightViewModel::settingsChanged, this, [this] { refresh(); });
    refresh();
}

void InsightControls::refresh()
{
    if (!m_model)
        return;
    const Settings settings = m_model->settings();
    // The current index is the mode's position in allInsightModes.
    m_mode->setCurrentIndex(static_cast<int>(std::find(allInsightModes.begin(), allInsightModes.end(),
                                                 settings.insightMode())
        - allInsightModes.begin()));
    m_webSearch->setChecked(settings.webSearch());
    // While the mode is off, the switch is disabled but still shows the stored web-search value.
    m_webSearch->setEnabled(settings.insightMode() != InsightMode::off);
}

} // namespace brivane
