#pragma once

#include <QFrame>
#include <QPointer>

namespace brivane {

// A popup of the interview panel: it closes on a click outside or Escape and says so, so
// the panel can clear its flag. A click on its anchor (the button that opens it) only
// closes it, rather than closing it and opening it again.
class PanelPopover : public QFrame
{
    Q_OBJECT

public:
    explicit PanelPopover(QWidget *parent = nullptr);

    void setAnchor(QWidget *anchor) { m_anchor = anchor; }

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
};

} // namespace brivane
