#pragma once

#include <type_traits>
#include <utility>

namespace brivane {

// GCC 12.2 mishandles what a statement holding a co_await creates:
// - a temporary made by aggregate initialisation is destroyed twice: a lambda that
//   captures an object with a destructor by copy (a plain or an init-capture alike) and a
//   braced struct of such members (`Request {...}`, designated initialisers too), wherever
//   it stands in the statement, whether or not the awaited task has already finished;
// - a conditional that picks the task to await (`co_await (a ? f() : g())`) destroys
//   that task twice;
// - a braced list of temporaries (the array of an std::initializer_list) does not compile.
// Temporaries made by a constructor (a QString, a QList from `{}`, `Type(...)`), captures
// by reference and structured bindings of the awaited value are not affected. So every
// awaited task is built, with its closures and braced arguments, in a statement of its own
// and then awaited through awaitNamed(), which takes only a named task:
//
//     auto sending = client->request(std::move(parameters), cancel);
//     auto reply = co_await awaitNamed(sending);
//
// For the same compiler a QCoro::Task<std::expected<QByteArray, E>> does not compile: such
// bytes travel wrapped in a struct.
template <class Task> [[nodiscard]] std::remove_reference_t<Task> &&awaitNamed(Task &task)
{
    return std::move(task);
}

} // namespace brivane
