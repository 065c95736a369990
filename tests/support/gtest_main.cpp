// The test programs' main(): gtest's own, plus the set-up failure guard.
#include "support/gtest_guard.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::test::installSetUpFailureGuard();
    return RUN_ALL_TESTS();
}
