/*
 * Checks WorkspaceButtonStyle's opacity rule twice: as a pure function of enabled and pressed
 * state, and as a QGraphicsOpacityEffect that apply installs on a real button, which must track
 * press, release and enable changes as they happen. A second test checks that giving a label width
 * fixes the button's width.
 */
#include "app/kit/WorkspaceButtonStyle.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace brivane;

TEST(WorkspaceButtonStyle, OpacityFollowsEnabledAndPressedState)
{
    struct Case {
        bool enabled;
        bool pressed;
        double opacity;
    };
    // Disabled wins over pressed: both disabled cases give 0.45.
    for (const Case &c :
        {Case {true, false, 1.0}, Case {true, true, 0.7}, Case {false, false, 0.45}, Case {false, true, 0.45}})
        EXPECT_DOUBLE_EQ(WorkspaceButtonStyle::opacity(c.enabled, c.pressed), c.opacity);

    QPushButton button(QStringLiteral("Save model settings"));
    WorkspaceButtonStyle {true, std::nullopt}.apply(&button);
    button.resize(200, 46);
    button.show();
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_GE(button.minimumHeight(), WorkspaceButtonStyle::minimumHeight);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);

    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.7);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);

    // A disabled button stays dimmed, pressed or not.
    button.setEnabled(false);
    // The effect follows setEnabled at once, without a press or repaint.
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    button.setEnabled(true);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
}

TEST(WorkspaceButtonStyle, LabelWidthFixesTheButtonWidth)
{
    QPushButton button(QStringLiteral("Go"));
    WorkspaceButtonStyle {false, 120}.apply(&button);
    EXPECT_EQ(button.minimumWidth(), button.maximumWidth());
    // Minimum equal to maximum means the width is fixed, here at the 120 label width plus padding
    // on both sides plus 2.
    EXPECT_EQ(button.minimumWidth(), 120 + 2 * WorkspaceButtonStyle::horizontalPadding + 2);
}
