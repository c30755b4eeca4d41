/*
 * Shows one model choice as two combo boxes and turns user picks into a new choice. The widget
 * keeps its own copy in m_choice. setChoice() and both pick handlers change that copy and call
 * render(), which selects the matching items with signals blocked. Only the pick handlers emit
 * choiceEdited. They are connected to activated, which Qt emits for user picks and not for
 * programmatic index changes.
 */
#include "app/settings/ModelChoiceControls.h"

#include "app/kit/PlainLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brivane {

ModelChoiceControls::ModelChoiceControls(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(plainLabel(title, this))
    , m_model(new QComboBox(this))
    , m_effort(new QComboBox(this))
{
    QFont semibold = m_title->font();
    semibold.setWeight(QFont::DemiBold);
    m_title->setFont(semibold);
    m_model->setObjectName(QStringLiteral("modelPicker"));
    m_effort->setObjectName(QStringLiteral("effortPicker"));
    m_model->setAccessibleName(QStringLiteral("Model"));
    m_effort->setAccessibleName(QStringLiteral("Reasoning"));
    // The model list is filled once here from the catalogue. The effort list is filled later by
    // render(), because it depends on the chosen model.
    m_model->addItems(ModelChoice::models());

    auto *pickers = new QHBoxLayout;
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->addWidget(plainLabel(QStringLiteral("Model"), this), 0, Qt::AlignVCenter);
    pickers->addWidget(m_model, 0, Qt::AlignVCenter);
    pickers->addWidget(plainLabel(QStringLiteral("Reasoning"), this), 0, Qt::AlignVCenter);
    pickers->addWidget(m_effort, 0, Qt::AlignVCenter);
    pickers->addStretch(1);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_title, 0, Qt::AlignLeft);
    stack->addLayout(pickers);

    connect(m_model, &QComboBox::activated, this, &ModelChoiceControls::pickModel);
    connect(m_effort, &QComboBox::activated, this, &ModelChoiceControls::pickEffort);
    render();
}

QString ModelChoiceControls::title() const
{
    return m_title->text();
}

void ModelChoiceControls::setChoice(const ModelChoice &choice)
{
    m_choice = choice;
    render();
}

ModelChoice ModelChoiceControls::withModel(ModelChoice choice, const QString &model)
{
    choice.model = model;
    // efforts() is asked for the new model, so an effort that only the old model offered is
    // replaced.
    if (!ModelChoice::efforts(model).contains(choice.effort))
        choice.effort = QStringLiteral("low");
    return choice;
}

void ModelChoiceControls::pickModel(int index)
{
    // A negative index names no item, so the pick is ignored and nothing is emitted.
    if (index < 0)
        return;
    m_choice = withModel(m_choice, m_model->itemText(index));
    render();
    // Emitted after render(), so listeners see the pickers already showing the new choice.
    Q_EMIT choiceEdited(m_choice);
}

void ModelChoiceControls::pickEffort(int index)
{
    if (index < 0)
        return;
    m_choice.effort = m_effort->itemText(index);
    render();
    Q_EMIT choiceEdited(m_choice);
}

void ModelChoiceControls::render()
{
    const QSignalBlocker blockModel(m_model);
    const QSignalBlocker blockEffort(m_effort);
    // findText() returns -1 for a model that is not in the catalogue, which leaves the model
    // picker with no selection.
    m_model->setCurrentIndex(m_model->findText(m_choice.model));
    const QStringList efforts = ModelChoice::efforts(m_choice.model);
    QStringList shown;
    for (int i = 0; i < m_effort->count(); ++i)
        shown.append(m_effort->itemText(i));
    // Comparing first keeps the list unchanged when the new model offers the same efforts. The
    // list is cleared and refilled only when the efforts really differ.
    if (shown != efforts) {
        m_effort->clear();
        m_effort->addItems(efforts);
    }
    // If the effort is not in the list, findText() gives -1 and the effort picker shows no
    // selection.
    m_effort->setCurrentIndex(m_effort->findText(m_choice.effort));
}

} // namespace brivane
