#pragma once

#include <QAbstractButton>

namespace brivane {

// The header button of a library row: the entry's title, wrapped onto as many lines as the
// width needs, and a chevron at the trailing edge, all of it clickable. The title is drawn
// as written: it is no button text, so an "&" in it neither vanishes nor makes a shortcut.
class KnowledgeEntryDisclosure final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit KnowledgeEntryDisclosure(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] const QString &title() const { return m_title; }
    void setExpanded(bool expanded);

    // The height that shows the whole title at a width.
    [[nodiscard]] int heightAt(int width) const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QRect titleRect(const QRect &bounds) const;

    QString m_title;
    bool m_expanded = false;
    // The row asks for the height its title needs at the width it was given, rather than
    // offering a height for every width: a long list of rows then lays out in one pass
    // over the rows instead of asking each row again at every level of the page.
    int m_height = 0;
};

} // namespace brivane
