#pragma once

#include "app/session/SessionHarness.h"
#include "platform/files/FakeFileChooser.h"
#include "platform/system/FakeSettingsOpener.h"
#include "platform/system/FakeUrlOpener.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <memory>

namespace brivane::test {

// A session model on the fake backend and service, the platform fakes the pages use and
// one page under test, shown offscreen. The page goes before the model.
class PagesHarness : public SessionHarness
{
protected:
    void TearDown() override
    {
        page.reset();
        processEventsFor(std::chrono::milliseconds(5));
        SessionHarness::TearDown();
    }

    // A model whose account starts signed in as alice.
    SessionModel &signedIn()
    {
        storeCredential(credentialFor(alice));
        SessionModel &m = makeModel();
        settleAccount();
        EXPECT_TRUE(m.account().canAccessWorkspace()) << m.account().message().toStdString();
        return m;
    }

    // A model whose stored session is refused: alice must log in again.
    SessionModel &loginRequired()
    {
        storeCredential(
            CloudCredential {u"stale"_qs, u"stale"_qs, nowSeconds() + 10, CloudUser {alice, u"alice@example.com"_qs}});
        SessionModel &m = makeModel();
        settleAccount();
        EXPECT_TRUE(m.account().requiresLogin());
        return m;
    }

    template <class Page> Page &show(std::unique_ptr<Page> made)
    {
        Page &shown = *made;
        page = std::move(made);
        page->resize(1000, 1400);
        page->show();
        // Shortcuts such as the form's default action need the active window.
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        return shown;
    }

    static void click(QAbstractButton *button)
    {
        // Near the leading edge: a check box takes the row, but only its box and label react.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
    }

    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Every text a person could read on the page: labels, buttons, fields, tooltips.
    QStringList visibleTexts() const;

    qsizetype tokenRequests() const { return server.requestsTo("POST", u"/auth/v1/token"_qs).size(); }

    FakeUrlOpener urls;
    FakeSettingsOpener panes;
    FakeFileChooser saveChooser;
    std::unique_ptr<QWidget> page;
};

} // namespace brivane::test
