/*
 * Tests saveKnowledgeOrder, which sends a reorder request made by KnowledgeBrowserState through
 * the signed-in account and then reports the outcome to that state, unless the view object it was
 * given is gone. The fixture signs in, gives the library two collections and an entry order, and
 * hands the account's structure to a browser state whose sync hook only counts calls. Each test
 * begins a reorder on the state, runs the save to completion, and checks the account's stored
 * collection order against the message and reordering flag the state then shows.
 */
#include "app/library/KnowledgeOrderSave.h"

#include "core/foundation/Uuid.h"

#include "support/AccountHarness.h"

using namespace brivane;
using namespace brivane::test;

namespace knowledge_order_save_test {

class KnowledgeOrderSave : public AccountHarness
{
protected:
    void SetUp() override
    {
        make().start();
        signInAndSettle(alice);
        ASSERT_TRUE(run(account->editLibrary(u"collection"_qs, first, u"Stories"_qs, std::nullopt, std::nullopt)));
        ASSERT_TRUE(run(account->editLibrary(u"collection"_qs, second, u"Projects"_qs, std::nullopt, std::nullopt)));
        // Reordering needs a structure that carries an entry order.
        ASSERT_TRUE(run(account->reorderLibrary(u"entry"_qs, std::nullopt, {numbered(8)}, {})));
        ASSERT_TRUE(account->replica().libraryStructure->entry_order.has_value());
        state.setUser(alice);
        state.setCanAccessWorkspace(account->canAccessWorkspace());
        // The state gets the replica's structure only when handed it; after a save changes the
        // account it must be handed again, as the failure case does before its second reorder.
        state.setStructure(account->replica().libraryStructure);
    }

    QList<QUuid> collections() const
    {
        QList<QUuid> ids;
        for (const LibraryCollection &c : account->replica().libraryStructure->collections)
            ids.append(c.id);
        return ids;
    }

    const QUuid first = numbered(61);
    const QUuid second = numbered(62);
    // Counts calls of the state's requestSync hook; a refused save is expected to ask for exactly
    // one sync.
    int syncs = 0;
    // Context object passed to saveKnowledgeOrder; the second test passes an empty QPointer in its
    // place to act as a closed view.
    QObject view;
    KnowledgeBrowserState state{KnowledgeBrowserHooks{.requestSync = [this] { ++syncs; }, .makeId = &newUuid}};
};

TEST_F(KnowledgeOrderSave, SavedOrderComesBackAsTheStructureAndAFailureKeepsTheOldOne)
{
    const QList<QUuid> shown = collections();
    QList<QUuid> moved = shown;
    std::reverse(moved.begin(), moved.end());

    // beginReorder takes the new order first and the order on screen second; it gives an empty
    // result when it refuses to start, hence the assertion before dereferencing.
    auto request = state.beginReorder(u"collection"_qs, std::nullopt, moved, shown);
    ASSERT_TRUE(request);
    run(saveKnowledgeOrder(account.get(), &view, &state, *request));
    EXPECT_EQ(collections(), moved);
    EXPECT_EQ(state.orderMessage(), u"Order saved."_qs);
    EXPECT_FALSE(state.reordering());

    // The 409 is queued for the next reorder call, so the first save above got the backend's
    // normal reply.
    server.enqueue("POST", u"/rest/v1/rpc/reorder_private_library"_qs, FakeHttpReply::json(409, QJsonObject()));
    state.setStructure(account->replica().libraryStructure);
    request = state.beginReorder(u"collection"_qs, std::nullopt, shown, moved);
    ASSERT_TRUE(request);
    run(saveKnowledgeOrder(account.get(), &view, &state, *request));
    // After the refused save the account still holds the reversed order from the first save, and
    // the state reports failure and asks for one sync.
    EXPECT_EQ(collections(), moved);
    EXPECT_EQ(state.orderMessage(), u"Order was not saved. Sync your library and try again."_qs);
    EXPECT_EQ(syncs, 1);
    EXPECT_FALSE(state.reordering());
}

TEST_F(KnowledgeOrderSave, AGoneViewIsLeftAlone)
{
    const QList<QUuid> shown = collections();
    auto request = state.beginReorder(u"collection"_qs, std::nullopt, {shown.at(1), shown.at(0)}, shown);
    ASSERT_TRUE(request);
    run(saveKnowledgeOrder(account.get(), QPointer<QObject>(), &state, *request));
    EXPECT_EQ(collections(), (QList<QUuid>{shown.at(1), shown.at(0)})); // the account still stores it
    EXPECT_EQ(state.orderMessage(), u"Saving order…"_qs);
}

} // namespace knowledge_order_save_test
