#pragma once

#include "core/model/Settings.h"

#include "app/panel/PanelPopover.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class SessionModel;
class SettingsOpener;

// "Interview inputs": the live state of each input, what each takes in, and the repairs
// the user can make. A popup of the interview panel; a click outside closes it like "Done".
class InputsPopover final : public PanelPopover
{
    Q_OBJECT

public:
    InputsPopover(SessionModel &model, std::shared_ptr<SettingsOpener> settingsOpener, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *microphoneLabel() const { return m_microphone; }
    [[nodiscard]] QLabel *microphoneCaptionsLabel() const { return m_microphoneCaptions; }
    [[nodiscard]] QLabel *systemCaptionsLabel() const { return m_systemCaptions; }
    [[nodiscard]] QLabel *systemAudioLabel() const { return m_systemAudio; }
    [[nodiscard]] QLabel *screenLabel() const { return m_screen; }
    [[nodiscard]] QPushButton *screenshotButton() const { return m_screenshot; }
    [[nodiscard]] QCheckBox *screenCaptureSwitch() const { return m_screenCapture; }
    [[nodiscard]] QCheckBox *autoScreenSwitch() const { return m_autoScreen; }
    [[nodiscard]] QCheckBox *screenImagesSwitch() const { return m_screenImages; }
    [[nodiscard]] QPushButton *dictationButton() const { return m_dictation; }
    [[nodiscard]] QPushButton *retryCaptionsButton() const { return m_retryCaptions; }
    [[nodiscard]] QPushButton *soundButton() const { return m_sound; }
    [[nodiscard]] QPushButton *screenAccessButton() const { return m_screenAccess; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }

    [[nodiscard]] QSize sizeHint() const override;

    // Marks the screenshot's shortcut when the desktop keeps it for itself.
    void setScreenshotShortcutAvailable(bool available);

    static constexpr int popoverWidth = 490;

private:
    // The title and the microphone, captions and system audio lines.
    void buildAudioInputs(QVBoxLayout *layout);
    // The screen line, the one-off screenshot and the screen switches.
    void buildScreenInput(QVBoxLayout *layout);
    void buildButtonRows(QVBoxLayout *layout);
    void connectControls();
    void connectModel(SessionModel &model);
    void refresh();
    void changeSettings(const std::function<void(Settings &)> &change);

    QPointer<SessionModel> m_model;
    std::shared_ptr<SettingsOpener> m_opener;
    QLabel *m_microphone = nullptr;
    QLabel *m_microphoneCaptions = nullptr;
    QLabel *m_systemCaptions = nullptr;
    QLabel *m_systemAudio = nullptr;
    QLabel *m_screen = nullptr;
    QPushButton *m_screenshot = nullptr;
    QCheckBox *m_screenCapture = nullptr;
    QCheckBox *m_autoScreen = nullptr;
    QCheckBox *m_screenImages = nullptr;
    QPushButton *m_dictation = nullptr;
    QPushButton *m_retryCaptions = nullptr;
    QPushButton *m_sound = nullptr;
    QPushButton *m_screenAccess = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace brivane
