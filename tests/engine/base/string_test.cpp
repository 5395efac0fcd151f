/*
 * Checks the string class: conversion to numbers and geometry, equality and comparison, and
 * creation from formats, raw bytes and files. Most conversions run from tables of input and
 * expected values, with the input attached to failures. Strings built directly live on the stack,
 * while those from the create functions are autoreleased and freed by the fixture's purge.
 */
#include <string>

#include <cmath>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGString.h"
#include "tests/support/TempDir.h"

using namespace sg;

namespace {

class SGStringTest : public ::testing::Test {
protected:
    void TearDown() override { SGPoolManager::purgePoolManager(); }
};

} // namespace

// Integer parsing stops at the first character that doesn't fit, so "2.5e1" gives 2 while the
// float reading gives 25. Only empty text, "0" and lower-case "false" are false; "0.0" and "no"
// count as true.
TEST_F(SGStringTest, NumericConversions) {
    struct Case {
        const char* text;
        int intValue;
        float floatValue;
        bool boolValue;
    };
    const Case cases[] = {
        {"", 0, 0.0f, false},      {"12abc", 12, 12.0f, true}, {"abc", 0, 0.0f, true},
        {"2.5e1", 2, 25.0f, true}, {"0", 0, 0.0f, false},      {"false", 0, 0.0f, false},
        {"FALSE", 0, 0.0f, true},  {"False", 0, 0.0f, true},   {"no", 0, 0.0f, true},
        {"0.0", 0, 0.0f, true},    {"-7", -7, -7.0f, true},
    };
    for (const Case& c : cases) {
        SGString text(c.text);
        EXPECT_EQ(text.intValue(), c.intValue) << c.text;
        EXPECT_FLOAT_EQ(text.floatValue(), c.floatValue) << c.text;
        EXPECT_EQ(text.boolValue(), c.boolValue) << c.text;
    }
    // A negative number wraps around in 32 bits, so -1 becomes 2^32 - 1.
    EXPECT_EQ(SGString("-1").uintValue(), 4294967295u);
    EXPECT_DOUBLE_EQ(SGString("0.1").doubleValue(), 0.1);
    // Out of float range: saturates to infinity instead of an undefined narrowing.
    EXPECT_EQ(SGString("1e300").floatValue(), HUGE_VALF);
    EXPECT_EQ(SGString("{1e300,-1e300}").pointValue().x, HUGE_VALF);
}

TEST_F(SGStringTest, BraceParsersLeaveTheTextAlone) {
    SGString size("{3,4}");
    EXPECT_TRUE(size.sizeValue().equals(SGSize(3, 4)));
    EXPECT_STREQ(size.getCString(), "{3,4}");
    // Missing, doubled or spaced braces all read as the same point.
    for (const char* text : {"{1,2}", "1,2", "{{1,2}}", "{ 1 , 2 }"}) {
        EXPECT_TRUE(SGString(text).pointValue().equals(SGPoint(1, 2))) << text;
    }
    // Rectangles and points (read as the rectangle's first two numbers). Blanks between a closing
    // brace and the next opening one, the editor's spaced form, are no number; blanks where a number
    // stands are an empty number, which reads 0 as it always did.
    struct Form {
        const char* text;
        float x, y, width, height;
    };
    const Form forms[] = {
        {"{{0,0},{32,16}}", 0, 0, 32, 16},
        {"{{1,2},{3,4}},junk", 1, 2, 3, 4},
        {"{{0, 0}, {1, 1}}", 0, 0, 1, 1},
        {"{{0, 0} , {1, 1}}", 0, 0, 1, 1},
        {" { {1.5 ,\t2} , {3, 4} } ", 1.5f, 2, 3, 4},
        {"{ 10, 20 }", 10, 20, 0, 0},
        {"{ ,5}", 0, 5, 0, 0},
        {"{1, ,2}", 1, 0, 2, 0},
        {" ,5", 0, 5, 0, 0},
        {"{{ ,5}, {6, }}", 0, 5, 6, 0},
        {"{{1,2}, ,{3,4}}", 1, 2, 0, 3},
        {"{1,,2}", 1, 2, 0, 0},
    };
    // Numbers fill x, y, width and height in order. In "{{1,2}, ,{3,4}}" the blank counts as a
    // number, so width is 0, height is 3 and the 4 is left over. In "{1,,2}" nothing stands
    // between the commas, so no number is counted and 2 becomes y.
    for (const Form& form : forms) {
        SCOPED_TRACE(form.text);
        const SGRect rect = SGString(form.text).rectValue();
        EXPECT_FLOAT_EQ(rect.origin.x, form.x);
        EXPECT_FLOAT_EQ(rect.origin.y, form.y);
        EXPECT_FLOAT_EQ(rect.size.width, form.width);
        EXPECT_FLOAT_EQ(rect.size.height, form.height);
        EXPECT_TRUE(SGString(form.text).pointValue().equals(SGPoint(form.x, form.y)));
        EXPECT_TRUE(SGString(form.text).sizeValue().equals(SGSize(form.x, form.y)));
    }
    // Empty text and missing numbers read as zero.
    EXPECT_TRUE(SGString("").rectValue().equals(SGRect()));
    EXPECT_TRUE(SGString("{}").pointValue().equals(SGPoint()));
    EXPECT_TRUE(SGString("{1}").pointValue().equals(SGPoint(1, 0)));
    EXPECT_TRUE(SGString("{{1,2}}").rectValue().equals(SGRect(1, 2, 0, 0)));
}

TEST_F(SGStringTest, EqualityAndComparison) {
    SGString a("abc");
    SGString same("abc");
    // The length is given so that the zero byte and the "d" are kept. Equality has to look past
    // the zero, where a C string comparison would stop and call them equal.
    SGString longer(std::string("abc\0d", 5));
    SGObject plain;
    EXPECT_TRUE(a.isEqual(&same));
    EXPECT_FALSE(a.isEqual(&longer));
    EXPECT_FALSE(a.isEqual(&plain));
    EXPECT_EQ(a.compare("abc"), 0);
    EXPECT_LT(a.compare("abd"), 0);
    EXPECT_GT(a.compare("ab"), 0);
    EXPECT_GT(SGString("\xff").compare("a"), 0);  // bytes compare unsigned

    SGString target("x");
    unsigned int id = target.getId();
    // Assignment takes over the text only. The target keeps its own id and reference count, since
    // it remains the same object.
    target = a;
    EXPECT_STREQ(target.getCString(), "abc");
    EXPECT_EQ(target.getId(), id);
    EXPECT_EQ(target.getReferenceCount(), 1u);

    SGString* copy = static_cast<SGString*>(a.copy());
    EXPECT_TRUE(copy->isEqual(&a));
    EXPECT_EQ(copy->getAutoreleaseCount(), 0u);
    copy->release();
}

TEST_F(SGStringTest, CreateWithFormatCutsAtTheBufferSize) {
    EXPECT_STREQ(SGString::createWithFormat("%s-%03d", "id", 7)->getCString(), "id-007");
    std::string big(200000, 'x');
    // The result is limited to 102400 bytes including the terminator, so 102399 characters of the
    // 200000 remain.
    SGString* cut = SGString::createWithFormat("%s", big.c_str());
    EXPECT_EQ(cut->length(), 102399u);
    EXPECT_EQ(cut->getAutoreleaseCount(), 1u);
}

TEST_F(SGStringTest, CreateWithDataStopsAtTheFirstNul) {
    const unsigned char bytes[] = {'a', 'b', 0, 'c'};
    EXPECT_STREQ(SGString::createWithData(bytes, sizeof(bytes))->getCString(), "ab");
    const unsigned char unterminated[] = {'x', 'y', 'z'};
    // The array has no terminator, so the given size is the only bound on reading; with 2, the "z"
    // is left out.
    SGString* whole = SGString::createWithData(unterminated, 2);
    EXPECT_EQ(whole->getString(), "xy");
    EXPECT_EQ(SGString::createWithData(nullptr, 4), nullptr);
    EXPECT_EQ(SGString::createWithData(bytes, 0)->length(), 0u);
}

TEST_F(SGStringTest, CreateWithContentsOfFile) {
    kxtest::TempDir dir;
    // The 14 bytes are nine of text, one zero byte and "rest". Reading back gives only the first
    // nine.
    std::string path = dir.write("text.txt", std::string("line one\n\0rest", 14));
    SGString* text = SGString::createWithContentsOfFile(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "line one\n");
    // A missing file gives null, whereas an empty one gives an empty string, so callers can tell
    // them apart.
    EXPECT_EQ(SGString::createWithContentsOfFile(dir.file("missing.txt").c_str()), nullptr);
    EXPECT_EQ(SGString::createWithContentsOfFile(dir.write("empty.txt", "").c_str())->length(), 0u);
}
