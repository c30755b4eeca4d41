#pragma once

#include "app/workspace/WorkspaceView.h"
#include "platform/files/FakeFileChooser.h"
#include "platform/system/FakeUrlOpener.h"

#include "app/session/SessionHarness.h"
#include "support/TemporaryHome.h"

#include <QSettings>

#include <chrono>
#include <memory>

namespace brivane::test {

// A session over the fake service and backend, with the services a workspace window needs
// pointed at them; the window, once a test opens one, goes before the session.
class WorkspaceHarness : public SessionHarness
{
protected:
    void TearDown() override
    {
        view.reset();
        SessionHarness::TearDown();
    }

    WorkspaceServices services()
    {
        using namespace std::chrono_literals;
        WorkspaceServices s;
        s.urlOpener = std::make_shared<FakeUrlOpener>();
        s.fileChooser = std::make_shared<FakeFileChooser>();
        s.serviceBaseUrl = server.baseUrl();
        s.explore.backend = backendConfig();
        s.explore.search = {server.baseUrl(), clock};
        s.explore.clock = clock;
        const QString file = TemporaryHome::home() + QStringLiteral("/explore.ini");
        s.explore.openDefaults = [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
        s.preparation.serviceBaseUrl = server.baseUrl();
        return s;
    }

    SessionModel &signedInModel()
    {
        storeCredential(credentialFor(alice));
        SessionModel &m = makeModel();
        settleAccount();
        EXPECT_TRUE(m.account().canAccessWorkspace());
        return m;
    }

    std::unique_ptr<WorkspaceView> view;
};

} // namespace brivane::test
