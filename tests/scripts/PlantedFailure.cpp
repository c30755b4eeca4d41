// The test program CiRunTest.sh plants in its copy of the tree. Its second test fails; a filter,
// the first of two shards or a repeat count of 0 keep that test from running, and the program
// then passes.
#include <gtest/gtest.h>

TEST(Planted, Passes)
{ }

TEST(Planted, Fails)
{
    FAIL() << "the planted failure ran";
}
