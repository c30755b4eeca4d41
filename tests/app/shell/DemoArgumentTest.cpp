// --demo on the command line over an account whose stored sign-in is read after launch, as the
// keyring answers over D-Bus.
#include "app/session/SessionHarness.h"
#include "app/shell/AppDelegate.h"
#include "platform/hotkeys/FakeGlobalHotKeys.h"
#include "platform/tray/FakeStatusItem.h"

#include <QMainWindow>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

namespace demo_argument_test {

class DemoArgumentTest : public SessionHarness
{
protected:
    void TearDown() override
    {
        delegate.reset();
        SessionHarness::TearDown();
    }

    // Launches with --demo over the model of the harness, the keyring answering late.
    void launch()
    {
        keychain->answerDelay = std::chrono::milliseconds(50);
        makeModel();
        delegate = std::make_unique<AppDelegate>(QStringList {u"brivane"_qs, u"--demo"_qs},
            std::make_unique<FakeGlobalHotKeys>(), std::make_unique<FakeStatusItem>(), std::move(model),
            [] { });
        testing::internal::CaptureStderr();
        delegate->launch();
    }

    // The lines of its own the program wrote on standard error since launch(); Qt's
    // offscreen platform adds warnings of its own.
    static std::string standardError()
    {
        const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStderr()).split(u'\n');
        return lines.filter(QRegularExpression(u"^brivane:"_qs)).join(u'\n').toStdString();
    }

    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(DemoArgumentTest, ASignedInUserGetsTheDemoOnceTheKeyringHasAnswered)
{
    struct Case {
        const char *name;
        // Seconds from now until the stored sign-in expires: renewed first when past.
        double expiresIn;
    };
    const Case cases[] = {{"valid sign-in", 3600}, {"expired sign-in, renewed", -60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeCredential(credentialFor(alice, nowSeconds() + c.expiresIn));
        launch();
        ASSERT_TRUE(waitUntil([&] { return delegate->model().active(); }, std::chrono::seconds(20)))
            << standardError();
        EXPECT_TRUE(delegate->model().demo());
        EXPECT_EQ(delegate->model().status(), u"Demo · simulated data"_qs);
        EXPECT_EQ(standardError(), "");
        run(delegate->model().endSession());
        TearDown();
    }
}

TEST_F(DemoArgumentTest, ARefusalIsSaidOnStandardError)
{
    // Nobody is signed in: the local workspace needs an account for the demo.
    launch();
    ASSERT_TRUE(waitUntil([&] { return !delegate->model().account().loading(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return delegate->workspace()->isVisible(); }));
    EXPECT_FALSE(delegate->model().active());
    EXPECT_EQ(standardError(),
        "brivane: --demo was not started. The demo needs a signed-in account: sign in, then start the demo "
        "again.");
}

} // namespace demo_argument_test
