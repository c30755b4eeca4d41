#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace brivane {

// The words of a request's focus (the last turns and the newest screen read), looked up by
// their precomputed keys: counting a text's overlap neither builds a word set nor hashes a
// word that was split before.
class FocusWords
{
public:
    // Which focus words a text has shown, by position.
    using Marks = std::vector<bool>;

    FocusWords() = default;
    explicit FocusWords(QStringView text);

    [[nodiscard]] bool isEmpty() const { return m_words.isEmpty(); }
    [[nodiscard]] Marks marks() const { return Marks(m_words.size(), false); }

    // Marks the focus words among the words of `text`; returns how many were new.
    qint64 mark(QStringView text, Marks &marks) const;
    // The number of focus words among the words of `text`.
    [[nodiscard]] qint64 overlap(QStringView text) const;
    // The same for distinct words already split, with their keys (ContextWords::key).
    [[nodiscard]] qint64 overlap(const QStringList &distinctWords, const QList<quint64> &keys) const;

private:
    // The position of `word` among the focus words; -1 when it is not one.
    [[nodiscard]] qsizetype find(quint64 key, QStringView word) const;
    // The slot holding `word`, or the empty slot where its probe ends.
    [[nodiscard]] quint64 slotOf(quint64 key, QStringView word) const;

    QStringList m_words;
    // Open addressing: each used slot holds a word's key and its position.
    std::vector<quint64> m_slotKeys;
    std::vector<qsizetype> m_slotWords;
    quint64 m_mask = 0;
};

} // namespace brivane
