#pragma once

#include "app/look/StyledTextSplice.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace brivane {

// A text shown as one piece per item of a list (a conversation line, an answer card), kept
// in step with the list: the items that changed lie between an unchanged start and an
// unchanged end, and only they are formatted again. An empty list shows one piece of its
// own (a waiting line), formatted again only while the list stays empty. A new look, and a
// list that becomes empty or stops being empty, format everything again.
template <typename Item, typename Look> class PiecewiseText
{
public:
    // The change that brings the shown pieces to `items` in `look`; empty when nothing
    // changed. `formatItem(item)` and `formatEmpty()` give the pieces.
    template <typename FormatItem, typename FormatEmpty>
    [[nodiscard]] StyledTextSplice update(
        const QList<Item> &items, const Look &look, FormatItem &&formatItem, FormatEmpty &&formatEmpty)
    {
        StyledTextSplice splice;
        if (m_look == look && items.isEmpty() && m_items.isEmpty()) {
            StyledText empty = formatEmpty();
            if (m_pieces == 1 && empty == m_empty)
                return splice;
            splice.removed = m_pieces;
            splice.pieces.append(empty);
            m_empty = std::move(empty);
        } else if (m_look != look || items.isEmpty() || m_items.isEmpty()) {
            // Everything: the empty piece comes or goes, or the look changed.
            splice.removed = m_pieces;
            m_empty = {};
            if (items.isEmpty()) {
                m_empty = formatEmpty();
                splice.pieces.append(m_empty);
            }
            for (const Item &item : items)
                splice.pieces.append(formatItem(item));
        } else {
            // (Read through a const list: indexing a shared one would copy it.)
            const QList<Item> &shown = m_items;
            const qsizetype common = std::min(shown.size(), items.size());
            qsizetype first = 0;
            while (first < common && shown[first] == items[first])
                ++first;
            qsizetype same = 0;
            while (same < common - first && shown[shown.size() - 1 - same] == items[items.size() - 1 - same])
                ++same;
            if (first + same == items.size() && first + same == shown.size())
                return splice;
            splice.first = first;
            splice.removed = shown.size() - first - same;
            for (qsizetype i = first; i < items.size() - same; ++i)
                splice.pieces.append(formatItem(items[i]));
        }
        m_look = look;
        // A list of its own, changed where the pieces changed: sharing the caller's list would
        // make the caller's next change copy it whole.
        if (splice.first == 0 && splice.removed == m_pieces) {
            m_items = QList<Item>(items.cbegin(), items.cend());
        } else {
            m_items.remove(splice.first, splice.removed);
            for (qsizetype i = 0; i < splice.pieces.size(); ++i)
                m_items.insert(splice.first + i, items[splice.first + i]);
        }
        m_pieces += splice.pieces.size() - splice.removed;
        return splice;
    }

private:
    QList<Item> m_items;
    std::optional<Look> m_look; // none until the first update
    StyledText m_empty; // the empty list's piece while it is shown
    qsizetype m_pieces = 0; // one per item, or the empty piece
};

} // namespace brivane
