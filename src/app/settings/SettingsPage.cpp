/*
 * Builds the Settings page: a heading, a flow of checkable chips with one for each entry of
 * SettingsSections::all(), and one widget per section, of which render shows only the current one.
 * Chip order and m_sections order have to match, because currentSection maps a section name to a
 * widget by its index in all(). Clicking a chip sets m_section and emits sectionChanged, while a
 * change of signed-in user quietly resets it to the account section. Session activity drives only
 * the account view's blocked state.
 */
#include "app/settings/SettingsPage.h"

#include "app/account/CloudAccount.h"
#include "app/accountview/AccountView.h"
#include "app/kit/WorkspaceFilterStyle.h"
#include "app/kit/WorkspaceFlow.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/look/LiteralMnemonic.h"
#include "app/session/SessionModel.h"
#include "app/settings/AISettings.h"
#include "app/settings/AppearanceSettings.h"
#include "app/settings/AudioCaptureSettings.h"
#include "app/settings/DiagnosticsSettings.h"
#include "app/settings/SettingsRules.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Returns nullopt both for a missing account and for a signed-out one, so followUser can compare
// two values directly.
std::optional<QUuid> userOf(const CloudAccount *account)
{
    if (!account || !account->user())
        return std::nullopt;
    return account->user()->id;
}

} // namespace

SettingsPage::SettingsPage(SessionModel &model, UrlOpener &urlOpener, SettingsOpener &settingsOpener,
    FileChooser &saveChooser, QWidget *parent, const QString &section, WebWorkspace web)
    : QWidget(parent)
    , m_model(model)
    , m_cloud(&model.account())
    , m_section(section)
    , m_user(userOf(m_cloud))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new WorkspaceHeading(QStringLiteral("YOUR WORKSPACE"), QStringLiteral("Settings"),
        QStringLiteral("Your account and preferences, together."), this));

    auto *chips = new QWidget(this);
    auto *flow = new WorkspaceFlow(10, chips);
    // Each chip captures its section id. setSection renders before sectionChanged is emitted, so
    // listeners already see the new state.
    for (const QString &id : SettingsSections::all()) {
        // "&" would otherwise mark a shortcut key.
        auto *button = new QPushButton(literalMnemonic(id), chips);
        button->setAccessibleName(id);
        // Checked carries the selected state to assistive technology.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, id] {
            setSection(id);
            Q_EMIT sectionChanged(id);
        });
        flow->addWidget(button);
        m_chips.append({id, button});
    }
    column->addWidget(chips);

    // Only the current section is visible, so the page is as tall as that section.
    m_account = new AccountView(m_cloud, false, false, &urlOpener, this, std::move(web));
    m_appearance = new AppearanceSettings(m_model, this);
    m_audio = new AudioCaptureSettings(m_model, settingsOpener, this);
    m_ai = new AISettings(m_model, this);
    m_diagnostics = new DiagnosticsSettings(m_model, saveChooser, this);
    // This order has to follow SettingsSections::all(): account, appearance, audio, ai, advanced.
    // The diagnostics widget therefore sits at the index of "Advanced".
    m_sections = {m_account, m_appearance, m_audio, m_ai, m_diagnostics};
    for (QWidget *section : m_sections)
        column->addWidget(section);
    column->addStretch(1);

    // Any of the three session flags can change the blocked state; renderBlocked recomputes it
    // from all three.
    for (auto signal : {&SessionModel::activeChanged, &SessionModel::busyChanged, &SessionModel::endingSessionChanged})
        connect(&m_model, signal, this, &SettingsPage::renderBlocked);
    if (m_cloud)
        connect(m_cloud, &CloudAccount::userChanged, this, &SettingsPage::followUser);
    // Blocked state is set before the first render, so the account view never shows unblocked
    // during an active session.
    renderBlocked();
    render();
}

QPushButton *SettingsPage::chip(const QString &section) const
{
    // A linear search that returns nullptr for a name with no chip; it does not apply the fallback
    // that shownSection uses.
    for (const auto &[id, button] : m_chips) {
        if (id == section)
            return button;
    }
    return nullptr;
}

QWidget *SettingsPage::currentSection() const
{
    // shown() always yields a name in all(), so indexOf lands in 0..4, and value() returns the
    // widget at that position, or nullptr if the index were out of range.
    return m_sections.value(SettingsSections::all().indexOf(shownSection()));
}

void SettingsPage::setSection(const QString &section)
{
    m_section = section;
    render();
}

void SettingsPage::render()
{
    // Uses the shown section rather than m_section, so an unknown value like "Foo" selects the
    // Account chip and widget while section() still reports "Foo".
    const QString shown = shownSection();
    for (const auto &[id, button] : m_chips) {
        const bool selected = id == shown;
        button->setChecked(selected);
        WorkspaceFilterStyle {selected}.apply(button);
    }
    QWidget *current = currentSection();
    for (QWidget *section : m_sections)
        section->setVisible(section == current);
}

void SettingsPage::renderBlocked()
{
    // Of the sections built here, only the account view receives the blocked state.
    m_account->setBlocked(SettingsRules::blocked(m_model.active(), m_model.busy(), m_model.endingSession()));
}

void SettingsPage::followUser()
{
    // The section resets only when the id actually changes, so signing in again as the same user
    // keeps the chosen section; no sectionChanged is emitted for this switch.
    const auto user = userOf(m_cloud);
    if (user == m_user)
        return;
    m_user = user;
    setSection(SettingsSections::account);
}

} // namespace brivane
