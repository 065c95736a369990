#include "core/table_text_check.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

TEST(TableTextCheck, FindsTheFirstCharacterWindows1252HasNot) {
    struct Case {
        QString text, unstorable;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("Metro PD 154.430"), QString()},
        {QStringLiteral("Zoë – “Ops” € ™ Ÿ"), QString()}, // Latin-1 and the 0x80-0x9F letters
        {QString(QChar(0x81)), QString()},                // an undefined byte, kept as read
        {QStringLiteral("Fire 日本"), QStringLiteral("日")},
        {QStringLiteral("Łódź"), QStringLiteral("Ł")},
        {QStringLiteral("radio \U0001F4FB!"), QStringLiteral("\U0001F4FB")}, // both UTF-16 units
        {QString(QChar(0xD800)) + QStringLiteral("x"), QString(QChar(0xD800))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstUnstorableCharacter(c.text), c.unstorable) << c.text.toStdString();
}

TEST(TableTextCheck, MessageNamesTheFieldAndTheCharacter) {
    EXPECT_EQ(checkStorableText(QStringLiteral("Notes"), QStringLiteral("ok")), QString());
    EXPECT_EQ(
        checkStorableText(QStringLiteral("CH_Name"), QStringLiteral("A\U0001F4FB")),
        QStringLiteral("The CH_Name field holds \"\U0001F4FB\" (U+1F4FB), which the table cannot store: "
                       "it keeps only Windows-1252 characters."));
}

} // namespace
} // namespace qv::core
