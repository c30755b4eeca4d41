#pragma once

#include <QString>

#include <utility>

namespace brivane {

// Failures of context building, budgeting, reply decoding and history compaction.
struct ContextFailure {
    enum class Kind {
        service,        // a finished message of the transport, the budgeted request or decoding
        tooLarge,       // the question and protected context do not fit the budget
        invalidSummary, // a compaction reply failed validation
    };

    Kind kind = Kind::service;
    QString message; // only for service

    [[nodiscard]] static ContextFailure service(QString message) { return {Kind::service, std::move(message)}; }
    [[nodiscard]] static ContextFailure tooLarge() { return {Kind::tooLarge, {}}; }
    [[nodiscard]] static ContextFailure invalidSummary() { return {Kind::invalidSummary, {}}; }

    // The text shown to the user.
    [[nodiscard]] QString description() const;

    bool operator==(const ContextFailure &) const = default;
};

} // namespace brivane
