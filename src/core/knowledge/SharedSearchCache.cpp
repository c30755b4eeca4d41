/*
 * Holds search replies in a hash keyed by lookup key, each with an expiry time and a last-use
 * time. get and put both purge expired entries first. put evicts by scanning linearly for the
 * smallest last-use time.
 */
#include "core/knowledge/SharedSearchCache.h"

namespace brivane {

void SharedSearchCache::purge(Time now)
{
    // An entry whose expiry equals now is already dead.
    values.removeIf([now](QHash<QString, Entry>::iterator it) { return it->expiry <= now; });
}

std::optional<SharedSearchResponse> SharedSearchCache::get(const QString &key, Time now)
{
    purge(now);
    const auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    found->used = now;
    return found->result;
}

void SharedSearchCache::put(SharedSearchResponse result, const QString &key, Time now)
{
    purge(now);
    // Replacing an existing key never evicts. A new key with 100 live entries removes the least
    // recently used one first.
    if (!values.contains(key) && values.size() >= capacity) {
        auto oldest = values.begin();
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        values.erase(oldest);
    }
    values.insert(key, Entry {std::move(result), now + lifetime, now});
}

} // namespace brivane
