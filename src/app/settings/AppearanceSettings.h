#pragma once

#include <QWidget>

namespace brivane {

class GlassDisplayControls;
class SessionModel;

// The "Appearance" section: the display controls of the conversation window, bound to the
// session's settings.
class AppearanceSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit AppearanceSettings(SessionModel &model, QWidget *parent = nullptr);

    [[nodiscard]] GlassDisplayControls *controls() const { return m_controls; }

private:
    void render();

    SessionModel &m_model;
    GlassDisplayControls *m_controls = nullptr;
};

} // namespace brivane
