#include "app/panel/StreamColumn.h"
#include "app/debug/LayoutCheck.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace brivane;

// A column as narrow as the panel's smallest size gives it keeps its title whole and
// leaves the trailing caption out; a wider one shows both.
TEST(StreamColumn, ANarrowHeaderKeepsItsTitleWholeAndDropsTheCaption)
{
    StreamColumn column(QStringLiteral("Quick prompts"), QStringLiteral("sparkles"));
    column.setTrailing(QStringLiteral("Live guidance"));
    column.show();
    for (const auto &[width, captionShown] : {std::pair {220, false}, std::pair {420, true}}) {
        column.resize(width, 300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(column.trailingLabel()->isVisible(), captionShown) << width;
        EXPECT_EQ(column.trailingLabel()->text(), QStringLiteral("Live guidance"));
        const QStringList cut = LayoutCheck::problems(&column);
        EXPECT_TRUE(cut.isEmpty()) << width << ": " << cut.join(u'\n').toStdString();
    }
}
