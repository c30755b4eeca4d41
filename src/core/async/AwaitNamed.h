#pragma once

#include <type_traits>
#include <utility>

namespace brivane {

// GCC 12 mishandles what a co_await expression creates: a lambda or other temporary made
// inside it may be destroyed twice (notably when the awaited task has already finished),
// and array temporaries are not kept in the coroutine frame. So every awaited task is
// built, with its arguments and closures, in a statement of its own and then awaited
// through awaitNamed(), which takes only a named task:
//
//     auto sending = client->request(std::move(parameters), cancel);
//     auto reply = co_await awaitNamed(sending);
//
// For the same compiler a QCoro::Task<std::expected<QByteArray, E>> does not compile: such
// bytes travel wrapped in a struct.
template <class Task>
[[nodiscard]] std::remove_reference_t<Task> &&awaitNamed(Task &task)
{
    return std::move(task);
}

} // namespace brivane
