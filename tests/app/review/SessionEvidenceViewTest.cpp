#include "app/look/DisclosureGroup.h"
#include "app/review/SessionEvidenceView.h"
#include "support/AsyncTest.h"
#include "support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace brivane;

namespace {

struct Peer {
    std::optional<QUuid> user = QUuid::createUuid();
    std::optional<QString> token = QStringLiteral("t");
    std::optional<QList<ReviewEvent>> local;
    QMap<qint64, QList<ReviewEvent>> pages;
    QSet<qint64> failing;
    QList<qint64> asked;
    std::function<void()> duringLoad;

    SessionEvidenceView::Services services()
    {
        SessionEvidenceView::Services s;
        s.user = [this] { return user; };
        s.token = [this] { return token; };
        s.readLocal = [this](QUuid, QUuid) { return local; };
        s.remote = [this](QUuid, qint64 chunk, QString) -> QCoro::Task<std::expected<QList<ReviewEvent>, QString>> {
            asked.append(chunk);
            if (duringLoad)
                duringLoad();
            if (failing.contains(chunk))
                co_return std::unexpected(QStringLiteral("down"));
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

void press(SessionEvidenceView &view)
{
    view.loadButton()->click();
    ASSERT_TRUE(brivane::test::waitUntil([&] { return !view.loading(); }));
}

} // namespace

TEST(SessionEvidenceView, LoadsOnlyOnTheButtonFromTheLocalJournal)
{
    Peer peer;
    peer.local = events(5000);
    SessionEvidenceView view(QUuid::createUuid(), peer.services());
    view.show();
    view.group()->setExpanded(true);
    EXPECT_EQ(view.events()->rowCount(), 0);
    EXPECT_EQ(view.loadButton()->text(), QStringLiteral("Load recorded evidence"));

    press(view);
    const int first = view.events()->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 4000);
    EXPECT_EQ(view.loadButton()->text(), QStringLiteral("Load more evidence"));
    const QStandardItem *row = view.events()->item(0);
    EXPECT_EQ(row->text(), QStringLiteral("00:00 \u00b7 decision \u00b7 T"));
    EXPECT_EQ(row->child(0)->text(), QStringLiteral("Event ") + peer.local->first().id);
    EXPECT_EQ(row->child(1)->text(), QStringLiteral("b\nc"));

    // An opened event shows its whole body as text to select and copy.
    const QModelIndex opened = view.events()->index(0, 0);
    EXPECT_EQ(view.bodyText(opened), nullptr);
    view.list()->expand(opened);
    QPlainTextEdit *body = view.bodyText(opened);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->toPlainText(), QStringLiteral("b\nc"));
    EXPECT_TRUE(body->isReadOnly());
    EXPECT_TRUE(body->textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "every line shows";
    body->selectAll();
    body->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc"));
    view.list()->collapse(opened);
    EXPECT_EQ(view.bodyText(opened), nullptr);

    press(view);
    EXPECT_EQ(view.events()->rowCount(), 5000);
    press(view);
    EXPECT_FALSE(view.loadButton()->isVisible());
    EXPECT_TRUE(view.doneLabel()->isVisible());
    EXPECT_TRUE(peer.asked.isEmpty());
}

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
    EXPECT_EQ(view.events()->rowCount(), 3);
    // The failure text stays after later successes.
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Sign in to read your account evidence."));

    press(view);
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Could not load evidence. Please try again."));
    EXPECT_EQ(view.chunk(), 1);
    EXPECT_EQ(view.events()->rowCount(), 3);
    peer.failing.clear();
    peer.duringLoad = [&] { peer.user = QUuid::createUuid(); };
    press(view);
    // Another user signed in meanwhile: the page is dropped.
    EXPECT_EQ(view.chunk(), 1);
    EXPECT_EQ(peer.asked, (QList<qint64> {0, 1, 1}));
    EXPECT_EQ(view.loadButton()->text(), QStringLiteral("Load more evidence"));
}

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
