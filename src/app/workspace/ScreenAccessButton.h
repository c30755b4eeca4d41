#pragma once

#include <QPushButton>

namespace brivane {

class SessionModel;

// "Check screen access": runs the session's screen-access check; reads "Checking…" while a
// check runs and is disabled while a session is active or starting.
class ScreenAccessButton final : public QPushButton
{
    Q_OBJECT

public:
    static inline const QString checkTitle = QStringLiteral("Check screen access");
    static inline const QString checkingTitle = QStringLiteral("Checking…");

    explicit ScreenAccessButton(SessionModel &model, QWidget *parent = nullptr);

private:
    void render();

    SessionModel &m_model;
};

} // namespace brivane
