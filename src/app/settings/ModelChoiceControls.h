#pragma once

#include "core/modelservice/ModelChoice.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;

namespace brivane {

// The pair of pickers for one model choice: the model, from the catalogue, and the
// reasoning effort offered for that model. The owner holds the value: it sets it with
// setChoice() and gets every user pick through choiceEdited().
class ModelChoiceControls : public QWidget
{
    Q_OBJECT

public:
    explicit ModelChoiceControls(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] ModelChoice choice() const { return m_choice; }
    // Shows a choice without announcing it.
    void setChoice(const ModelChoice &choice);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QComboBox *modelPicker() const { return m_model; }
    [[nodiscard]] QComboBox *effortPicker() const { return m_effort; }

    // The choice after picking `model`: an effort the new model does not offer becomes "low".
    [[nodiscard]] static ModelChoice withModel(ModelChoice choice, const QString &model);

Q_SIGNALS:
    void choiceEdited(const ModelChoice &choice);

private:
    void pickModel(int index);
    void pickEffort(int index);
    void render();

    ModelChoice m_choice;
    QLabel *m_title;
    QComboBox *m_model;
    QComboBox *m_effort;
};

} // namespace brivane
