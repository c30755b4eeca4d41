/*
 * Builds the AI section: a group holding the account's model preferences view, a connection-test
 * button with its status label, and a note about the server credential. The button only asks the
 * session model to run a test. Results come back through the model's testing and status signals
 * and through the account's state signals. Each of these calls render(), which re-reads every
 * value from the model instead of tracking what changed.
 */
#include "app/settings/AISettings.h"

#include "app/account/CloudAccount.h"
#include "app/kit/WorkspacePageParts.h"
#include "app/session/SessionModel.h"
#include "app/settings/ModelSettingsView.h"
#include "app/settings/SettingsRules.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

AISettings::AISettings(SessionModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto box = WorkspacePageParts::groupBox(QStringLiteral("OpenAI connection"), 12, 12, this);
    m_models = new ModelSettingsView(&m_model.account(), box.box);
    box.layout->addWidget(m_models);

    auto *row = new QHBoxLayout;
    m_test = WorkspacePageParts::button(SettingsRules::testTitle, box.box);
    m_status = WorkspacePageParts::secondary(QString(), 13, box.box);
    row->addWidget(m_test);
    row->addWidget(m_status, 1);
    box.layout->addLayout(row);
    box.layout->addWidget(WorkspacePageParts::secondary(
        QStringLiteral("All AI requests use brivane’s server credential. No personal API key is required or read "
                       "from this computer. This check makes a small model request."),
        11, box.box));
    outer->addWidget(box.box);

    // Runs on by itself; the outcome shows in the connection status.
    connect(m_test, &QPushButton::clicked, &m_model, [this] { m_model.testConnection(); });
    // Both the start and the end of a test redraw the button, so its title and enablement follow
    // testingConnection().
    connect(&m_model, &SessionModel::testingConnectionChanged, this, &AISettings::render);
    connect(&m_model, &SessionModel::connectionStatusChanged, this, &AISettings::render);
    // Whether cloud AI is available follows the account's sign-in and credential.
    CloudAccount *account = &m_model.account();
    // A braced list of member pointers needs every entry to share one pointer-to-member type. A
    // signal with a different signature cannot join this loop as written.
    for (auto signal :
        {&CloudAccount::userChanged, &CloudAccount::requiresLoginChanged, &CloudAccount::restoringSessionChanged,
            &CloudAccount::syncingChanged, &CloudAccount::authenticatingChanged})
        connect(account, signal, this, &AISettings::render);
    // Draws once now, so the button and status are correct before any signal arrives.
    render();
}

void AISettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The credential may have expired since the section was last drawn.
    render();
}

void AISettings::render()
{
    const bool testing = m_model.testingConnection();
    m_test->setText(SettingsRules::testButtonTitle(testing));
    // Enablement combines cloud availability with whether a test is running, both taken from the
    // model at this moment.
    m_test->setEnabled(SettingsRules::testEnabled(m_model.cloudAIAvailable(), testing));
    m_status->setText(m_model.connectionStatus());
}

} // namespace brivane
