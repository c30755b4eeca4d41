/*
 * Declares the AI section widget. It holds the session model by reference and exposes its child
 * widgets through read-only accessors for callers and checks.
 */
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace brivane {

class ModelSettingsView;
class SessionModel;

// The "AI" section: the account's model preferences and the cloud connection check.
class AISettings final : public QWidget
{
    Q_OBJECT

public:
    explicit AISettings(SessionModel &model, QWidget *parent = nullptr);

    [[nodiscard]] ModelSettingsView *models() const { return m_models; }
    [[nodiscard]] QPushButton *testButton() const { return m_test; }
    [[nodiscard]] QLabel *connectionStatus() const { return m_status; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    // Held by reference, so the model must outlive this widget.
    SessionModel &m_model;
    ModelSettingsView *m_models = nullptr;
    QPushButton *m_test = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace brivane
