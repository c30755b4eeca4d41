// Every page of the workspace window, signed in, at the window's smallest and usual size:
// the page fills the page area, scrolls with it alone, and shows every text whole, outside
// text with an "&" ("R&D") included. Set BRIVANE_SNAPSHOTS to a folder to look at the renders.
#include "app/debug/LayoutCheck.h"
#include "app/kit/WorkspaceCard.h"
#include "app/knowledge/ExploreBrowser.h"
#include "app/library/KnowledgeView.h"
#include "app/preparation/ConversationSetupView.h"
#include "app/settings/SettingsSections.h"
#include "app/workspace/WorkspaceView.h"
#include "platform/system/FakeUrlOpener.h"

#include "app/workspace/WorkspaceHarness.h"
#include "support/FakePreparationService.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace workspace_pages_look_test {

const QSize smallest(950, 700);
const QSize usual(1040, 780);

QJsonObject packRow(int n)
{
    return QJsonObject {
        {"id", uuidLower(numbered(1000 + n))},
        {"title", QStringLiteral("R&D systems design %1").arg(n)},
        {"description", "Caching, queues and consistency, with the questions that follow them."},
        {"author", "Editors"},
        {"license", "CC BY 4.0"},
        {"source_url", "https://example.org/pack"},
        {"language", "en"},
        {"tags", QJsonArray {"design", "backend"}},
        {"updated_at", "2026-03-05T14:07:09Z"},
        {"current_version", uuidLower(numbered(5000 + n))},
    };
}

QJsonObject entryRow(int pack, int n)
{
    return QJsonObject {
        {"id", uuidLower(numbered(2000 + n))},
        {"version_id", uuidLower(numbered(5000 + pack))},
        {"position", n},
        {"title", QStringLiteral("A long topic title that has to wrap onto a second line in the reader %1").arg(n)},
        {"body", "# Topic\n\nRead the notes.\n"},
        {"source_url", "https://example.org/topic"},
        {"metadata",
            QJsonObject {
                {"chapter", QJsonObject {{"slug", "caching"}, {"title", "Caching"}, {"position", 2}}},
                {"number", QStringLiteral("2.%1").arg(n)},
                {"tags", QJsonArray {"ttl", "eviction"}},
                {"summary", "When to cache and how to keep it fresh."},
                {"editor_note", "Revised for the second edition."},
                {"related", QJsonArray {QJsonObject {{"pack", "core"}, {"path", "q-and-a"}, {"title", "Q&A drills"}}}},
            }},
    };
}

class WorkspacePagesLookTest : public WorkspaceHarness
{
protected:
    WorkspaceView &open(SessionModel &m, const QString &initialPage, QSize size)
    {
        view.reset();
        view = std::make_unique<WorkspaceView>(m, initialPage, services());
        view->resize(size);
        view->show();
        settle();
        return *view;
    }

    // Lets the pages' first loads begin and their redraws run.
    void settle()
    {
        EXPECT_TRUE(waitForQueuedWork());
        if (auto *browser = view->findChild<ExploreBrowser *>()) {
            // The shelf has loaded once: packs or a message show.
            EXPECT_TRUE(waitUntil(
                [browser] {
                    return !browser->loading() && (!browser->packs().isEmpty() || !browser->message().isEmpty());
                },
                10s));
        }
        EXPECT_TRUE(waitForQueuedWork());
    }

    // What a person would find wrong with the page shown: cut texts, a page that scrolls
    // in a box inside the page area, a page given less height than its content needs.
    QStringList faults()
    {
        QStringList found = LayoutCheck::problems(view.get());
        const QWidget *page = view->pageWidget();
        const int needed
            = page->hasHeightForWidth() ? page->heightForWidth(page->width()) : page->minimumSizeHint().height();
        if (page->height() < needed)
            found.append(QStringLiteral("the page is %1 px high and needs %2").arg(page->height()).arg(needed));
        return found;
    }

    // The redraws the page scheduled and the layouts they ask for run on later turns of the loop.
    void expectWhole(const QString &name)
    {
        QStringList found;
        const bool whole = waitForLayout([&] {
            found = faults();
            return found.isEmpty();
        });
        snapshot(name);
        EXPECT_TRUE(whole) << name.toStdString() << ":\n" << found.join(u'\n').toStdString();
    }

    void snapshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("BRIVANE_SNAPSHOTS");
        if (folder.isEmpty())
            return;
        view->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        // The whole page too, below the fold included.
        if (view->pageWidget())
            view->pageWidget()->grab().save(QDir(folder).filePath(name + QStringLiteral("-page.png")));
    }

    static QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

    FakePreparationService preparationService {server};
};

TEST_F(WorkspacePagesLookTest, EveryPageFillsThePageAreaWithEveryTextWhole)
{
    for (int n : {1, 2, 3})
        backend.addRow(QStringLiteral("knowledge_packs"), alice, packRow(n));
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(1, 1));
    SessionModel &m = signedInModel();
    KnowledgeItem entry = item(1, u"How I rebuilt the payments pipeline"_qs);
    entry.body = u"The outage, hour by hour.\n"_qs.repeated(60);
    m.setKnowledge({entry});

    for (const QSize size : {smallest, usual}) {
        for (const QString &page : {u"Prepare"_qs, u"Explore"_qs, u"Knowledge"_qs, u"History"_qs}) {
            open(m, page, size);
            const QString name = page.toLower() + u'-' + sizeName(size);
            expectWhole(name);
        }
        for (const QString &section : SettingsSections::all()) {
            open(m, u"Account"_qs, size);
            view->setSettingsSection(section);
            view->setPage(u"Explore"_qs);
            view->setPage(u"Settings"_qs);
            settle();
            const QString name = u"settings-"_qs + section.toLower().remove(u' ').remove(u'&') + u'-' + sizeName(size);
            expectWhole(name);
        }

        // An entry of the library, read and edited.
        open(m, u"Knowledge"_qs, size);
        auto *knowledge = qobject_cast<KnowledgeView *>(view->pageWidget());
        ASSERT_NE(knowledge, nullptr);
        knowledge->setSelected(numbered(1));
        settle();
        expectWhole(u"knowledge-reader-"_qs + sizeName(size));
        QPushButton *edit = nullptr;
        for (QPushButton *button : knowledge->findChildren<QPushButton *>()) {
            if (button->text() == u"Edit"_qs && button->isVisibleTo(knowledge))
                edit = button;
        }
        ASSERT_NE(edit, nullptr);
        edit->click();
        settle();
        expectWhole(u"knowledge-editor-"_qs + sizeName(size));

        // The contents of a pack and the reader of a topic.
        open(m, u"Explore"_qs, size);
        auto *browser = view->findChild<ExploreBrowser *>();
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(waitUntil([browser] { return !browser->packs().isEmpty(); }, 10s));
        ASSERT_FALSE(browser->packs().isEmpty()) << browser->message().toStdString();
        browser->openPack(browser->packs().first());
        settle();
        expectWhole(u"explore-contents-"_qs + sizeName(size));
        ASSERT_FALSE(browser->articles().isEmpty());
        browser->openTopic(browser->articles().first());
        settle();
        expectWhole(u"explore-reader-"_qs + sizeName(size));
    }
}

TEST_F(WorkspacePagesLookTest, NavigationShowsTheTopOfTheNextPage)
{
    for (int n = 1; n <= 9; ++n)
        backend.addRow(QStringLiteral("knowledge_packs"), alice, packRow(n));
    SessionModel &m = signedInModel();
    open(m, u"Explore"_qs, smallest);
    ASSERT_TRUE(waitUntil([this] { return !view->findChild<ExploreBrowser *>()->packs().isEmpty(); }, 10s));
    settle();
    QScrollBar *bar = view->pageArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([bar] { return bar->maximum() > 0; }));

    // A pack opened from a shelf scrolled to its end shows the top of its contents.
    bar->setValue(bar->maximum());
    QList<WorkspaceCard *> cards = view->pageWidget()->findChildren<WorkspaceCard *>();
    ASSERT_FALSE(cards.isEmpty());
    Q_EMIT cards.last()->clicked();
    settle();
    ASSERT_TRUE(view->findChild<ExploreBrowser *>()->selected());
    ASSERT_TRUE(waitUntil([bar] { return bar->value() == 0; })) << bar->value();

    // Another page from the sidebar starts at its top too.
    view->setPage(u"Prepare"_qs);
    settle();
    ASSERT_TRUE(waitUntil([bar] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    view->navigationItem(u"History"_qs)->click();
    view->navigationItem(u"Prepare"_qs)->click();
    settle();
    ASSERT_TRUE(waitUntil([bar] { return bar->value() == 0; })) << bar->value();
}

TEST_F(WorkspacePagesLookTest, TheWheelOverADropDownScrollsThePageUntilTheDropDownHasFocus)
{
    SessionModel &m = signedInModel();
    open(m, u"Prepare"_qs, smallest);
    auto *setup = view->pageWidget()->findChild<ConversationSetupView *>();
    ASSERT_NE(setup, nullptr);
    QComboBox *type = setup->typePicker();
    QScrollBar *bar = view->pageArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([bar] { return bar->maximum() > 0; }));
    const QString chosen = type->currentText();

    // As the window system delivers it to the control under the pointer.
    const auto wheel = [&](int steps) {
        const QPointF inside(type->width() / 2.0, type->height() / 2.0);
        QWheelEvent event(inside, type->mapToGlobal(inside), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(type, &event);
    };

    // Over the drop-down, the wheel moves the page and leaves the choice alone.
    wheel(1);
    ASSERT_TRUE(waitUntil([bar] { return bar->value() > 0; }));
    EXPECT_EQ(type->currentText(), chosen);
    EXPECT_FALSE(type->hasFocus());

    // Once the user has focused it, the wheel changes the choice.
    type->setFocus();
    const int scrolled = bar->value();
    wheel(1);
    ASSERT_TRUE(waitUntil([&] { return type->currentText() != chosen; }));
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(WorkspacePagesLookTest, TheEntryReaderShowsALongTitleWholeFromTheFirstPaint)
{
    SessionModel &m = signedInModel();
    m.setKnowledge({item(1,
        u"How I rebuilt the payments pipeline after the outage and what the team learned from running "
        u"it for a year"_qs)});
    const auto knowledgePage = [this] { return qobject_cast<KnowledgeView *>(view->pageWidget()); };
    // Only the layouts asked for so far have run when the window first paints.
    const auto expectWholeAtFirstPaint = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = LayoutCheck::problems(view.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    };

    // Opened from the shelf, as a click on its row does.
    for (const QSize size : {smallest, usual}) {
        open(m, u"Knowledge"_qs, size);
        ASSERT_NE(knowledgePage(), nullptr);
        knowledgePage()->setSelected(numbered(1));
        expectWholeAtFirstPaint();
    }

    // Built with the entry open in a window that gets its size once shown.
    view = std::make_unique<WorkspaceView>(m, u"Knowledge"_qs, services());
    ASSERT_NE(knowledgePage(), nullptr);
    knowledgePage()->setSelected(numbered(1));
    view->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->resize(smallest);
    expectWholeAtFirstPaint();
    snapshot(u"knowledge-reader"_qs);
}

} // namespace workspace_pages_look_test
