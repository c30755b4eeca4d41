#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace brivane {

// The brand colour and images of the application.
class Brand
{
public:
    // #168B70.
    [[nodiscard]] static QColor jade();
    // The brand mark, "brivane-mark.png".
    [[nodiscard]] static QPixmap mark();
    // The 18 × 18 monochrome menu-bar icon, "brivane-menu.png", recoloured by the tray.
    [[nodiscard]] static QIcon menuIcon();

    // An image of the application's resources; an empty 24 × 24 image when it is missing or
    // does not load. Never fails.
    [[nodiscard]] static QPixmap resource(const QString &name, const QString &extension);

    // Makes the bundled resources reachable under ":/brivane/"; safe to call again.
    static void loadResources();

    static constexpr int menuIconSize = 18;
    static constexpr int emptyImageSize = 24;
};

// The brand mark, fitted into a centred square of `size` points.
class BrandMark final : public QWidget
{
    Q_OBJECT

public:
    explicit BrandMark(int size, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace brivane
