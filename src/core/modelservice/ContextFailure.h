#pragma once

#include <QString>

namespace brivane {

// Failures of context building, budgeting, reply decoding and history compaction, each
// with the text shown to the user.
struct ContextFailure {
    enum class Kind { service, tooLarge, invalidSummary };

    Kind kind = Kind::service;
    // The message of a service failure; empty for the other kinds.
    QString message;

    [[nodiscard]] static ContextFailure service(QString message) { return {Kind::service, std::move(message)}; }
    [[nodiscard]] static ContextFailure tooLarge() { return {Kind::tooLarge, {}}; }
    [[nodiscard]] static ContextFailure invalidSummary() { return {Kind::invalidSummary, {}}; }

    [[nodiscard]] QString description() const;
    bool operator==(const ContextFailure &) const = default;
};

} // namespace brivane
