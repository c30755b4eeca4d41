#pragma once

#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "core/async/OneShot.h"
#include "core/async/SteadyClock.h"

#include <QCoroTask>
#include <QObject>

#include <expected>
#include <memory>
#include <type_traits>

namespace brivane {

// Runs one asynchronous operation with a time limit, so a step that can stall without
// failing (an unanswered permission prompt, a device that never confirms) hands control
// back within a known time with a message naming the step.
//
// The operation races a timer on `clock` (the continuous clock by default); the first to
// finish decides. The loser is cancelled and never awaited: a timed-out operation gets its
// token cancelled and whatever it returns later is dropped. A caller whose token is
// already cancelled never starts the operation; one cancelled during the race gets
// Cancelled at once. A limit of zero or less fires on the next event-loop turn.
//
// The operation takes its own CancelToken and returns QCoro::Task<std::expected<T, E>>;
// its error passes through unchanged. E must be constructible from DeadlineError and
// Cancelled (an AnyError holding both, for instance).
//
// The task, closure included, is made in a statement of its own and then awaited (see
// AwaitNamed.h):
//
//   auto counting = AsyncDeadline::run(8.0, QStringLiteral("Input token count"), cancel,
//       [this, data](CancelToken token) { return send(data, token); });
//   auto count = co_await awaitNamed(counting);
class AsyncDeadline
{
public:
    template <class Operation>
    static auto run(double seconds, QString label, CancelToken cancel, Operation operation,
        std::shared_ptr<SteadyClock> clock = SteadyClock::continuous())
        -> std::invoke_result_t<Operation &, CancelToken>
    {
        using Task = std::invoke_result_t<Operation &, CancelToken>;
        using Result = typename Task::value_type;
        using Error = typename Result::error_type;
        static_assert(std::is_constructible_v<Error, DeadlineError> && std::is_constructible_v<Error, Cancelled>,
            "the operation's error type must hold DeadlineError and Cancelled");
        return race<Result, Error>(
            seconds, std::move(label), std::move(cancel), std::move(operation), std::move(clock));
    }

private:
    template <class Result> struct Race {
        OneShot<Result> outcome;
        CancelToken worker;
        std::unique_ptr<ScheduledWakeup> timer;
        CancelRegistration callerCancel;
        QObject context;

        // The first result decides; later ones are dropped.
        void finish(Result result)
        {
            if (outcome.isSet())
                return;
            worker.cancel();
            timer.reset();
            callerCancel.reset();
            outcome.set(std::move(result));
        }
    };

    template <class Result, class Error, class Operation>
    static QCoro::Task<Result> race(
        double seconds, QString label, CancelToken cancel, Operation operation, std::shared_ptr<SteadyClock> clock)
    {
        if (cancel.isCancelled())
            co_return std::unexpected(Error(Cancelled {}));

        auto state = std::make_shared<Race<Result>>();
        std::weak_ptr<Race<Result>> weak = state;
        state->callerCancel = cancel.onCancel(&state->context, [weak] {
            if (auto race = weak.lock())
                race->finish(std::unexpected(Error(Cancelled {})));
        });
        runWorker<Result>(state, std::move(operation));
        if (!state->outcome.isSet()) {
            state->timer = clock->schedule(durationFromSeconds(seconds), [weak, label] {
                if (auto race = weak.lock())
                    race->finish(std::unexpected(Error(DeadlineError::timedOut(label))));
            });
        }
        co_return co_await state->outcome;
    }

    // Holds the race (and the operation's closure) until the operation ends, however late.
    template <class Result, class Operation>
    static QCoro::Task<void> runWorker(std::shared_ptr<Race<Result>> state, Operation operation)
    {
        Result result = co_await operation(state->worker);
        state->finish(std::move(result));
    }
};

} // namespace brivane
