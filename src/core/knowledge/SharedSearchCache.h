#pragma once

#include "core/knowledge/SharedSearchResponse.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace brivane {

// Search replies remembered for five minutes under the lookup key, so a repeated lookup
// costs no request. It keeps no clock of its own: every call passes the current time, read
// by its owner from a steady clock. Dead entries are purged by get and put; at most 100
// entries remain after a store, the least recently used one giving way.
struct SharedSearchCache {
    using Time = std::chrono::nanoseconds;

    static constexpr Time lifetime = std::chrono::seconds(300);
    static constexpr qsizetype capacity = 100;

    struct Entry {
        SharedSearchResponse result;
        Time expiry {0}; // dead from this time on
        Time used {0}; // the last store or read

        bool operator==(const Entry &) const = default;
    };

    QHash<QString, Entry> values;

    // The live reply under `key`; a read counts as a use but does not prolong its life.
    [[nodiscard]] std::optional<SharedSearchResponse> get(const QString &key, Time now);
    // Stores `result` under `key` for 300 seconds from `now`, replacing an entry that was
    // there. A new key in a full cache evicts the least recently used entry first.
    void put(SharedSearchResponse result, const QString &key, Time now);
    void clear() { values.clear(); }
    // Entries stored, dead ones that no get or put has removed yet included.
    [[nodiscard]] qsizetype count() const { return values.size(); }

private:
    void purge(Time now);
};

} // namespace brivane
