#pragma once

#include "app/accountview/WebWorkspace.h"
#include "app/settings/SettingsSections.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QPushButton;

namespace brivane {

class AISettings;
class AccountView;
class AppearanceSettings;
class AudioCaptureSettings;
class CloudAccount;
class DiagnosticsSettings;
class FileChooser;
class SessionModel;
class SettingsOpener;
class UrlOpener;

// The Settings page of the workspace: a heading, a row of section chips and the current
// section. The sections keep no state of their own; they show and edit the session's
// published values. A change of the signed-in user returns the page to "Account & sync".
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    // The services must outlive the page. `section` is the section shown first.
    SettingsPage(SessionModel &model, UrlOpener &urlOpener, SettingsOpener &settingsOpener,
        FileChooser &saveChooser, QWidget *parent = nullptr, const QString &section = SettingsSections::account,
        WebWorkspace web = WebWorkspace());

    // The section value as set; a value naming no section shows the account.
    [[nodiscard]] QString section() const { return m_section; }
    [[nodiscard]] QString shownSection() const { return SettingsSections::shown(m_section); }
    void setSection(const QString &section);

    [[nodiscard]] QPushButton *chip(const QString &section) const;
    [[nodiscard]] AccountView *accountView() const { return m_account; }
    [[nodiscard]] AppearanceSettings *appearance() const { return m_appearance; }
    [[nodiscard]] AudioCaptureSettings *audio() const { return m_audio; }
    [[nodiscard]] AISettings *ai() const { return m_ai; }
    [[nodiscard]] DiagnosticsSettings *diagnostics() const { return m_diagnostics; }
    [[nodiscard]] QWidget *currentSection() const;

Q_SIGNALS:
    // The user chose a section (the workspace scrolls to the top).
    void sectionChanged(const QString &section);

private:
    void render();
    void renderBlocked();
    void followUser();

    SessionModel &m_model;
    QPointer<CloudAccount> m_cloud;
    QString m_section;
    std::optional<QUuid> m_user;
    QList<std::pair<QString, QPushButton *>> m_chips;
    QList<QWidget *> m_sections;
    AccountView *m_account = nullptr;
    AppearanceSettings *m_appearance = nullptr;
    AudioCaptureSettings *m_audio = nullptr;
    AISettings *m_ai = nullptr;
    DiagnosticsSettings *m_diagnostics = nullptr;
};

} // namespace brivane
