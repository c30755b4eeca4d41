#pragma once

#include <QString>
#include <QWidget>

namespace brivane {

class WorkspaceText;

// A gallery tile of the workspace (collections, packs, archived items): category, title, a
// summary of at most three lines and a footer at the bottom, on white with a hairline
// border that turns brand-coloured while the pointer is over the card. The whole card is
// one click target.
class WorkspaceCard final : public QWidget
{
    Q_OBJECT

public:
    WorkspaceCard(const QString &category, const QString &title, const QString &summary, const QString &footer,
        QWidget *parent = nullptr);

    static constexpr int minimumCardHeight = 225;
    static constexpr int padding = 23;
    static constexpr int cornerRadius = 10;
    static constexpr double hoverBorderOpacity = 0.6;

    [[nodiscard]] bool hovered() const { return m_hovered; }
    [[nodiscard]] WorkspaceText *summary() const { return m_summary; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHovered(bool hovered);

    WorkspaceText *m_summary;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace brivane
