#pragma once

#include "platform/system/SettingsOpener.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace brivane {

class ScreenAccessButton;
class ScreenAccessFeedback;
class SessionModel;

// The "Audio & capture" section: speech recognition and the inputs with their permissions,
// the buttons to the desktop's settings panes and the screen-access check.
class AudioCaptureSettings final : public QWidget
{
    Q_OBJECT

public:
    // `opener` must outlive the section.
    AudioCaptureSettings(SessionModel &model, SettingsOpener &opener, QWidget *parent = nullptr);

    [[nodiscard]] QCheckBox *networkSpeechToggle() const { return m_networkSpeech; }
    [[nodiscard]] QCheckBox *screenCaptureToggle() const { return m_screenCapture; }
    [[nodiscard]] QCheckBox *autoScreenToggle() const { return m_autoScreen; }
    [[nodiscard]] QPushButton *paneButton(SettingsPane pane) const;
    [[nodiscard]] ScreenAccessButton *screenAccessButton() const { return m_check; }
    [[nodiscard]] ScreenAccessFeedback *screenAccessFeedback() const { return m_feedback; }

private:
    void render();

    SessionModel &m_model;
    SettingsOpener &m_opener;
    QCheckBox *m_networkSpeech = nullptr;
    QCheckBox *m_screenCapture = nullptr;
    QCheckBox *m_autoScreen = nullptr;
    QList<std::pair<SettingsPane, QPushButton *>> m_panes;
    ScreenAccessButton *m_check = nullptr;
    ScreenAccessFeedback *m_feedback = nullptr;
};

} // namespace brivane
