#pragma once

#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "core/async/SteadyClock.h"
#include "core/foundation/AnyError.h"

#include <QCoroTask>

#include <expected>

#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// One stop attempt of one system-audio stream, run at most once under a time limit,
// remembering whether the stop was ever confirmed. Used on the GUI thread; create it
// with std::make_shared (the attempt holds it until the attempt ends).
class CaptureStopConfirmation : public std::enable_shared_from_this<CaptureStopConfirmation>
{
public:
    // The stop operation: true when the stream stopped.
    using Operation = std::function<QCoro::Task<bool>(CancelToken)>;

    explicit CaptureStopConfirmation(std::shared_ptr<SteadyClock> clock = SteadyClock::continuous());
    ~CaptureStopConfirmation();

    [[nodiscard]] bool confirmed() const { return m_confirmed; }
    // The stream reported its own stop: no stop is needed any more.
    void confirmStopped() { m_confirmed = true; }

    // True at once when confirmed. Otherwise the first call starts the one attempt, which
    // keeps running past the limit and confirms if it succeeds late; every call waits for
    // the attempt to end or to time out and answers `confirmed`.
    [[nodiscard]] QCoro::Task<bool> stop(double seconds, Operation operation);

    static inline const QString label = QStringLiteral("Stopping system audio");

private:
    struct Attempt;
    struct StopFailed {
        [[nodiscard]] QString description() const { return QStringLiteral("The stream did not stop."); }
        bool operator==(const StopFailed &) const = default;
    };
    using StopError = AnyError<Cancelled, DeadlineError, StopFailed>;

    static QCoro::Task<std::expected<void, StopError>> attemptStop(std::shared_ptr<CaptureStopConfirmation> self,
                                                                   Operation operation, CancelToken cancel);
    static QCoro::Task<void> run(std::shared_ptr<CaptureStopConfirmation> self, std::shared_ptr<Attempt> attempt,
                                 double seconds, Operation operation);

    std::shared_ptr<SteadyClock> m_clock;
    bool m_confirmed = false;
    std::shared_ptr<Attempt> m_cleanup;
};

} // namespace brivane
