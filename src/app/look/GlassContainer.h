#pragma once

#include <QPointer>
#include <QWidget>

namespace brivane {

// The rounded container of a glass window (made by InterviewGlass::container). Its content
// fills it and is clipped to the rounded shape. When the window it fills cannot be
// translucent (no compositing manager), the window itself takes the rounded shape, so the
// panel is an opaque rounded shape instead of a square one.
class GlassContainer final : public QWidget
{
    Q_OBJECT

public:
    explicit GlassContainer(QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return m_content; }

    // A widget laid over the whole content and kept at the container's size, above the
    // content (the window's corner resize feedback). The container takes ownership.
    void setOverlay(QWidget *overlay);
    [[nodiscard]] QWidget *overlay() const { return m_overlay; }
    // The rounded shape at the current size.
    [[nodiscard]] QRegion roundedRegion() const;

    // A palette of the light scheme, with the glass ink as text colour.
    [[nodiscard]] static QPalette lightPalette();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateShape();

    QWidget *m_content = nullptr;
    QPointer<QWidget> m_overlay;
};

} // namespace brivane
