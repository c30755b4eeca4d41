#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brivane {

// A value delivered once and awaited by any number of coroutines: one piece of work whose
// result several callers share (a lookup that later callers join while it runs). Unlike
// OneShot, every awaiter receives a copy; an awaiter that comes after set() gets the value
// at once. set() resumes the waiters in the order they began to wait, inside the call.
// Copies share the slot. Main-thread (single-thread) use only.
//
//   SharedResult<Lookup> flight;
//   // any number of callers:  Lookup lookup = co_await flight;
//   // the worker, once:       flight.set(result);
template <class T> class SharedResult
{
public:
    SharedResult()
        : m_state(std::make_shared<State>())
    { }

    // Stores the value and resumes every waiter. Returns false when a value was already set.
    bool set(T value) const
    {
        // A resumed waiter may drop the last other copy of this slot.
        const std::shared_ptr<State> state = m_state;
        if (state->value)
            return false;
        state->value.emplace(std::move(value));
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(state->waiters, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
        return true;
    }

    [[nodiscard]] bool isSet() const { return m_state->value.has_value(); }
    // Coroutines suspended on the slot.
    [[nodiscard]] std::size_t waiting() const { return m_state->waiters.size(); }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() const { return *state->value; }
        };
        return Awaiter {m_state};
    }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> m_state;
};

} // namespace brivane
