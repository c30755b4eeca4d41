/*
 * Tests a string-keyed cache of shared-search replies whose clock is passed in by the caller, so
 * expiry can be checked without waiting. Each entry records when it expires and when it was last
 * used. put gives an entry a 300-second life and get marks a use. Dead entries are swept only when
 * a get or put runs, and once the cache holds 100 entries a new key evicts the least recently used
 * live one.
 */
#include "core/knowledge/SharedSearchCache.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace shared_search_cache_test {

using Time = SharedSearchCache::Time;

SharedSearchResponse reply(int n)
{
    return SharedSearchResponse({}, n);
}

Time at(double seconds)
{
    // Converts fractional seconds to the cache's time type, so at(309.9) sits just before the 310
    // expiry of an entry stored at 10.
    return std::chrono::duration_cast<Time>(std::chrono::duration<double>(seconds));
}

TEST(SharedSearchCacheTest, EntriesLiveThreeHundredSecondsFromTheirStore)
{
    SharedSearchCache cache;
    EXPECT_EQ(cache.get("k", at(0)), std::nullopt);
    cache.put(reply(1), "k", at(10));
    EXPECT_EQ(cache.get("k", at(10)), reply(1));
    // A read is a use, not a renewal.
    EXPECT_EQ(cache.get("k", at(309.9)), reply(1));
    // The expiry stays at store time plus 300, while the read at 309.9 moves only the used time.
    EXPECT_EQ(cache.values.value("k").expiry, at(310));
    EXPECT_EQ(cache.values.value("k").used, at(309.9));
    // An entry is already dead at exactly its expiry time.
    EXPECT_EQ(cache.get("k", at(310)), std::nullopt);
    EXPECT_EQ(cache.count(), 0);

    // Replacing restarts the life of the key.
    cache.put(reply(1), "k", at(400));
    cache.put(reply(2), "k", at(500));
    // The second put at 500 moves the expiry to 800, so a read at 799 still finds it, although the
    // first store would have ended at 700.
    EXPECT_EQ(cache.get("k", at(799)), reply(2));

    cache.clear();
    EXPECT_EQ(cache.count(), 0);
}

TEST(SharedSearchCacheTest, DeadEntriesAreCountedUntilTheNextGetOrPut)
{
    SharedSearchCache cache;
    cache.put(reply(1), "a", at(0));
    cache.put(reply(2), "b", at(100));
    EXPECT_EQ(cache.count(), 2);
    // Nothing removes "a" until a call sees that its time is up.
    EXPECT_EQ(cache.count(), 2);
    // At 300, "a" (expiring at 300) is swept by this get, while "b" lives until 400.
    EXPECT_EQ(cache.get("b", at(300)), reply(2));
    EXPECT_EQ(cache.count(), 1);
    cache.put(reply(3), "c", at(400));
    // At 400, "b" reaches its expiry and is swept, and "c" takes its place.
    EXPECT_EQ(cache.count(), 1);
    EXPECT_FALSE(cache.values.contains("b"));
}

TEST(SharedSearchCacheTest, AFullCacheEvictsTheLeastRecentlyUsed)
{
    SharedSearchCache cache;
    for (int n = 0; n < 100; ++n)
        cache.put(reply(n), QString::number(n), at(n * 0.5));
    ASSERT_EQ(cache.count(), 100);
    // "0" is the oldest store, but a read makes "1" the least recently used.
    EXPECT_EQ(cache.get("0", at(60)), reply(0));

    struct Step {
        const char *name;
        QString key;
        qsizetype count;
        QString evicted;
    };
    const Step steps[] = {
        {"a stored key replaces, evicting nothing", "50", 100, ""},
        {"a new key evicts the least recently used", "new", 100, "1"},
        {"then the next oldest", "newer", 100, "2"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        cache.put(reply(-1), step.key, at(61));
        EXPECT_EQ(cache.count(), step.count);
        EXPECT_TRUE(cache.values.contains("0"));
        if (!step.evicted.isEmpty()) {
            EXPECT_FALSE(cache.values.contains(step.evicted));
        }
    }
    EXPECT_EQ(cache.get("50", at(62)), reply(-1));

    // Dead entries go before anything live is evicted.
    SharedSearchCache aging;
    for (int n = 0; n < 100; ++n)
        aging.put(reply(n), QString::number(n), at(n < 50 ? 0 : 200));
    aging.put(reply(100), "late", at(300));
    EXPECT_EQ(aging.count(), 51);
}

} // namespace shared_search_cache_test
