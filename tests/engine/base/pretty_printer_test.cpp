/*
 * Checks the exact text the pretty printer builds for scalars and containers. An object passes
 * itself to the printer through acceptVisitor, and the printer appends to one result string, with
 * nested containers indented by its current level. Expected strings include each line feed and
 * tab, so a change of layout shows up here.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGBool.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGDouble.h"
#include "engine/base/SGFloat.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGPrettyPrinter.h"
#include "engine/base/SGSet.h"
#include "engine/base/SGString.h"

using namespace sg;

namespace {

class PrettyPrinterTest : public ::testing::Test {
protected:
    void TearDown() override { SGPoolManager::purgePoolManager(); }
};

// Uses a new printer per call, so results don't run together; level sets the starting indentation.
std::string dump(SGObject* object, int level = 0) {
    SGPrettyPrinter printer(level);
    object->acceptVisitor(printer);
    return printer.getResult();
}

} // namespace

TEST_F(PrettyPrinterTest, Scalars) {
    SGObject plain;
    char address[32];
    // The text for %p differs between platforms, so the expected address is formatted here.
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(&plain));
    EXPECT_EQ(dump(&plain), address);
    EXPECT_EQ(dump(SGBool::create(true)), "true");
    EXPECT_EQ(dump(SGBool::create(false)), "false");
    EXPECT_EQ(dump(SGInteger::create(-42)), "-42");
    EXPECT_EQ(dump(SGFloat::create(1.5f)), "1.500000");
    EXPECT_EQ(dump(SGDouble::create(0.25)), "0.250000");
    // The percent sign must come through as text and not be read as a format.
    EXPECT_EQ(dump(SGString::create("100% text")), "100% text");
}

TEST_F(PrettyPrinterTest, ArrayAtLevelZero) {
    SGArray* array = SGArray::create(SGString::create("a"), SGString::create("b"), nullptr);
    EXPECT_EQ(dump(array), "\n<array>\n\t00: a\n\t01: b\n</array>");
}

TEST_F(PrettyPrinterTest, NestedContainersIndentByLevel) {
    SGDictionary* dictionary = SGDictionary::create();
    dictionary->setObject(SGInteger::create(1), "one");
    dictionary->setObject(SGArray::create(SGString::create("x"), nullptr), "list");
    EXPECT_EQ(dump(dictionary), "\n<dict>\n\tone: 1\n\tlist: \n\t<array>\n\t\t00: x\n\t</array>\n</dict>");
    // An empty dictionary still leaves a blank line between its tags.
    EXPECT_EQ(dump(SGDictionary::create(), 1), "\n\t<dict>\n\n\t</dict>");

    SGDictionary* integers = SGDictionary::create();
    integers->setObject(SGString::create("v"), static_cast<int64_t>(3));
    // Integer keys aren't printed, so nothing stands before the colon.
    EXPECT_EQ(dump(integers), "\n<dict>\n\t: v\n</dict>");
}

TEST_F(PrettyPrinterTest, SetEndsWithLineFeed) {
    SGSet* set = new SGSet();
    set->addObject(SGString::create("m"));
    // Only the set adds a line feed after its closing tag.
    EXPECT_EQ(dump(set), "\n<set>\n\tm\n</set>\n");
    set->release();
}

TEST_F(PrettyPrinterTest, ClearEmptiesTheResult) {
    SGPrettyPrinter printer;
    SGInteger::create(5)->acceptVisitor(printer);
    // Appends to the earlier "5", giving "56".
    SGInteger::create(6)->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "56");
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
}
