#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;

namespace brivane {

class InsightViewModel;

// The insight-mode picker and the web-search switch, bound both ways to the settings.
class InsightControls : public QWidget
{
    Q_OBJECT

public:
    explicit InsightControls(InsightViewModel *model, QWidget *parent = nullptr);

    [[nodiscard]] QComboBox *modePicker() const { return m_mode; }
    [[nodiscard]] QCheckBox *webSearchSwitch() const { return m_webSearch; }

private:
    void refresh();

    QPointer<InsightViewModel> m_model;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_webSearch = nullptr;
};

} // namespace brivane
