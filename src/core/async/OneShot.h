#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace brivane {

// A value delivered once and awaited by one coroutine: the bridge from a callback, a
// signal or a timer to `co_await`. The first set() wins and later ones are ignored.
// set() resumes the waiting coroutine right away, inside the call. Copies share the slot.
// Main-thread (single-thread) use only.
//
//   OneShot<bool> done;
//   connect(reply, &QNetworkReply::finished, reply, [done]() mutable { done.set(true); });
//   const bool ok = co_await done;
template <class T>
class OneShot
{
public:
    OneShot()
        : m_state(std::make_shared<State>())
    {
    }

    // Stores the value and resumes the waiter. Returns false when a value was already set.
    bool set(T value) const
    {
        if (m_state->value)
            return false;
        m_state->value.emplace(std::move(value));
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
        return true;
    }

    [[nodiscard]] bool isSet() const { return m_state->value.has_value(); }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
            T await_resume() { return std::move(*state->value); }
        };
        return Awaiter{m_state};
    }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};

} // namespace brivane
