#include "platform/files/QtFileChooser.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(QtFileChooserTest, FilterOffersBothLetterCases)
{
    EXPECT_EQ(QtFileChooser::nameFilter(u"Resumes"_qs, {u"pdf"_qs, u"Md"_qs}), u"Resumes (*.pdf *.PDF *.md *.MD)"_qs);
}
