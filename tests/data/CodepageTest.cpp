/*
 * Checks the conversion between the single-byte code page and UTF-8: each byte from 1 to 255 comes
 * back unchanged, and characters the code page cannot hold, or bytes that are not UTF-8, become
 * "?".
 */
#include "data/Codepage.h"

#include <gtest/gtest.h>

using namespace tillwise;

TEST(Codepage, EveryByteSurvivesAReadAndAWrite) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte) << "byte " << b;
    }
}

TEST(Codepage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("Caf\xC3\xA9 \xE2\x82\xAC 5"), "Caf\xE9 \x80 5"); // é and €
    EXPECT_EQ(Utf8ToCp1252("\xE5\x9C\xB0 field"), "? field");               // a CJK character
    EXPECT_EQ(Utf8ToCp1252("bad \xFF byte"), "bad ? byte");                 // not UTF-8
}
