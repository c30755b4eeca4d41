/*
 * Exercises the glass look's widgets one at a time: the display controls' colour swatches,
 * percentage controls and text-size slider, the toolbar label, image loading from resources, and
 * the rounded glass container and window shape. Each test builds a widget, drives it with QTest
 * mouse and key clicks or with setters, and watches signals with QSignalSpy, checking headings,
 * accessible names and emitted values. The last tests mask or render widgets on the offscreen
 * platform and check regions and pixels.
 */
#include "app/look/Brand.h"
#include "app/look/GlassContainer.h"
#include "app/look/InterviewGlass.h"
#include "app/panel/GlassDisplayControls.h"
#include "app/panel/InterviewToolbarLabel.h"
#include "app/panel/OverlaySwatch.h"
#include "app/panel/PercentageControl.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace brivane;

TEST(GlassDisplayControlsTest, SwatchesSetTheColour)
{
    GlassDisplayControls controls;
    // The spy is attached before any click so every colour change is counted.
    QSignalSpy changes(&controls, &GlassDisplayControls::overlayColorChanged);
    EXPECT_EQ(controls.colorHeading()->text(), QStringLiteral("Color · White"));
    QStringList names;
    for (OverlaySwatch *swatch : controls.swatches())
        names.append(swatch->accessibleName());
    EXPECT_EQ(names, (QStringList {"White", "Ice", "Jade", "Lavender", "Sand"}));

    // Index 1 is the swatch named Ice, which reports OverlayColor::blue; the heading uses the
    // display name, not the enum.
    QTest::mouseClick(controls.swatches()[1], Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<OverlayColor>(), OverlayColor::blue);
    EXPECT_EQ(controls.colorHeading()->text(), QStringLiteral("Color · Ice"));
    EXPECT_TRUE(controls.swatches()[1]->isCurrent());
    EXPECT_FALSE(controls.swatches()[0]->isCurrent());
    // Pins the colour drawn for Ice, so a change in InterviewGlass shows up here.
    EXPECT_EQ(InterviewGlass::color(OverlayColor::blue).name(), QStringLiteral("#d8edfb"));
}

TEST(GlassDisplayControlsTest, PercentagesShowTheirPreset)
{
    struct Case {
        double value;
        const char *heading;
        int selectedPreset; // index, or -1
    };
    // The heading rounds to whole percent, while a preset is selected only within a small
    // tolerance: 0.2505 still selects 25% but 0.26 does not, and 0.0005 selects 0% while 0.002,
    // also shown as 0%, selects none. 0.125 shows 13%, half rounding up.
    const QList<Case> cases {
        {0.25, "Tint · 25%", 1},
        {0.2505, "Tint · 25%", 1},
        {0.26, "Tint · 26%", -1},
        {0.0005, "Tint · 0%", 0},
        {0.002, "Tint · 0%", -1},
        {1.0, "Tint · 100%", 4},
        {0.125, "Tint · 13%", -1},
    };
    GlassDisplayControls controls;
    for (const Case &c : cases) {
        controls.setOpacity(c.value);
        EXPECT_EQ(controls.tint()->heading()->text(), QString::fromUtf8(c.heading)) << c.value;
        // Each control has five presets, read through their selected property so exactly one or
        // none is lit.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(controls.tint()->presets()[i]->property("selected").toBool(), i == c.selectedPreset) << c.value;
    }

    QSignalSpy changes(&controls, &GlassDisplayControls::textBackgroundOpacityChanged);
    QPushButton *half = controls.textBackground()->presets()[2];
    EXPECT_EQ(half->text(), QStringLiteral("50%"));
    EXPECT_EQ(half->accessibleName(), QStringLiteral("Text background 50 percent"));
    // A preset click emits the new opacity once and updates the heading.
    QTest::mouseClick(half, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_DOUBLE_EQ(changes[0][0].toDouble(), 0.5);
    EXPECT_EQ(controls.textBackground()->heading()->text(), QStringLiteral("Text background · 50%"));

    // The slider runs in thousandths: 333 emits 0.333.
    controls.textBackground()->slider()->setValue(333);
    EXPECT_DOUBLE_EQ(changes.last()[0].toDouble(), 0.333);
    EXPECT_EQ(controls.textBackground()->slider()->accessibleName(), QStringLiteral("Text background"));
}

TEST(GlassDisplayControlsTest, TextSizeMovesInWholePoints)
{
    GlassDisplayControls controls;
    QSignalSpy changes(&controls, &GlassDisplayControls::fontSizeChanged);
    // 14.5 is shown as 15 pt, half rounding up.
    controls.setFontSize(14.5);
    EXPECT_EQ(controls.fontSizeHeading()->text(), QStringLiteral("Text size · 15 pt"));
    EXPECT_EQ(changes.size(), 0); // values from the owner are not reported back

    QSlider *slider = controls.fontSizeSlider();
    EXPECT_EQ(slider->minimum(), 10);
    EXPECT_EQ(slider->maximum(), 18);
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("Text size"));
    slider->setFocus();
    // Right arrow moves one whole point from the rounded 15 to 16, and a change by the user is
    // emitted.
    QTest::keyClick(slider, Qt::Key_Right);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_DOUBLE_EQ(changes[0][0].toDouble(), 16);
    EXPECT_EQ(controls.fontSizeHeading()->text(), QStringLiteral("Text size · 16 pt"));
}

TEST(GlassDisplayControlsTest, ToolbarLabelStates)
{
    InterviewToolbarLabel label(QStringLiteral("On top"), QStringLiteral("pin"));
    // The label has a fixed 48 by 43 size; selecting it switches the foreground from ink to the
    // brand jade.
    EXPECT_EQ(label.size(), QSize(48, 43));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("On top"));
    EXPECT_EQ(label.foreground(), InterviewGlass::ink());
    label.setSelected(true);
    EXPECT_EQ(label.foreground(), Brand::jade());
    QSignalSpy clicks(&label, &InterviewToolbarLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
}

TEST(GlassDisplayControlsTest, MissingImagesAreEmptyNotFailures)
{
    // A missing resource yields a 24 by 24 pixmap, not a failure.
    const QPixmap missing = Brand::resource(QStringLiteral("no-such-image"), QStringLiteral("png"));
    EXPECT_EQ(missing.size(), QSize(24, 24));
    EXPECT_FALSE(Brand::menuIcon().isNull());
    EXPECT_FALSE(Brand::mark().isNull());
    // The mark is loaded at 128 by 128.
    EXPECT_EQ(Brand::mark().size(), QSize(128, 128));
    EXPECT_EQ(Brand::jade().name(), QStringLiteral("#168b70"));
}

TEST(GlassDisplayControlsTest, GlassContainerClipsToRoundedCorners)
{
    auto *content = new QWidget;
    // container becomes the content's parent, so only the container is held by the unique_ptr.
    std::unique_ptr<QWidget> container(InterviewGlass::container(content));
    container->resize(200, 120);
    container->show();
    EXPECT_EQ(content->parentWidget(), container.get());
    const QRegion mask = container->mask();
    // Both corner pixels fall outside the rounded mask, while (14, 0) on the top edge and the
    // centre fall inside.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(199, 119)));
    EXPECT_TRUE(mask.contains(QPoint(14, 0)));
    EXPECT_TRUE(mask.contains(QPoint(100, 60)));
    EXPECT_EQ(content->palette().color(QPalette::WindowText), InterviewGlass::ink());

    // An overlay lies above the content and follows the container's size.
    auto *glass = static_cast<GlassContainer *>(container.get());
    auto *overlay = new QWidget;
    // The overlay is added after the content, so it is the last child and stacks above; resizing
    // the container resizes it to the full area.
    glass->setOverlay(overlay);
    container->resize(260, 150);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 260, 150));
    EXPECT_EQ(container->children().last(), overlay);
}

TEST(GlassDisplayControlsTest, WithoutCompositingTheWindowIsAnOpaqueRoundedShape)
{
    // The offscreen test platform has no compositing manager.
    EXPECT_FALSE(InterviewGlass::translucencyAvailable());
    QWidget window;
    // Without compositing, prepareWindow leaves the window opaque and the window's mask does the
    // rounding.
    InterviewGlass::prepareWindow(&window);
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(InterviewGlass::container(new QWidget));
    window.resize(300, 200);
    window.show();
    const QRegion shape = window.mask();
    // (1, 1) and (298, 198) sit in the corners of the 300 by 200 window and are cut away.
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(298, 198)));
    EXPECT_TRUE(shape.contains(QPoint(150, 100)));
}

// The display settings' dividers are hairlines of faint ink, as on the rest of the glass.
TEST(GlassDisplayControls, DividersAreFaintHairlines)
{
    QWidget host;
    // A white host background gives a known backdrop, so a divider's grey level measures its own
    // ink.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    auto *controls = new GlassDisplayControls(&host);
    host.resize(360, controls->sizeHint().height());
    controls->resize(host.size());
    host.show();
    // Posted layout requests are flushed so the frames have their final geometry before the grab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage image = host.grab().toImage();
    int dividers = 0;
    for (const QFrame *frame : controls->findChildren<QFrame *>()) {
        if (frame->frameShape() != QFrame::HLine)
            continue;
        ++dividers;
        EXPECT_EQ(frame->height(), 1);
        const QPoint middle = frame->mapTo(&host, QPoint(frame->width() / 2, 0));
        // The point is scaled by the image's device pixel ratio because the grab renders at that
        // ratio.
        const QColor drawn = image.pixelColor(middle * image.devicePixelRatio());
        // Gray between 200 and 250: darker than the white backdrop, so something is drawn, yet far
        // from black, so it is faint.
        EXPECT_GT(qGray(drawn.rgb()), 200) << drawn.name().toStdString();
        EXPECT_LT(qGray(drawn.rgb()), 250) << drawn.name().toStdString();
    }
    // The controls must hold exactly two horizontal-line frames.
    EXPECT_EQ(dividers, 2);
}
