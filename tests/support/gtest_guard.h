// Makes tests that never ran because their suite's set-up failed count as failed.
#pragma once

namespace qv::test {

// gtest marks such tests skipped, and ctest reports a skipped test as "Skipped", not as a
// failure: a broken SetUpTestSuite (or global set-up) would hide. Call after InitGoogleTest.
void installSetUpFailureGuard();

} // namespace qv::test
