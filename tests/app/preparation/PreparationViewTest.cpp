/*
 * Drives PreparationView over a real PreparationStore and the fake service by clicking buttons,
 * typing and choosing picker entries. Each test then checks visibility, texts and the JSON of the
 * last POST. fullState builds one rich state, so a single load shows every row status. drain waits
 * for the store to go idle and for queued work, because the view redraws after the store's change.
 * Rows and their controls are found by objectName, so renaming those objects breaks these tests.
 */
#include "app/kit/WorkspaceText.h"
#include "app/preparation/PreparationStore.h"
#include "app/preparation/PreparationTargetForm.h"
#include "app/preparation/PreparationView.h"

#include "support/AccountHarness.h"
#include "support/FakePreparationService.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace brivane;
using namespace brivane::test;

namespace preparation_view_test {

const QString materialA = u"00000000-0000-4000-8000-0000000000A1"_qs;
const QString materialB = u"00000000-0000-4000-8000-0000000000B2"_qs;

// The prompt is derived from the title.
QJsonObject requirement(const QString &id, const QString &title)
{
    return {{u"id"_qs, id}, {u"title"_qs, title}, {u"prompt"_qs, u"Show it for "_qs + title}};
}

// Every match carries the same quote, reason, question and stamp "match-v1". Only the requirement,
// material and missing list vary.
QJsonObject match(const QString &requirement, const QString &material, const QStringList &missing = {})
{
    return {{u"requirement_id"_qs, requirement}, {u"material_id"_qs, material}, {u"quote"_qs, u"We shipped it"_qs},
        {u"reason"_qs, u"Shows delivery"_qs}, {u"missing"_qs, QJsonArray::fromStringList(missing)},
        {u"questions"_qs, QJsonArray::fromStringList({u"What went wrong?"_qs})}, {u"updated_at"_qs, u"match-v1"_qs}};
}

QJsonObject link(const QString &requirement, const QString &material, bool confirmed, bool stale)
{
    return {{u"requirement_id"_qs, requirement}, {u"material_id"_qs, material}, {u"confirmed"_qs, confirmed},
        {u"stale"_qs, stale}};
}

// Two targets, t1 current, with four requirements in every state a row can show.
QJsonObject fullState(bool needsAnalysis = false, bool modelAvailable = true)
{
    QJsonObject state = FakePreparationService::state(
        {FakePreparationService::target(u"t1"_qs, u"Acme"_qs, u"Engineer"_qs, u"Search"_qs),
            FakePreparationService::target(u"t2"_qs, u"Beta"_qs, u"Lead"_qs)},
        u"t1"_qs, needsAnalysis, modelAvailable);
    // r4's title holds an "&" for the accessible-name check.
    state.insert(u"requirements"_qs,
        QJsonArray {requirement(u"r1"_qs, u"Delivery"_qs), requirement(u"r2"_qs, u"Hiring"_qs),
            requirement(u"r3"_qs, u"Strategy"_qs), requirement(u"r4"_qs, u"R&D ownership"_qs)});
    state.insert(u"materials"_qs,
        QJsonArray {
            QJsonObject {{u"id"_qs, materialA}, {u"title"_qs, u"Launch story"_qs}, {u"updated_at"_qs, u"a-v3"_qs}},
            QJsonObject {{u"id"_qs, materialB}, {u"title"_qs, u"Hiring plan"_qs}, {u"updated_at"_qs, u"b-v7"_qs}}});
    state.insert(u"matches"_qs, QJsonArray {match(u"r1"_qs, materialA), match(u"r3"_qs, materialB, {u"numbers"_qs})});
    // r2 has a stale and a fresh confirmed link, so it reads as confirmed. r3's only link is
    // stale, which outranks its match with missing numbers. r1 has only a plain match, and r4 has
    // nothing.
    state.insert(u"links"_qs,
        QJsonArray {link(u"r2"_qs, materialB, true, true), link(u"r2"_qs, materialA, true, false),
            link(u"r3"_qs, materialA, true, true)});
    // One of four sections done, over two materials.
    state.insert(u"coverage"_qs, QJsonObject {{u"done"_qs, 1}, {u"total"_qs, 4}, {u"materials"_qs, 2}});
    return state;
}

// Asserts that the button is visible and enabled, so a hidden or disabled button fails the test
// instead of ignoring the click. The click lands 4 px from the left edge, centred vertically.
void click(QAbstractButton *button)
{
    ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

void choose(QComboBox *picker, const QString &text)
{
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, the user-choice signal, so it is emitted by
    // hand.
    Q_EMIT picker->activated(index);
}

QStringList texts(const QComboBox *picker)
{
    QStringList all;
    for (int i = 0; i < picker->count(); ++i)
        all.append(picker->itemText(i));
    return all;
}

template <class T> T *named(QWidget *row, const QString &name)
{
    // Returns null for a null row, so a missing row fails an assertion rather than the lookup.
    return row ? row->findChild<T *>(name) : nullptr;
}

// Only buttons visible within the parent count, so a hidden button with the same text is skipped.
QPushButton *buttonIn(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(parent))
            return button;
    }
    return nullptr;
}

class PreparationViewTest : public AccountHarness
{
protected:
    void SetUp() override
    {
        make().start();
        signInAndSettle(alice);
        preparation.setState(fullState());
        view = std::make_unique<PreparationView>(
            store.get(), account.get(), [this](const QString &id) { opened.append(id); });
        view->resize(800, 1400);
        view->show();
    }

    void load() { run(store->load(account.get(), false)); }
    // Lets the tasks the controls started finish.
    void drain()
    {
        // Waits up to 20 s for the store to go idle.
        ASSERT_TRUE(waitUntil([this] { return !store->busy(); }, std::chrono::seconds(20)));
        // What the store's last change queued for the view.
        ASSERT_TRUE(waitForQueuedWork());
    }
    // The most recent POST body, or an empty object when no POST was sent.
    QJsonObject lastPost() const
    {
        const auto requests = preparation.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->method == "POST")
                return it->jsonBody();
        }
        return {};
    }
    void open(const QString &requirementId)
    {
        // Clicking only when unchecked keeps open idempotent.
        auto *toggle = named<QToolButton>(view->requirementRow(requirementId), u"disclosure"_qs);
        ASSERT_NE(toggle, nullptr);
        if (!toggle->isChecked())
            toggle->click();
    }

    FakePreparationService preparation {server};
    std::unique_ptr<PreparationStore> store
        = std::make_unique<PreparationStore>(PreparationStore::Session {server.baseUrl(), std::chrono::seconds(130)});
    std::unique_ptr<PreparationView> view;
    QStringList opened;
};

TEST_F(PreparationViewTest, WithoutACurrentTargetOnlyTheFormShows)
{
    // Before the first load, then with a state whose targets include none that is current.
    for (bool loaded : {false, true}) {
        if (loaded) {
            // The state has one target but an empty current id.
            preparation.setState(FakePreparationService::state({FakePreparationService::target(u"t1"_qs)}, {}));
            load();
        }
        EXPECT_EQ(view->subtitle()->text(), u"Connect your experience to the role you want."_qs);
        EXPECT_TRUE(view->targetForm()->isVisible());
        EXPECT_FALSE(view->targetForm()->cancelButton()->isVisible());
        EXPECT_FALSE(view->targetBar()->isVisible());
        EXPECT_FALSE(view->checklist()->isVisible());
        EXPECT_FALSE(view->progressLine()->isVisible());
        EXPECT_FALSE(view->messageLabel()->isVisible());
        // The form shows the built-in default company and role.
        EXPECT_EQ(view->targetForm()->companyField()->text(), u"Anthropic"_qs);
        EXPECT_EQ(view->targetForm()->roleField()->text(), u"Engineering Manager"_qs);
    }
}

TEST_F(PreparationViewTest, ChecklistShowsTheCurrentTargetAndEveryRowsStatus)
{
    load();
    EXPECT_EQ(view->subtitle()->text(), u"Acme · Engineer"_qs);
    EXPECT_TRUE(view->targetBar()->isVisible());
    EXPECT_FALSE(view->targetForm()->isVisible());
    // Picker entries include the team; the subtitle leaves it out.
    EXPECT_EQ(texts(view->targetPicker()), (QStringList {u"Acme · Engineer · Search"_qs, u"Beta · Lead"_qs}));
    EXPECT_EQ(view->targetPicker()->currentText(), u"Acme · Engineer · Search"_qs);
    // No analysis is pending, so coverage counts the two materials.
    EXPECT_EQ(view->coverageLabel()->text(), u"Reviewed 2 saved materials"_qs);
    EXPECT_FALSE(view->modelNotice()->isVisible());

    const QList<std::pair<QString, QString>> statuses {
        {u"r1"_qs, u"Review matches"_qs},
        {u"r2"_qs, u"Confirmed by you"_qs},
        {u"r3"_qs, u"Material changed · review again"_qs},
        {u"r4"_qs, u"No matching material found"_qs},
    };
    for (const auto &[id, status] : statuses) {
        QLabel *label = named<QLabel>(view->requirementRow(id), u"status"_qs);
        ASSERT_NE(label, nullptr) << id.toStdString();
        EXPECT_EQ(label->text(), status) << id.toStdString();
        // Rows start collapsed.
        EXPECT_FALSE(named<QWidget>(view->requirementRow(id), u"content"_qs)->isVisible());
    }
    // A title from the service shows as written: Qt would read its "&" as a shortcut marker.
    auto *toggle = named<QToolButton>(view->requirementRow(u"r4"_qs), u"disclosure"_qs);
    ASSERT_NE(toggle, nullptr);
    // The accessible name keeps the "&" exactly.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), u"R&D ownership"_qs);

    // While analysis runs, the coverage counts sections and empty rows say so; the model
    // notice appears without the model.
    QJsonObject analysing = fullState(true, false);
    preparation.setState(analysing);
    load();
    EXPECT_EQ(view->coverageLabel()->text(), u"Reviewed 1 of 4 material sections"_qs);
    EXPECT_EQ(named<QLabel>(view->requirementRow(u"r4"_qs), u"status"_qs)->text(), u"Analysis in progress"_qs);
    EXPECT_TRUE(view->modelNotice()->isVisible());
}

TEST_F(PreparationViewTest, RowControlsSendTheirRequests)
{
    load();
    open(u"r1"_qs);
    QWidget *row = view->requirementRow(u"r1"_qs);
    ASSERT_TRUE(named<QWidget>(row, u"content"_qs)->isVisible());

    // The evidence card confirms with the material's version and opens the material.
    click(buttonIn(row, u"Open material"_qs));
    EXPECT_EQ(opened, QStringList {materialA});
    click(named<QPushButton>(row, u"confirmMatch"_qs));
    drain();
    // material_updated_at is the listed material's own stamp, not the match's "match-v1".
    EXPECT_EQ(lastPost(),
        (QJsonObject {{u"action"_qs, u"link"_qs}, {u"target_id"_qs, u"t1"_qs},
            {u"target_updated_at"_qs, u"2025-02-01T09:00:00Z"_qs}, {u"requirement_id"_qs, u"r1"_qs},
            {u"material_id"_qs, materialA}, {u"material_updated_at"_qs, u"a-v3"_qs}, {u"confirmed"_qs, true}}));
    // The row was redrawn from the reply and stayed open.
    row = view->requirementRow(u"r1"_qs);
    EXPECT_TRUE(named<QWidget>(row, u"content"_qs)->isVisible());

    // The manual line: disabled until a material is chosen.
    auto *manual = named<QPushButton>(row, u"confirmManual"_qs);
    EXPECT_FALSE(manual->isEnabled());
    EXPECT_EQ(texts(named<QComboBox>(row, u"linkMaterial"_qs)),
        (QStringList {u"Choose material…"_qs, u"Launch story"_qs, u"Hiring plan"_qs}));
    // A listed material for the manual link.
    choose(named<QComboBox>(row, u"linkMaterial"_qs), u"Hiring plan"_qs);
    click(manual);
    drain();
    EXPECT_EQ(lastPost().value(u"material_id"_qs).toString(), materialB);
    EXPECT_EQ(lastPost().value(u"material_updated_at"_qs).toString(), u"b-v7"_qs);
    // The choice stays after the request.
    row = view->requirementRow(u"r1"_qs);
    EXPECT_EQ(named<QComboBox>(row, u"linkMaterial"_qs)->currentText(), u"Hiring plan"_qs);
    EXPECT_TRUE(named<QPushButton>(row, u"confirmManual"_qs)->isEnabled());

    // Links: open and unlink.
    open(u"r2"_qs);
    row = view->requirementRow(u"r2"_qs);
    // The first r2 link is the stale confirmed one on material B, so this button opens B.
    click(buttonIn(row, u"Your confirmed material →"_qs));
    EXPECT_EQ(opened.last(), materialB);
    // The first visible Unlink belongs to the same link, so B is unlinked.
    click(buttonIn(row, u"Unlink"_qs));
    drain();
    EXPECT_EQ(lastPost(),
        (QJsonObject {{u"action"_qs, u"unlink"_qs}, {u"target_id"_qs, u"t1"_qs}, {u"requirement_id"_qs, u"r2"_qs},
            {u"material_id"_qs, materialB}}));

    // A new story opens the material the service created.
    open(u"r4"_qs);
    click(named<QPushButton>(view->requirementRow(u"r4"_qs), u"startStory"_qs));
    drain();
    EXPECT_EQ(lastPost(),
        (QJsonObject {
            {u"action"_qs, u"start_story"_qs}, {u"target_id"_qs, u"t1"_qs}, {u"requirement_id"_qs, u"r4"_qs}}));
    // The material id the fake returns by default for start_story.
    EXPECT_EQ(opened.last(), u"00000000-0000-4000-8000-000000000777"_qs);

    // Choosing another target activates it.
    choose(view->targetPicker(), u"Beta · Lead"_qs);
    drain();
    EXPECT_EQ(lastPost(), (QJsonObject {{u"action"_qs, u"activate"_qs}, {u"target_id"_qs, u"t2"_qs}}));
}

TEST_F(PreparationViewTest, TargetFormSavesNewAndEditedTargets)
{
    load();
    // "New target": the defaults, no id; the form closes after a good save.
    click(view->newTargetButton());
    auto *form = view->targetForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(form->cancelButton()->isVisible());
    EXPECT_EQ(form->companyField()->text(), u"Anthropic"_qs);
    EXPECT_EQ(form->teamField()->text(), QString());
    // Focus first, so the typed keys reach the team field.
    form->teamField()->setFocus();
    QTest::keyClicks(form->teamField(), u"Evals"_qs);
    click(form->saveButton());
    drain();
    EXPECT_EQ(lastPost().value(u"target"_qs).toObject(),
        (QJsonObject {{u"company"_qs, u"Anthropic"_qs}, {u"role"_qs, u"Engineering Manager"_qs},
            {u"team"_qs, u"Evals"_qs}, {u"jd"_qs, QString()}, {u"guide"_qs, u"anthropic-em"_qs}}));
    EXPECT_FALSE(form->isVisible());

    // "Edit target" names the target and the version seen; a space counts as filled, an
    // empty field disables saving.
    click(view->editTargetButton());
    // The form is filled from the view state, which edit loaded from the current target.
    EXPECT_EQ(form->companyField()->text(), view->viewState().company);
    form->companyField()->selectAll();
    QTest::keyClick(form->companyField(), Qt::Key_Backspace);
    EXPECT_FALSE(form->saveButton()->isEnabled());
    QTest::keyClicks(form->companyField(), u" "_qs);
    EXPECT_TRUE(form->saveButton()->isEnabled());
    // editingID is set because the form was opened from the current target.
    const QString editedId = *view->viewState().editingID;
    click(form->saveButton());
    drain();
    EXPECT_EQ(lastPost().value(u"target"_qs).toObject().value(u"id"_qs).toString(), editedId);
    EXPECT_EQ(lastPost().value(u"target"_qs).toObject().value(u"company"_qs).toString(), u" "_qs);
    EXPECT_TRUE(lastPost().value(u"target"_qs).toObject().contains(u"updated_at"_qs));

    // A failed save keeps the form open with the typed texts and shows the message.
    click(view->newTargetButton());
    form->jdEditor()->setPlainText(u"Lead the evals team"_qs);
    // The next POST fails with a service text.
    preparation.failNext("POST", FakePreparationService::errorReply(500, u"Target limit reached."_qs));
    click(form->saveButton());
    drain();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(view->messageLabel()->text(), u"Target limit reached."_qs);
    EXPECT_TRUE(view->messageLabel()->isVisible());
    EXPECT_EQ(form->jdEditor()->toPlainText(), u"Lead the evals team"_qs);

    // Cancel closes it and keeps the texts.
    click(form->cancelButton());
    EXPECT_FALSE(form->isVisible());
    // Cancel leaves the typed job description in the view state.
    EXPECT_EQ(view->viewState().jd, u"Lead the evals team"_qs);
}

TEST_F(PreparationViewTest, BusyStoreDisablesTheWholeView)
{
    load();
    preparation.setDelay(std::chrono::milliseconds(300));
    auto loading = store->load(account.get(), false);
    ASSERT_TRUE(store->busy());
    // While busy, the whole view is disabled, including the form's save button.
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(view->progressLine()->isVisible());
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    EXPECT_FALSE(view->newTargetButton()->isEnabled());
    EXPECT_FALSE(view->targetForm()->saveButton()->isEnabled());
    run(std::move(loading));
    EXPECT_TRUE(view->isEnabled());
    EXPECT_FALSE(view->progressLine()->isVisible());
}

TEST_F(PreparationViewTest, SignOutEmptiesTheView)
{
    load();
    run(account->signOut());
    // Resets the store after sign-out, as the workspace does.
    store->reset(*account);
    EXPECT_FALSE(view->targetBar()->isVisible());
    EXPECT_FALSE(view->checklist()->isVisible());
    EXPECT_TRUE(view->targetForm()->isVisible());
    EXPECT_EQ(view->requirementRow(u"r1"_qs), nullptr);
    // Saving from the form while signed out sends nothing and closes nothing.
    const auto before = preparation.requests().size();
    // Save is enabled because the form holds the defaults. Signed out, nothing is sent, and a save
    // that fails leaves the form open.
    click(view->targetForm()->saveButton());
    drain();
    EXPECT_EQ(preparation.requests().size(), before);
    EXPECT_TRUE(view->targetForm()->isVisible());
}

} // namespace
