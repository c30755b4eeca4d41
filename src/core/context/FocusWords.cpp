/*
 * Builds an open-addressed hash set of focus words from one text, then probes it to count the
 * focus words that appear in other texts. The constructor keeps the first occurrence of each word
 * in m_words. slotOf probes linearly from key & m_mask, and find turns the slot into a word
 * position. mark records hits in a caller-owned Marks vector sized by marks(), so repeats across
 * calls count once. The overlaps count hits for a single text.
 */
#include "core/context/FocusWords.h"

#include "core/context/ContextWords.h"

#include <bit>
#include <cstring>

namespace brivane {

FocusWords::FocusWords(QStringView text)
{
    QStringList all;
    ContextWords::forEachWord(ContextWords::lowered(text), [&](QStringView word) { all.append(word.toString()); });
    if (all.isEmpty())
        return;
    // At most half full, so a probe ends soon at an empty slot.
    const quint64 capacity = std::bit_ceil(static_cast<quint64>(all.size()) * 2);
    m_mask = capacity - 1;
    m_slotKeys.assign(capacity, 0);
    m_slotWords.assign(capacity, -1);
    for (const QString &word : std::as_const(all)) {
        const quint64 key = ContextWords::key(word);
        const quint64 slot = slotOf(key, word);
        // A repeated word stops at its existing slot and is skipped, so m_words holds each word
        // once.
        if (m_slotWords[slot] >= 0)
            continue;
        m_slotKeys[slot] = key;
        m_slotWords[slot] = m_words.size();
        m_words.append(word);
    }
}

quint64 FocusWords::slotOf(quint64 key, QStringView word) const
{
    quint64 slot = key & m_mask;
    // At most half the slots are in use, so the probe always reaches an empty slot (-1) and ends.
    for (; m_slotWords[slot] >= 0; slot = (slot + 1) & m_mask) {
        if (m_slotKeys[slot] != key)
            continue;
        // Equal keys almost always mean the same word; the text decides.
        const QString &candidate = m_words[m_slotWords[slot]];
        if (candidate.size() == word.size()
            && std::memcmp(candidate.constData(), word.utf16(), word.size() * sizeof(char16_t)) == 0)
            break;
    }
    return slot;
}

qsizetype FocusWords::find(quint64 key, QStringView word) const
{
    return m_words.isEmpty() ? -1 : m_slotWords[slotOf(key, word)];
}

qint64 FocusWords::mark(QStringView text, Marks &marks) const
{
    qint64 added = 0;
    if (m_words.isEmpty())
        return added;
    ContextWords::forEachWord(ContextWords::lowered(text), [&](QStringView word) {
        const qsizetype found = find(ContextWords::key(word), word);
        if (found >= 0 && !marks[found]) {
            marks[found] = true;
            ++added;
        }
    });
    return added;
}

qint64 FocusWords::overlap(QStringView text) const
{
    Marks seen = marks();
    return mark(text, seen);
}

qint64 FocusWords::overlap(const QStringList &distinctWords, const QList<quint64> &keys) const
{
    if (m_words.isEmpty())
        return 0;
    qint64 found = 0;
    for (qsizetype i = 0; i < distinctWords.size(); ++i)
        found += find(keys[i], distinctWords[i]) >= 0 ? 1 : 0;
    return found;
}

} // namespace brivane
