// The filter row's expression and its words when nothing matches.
#include "core/filter_row.h"

#include <gtest/gtest.h>

using qv::core::describeEmptyFilterRow;
using qv::core::filterRowExpression;
using qv::core::FilterRowTexts;

TEST(FilterRow, ExpressionQuotesWhatIsTypedAndTreatsAllAsEmpty) {
    const struct {
        FilterRowTexts texts;
        const char* expression;
    } cases[] = {
        {{"***ALL***", "***ALL***", "***ALL***"}, R"(SYSTEM=""AND USER=""AND CLASS="")"},
        {{"", "Ci", ""}, R"(SYSTEM=""AND USER="Ci"AND CLASS="")"},
        {{"Metro", "", "Fire"}, R"(SYSTEM="Metro"AND USER=""AND CLASS="Fire")"},
        // A typed quote cannot end the literal early.
        {{"Bob's \"Co\"", "5\" disk", ""}, R"(SYSTEM=[Bob's "Co"]AND USER='5" disk'AND CLASS="")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterRowExpression(c.texts).toStdString(), c.expression);
}

TEST(FilterRow, EmptyResultNamesTheRestrictions) {
    EXPECT_EQ(
        describeEmptyFilterRow({"Metro", "***ALL***", "ci"}).toStdString(),
        "No records match System = \"Metro\" and Class = \"ci\" (a value matches names that begin with it, "
        "case as typed)");
    EXPECT_EQ(describeEmptyFilterRow({"***ALL***", "", ""}).toStdString(), "No records");
}
