/*
 * Tests how a session evidence view loads a session's evidence only when its button is pressed. It
 * reads the local journal first and otherwise asks the remote service one chunk at a time. The
 * view reports a missing user or a failed chunk in its message label and ends with a done label. A
 * Peer supplies every service as a lambda that reads its fields, so a test sets the answers
 * beforehand and reads the requested chunks from `asked` afterwards.
 */
#include "app/review/SessionEvidenceView.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/ResizedFont.h"
#include "app/review/EvidenceEntryList.h"
#include "support/AsyncTest.h"
#include "support/QtPrinters.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace brivane;

namespace session_evidence_view_test {

// The lambdas capture `this`, so a Peer must outlive any view built from its services.
struct Peer {
    std::optional<QUuid> user = QUuid::createUuid();
    std::optional<QString> token = QStringLiteral("t");
    // Empty by default, meaning no journal, which sends loading on to the remote service.
    std::optional<QList<ReviewEvent>> local;
    QMap<qint64, QList<ReviewEvent>> pages;
    QSet<qint64> failing;
    QList<qint64> asked;
    // Runs inside a remote call before it answers, so a test can change the signed-in user
    // mid-load.
    std::function<void()> duringLoad;

    SessionEvidenceView::Services services()
    {
        SessionEvidenceView::Services s;
        s.user = [this] { return user; };
        s.token = [this] { return token; };
        s.readLocal = [this](QUuid, QUuid) { return local; };
        // The chunk is recorded before anything else, so failed and later dropped requests show in
        // `asked` too.
        s.remote = [this](QUuid, qint64 chunk, QString) -> QCoro::Task<std::expected<QList<ReviewEvent>, QString>> {
            asked.append(chunk);
            if (duringLoad)
                duringLoad();
            if (failing.contains(chunk))
                co_return std::unexpected(QStringLiteral("down"));
            // A chunk missing from `pages` gives an empty list rather than an error.
            co_return pages.value(chunk);
        };
        return s;
    }
};

QList<ReviewEvent> events(int count)
{
    QList<ReviewEvent> result;
    for (int i = 0; i < count; ++i)
        result.append(ReviewEvent(i, i, QStringLiteral("decision"), QStringLiteral("T"), QStringLiteral("b\nc")));
    return result;
}

// ASSERT inside this void helper returns only from the helper; the calling test goes on after a
// failed wait.
void press(SessionEvidenceView &view)
{
    view.loadButton()->click();
    ASSERT_TRUE(brivane::test::waitUntil([&] { return !view.loading(); }));
}

// With 5000 journal events, the first press shows at most 4000 and the second shows all 5000. The
// third press finds nothing more and shows the done label. The remote service is never asked.
TEST(SessionEvidenceView, LoadsOnlyOnTheButtonFromTheLocalJournal)
{
    Peer peer;
    peer.local = events(5000);
    SessionEvidenceView view(QUuid::createUuid(), peer.services());
    view.show();
    view.group()->setExpanded(true);
    // Expanding the group alone loads nothing.
    EXPECT_EQ(view.entries()->count(), 0);
    EXPECT_EQ(view.loadButton()->text(), QStringLiteral("Load recorded evidence"));

    press(view);
    EvidenceEntryList *list = view.entries();
    const qsizetype first = list->count();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 4000);
    EXPECT_EQ(view.loadButton()->text(), QStringLiteral("Load more evidence"));
    EXPECT_EQ(list->title(0), QStringLiteral("00:00 \u00b7 decision \u00b7 T"));
    // Closed entries carry no widgets, however many there are.
    EXPECT_TRUE(list->findChildren<QWidget *>().isEmpty());

    // An opened event shows its id in the caption font and its whole body, in the
    // monospaced font at 12, as text to select and copy.
    EXPECT_EQ(list->bodyText(0), nullptr);
    // Opening an entry creates its label and text widgets, and closing it removes them again.
    list->setOpen(0, true);
    QLabel *id = list->eventLabel(0);
    QTextEdit *body = list->bodyText(0);
    ASSERT_NE(id, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(id->text(), QStringLiteral("Event ") + peer.local->first().id);
    EXPECT_EQ(id->textFormat(), Qt::PlainText);
    // The caption font is the list's font passed through resizedFont with -2.
    EXPECT_EQ(id->font(), resizedFont(list->font(), -2));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("b\nc"));
    EXPECT_TRUE(QFontInfo(body->font()).fixedPitch());
    EXPECT_EQ(body->font().pixelSize(), 12);
    EXPECT_TRUE(body->isReadOnly());
    EXPECT_TRUE(body->textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "every line shows";
    body->selectAll();
    body->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc"));
    list->setOpen(0, false);
    EXPECT_EQ(list->bodyText(0), nullptr);
    EXPECT_TRUE(list->findChildren<QWidget *>().isEmpty());

    press(view);
    EXPECT_EQ(list->count(), 5000);
    press(view);
    // The third press finds nothing more, so the button is hidden.
    EXPECT_FALSE(view.loadButton()->isVisible());
    EXPECT_TRUE(view.doneLabel()->isVisible());
    EXPECT_TRUE(peer.asked.isEmpty());
}

// The first press has no user, so it sends no request and leaves the chunk at 0. Chunk 0 then
// gives three events, and chunk 1 fails and stays current. Chunk 1 is asked again and its page is
// dropped because the user changed during the request, which gives `asked` of 0, 1, 1.
TEST(SessionEvidenceView, ServicePagesFailuresAndSignIn)
{
    Peer peer;
    peer.pages[0] = events(3);
    peer.failing.insert(1);
    const std::optional<QUuid> alice = peer.user;
    peer.user.reset();
    SessionEvidenceView view(QUuid::createUuid(), peer.services());
    view.show();
    view.group()->setExpanded(true);

    press(view);
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Sign in to read your account evidence."));
    EXPECT_EQ(view.chunk(), 0);

    peer.user = alice;
    press(view);
    EXPECT_EQ(view.entries()->count(), 3);
    // The failure text stays after later successes.
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Sign in to read your account evidence."));

    press(view);
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Could not load evidence. Please try again."));
    // A failed chunk is not skipped; the next press asks for it again.
    EXPECT_EQ(view.chunk(), 1);
    EXPECT_EQ(view.entries()->count(), 3);
    peer.failing.clear();
    // This hook switches to a different user while chunk 1 is being fetched.
    peer.duringLoad = [&] { peer.user = QUuid::createUuid(); };
    press(view);
    // Another user signed in meanwhile: the page is dropped.
    EXPECT_EQ(view.chunk(), 1);
    EXPECT_EQ(peer.asked, (QList<qint64> {0, 1, 1}));
    EXPECT_EQ(view.loadButton()->text(), QStringLiteral("Load more evidence"));
}

// Without a local journal and without a token, one press ends loading without any remote request.
TEST(SessionEvidenceView, NoJournalAndNoCredentialIsTheEnd)
{
    Peer peer;
    peer.token.reset();
    SessionEvidenceView view(QUuid::createUuid(), peer.services());
    view.show();
    view.group()->setExpanded(true);
    press(view);
    EXPECT_TRUE(peer.asked.isEmpty());
    EXPECT_FALSE(view.loadButton()->isVisible());
    EXPECT_TRUE(view.doneLabel()->isVisible());
}

} // namespace session_evidence_view_test
