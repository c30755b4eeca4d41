/*
 * Tests TranscriptStore::upsert, which inserts a segment by id or revises the existing one and
 * returns whether the stored list changed. A revision changes only text and finality, final
 * segments are frozen, blank or identical deliveries are ignored, and new segments are placed by
 * time, with arrival order breaking ties.
 */
#include "core/model/TranscriptStore.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace transcript_store_test {

// Segments default to an interviewer partial, the common case in these tests.
Transcript segment(const char *id, const char *text, double time, bool isFinal = false,
                   Speaker speaker = Speaker::interviewer)
{
    return Transcript{QString::fromUtf8(id), speaker, QString::fromUtf8(text), isFinal, time};
}

QStringList ids(const TranscriptStore &store)
{
    QStringList result;
    for (const Transcript &item : store.items())
        result.append(item.id);
    return result;
}

TEST(TranscriptStore, RevisesAPartialInPlaceKeepingSpeakerAndTime)
{
    TranscriptStore store;
    EXPECT_TRUE(store.upsert(segment("A", "What is", 5.0)));
    EXPECT_TRUE(store.upsert(segment("B", "later", 6.0)));
    // The revision arrives with another speaker and time, but only its text is taken.
    EXPECT_TRUE(store.upsert(segment("A", "What is a mutex", 5.4, false, Speaker::candidate)));

    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items()[0], segment("A", "What is a mutex", 5.0));
    // A revision never re-sorts, even when its delivered time would.
    EXPECT_TRUE(store.upsert(segment("A", "What is a mutex?", 7.0, true)));
    EXPECT_EQ(ids(store), (QStringList{"A", "B"}));
    EXPECT_EQ(store.items()[0].time, 5.0);
    EXPECT_TRUE(store.items()[0].isFinal);
}

TEST(TranscriptStore, FinalSegmentIsNeverRevised)
{
    TranscriptStore store;
    ASSERT_TRUE(store.upsert(segment("A", "Tell me about yourself.", 1.0, true)));
    // Once final, any later delivery for that id is refused.
    EXPECT_FALSE(store.upsert(segment("A", "Tell me about", 1.0, false)));
    EXPECT_FALSE(store.upsert(segment("A", "Tell me about yourself, please.", 1.0, true)));
    EXPECT_EQ(store.items().value(0).text, QStringLiteral("Tell me about yourself."));
}

TEST(TranscriptStore, BlankOrRepeatedDeliveriesChangeNothing)
{
    TranscriptStore store;
    EXPECT_FALSE(store.upsert(segment("A", " \n\t ", 1.0)));
    EXPECT_TRUE(store.items().isEmpty());

    ASSERT_TRUE(store.upsert(segment("A", "  Hello there \n", 1.0)));
    EXPECT_EQ(store.items()[0].text, QStringLiteral("  Hello there \n")) << "stored untrimmed";
    // A blank revision is refused rather than erasing the text, and an identical one changes
    // nothing.
    EXPECT_FALSE(store.upsert(segment("A", "\u2003\n", 1.0)));
    EXPECT_FALSE(store.upsert(segment("A", "  Hello there \n", 1.0)));
    EXPECT_EQ(store.items()[0].text, QStringLiteral("  Hello there \n"));
}

TEST(TranscriptStore, NewSegmentsAreOrderedByTimeThenArrival)
{
    TranscriptStore store;
    store.upsert(segment("A", "a", 5.0));
    store.upsert(segment("B", "b", 3.0));
    store.upsert(segment("C", "c", 5.0));
    store.upsert(segment("D", "d", 3.0));
    store.upsert(segment("E", "e", 9.0));
    store.upsert(segment("F", "f", 0.0));
    // Ties at 3.0 and 5.0 keep arrival order: B before D, A before C.
    EXPECT_EQ(ids(store), (QStringList{"F", "B", "D", "A", "C", "E"}));
}

TEST(TranscriptStore, IdsAreCaseSensitive)
{
    TranscriptStore store;
    EXPECT_TRUE(store.upsert(segment("seg-a", "one", 1.0)));
    // A different case is a different id, so a second segment is added.
    EXPECT_TRUE(store.upsert(segment("SEG-A", "two", 2.0)));
    EXPECT_EQ(ids(store), (QStringList{"seg-a", "SEG-A"}));
}

} // namespace transcript_store_test
