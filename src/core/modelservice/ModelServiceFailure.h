#pragma once

#include <QString>

namespace brivane {

// The service's rate limit: no model call is sent until the block ends.
struct ModelServiceFailure {
    // A Retry-After is held to one day, so no block lasts for ever and no arithmetic on it
    // or on its whole-second text overflows.
    static constexpr double maxRetryAfter = 86400.0;

    // Seconds until the block ends; never negative.
    double retryAfter = 0;

    [[nodiscard]] static ModelServiceFailure rateLimited(double retryAfter) { return {retryAfter}; }

    // "AI request limit reached. Retrying in 3 seconds; captions continue." for 2.1 s: the
    // seconds rounded up, at most a day.
    [[nodiscard]] QString description() const;
    bool operator==(const ModelServiceFailure &) const = default;
};

} // namespace brivane
