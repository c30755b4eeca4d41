#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace brivane {

class CancelRegistration;

// A cancellation flag shared by one piece of asynchronous work and whoever may stop it.
// Copies share the flag. cancel() is thread-safe and idempotent; the handlers registered
// with onCancel() then run once each.
//
// Handlers never run inside cancel() or onCancel(): each is posted to the thread of its
// context object and runs on a later turn of that thread's event loop. So cancel() can be
// called anywhere (inside a slot, under a lock, from another thread), and an awaiting
// coroutine is never resumed in the middle of the code that cancelled it.
//
//   CancelToken cancel;
//   auto registration = cancel.onCancel(reply, [reply] { reply->abort(); });
//   ... later, anywhere: cancel.cancel();
class CancelToken
{
public:
    // A new token that is not cancelled.
    CancelToken();

    [[nodiscard]] bool isCancelled() const noexcept;
    void cancel() const;

    // Runs `handler` once on `context`'s thread when the token is cancelled (posted at once
    // when it already is). Nothing runs once the registration is destroyed or released, or
    // once `context` is destroyed.
    [[nodiscard]] CancelRegistration onCancel(QObject *context, std::function<void()> handler) const;

    // Tokens are equal when they share one flag.
    bool operator==(const CancelToken &other) const { return m_state == other.m_state; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Keeps one cancel handler registered; destroying or resetting it unregisters the handler.
class CancelRegistration
{
public:
    CancelRegistration() = default;
    CancelRegistration(CancelRegistration &&other) noexcept;
    CancelRegistration &operator=(CancelRegistration &&other) noexcept;
    CancelRegistration(const CancelRegistration &) = delete;
    CancelRegistration &operator=(const CancelRegistration &) = delete;
    ~CancelRegistration();

    void reset();

private:
    friend class CancelToken;
    std::function<void()> m_unregister;
};

} // namespace brivane
