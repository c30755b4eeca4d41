/*
 * Implements the shared cancellation flag: State holds the flag, a mutex and a map of handlers
 * keyed by a rising counter. cancel() sets the flag once, takes the whole map under the lock and
 * posts each handler after releasing it. onCancel() either adds its handler to the map or, when
 * the flag is already set, posts it at once. Every handler carries a live flag that its
 * registration clears, so a handler queued before unregistering does nothing when it runs.
 */
#include "core/async/CancelToken.h"

#include <QMetaObject>

#include <atomic>
#include <map>
#include <mutex>

namespace brivane {

namespace {

struct Handler {
    QPointer<QObject> context;
    std::function<void()> run;
    // Cleared when the registration goes away, so a handler already posted does nothing.
    std::shared_ptr<std::atomic<bool>> live;
};

void post(const Handler &handler)
{
    // A context already destroyed means the handler is dropped without being posted.
    if (!handler.context)
        return;
    QMetaObject::invokeMethod(
        handler.context.data(),
        [run = handler.run, live = handler.live] {
            if (live->load(std::memory_order_acquire))
                run();
        },
        Qt::QueuedConnection);
}

} // namespace

struct CancelToken::State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::map<quint64, Handler> handlers;
    quint64 nextKey = 0;
};

CancelToken::CancelToken()
    : m_state(std::make_shared<State>())
{
}

bool CancelToken::isCancelled() const noexcept
{
    return m_state->cancelled.load(std::memory_order_acquire);
}

void CancelToken::cancel() const
{
    std::map<quint64, Handler> handlers;
    {
        std::lock_guard lock(m_state->mutex);
        // The exchange makes every later cancel() return here, so the handlers are taken and
        // posted once; posting happens outside the lock.
        if (m_state->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
        handlers.swap(m_state->handlers);
    }
    for (const auto &[key, handler] : handlers)
        post(handler);
}

CancelRegistration CancelToken::onCancel(QObject *context, std::function<void()> handler) const
{
    Handler entry{context, std::move(handler), std::make_shared<std::atomic<bool>>(true)};
    CancelRegistration registration;
    std::weak_ptr<State> weakState = m_state;
    quint64 key = 0;
    bool alreadyCancelled = false;
    {
        std::lock_guard lock(m_state->mutex);
        // Reading the flag under the same lock that cancel() holds means each handler either
        // enters the map before cancel() takes it, or is posted below; none is lost.
        alreadyCancelled = m_state->cancelled.load(std::memory_order_acquire);
        if (!alreadyCancelled) {
            key = m_state->nextKey++;
            m_state->handlers.emplace(key, entry);
        }
    }
    if (alreadyCancelled)
        post(entry);
    // The state is held weakly because the registration may outlive every copy of the token; with
    // no map entry only the live flag needs clearing.
    registration.m_unregister = [weakState, key, live = entry.live, registered = !alreadyCancelled] {
        live->store(false, std::memory_order_release);
        if (!registered)
            return;
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->handlers.erase(key);
        }
    };
    return registration;
}

CancelRegistration::CancelRegistration(CancelRegistration &&other) noexcept
    : m_unregister(std::exchange(other.m_unregister, {}))
{
}

CancelRegistration &CancelRegistration::operator=(CancelRegistration &&other) noexcept
{
    if (this != &other) {
        // Unregisters the handler this object held before taking over the other's.
        reset();
        m_unregister = std::exchange(other.m_unregister, {});
    }
    return *this;
}

CancelRegistration::~CancelRegistration()
{
    reset();
}

void CancelRegistration::reset()
{
    // Emptying m_unregister first means a second reset() or the destructor after reset() does
    // nothing.
    if (auto unregister = std::exchange(m_unregister, {}))
        unregister();
}

} // namespace brivane
