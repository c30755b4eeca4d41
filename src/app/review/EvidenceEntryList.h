#pragma once

#include "core/journal/ReviewEvent.h"

#include <QList>
#include <QWidget>

#include <set>
#include <vector>

class QLabel;
class QTextEdit;

namespace brivane {

// The loaded evidence events, one entry each, laid out in the column of the page that
// holds them: a title row ("01:15 · decision · Answer sent") that opens to "Event " + id
// and the whole body as selectable text. The list never scrolls; the page around it does.
// Only the rows in view are painted and only opened events carry widgets, so a page of
// thousands of events costs little more than their texts.
class EvidenceEntryList final : public QWidget
{
    Q_OBJECT

public:
    explicit EvidenceEntryList(QWidget *parent = nullptr);
    ~EvidenceEntryList() override;

    // Adds entries after the ones shown; every entry starts closed.
    void append(const QList<ReviewEvent> &events);
    [[nodiscard]] qsizetype count() const { return qsizetype(m_entries.size()); }
    // What the title row says: time, kind and title.
    [[nodiscard]] QString title(qsizetype row) const;
    [[nodiscard]] bool isOpen(qsizetype row) const;
    void setOpen(qsizetype row, bool open);
    // The entry the keyboard acts on (-1 before any).
    [[nodiscard]] qsizetype current() const { return m_current; }
    // The title row of an entry, in this widget's coordinates.
    [[nodiscard]] QRect titleRect(qsizetype row) const;
    // What an open entry shows under its title; null while it is closed.
    [[nodiscard]] QLabel *eventLabel(qsizetype row) const;
    [[nodiscard]] QTextEdit *bodyText(qsizetype row) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Entry {
        QString title;
        QString id;
        QString body;
        // The title on one line, measured once per font.
        mutable int titleAdvance = -1;
        // While open.
        QLabel *label = nullptr;
        QTextEdit *text = nullptr;
    };

    [[nodiscard]] int titleHeight(const Entry &entry, int width) const;
    [[nodiscard]] int contentHeight(const Entry &entry, int width) const;
    [[nodiscard]] int totalHeight(int width) const;
    // The title rows' and contents' places for the current width.
    void ensureLayout() const;
    void invalidate();
    void placeOpenEntries();
    [[nodiscard]] qsizetype rowAt(QPoint point) const;
    void setCurrent(qsizetype row);
    void showCurrent();

    std::vector<Entry> m_entries;
    std::set<qsizetype> m_open;
    qsizetype m_current = -1;
    qsizetype m_hovered = -1;
    qsizetype m_pressed = -1;

    mutable bool m_layoutValid = false;
    mutable int m_layoutWidth = -1;
    mutable std::vector<int> m_tops;
    mutable std::vector<int> m_titleHeights;
    mutable int m_height = 0;
    mutable int m_hintWidth = -1;
    mutable int m_hintHeight = 0;
};

} // namespace brivane
