#pragma once

#include "app/account/CloudAccount.h"
#include "app/library/KnowledgeBrowserState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace brivane {

// Sends one new sibling order through the account's reorder entry point and hands the
// outcome to the browser's state, while `owner` (the view that holds the state) lives. The
// account keeps the backend's reply as the library structure; a failure leaves it as it was.
QCoro::Task<void> saveKnowledgeOrder(QPointer<CloudAccount> account, QPointer<QObject> owner,
    KnowledgeBrowserState *state, KnowledgeBrowserState::ReorderRequest request);

} // namespace brivane
