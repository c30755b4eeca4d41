#include "app/kit/WorkspaceStyle.h"
#include "app/shell/InterfaceFont.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace brivane;

// With the application's typeface chosen, a medium text draws with a medium face, not as
// regular: section titles and the panel's speaker lines keep their weight.
TEST(InterfaceFont, MediumAndSemiboldTextsGetFacesOfTheirOwn)
{
    const QFont before = QGuiApplication::font();
    useInterfaceFont();
    for (const auto &[weight, face] : {std::pair {QFont::Normal, 400}, std::pair {QFont::Medium, 500},
             std::pair {QFont::DemiBold, 600}, std::pair {QFont::Bold, 700}}) {
        const QFontInfo shown(WorkspaceStyle::font(14, weight));
        EXPECT_EQ(shown.family(), QStringLiteral("Inter"));
        EXPECT_EQ(shown.weight(), face) << shown.styleName().toStdString();
    }
    QGuiApplication::setFont(before);
}
