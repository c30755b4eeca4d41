/*
 * Awaits the account's reorder call, with a vanished account counting as a failure. It reports the
 * outcome to the state only while owner still exists, since the state belongs to it.
 */
#include "app/library/KnowledgeOrderSave.h"

namespace brivane {

QCoro::Task<void> saveKnowledgeOrder(QPointer<CloudAccount> account, QPointer<QObject> owner,
    KnowledgeBrowserState *state, KnowledgeBrowserState::ReorderRequest request)
{
    bool saved = false;
    if (account) {
        auto call = account->reorderLibrary(request.type, request.parent, request.ids, request.expected);
        const CloudResult<void> result = co_await std::move(call);
        saved = result.has_value();
    }
    if (owner)
        state->finishReorder(request, saved);
}

} // namespace brivane
