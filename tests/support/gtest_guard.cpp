#include "support/gtest_guard.h"

#include <gtest/gtest.h>
#include <string_view>

namespace qv::test {
namespace {

const ::testing::TestSuite* suiteOf(const ::testing::TestInfo& test) {
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        if (std::string_view(suite->name()) == test.test_suite_name()) return suite;
    }
    return nullptr;
}

class SetUpFailureGuard : public ::testing::EmptyTestEventListener {
    // OnTestEnd reaches listeners in reverse order, so this runs before the printer
    // and the test is printed and counted as failed instead of skipped.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (!test.result()->Skipped()) return;
        const auto* unit = ::testing::UnitTest::GetInstance();
        const auto* suite = suiteOf(test);
        if (unit->ad_hoc_test_result().Failed())
            ADD_FAILURE_AT(test.file(), test.line()) << "Not run: the global set-up failed (see above).";
        else if (suite && suite->ad_hoc_test_result().Failed())
            ADD_FAILURE_AT(test.file(), test.line())
                << "Not run: the set-up of test suite " << test.test_suite_name() << " failed (see above).";
    }
};

} // namespace

void installSetUpFailureGuard() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SetUpFailureGuard);
}

} // namespace qv::test
