// The first format's sentences judged on their own: for each, a case that meets its premises, where the
// true reading holds (or is excused by the sentence's own exception) and a doctored reading that breaks
// the sentence (an untouched entry dropped, its value changed, a copy's value kept, a key never written
// added) is judged broken. Each exception (a chance the document names, a copy of a key damage made) is
// built on purpose and judged excused only where its conditions hold: a case just outside them is
// broken. A sentence loosened in the checker fails here.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/store_checker/StoreValues.h"
#include "tools/store_checker/lib/CaseJudge.h"
#include "tools/store_checker/lib/DocumentShapes.h"

namespace {

using namespace kxcheck;

StoreCase store(std::vector<std::pair<std::string, Value>> entries, Format format = Format::First,
                Shape shape = Shape::Plain) {
    StoreCase made;
    made.format = format;
    made.shape = shape;
    made.entries = std::move(entries);
    return made;
}

// Places of the case's entries, to aim its damage.
std::vector<Placed> placesOf(const StoreCase& made) {
    std::size_t lastLine = 0;
    return made.places(lastLine);
}

// The byte at an offset of an entry (the entry count: the last line) made `to`.
void change(StoreCase& made, long anchor, std::size_t offset, char to) {
    std::size_t lastLine = 0;
    const std::vector<Placed> placed = made.places(lastLine);
    const std::string bytes = made.written();
    const std::size_t base = anchor == static_cast<long>(placed.size()) ? lastLine
                                                                         : placed[static_cast<std::size_t>(anchor)].start;
    DamageOp op;
    op.anchor = anchor;
    op.offset = offset;
    op.mask = static_cast<std::uint8_t>(bytes[base + offset] ^ to);
    made.ops.push_back(op);
}

// One bit of the byte at an offset of an entry flipped.
void flip(StoreCase& made, long anchor, std::size_t offset, std::uint8_t mask) {
    DamageOp op;
    op.anchor = anchor;
    op.offset = offset;
    op.mask = mask;
    made.ops.push_back(op);
}

// The case cut short, or with a zeroed run, from an offset of an entry.
StoreCase damagedBy(StoreCase made, DamageOp::Type type, long anchor, std::size_t offset, std::size_t length) {
    DamageOp op;
    op.type = type;
    op.anchor = anchor;
    op.offset = offset;
    op.length = length;
    made.ops.push_back(op);
    return made;
}

// The offset of an entry's last line end, of its key's first byte and of its value's first byte.
std::size_t lineEnd(const StoreCase& made, std::size_t index) {
    const Placed place = placesOf(made)[index];
    return place.end - place.start - 1;
}
std::size_t keyByte(const StoreCase& made, std::size_t index) {
    const Placed place = placesOf(made)[index];
    return place.key - place.start;
}
std::size_t valueByte(const StoreCase& made, std::size_t index) {
    const Placed place = placesOf(made)[index];
    return place.value - place.start;
}

const Sentence& sentence(const std::string& name) {
    for (const Sentence* one : CaseJudge::sentences()) {
        if (name == one->name) {
            return *one;
        }
    }
    throw std::runtime_error("no sentence " + name);
}

Entries written(const StoreCase& made) {
    return made.asEntries();
}

const char* verdictName(Verdict verdict) {
    static const char* names[] = {"unmet", "holds", "excused", "broken"};
    return names[static_cast<int>(verdict)];
}

std::string verdictOf(const char* name, const CaseView& view, std::string* detail = nullptr) {
    const Judgement judgement = CaseJudge::judge(sentence(name), view);
    if (detail != nullptr) {
        *detail = judgement.detail;
    }
    return verdictName(judgement.verdict);
}

// The made copy's entry lost alone holds the sentence; the kept entry lost too gets verdict.
void expectCopyLossVerdicts(const StoreCase& made, const std::string& copy, const std::string& kept,
                            const std::string& verdict, const char* name = "first.untouched-entry-kept") {
    CaseView view = CaseJudge::view(made);
    view.read = written(made);
    view.read.erase(copy);
    std::string detail;
    EXPECT_EQ(verdictOf(name, view, &detail), "holds") << detail;
    view.read.erase(kept);
    EXPECT_EQ(verdictOf(name, view, &detail), verdict) << detail;
}

// The player's own reading of a case with a made copy of entry `own`'s key is never judged broken, and keeps
// that entry with its value where its loss is judged broken (the keys between decide).
void expectPlayerAgrees(const StoreCase& made, std::size_t own, const std::string& lossVerdict) {
    const CaseView view = CaseJudge::view(made);
    std::string detail;
    for (const char* name : {"first.untouched-entry-kept", "first.no-other-value"}) {
        EXPECT_NE(verdictOf(name, view, &detail), "broken") << name << ": " << detail;
    }
    const auto found = view.read.find(made.entries[own].first);
    if (lossVerdict == "broken") {
        ASSERT_NE(found, view.read.end());
        EXPECT_TRUE(shapes::sameValue(found->second, made.entries[own].second));
    }
}

struct Row {
    const char* name;  // what the row shows
    const char* sentence;
    std::function<StoreCase()> make;
    // The true reading, from the player's: nullptr where it is the player's own (else the document's
    // reading is given, so that the row judges the sentence whatever the reader now does).
    std::function<void(Entries& read, const StoreCase& made)> truth;
    Verdict trueVerdict;  // Holds, or Excused by the sentence's own exception
    // The doctored reading, from the true one, and the verdict it must get.
    std::function<void(Entries& read, const StoreCase& made)> doctor;
    Verdict doctoredVerdict;
};

std::vector<std::pair<std::string, Value>> plainStore() {
    return {{"KXP_Flag_12", boolean(true)},  {"KXP_Score_11", integer(321)}, {"KXP_Score_5", integer(7)},
            {"KXP_Score_57", integer(12)}, {"KXP_World", text("World Lock:0;Arena:1")}};
}

// Strings of two-digit lengths, so that changed length digits still give lengths of two digits.
std::vector<std::pair<std::string, Value>> stringStore() {
    return {{"KXP_Item_count_635512", text("first value of them")},
            {"KXP_Item_count_635513", text("second value here!")},
            {"KXP_Item_count_635514", text("third value, longer")},
            {"KXP_Item_count_635515", text("fourth one is here")},
            {"KXP_Item_count_635516", text("fifth and the last")}};
}

std::vector<std::pair<std::string, Value>> noteStore() {
    return {{"KXP_Character_1", text("abcdefghij")}, {"KXP_Character_2", text("ab\ncd\nef")},
            {"KXP_Character_3", integer(44)},         {"KXP_Character_4", text("x\ny")}};
}

// The counts KXP_Item_count_13 = 5, _16 = 7 and _19 = 9: the first key made _19 by one changed byte.
std::vector<std::pair<std::string, Value>> countStore() {
    return {{"KXP_Item_count_13", integer(5)}, {"KXP_Item_count_16", integer(7)}, {"KXP_Item_count_19", integer(9)}};
}

// The case with one byte of its last line deleted at an offset, or one inserted there.
StoreCase edited(StoreCase made, DamageOp::Type type, std::size_t offset, char byte) {
    made.damage = Damage::LastLineEdit;
    DamageOp op;
    op.type = type;
    op.anchor = static_cast<long>(made.entries.size());
    op.offset = offset;
    op.length = 1;
    op.bytes.assign(1, byte);
    made.ops.push_back(op);
    return made;
}

const auto drop = [](const std::string& key) {
    return [key](Entries& read, const StoreCase&) { read.erase(key); };
};
const auto setValue = [](const std::string& key, Value value) {
    return [key, value](Entries& read, const StoreCase&) { read[key] = value; };
};
const auto asWritten = [](Entries& read, const StoreCase& made) { read = written(made); };

std::vector<Row> rows() {
    return {
        {"a flipped bit read as written; a value changed breaks it", "first.flip-read-as-written",
         [] {
             StoreCase made = store(plainStore());
             flip(made, 1, keyByte(made, 1) + 4, 0x04);
             return made;
         },
         asWritten, Verdict::Holds, setValue("KXP_Flag_12", boolean(false)), Verdict::Broken},
        {"the last line alone; a key never written breaks it", "first.last-line-alone",
         [] {
             StoreCase made = store(plainStore());
             change(made, 5, 9, 'g');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Zz", integer(1)), Verdict::Broken},
        {"the \"e\" of the last line's \"end \" deleted; the last entry lost breaks it", "first.last-line-alone",
         [] { return edited(store(plainStore()), DamageOp::Type::Delete, 0, '\0'); },
         nullptr, Verdict::Holds, drop("KXP_World"), Verdict::Broken},
        {"a byte inserted inside the last line's \"end \"; the last entry lost breaks it", "first.last-line-alone",
         [] { return edited(store(plainStore()), DamageOp::Type::Insert, 2, 'x'); },
         nullptr, Verdict::Holds, drop("KXP_World"), Verdict::Broken},
        {"the \"e\" deleted beside a copy of the last key that the checksum tells apart; the real one lost breaks it",
         "first.untouched-entry-kept",
         [] {
             StoreCase made = edited(store(countStore()), DamageOp::Type::Delete, 0, '\0');
             change(made, 0, keyByte(made, 0) + 16, '9');
             return made;
         },
         nullptr, Verdict::Holds, drop("KXP_Item_count_19"), Verdict::Broken},
        {"the count's digit deleted beside a copy of the last key; the copy's value given breaks it",
         "first.no-other-value",
         [] {
             StoreCase made = edited(store(countStore()), DamageOp::Type::Delete, 4, '\0');
             change(made, 0, keyByte(made, 0) + 16, '9');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Item_count_19", integer(5)), Verdict::Broken},
        {"one changed value length digit, mended by the last line; the entry lost breaks it",
         "first.lines-and-ends-mended",
         [] {
             StoreCase made = store(stringStore());
             change(made, 1, 6, '9');
             return made;
         },
         asWritten, Verdict::Holds, drop("KXP_Item_count_635513"), Verdict::Broken},
        {"two entries, two changed bytes in one (a digit and its last line end) and a changed kind in the other; "
         "the mended entry with another value breaks it",
         "first.lines-and-ends-mended",
         [] {
             StoreCase made = store(stringStore());
             change(made, 1, 3, '7');
             change(made, 1, lineEnd(made, 1), 'x');
             change(made, 3, 0, 'i');
             return made;
         },
         asWritten, Verdict::Holds, setValue("KXP_Item_count_635515", text("fourth")), Verdict::Broken},
        {"a damaged value; an untouched entry's value changed breaks it", "first.no-other-value",
         [] {
             StoreCase made = store(plainStore());
             change(made, 4, valueByte(made, 4), 'Q');
             change(made, 4, valueByte(made, 4) + 1, 'R');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Score_11", integer(322)), Verdict::Broken},
        {"a damaged value; a key holding a line end breaks it", "first.no-key-with-line-end",
         [] {
             StoreCase made = store(plainStore());
             change(made, 4, valueByte(made, 4), 'Q');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Score\n11", integer(3)), Verdict::Broken},
        {"a changed key byte reads its own key changed; a key from nowhere breaks it",
         "first.unwritten-key-from-damaged-entry",
         [] {
             StoreCase made = store(plainStore());
             change(made, 1, keyByte(made, 1) + 11, '9');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Zz", integer(1)), Verdict::Broken},
        {"a key matched whole: KXP_Score_1 is no key of KXP_Score_11 with a changed byte, its lengths as written",
         "first.unwritten-key-from-damaged-entry",
         [] {
             StoreCase made = store(plainStore());
             change(made, 1, keyByte(made, 1) + 11, '9');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Score_1", integer(1)), Verdict::Broken},
        {"`s 21 21\\n` changed to `s 21 9\\n6` reads 6KXP_Item_count_63551: a key starting at a changed byte of "
         "its first line",
         "first.unwritten-key-from-damaged-entry",
         [] {
             StoreCase made = store(stringStore());
             change(made, 0, 5, '9');
             change(made, 0, 6, '\n');
             change(made, 0, 7, '6');
             return made;
         },
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Item_count_635512");
             read["6KXP_Item_count_63551"] = text("2first value of");
         },
         Verdict::Holds,
         // The same key text read from inside the value, not after a line end of it: no place a key starts.
         setValue("value of them", text("x")), Verdict::Broken},
        {"a key read right after a line end of a damaged value holds; one right after a line end of an untouched "
         "value breaks it",
         "first.unwritten-key-from-damaged-entry",
         [] {
             StoreCase made = store(noteStore(), Format::First, Shape::Notes);
             change(made, 1, 2, '9');
             return made;
         },
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Character_2");
             read["cd"] = text("x");
         },
         Verdict::Holds, setValue("y", text("x")), Verdict::Broken},
        {"an untouched entry dropped breaks it", "first.untouched-entry-kept",
         [] {
             StoreCase made = store(plainStore());
             change(made, 1, keyByte(made, 1) + 11, '9');
             return made;
         },
         nullptr, Verdict::Holds, drop("KXP_Score_5"), Verdict::Broken},
        {"an untouched note beside a damaged first line dropped breaks it", "first.untouched-entry-kept",
         [] {
             StoreCase made = store(noteStore(), Format::First, Shape::Notes);
             change(made, 0, 3, '7');
             return made;
         },
         asWritten, Verdict::Holds, drop("KXP_Character_2"), Verdict::Broken},
        {"a key matched whole: KXP_Score_56 made by damage excuses no loss of KXP_Score_5",
         "first.untouched-entry-kept",
         [] {
             StoreCase made = store(plainStore());
             change(made, 3, keyByte(made, 3) + 11, '6');
             change(made, 4, valueByte(made, 4), 'Q');
             return made;
         },
         nullptr, Verdict::Holds, drop("KXP_Score_5"), Verdict::Broken},
        {"a key matched whole: KXP_Score_7062570's key length 16 -> 23 makes no copy of KXP_Score_7 (a part of it)",
         "first.untouched-entry-kept",
         [] {
             StoreCase made = store({{"KXP_Score_7", text("L\najb/")}, {"KXP_Score_7062570", boolean(false)}},
                                    Format::First, Shape::Notes);
             change(made, 1, 2, '2');
             change(made, 1, 3, '3');
             return made;
         },
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Score_7062570");
         },
         Verdict::Holds,
         drop("KXP_Score_7"), Verdict::Broken},
        {"the lines shaped as first lines: a key holding a line end breaks it", "first.text-brings-no-key-with-line-end",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\nb 2 1\nxy")}, {"KXP_B", integer(4)}, {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 1, valueByte(made, 1), '9');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_\nB", integer(4)), Verdict::Broken},
        {"lines shaped as first lines take no whole entry: one dropped breaks it", "first.first-lines-take-no-whole-entry",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\ni 2 44\nxy")}, {"KXP_B", integer(4)}, {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 2, valueByte(made, 2), '0');
             return made;
         },
         nullptr, Verdict::Holds, drop("KXP_B"), Verdict::Broken},
        {"lines shaped as first lines cost at most their holder: its loss holds, a value changed past it breaks it",
         "first.first-lines-take-no-whole-entry",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\ni 2 44\nxy")}, {"KXP_B", integer(4)}, {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 2, valueByte(made, 2), '0');
             return made;
         },
         drop("KXP_A"), Verdict::Holds, setValue("KXP_B", integer(5)), Verdict::Broken},
        {"text in a value reading as a whole entry of KXP_B: KXP_B read twice, its loss excused",
         "first.first-lines-take-no-whole-entry",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\nb 5 1\nKXP_B1\nxy")}, {"KXP_B", integer(4)},
                                     {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 2, valueByte(made, 2), '0');
             return made;
         },
         asWritten, Verdict::Holds, drop("KXP_B"), Verdict::Excused},
        {"a key holding a line shaped as a first line costs at most its own entry: its loss holds, an untouched "
         "entry past it lost breaks it",
         "first.first-lines-take-no-whole-entry",
         [] {
             StoreCase made = store({{"KXP_A\ns 3 900\nxy", integer(1)}, {"KXP_B", integer(4)}, {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 2, valueByte(made, 2), '0');
             return made;
         },
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_A\ns 3 900\nxy");
         },
         Verdict::Holds, drop("KXP_B"), Verdict::Broken},
        {"text in a value reading as a whole entry of another key excuses no loss of KXP_B",
         "first.first-lines-take-no-whole-entry",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\nb 5 1\nKXP_Q1\nxy")}, {"KXP_B", integer(4)},
                                     {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 2, valueByte(made, 2), '0');
             return made;
         },
         asWritten, Verdict::Holds, drop("KXP_B"), Verdict::Broken},
        {"a copy's value given to the entry it copies breaks it", "first.copy-value-never-given",
         [] {
             StoreCase made = store({{"KXP_A", text("pre b 5 1\nKXP_D0\npost")},
                                     {"KXP_B", integer(4)},
                                     {"KXP_C", integer(5)},
                                     {"KXP_D", boolean(true)},
                                     {"KXP_E", integer(6)}},
                                    Format::First, Shape::EntryText);
             made.holder = 0;
             made.copyKey = "KXP_D";
             change(made, 4, valueByte(made, 4), '7');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_D", boolean(false)), Verdict::Broken},
        {"a file cut short keeps every entry before the cut; one dropped breaks it", "first.damaged-file-keeps-entries",
         [] { return damagedBy(store(plainStore()), DamageOp::Type::Cut, 3, 4, 0); }, nullptr, Verdict::Holds,
         drop("KXP_Score_11"), Verdict::Broken},
        {"a zeroed run keeps every other entry; one's value changed breaks it", "first.damaged-file-keeps-entries",
         [] { return damagedBy(store(plainStore()), DamageOp::Type::Zero, 2, 3, 6); }, nullptr, Verdict::Holds,
         setValue("KXP_World", text("World")), Verdict::Broken},
        {"a note beside a zeroed run may be lost; read with another value it breaks it",
         "first.damaged-file-keeps-entries",
         [] { return damagedBy(store(noteStore(), Format::First, Shape::Notes), DamageOp::Type::Zero, 0, 24, 5); },
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Character_1");
             read.erase("KXP_Character_2");
         },
         Verdict::Holds, setValue("KXP_Character_2", text("ab\ncd")), Verdict::Broken},
        {"a note beside a zeroed run of three bytes, damage the promise covers, dropped breaks it",
         "first.damaged-file-keeps-entries",
         [] { return damagedBy(store(noteStore(), Format::First, Shape::Notes), DamageOp::Type::Zero, 0, 24, 3); },
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Character_1");
         },
         Verdict::Holds, drop("KXP_Character_2"), Verdict::Broken},
        {"the current format: a zeroed run keeps every other entry; one dropped breaks it",
         "current.damaged-file-keeps-entries",
         [] { return damagedBy(store(plainStore(), Format::Current), DamageOp::Type::Zero, 2, 3, 6); }, nullptr,
         Verdict::Holds, drop("KXP_Flag_12"), Verdict::Broken},
        // A first line one byte from the header is the header: the entries after it read as written.
        {"the header's line end deleted; the first entry dropped breaks it", "first.header-one-byte-off",
         [] { return damagedBy(store(plainStore()), DamageOp::Type::Delete, -1, 16, 1); }, nullptr, Verdict::Holds,
         drop("KXP_Flag_12"), Verdict::Broken},
        {"a header letter deleted; an entry read with another value breaks it", "first.header-one-byte-off",
         [] { return damagedBy(store(plainStore()), DamageOp::Type::Delete, -1, 3, 1); }, nullptr, Verdict::Holds,
         setValue("KXP_Score_5", integer(8)), Verdict::Broken},
        // One bit from the value written, as the chance repair reads it, yet no flipped bit makes the checksum
        // whole: no chance excuses it.
        {"a header letter changed; a value one flipped bit off breaks it", "first.header-one-byte-off",
         [] {
             StoreCase made = store(plainStore());
             flip(made, -1, 2, 0x20);
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_World", text("World Lock:0;Arena:0")), Verdict::Broken},
        {"the header's line end changed; a key never written read breaks it", "first.header-one-byte-off",
         [] {
             StoreCase made = store(plainStore());
             flip(made, -1, 16, '\n' ^ 'X');
             return made;
         },
         nullptr, Verdict::Holds, setValue("KXP_Flag_1", boolean(true)), Verdict::Broken},
        {"the current format: the version digit deleted; the first entry dropped breaks it",
         "current.header-one-byte-off",
         [] { return damagedBy(store(plainStore(), Format::Current), DamageOp::Type::Delete, -1, 15, 1); }, nullptr,
         Verdict::Holds, drop("KXP_Flag_12"), Verdict::Broken},
        {"the current format: the version digit made the other format's; one entry dropped breaks it",
         "current.header-one-byte-off",
         [] {
             StoreCase made = store(plainStore(), Format::Current);
             flip(made, -1, 15, '1' ^ '2');
             return made;
         },
         nullptr, Verdict::Holds, drop("KXP_World"), Verdict::Broken},
    };
}

TEST(FirstSentences, EachSentenceHoldsOnTheTrueReadingAndBreaksOnADoctoredOne) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const StoreCase made = row.make();
        CaseView view = CaseJudge::view(made);
        const Sentence& judged = sentence(row.sentence);
        if (row.truth) {
            row.truth(view.read, made);
        }
        const Judgement truth = CaseJudge::judge(judged, view);
        EXPECT_STREQ(verdictName(truth.verdict), verdictName(row.trueVerdict)) << truth.detail;
        row.doctor(view.read, made);
        const Judgement doctored = CaseJudge::judge(judged, view);
        EXPECT_STREQ(verdictName(doctored.verdict), verdictName(row.doctoredVerdict)) << doctored.detail;
    }
}

// The copy-value sentence's premise: no damaged key, nor other text shaped like an entry read as a key
// (rule 8: one that reads whole, or whose first line reads, its key holding no line end, with a line end
// where its lengths put its last one, following where such a one ends), between the copy in the holder's value and the entry it
// copies: after the copy where the holder comes first, before it where the holder comes after. Met,
// the true reading holds and the copied entry given the copy's value breaks it; unmet, neither is judged.
TEST(FirstSentences, CopyValuePremiseExcludesOnlyTextReadAsAKeyBetweenTheCopies) {
    struct Case {
        const char* name;
        std::size_t holder;  // KXP_A (before KXP_D, the entry copied) or KXP_E (after it)
        const char* value;   // the holder's value, holding the copy `b 5 1\nKXP_D0\n`
        bool met;
    };
    const std::vector<Case> cases{
        {"holder first, no text after the copy", 0, "pre b 5 1\nKXP_D0\npost", true},
        // The store the checker found: the key `M`, its line end the holder's own, follows the copy.
        {"holder first, a first line right after the copy", 0, "pre b 5 1\nKXP_D0\ni 1 0\nM", false},
        {"holder first, a whole entry after the copy", 0, "pre b 5 1\nKXP_D0\npost\ni 1 2\nM12\nx", false},
        {"holder first, a first line right after the copy whose key holds a line end", 0,
         "pre b 5 1\nKXP_D0\ni 3 0\nM\nN", true},
        {"holder first, a first line after the copy that follows no entry's end and reads whole nowhere", 0,
         "pre b 5 1\nKXP_D0\nxyz\ni 1 0\nM", true},
        {"holder first, a whole entry before the copy", 0, "i 1 2\nM12\nb 5 1\nKXP_D0\npost", true},
        {"holder after, a first line right after the copy", 4, "pre b 5 1\nKXP_D0\ni 1 0\nM", true},
        {"holder after, a whole entry before the copy", 4, "i 1 2\nM12\nb 5 1\nKXP_D0\npost", false},
        {"holder after, a first line before the copy that follows no entry's end and reads whole nowhere", 4,
         "x\ni 1 0\nM\nb 5 1\nKXP_D0\npost", true},
        {"holder after, that first line following a whole entry", 4, "b 1 1\nQ1\ni 1 0\nM\nb 5 1\nKXP_D0\npost",
         false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = store({{"KXP_A", integer(4)},
                                {"KXP_B", integer(4)},
                                {"KXP_C", integer(5)},
                                {"KXP_D", boolean(true)},
                                {"KXP_E", integer(6)}},
                               Format::First, Shape::EntryText);
        made.entries[one.holder].second = text(one.value);
        made.holder = static_cast<long>(one.holder);
        made.copyKey = "KXP_D";
        const std::size_t other = one.holder == 0 ? 4 : 0;
        change(made, static_cast<long>(other), valueByte(made, other), '7');
        CaseView view = CaseJudge::view(made);
        view.read = written(made);
        std::string detail;
        EXPECT_EQ(verdictOf("first.copy-value-never-given", view, &detail), one.met ? "holds" : "unmet") << detail;
        view.read["KXP_D"] = boolean(false);
        EXPECT_EQ(verdictOf("first.copy-value-never-given", view, &detail), one.met ? "broken" : "unmet") << detail;
    }
}

TEST(FirstSentences, EverySentenceHasARowAndAMinimumForCi) {
    std::vector<std::string> covered;
    for (const Row& row : rows()) {
        covered.push_back(row.sentence);
    }
    for (const Sentence& one : firstSentences()) {
        EXPECT_NE(std::find(covered.begin(), covered.end(), one.name), covered.end()) << one.name;
        EXPECT_GT(one.ciMinimum, 0u) << one.name;
    }
}

// The second bullet's premises, each just met and just missed.
TEST(FirstSentences, LinesAndEndsPremiseHoldsOnlyWithinItsShape) {
    struct Case {
        const char* name;
        std::function<void(StoreCase&)> damage;
        bool met;
    };
    const std::vector<Case> cases{
        {"a kind byte", [](StoreCase& made) { change(made, 2, 0, 'b'); }, true},
        {"a space of the first line", [](StoreCase& made) { change(made, 2, 4, 'x'); }, true},
        {"the first line's line end", [](StoreCase& made) { change(made, 2, 7, 'x'); }, true},
        {"two digits", [](StoreCase& made) {
             change(made, 2, 3, '7');
             change(made, 2, 6, '8');
         }, true},
        // A length's place holding a space or a line end is a changed digit.
        {"a key length digit made a space, a value length digit a line end", [](StoreCase& made) {
             change(made, 2, 3, ' ');
             change(made, 2, 6, '\n');
         }, true},
        {"a value length digit made a line end and the kind changed", [](StoreCase& made) {
             change(made, 2, 0, 'i');
             change(made, 2, 6, '\n');
         }, true},
        {"two entries with one entry between", [](StoreCase& made) {
             change(made, 1, 0, 'b');
             change(made, 3, lineEnd(made, 3), '5');
         }, true},
        {"two entries next to each other", [](StoreCase& made) {
             change(made, 1, 0, 'b');
             change(made, 2, lineEnd(made, 2), '5');
         }, false},
        {"three entries", [](StoreCase& made) {
             change(made, 0, 0, 'b');
             change(made, 2, 0, 'b');
             change(made, 4, 0, 'b');
         }, false},
        {"a digit and a space", [](StoreCase& made) {
             change(made, 2, 3, '7');
             change(made, 2, 4, '3');
         }, false},
        {"a digit and the first line's line end", [](StoreCase& made) {
             change(made, 2, 3, '7');
             change(made, 2, 7, '3');
         }, false},
        {"three changed bytes in one entry", [](StoreCase& made) {
             change(made, 2, 0, 'b');
             change(made, 2, 3, '7');
             change(made, 2, lineEnd(made, 2), '3');
         }, false},
        {"a key byte", [](StoreCase& made) { change(made, 2, keyByte(made, 2), 'Q'); }, false},
        {"a value byte", [](StoreCase& made) { change(made, 2, valueByte(made, 2), 'Q'); }, false},
        {"the last line", [](StoreCase& made) {
             change(made, 2, 0, 'b');
             change(made, 5, 1, 'x');
         }, false},
        // "s 21 18\n" made "s 21 67\n": the entry now ends at the next one's last line end, reading whole.
        {"a length that lands on a later line end", [](StoreCase& made) {
             change(made, 1, 5, '6');
             change(made, 1, 6, '7');
         }, false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = store(stringStore());
        one.damage(made);
        CaseView view = CaseJudge::view(made);
        view.read = written(made);
        EXPECT_EQ(verdictOf("first.lines-and-ends-mended", view), one.met ? "holds" : "unmet");
    }
}

// The last line's checksum of a view (as written and as damaged) made that of other bytes: a doctored
// case in which the last line confirms those bytes.
void confirmBytes(CaseView& view, const std::string& bytes) {
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x\n", static_cast<unsigned>(shapes::crc32(bytes, view.lastLine)));
    for (std::string* file : {&view.written, &view.damaged}) {
        file->replace(file->size() - 9, 9, sum);
    }
}

// stringStore with its first key `first`.
std::vector<std::pair<std::string, Value>> stringStoreFrom(const std::string& first) {
    std::vector<std::pair<std::string, Value>> entries = stringStore();
    entries[0].first = first;
    return entries;
}

// Rule 7's chance: the second entry's value length 18 -> 98 (one digit); read as written with that one
// digit put back. Another choice of changes, its key length 21 -> 11 and value length 98 -> 28 (two
// digits), reads it as KXP_Item_co with the value "unt_635513second value here!". Where the last line
// confirms that other choice (a checksum made for it) and its keys increase (the first key KXP_Item_a_1),
// the reading it gives is excused; where it does not, or where the first key KXP_Item_count_635512 sorts
// above KXP_Item_co (keys that do not increase: rule 7 reads no such reading), the same reading is broken.
TEST(FirstSentences, RuleSevenChanceOnlyWhereTheLastLineConfirmsAnotherChoice) {
    struct Case {
        const char* first;
        const char* confirmed;  // the verdict where the last line confirms the other choice
    };
    for (const Case& one : {Case{"KXP_Item_a_1", "excused"}, Case{"KXP_Item_count_635512", "broken"}}) {
        SCOPED_TRACE(one.first);
        StoreCase made = store(stringStoreFrom(one.first));
        change(made, 1, 5, '9');
        CaseView view = CaseJudge::view(made);
        std::string other = view.damaged;
        const std::size_t start = placesOf(made)[1].start;
        other[start + 2] = '1';
        other[start + 5] = '2';
        Entries chanced = written(made);
        chanced.erase("KXP_Item_count_635513");
        chanced["KXP_Item_co"] = text("unt_635513second value here!");
        ASSERT_EQ(shapes::firstEntryAt(other, start, other.size())->key, "KXP_Item_co");

        view.read = chanced;
        std::string detail;
        EXPECT_EQ(verdictOf("first.lines-and-ends-mended", view, &detail), "broken") << detail;
        // Its own key read to a length that neither its first line as written nor as damaged gives.
        EXPECT_EQ(verdictOf("first.unwritten-key-from-damaged-entry", view, &detail), "broken") << detail;

        confirmBytes(view, other);
        EXPECT_EQ(verdictOf("first.lines-and-ends-mended", view, &detail), one.confirmed) << detail;
        EXPECT_EQ(verdictOf("first.unwritten-key-from-damaged-entry", view, &detail), one.confirmed) << detail;
        // Only the reading the confirmed choice gives is excused.
        view.read["KXP_Item_count_635514"] = text("another");
        EXPECT_EQ(verdictOf("first.lines-and-ends-mended", view, &detail), "broken") << detail;
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), "broken") << detail;
    }
}

// Rule 7's chance over two stretches: the fourth entry's value length 18 -> 10 too. The other choice
// mends the second entry as above and the fourth with its key length 21 -> 29 (KXP_Item_count_635515
// and "fourth o" its key, "ne is here" its value): three changed bytes, confirmed by a checksum made
// for them, its keys increasing.
TEST(FirstSentences, RuleSevenChanceOverTwoStretches) {
    StoreCase made = store(stringStoreFrom("KXP_Item_a_1"));
    change(made, 1, 5, '9');
    change(made, 3, 6, '0');
    CaseView view = CaseJudge::view(made);
    std::string other = view.damaged;
    const std::size_t second = placesOf(made)[1].start, fourth = placesOf(made)[3].start;
    other[second + 2] = '1';
    other[second + 5] = '2';
    other[fourth + 3] = '9';
    Entries chanced = written(made);
    chanced.erase("KXP_Item_count_635513");
    chanced.erase("KXP_Item_count_635515");
    chanced["KXP_Item_co"] = text("unt_635513second value here!");
    chanced["KXP_Item_count_635515fourth o"] = text("ne is here");
    ASSERT_EQ(shapes::firstEntryAt(other, fourth, other.size())->key, "KXP_Item_count_635515fourth o");
    view.read = chanced;
    std::string detail;
    EXPECT_EQ(verdictOf("first.lines-and-ends-mended", view, &detail), "broken") << detail;
    confirmBytes(view, other);
    EXPECT_EQ(verdictOf("first.lines-and-ends-mended", view, &detail), "excused") << detail;
}

// The chance repair: with two changed bytes, one flipped bit that no damage made (the first entry's
// value `1` read `0`) makes the checksum whole, the last line made to confirm it. The reading with that
// bit flipped is excused; with one changed byte only, or another bit flipped, it is broken.
TEST(FirstSentences, ChanceRepairOnlyWithTwoChangedBytesAndTheBitTheChecksumNames) {
    for (const bool twoChanged : {true, false}) {
        SCOPED_TRACE(twoChanged ? "two changed bytes" : "one changed byte");
        StoreCase made = store(plainStore());
        change(made, 4, valueByte(made, 4), 'Q');
        if (twoChanged) {
            change(made, 4, valueByte(made, 4) + 1, 'R');
        }
        CaseView view = CaseJudge::view(made);
        std::string repaired = view.damaged;
        repaired[placesOf(made)[0].value] = '0';
        confirmBytes(view, repaired);
        view.read = *shapes::firstEntriesBetween(repaired, shapes::kHeader, view.lastLine);
        ASSERT_EQ(view.read.size(), 5u);
        std::string detail;
        const char* expected = twoChanged ? "excused" : "broken";
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), expected) << detail;
        view.read["KXP_Flag_12"] = boolean(true);
        view.read["KXP_Score_11"] = integer(320);
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), "broken") << detail;
    }
}

// KXP_Score_1 to KXP_Score_9, their one-digit numbers, but KXP_Score_7 the string `s 1 1Q` (a first line where its `Q`
// is changed to a line end).
StoreCase scoreStore() {
    std::vector<std::pair<std::string, Value>> entries;
    for (int n = 1; n <= 9; ++n) {
        entries.emplace_back("KXP_Score_" + std::to_string(n), n == 7 ? text("s 1 1Q") : integer(n));
    }
    return store(entries);
}

// The byte that makes entry `copy`'s key the kept entry's (their last digit).
void copyKey(StoreCase& made, std::size_t copy, std::size_t kept) {
    change(made, static_cast<long>(copy), keyByte(made, copy) + 10, made.entries[kept].first.back());
}

// A changed byte made another entry's key this key. The keys between decide (rule 9) where the made copy
// being real takes more than three changed bytes (its key, each key between on the real copy's side and each
// uncovered run touching neither the real copy's entry nor those keys' entries), and the real one being real
// at most three or, past three both ways, more keys between stand on its side. Two untouched keys between
// decide only with damage far from the pair (a value changed to no number, or a first line to none, beyond
// the pair or touching the made copy's entry): the loss broken. A run
// touching the real copy's entry, or a key's between on its side, counts nothing: the loss excused. Three
// decide, the header standing below them where no key comes before the pair and the last line above them
// where none comes after (broken). Where they do not decide, the one changed byte in the copy's key tells
// them apart by the checksum. Read with only the copy lost, each holds; the player's reading is never
// broken, and here loses the real copy exactly where its loss is excused.
TEST(FirstSentences, KeyMadeByDamageExcusesALossOnlyWhereNothingTellsTheCopiesApart) {
    enum class Hit { Value, Kind };
    struct Case {
        const char* name;
        std::size_t own;    // the entry kept, untouched
        std::size_t copy;   // the entry whose key one changed byte makes the kept entry's
        long other;         // the entry a second changed byte damages (-1: none; 9: the last line)
        Hit hit;            // its value made no number, or its kind no kind
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"next to it, two changed bytes", 2, 1, 8, Hit::Value, "excused"},
        {"next to it, the one changed byte in the copy's key", 2, 1, -1, Hit::Value, "broken"},
        {"two untouched keys between, the one changed byte in the copy's key", 3, 0, -1, Hit::Value, "broken"},
        {"one untouched key between and a run far from the pair", 2, 0, 8, Hit::Value, "excused"},
        {"two untouched keys between, the copy first, a run far from the pair", 3, 0, 8, Hit::Value, "broken"},
        {"two untouched keys between, the kept entry last, a run far from the pair", 8, 5, 0, Hit::Value, "broken"},
        {"two untouched keys between, a first line far from the pair made none", 3, 0, 7, Hit::Kind, "broken"},
        {"two untouched keys between, a run touching the copy's entry from beyond", 0, 3, 4, Hit::Kind, "broken"},
        {"two untouched keys between, a run touching the kept entry's", 1, 4, 0, Hit::Kind, "excused"},
        {"two untouched keys between, a run touching a key's between and the kept entry's", 4, 0, 3, Hit::Kind,
         "excused"},
        {"two untouched keys between, a run touching a key's between and the copy's entry", 0, 4, 3, Hit::Kind,
         "excused"},
        {"two untouched keys between, the last line changed (no run)", 3, 0, 9, Hit::Value, "excused"},
        {"three untouched keys between, the copy first, the header below", 4, 0, 8, Hit::Value, "broken"},
        {"three untouched keys between, the kept entry first, the header below", 0, 4, 8, Hit::Value, "broken"},
        {"three untouched keys between, the kept entry last, the last line above", 8, 4, 0, Hit::Value, "broken"},
        {"three untouched keys between, the copy last, the last line above", 4, 8, 0, Hit::Value, "broken"},
        {"three untouched keys between, the last line above with a changed byte", 8, 4, 9, Hit::Value, "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = scoreStore();
        copyKey(made, one.copy, one.own);
        if (one.other == 9) {
            change(made, 9, 9, 'g');  // a checksum digit
        } else if (one.other >= 0) {
            const auto index = static_cast<std::size_t>(one.other);
            change(made, one.other, one.hit == Hit::Value ? valueByte(made, index) : 0, one.hit == Hit::Value ? 'Q' : 'x');
        }
        expectCopyLossVerdicts(made, made.entries[one.copy].first, made.entries[one.own].first, one.verdict);
        expectPlayerAgrees(made, one.own, one.verdict);
        EXPECT_EQ(CaseJudge::view(made).read.count(made.entries[one.own].first) == 0, std::string(one.verdict) == "excused");
    }
}

// Three copies of a key: KXP_Score_6 kept only where real against each copy damage made. KXP_Score_1 made
// a copy of it far before (three untouched keys between, on its side: they name it real), KXP_Score_5 one
// right before it (no key between, two changed bytes: nothing tells them apart). Its loss is broken with the
// far copy alone, excused with the near one alone or with both.
TEST(FirstSentences, KeptOnlyWhereRealAgainstEachCopy) {
    struct Case {
        const char* name;
        std::vector<std::size_t> copies;  // the entries made copies of KXP_Score_6
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"the far copy alone", {0}, "broken"},
        {"the near copy alone", {4}, "excused"},
        {"both copies", {0, 4}, "excused"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = scoreStore();
        for (const std::size_t copy : one.copies) {
            copyKey(made, copy, 5);
        }
        if (one.copies.size() == 1) {
            change(made, 8, valueByte(made, 8), 'Q');  // a second changed byte, far from the pair
        }
        CaseView view = CaseJudge::view(made);
        view.read = written(made);
        for (const std::size_t copy : one.copies) {
            view.read.erase(made.entries[copy].first);
        }
        std::string detail;
        EXPECT_EQ(verdictOf("first.untouched-entry-kept", view, &detail), "holds") << detail;
        view.read.erase("KXP_Score_6");
        EXPECT_EQ(verdictOf("first.untouched-entry-kept", view, &detail), one.verdict) << detail;
        EXPECT_NE(verdictOf("first.untouched-entry-kept", CaseJudge::view(made), &detail), "broken") << detail;
    }
}

// A copy of a key read right after a line end of a damaged value: `b 20s1\n` with its `s` changed to a
// space reads as a first line there, and the key after it is the kept entry's, matched whole. Nothing
// tells the copies apart where fewer than three untouched keys stand between them (the loss excused);
// three between decide (broken). Text after the line end that is only part of a longer key, its first
// line giving 21 bytes, makes no copy (broken). Read as written, each holds.
TEST(FirstSentences, KeyReadAfterALineEndOfADamagedValueIsACopy) {
    struct Case {
        const char* name;
        std::size_t holder;   // the entry whose value holds the text, its `s` changed
        const char* line;     // the text's first line, before the change
        const char* verdict;  // of the kept entry, KXP_Inventory_448849, lost
    };
    const std::vector<Case> cases{
        {"the holder just before the kept entry", 0, "b 20s1\n", "excused"},
        {"the holder just after the kept entry", 2, "b 20s1\n", "excused"},
        {"two untouched keys between, the holder after", 4, "b 20s1\n", "excused"},
        {"three untouched keys between, the holder after", 5, "b 20s1\n", "broken"},
        {"the key only part of a longer one, the holder just before", 0, "b 21s1\n", "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        std::vector<std::pair<std::string, Value>> entries{
            {"KXP_Inventory_1", integer(4)}, {"KXP_Inventory_448849", integer(5)}, {"KXP_Inventory_5", integer(6)},
            {"KXP_Inventory_6", integer(7)}, {"KXP_Inventory_65", integer(8)},     {"KXP_Inventory_7", integer(9)}};
        const std::string before = "ab\n";
        entries[one.holder].second = text(before + one.line + "KXP_Inventory_4488490\nyz");
        StoreCase made = store(entries, Format::First, Shape::Notes);
        change(made, static_cast<long>(one.holder), valueByte(made, one.holder) + before.size() + 4, ' ');
        CaseView view = CaseJudge::view(made);
        view.read = written(made);
        std::string detail;
        EXPECT_EQ(verdictOf("first.untouched-entry-kept", view, &detail), "holds") << detail;
        view.read.erase("KXP_Inventory_448849");
        EXPECT_EQ(verdictOf("first.untouched-entry-kept", view, &detail), one.verdict) << detail;
    }
}

// The keys between the copies, and the first ones read beyond them, decide where their entries' changed
// bytes lie inside their values only: such an entry's first line still reads with its line end where its
// lengths put it, so its own key is read where it follows from where an entry ends (a value changed to no
// number), or it reads whole (a string's value), and the loss is broken where three such keys stand
// between. A key between that damage may move to the other copy's side (a changed key byte, length digit,
// or value byte making text shaped like a first line) counts against them: three still decide over one,
// two do not. A changed key just beyond the pair may stand out of order with the keys between: then none
// counts, and the loss stays excused; a changed length there whose bytes then give no key (no first line
// with a line end where its lengths put it) leaves the keys in order, and its run beside the copy counts
// against the copy. Read with only the copy lost, each holds; the player's reading is never broken.
TEST(FirstSentences, KeysOfEntriesDamagedInTheirValuesTellTheCopiesApart) {
    enum class Hit { NoNumber, StringByte, FirstLineInValue, KeyByte, LengthDigit };
    struct Case {
        const char* name;
        std::size_t own;      // the entry kept, untouched
        std::size_t copy;     // the entry whose key one changed byte makes the kept entry's
        std::vector<std::pair<std::size_t, Hit>> hits;  // the other entries damaged, and how
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"between, a value changed to no number, the copy first", 4, 0, {{1, Hit::NoNumber}}, "broken"},
        {"between, a value changed to no number, the kept entry first", 0, 4, {{1, Hit::NoNumber}}, "broken"},
        {"between, two values changed to no number one after the other", 0, 4,
         {{1, Hit::NoNumber}, {2, Hit::NoNumber}}, "broken"},
        {"between, a string's value changed, still whole", 8, 4, {{6, Hit::StringByte}}, "broken"},
        {"just before the pair at the header, a value changed to no number", 1, 5, {{0, Hit::NoNumber}}, "broken"},
        {"just after the pair at the last line, a value changed to no number", 7, 3, {{8, Hit::NoNumber}},
         "broken"},
        {"just before and just after the pair, values changed to no number", 1, 7,
         {{0, Hit::NoNumber}, {8, Hit::NoNumber}}, "broken"},
        {"between, a key byte changed, two untouched beside it", 4, 0, {{1, Hit::KeyByte}}, "excused"},
        {"between, a key byte changed, three untouched beside it", 5, 0, {{1, Hit::KeyByte}}, "broken"},
        {"between, two key bytes changed, three untouched beside them", 6, 0, {{1, Hit::KeyByte}, {2, Hit::KeyByte}},
         "broken"},
        {"between, a value length digit changed, two untouched beside it", 4, 0, {{1, Hit::LengthDigit}}, "excused"},
        {"between, a value length digit changed, three untouched beside it", 5, 0, {{1, Hit::LengthDigit}}, "broken"},
        {"between, a changed value byte making a first line, two untouched beside it", 8, 4,
         {{6, Hit::FirstLineInValue}}, "excused"},
        {"between, a changed value byte making a first line, three untouched beside it", 8, 3,
         {{6, Hit::FirstLineInValue}}, "broken"},
        {"just before the pair, a key byte changed", 1, 5, {{0, Hit::KeyByte}}, "excused"},
        {"just after the pair, a value length digit changed, giving no key", 3, 7, {{8, Hit::LengthDigit}}, "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = scoreStore();
        copyKey(made, one.copy, one.own);
        for (const auto& [index, hit] : one.hits) {
            const long anchor = static_cast<long>(index);
            switch (hit) {
            case Hit::NoNumber:
                change(made, anchor, valueByte(made, index), 'Q');
                break;
            case Hit::StringByte:
                change(made, anchor, valueByte(made, index), 'x');
                break;
            case Hit::FirstLineInValue:
                change(made, anchor, lineEnd(made, index) - 1, '\n');
                break;
            case Hit::KeyByte:
                change(made, anchor, keyByte(made, index) + 4, 'T');
                break;
            case Hit::LengthDigit:
                change(made, anchor, keyByte(made, index) - 2, '2');
                break;
            }
        }
        expectCopyLossVerdicts(made, made.entries[one.copy].first, made.entries[one.own].first, one.verdict);
        expectPlayerAgrees(made, one.own, one.verdict);
    }
}

namespace {

// Item counts KXP_Item_count_<n> for numbers, the entry made turned into a copy of KXP_Item_count_13 (its
// last key byte made `3`) and the key of mover with its byte moverByte made moverTo; real: the index of
// the untouched KXP_Item_count_13.
StoreCase countsWithAMovedKey(const std::vector<int>& numbers, std::size_t made, std::size_t mover,
                              std::size_t moverByte, char moverTo, std::size_t& real) {
    const std::vector<Value> values{integer(9028), integer(31369), integer(99051), integer(4), integer(5), integer(6)};
    std::vector<std::pair<std::string, Value>> entries;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        entries.emplace_back("KXP_Item_count_" + std::to_string(numbers[n]), values[n]);
    }
    StoreCase counts = store(entries);
    real = static_cast<std::size_t>(std::find(numbers.begin(), numbers.end(), 13) - numbers.begin());
    change(counts, static_cast<long>(made), keyByte(counts, made) + 16, '3');
    change(counts, static_cast<long>(mover), keyByte(counts, mover) + moverByte, moverTo);
    return counts;
}

} // namespace

// The store of the issue: three integers as the player writes them, byte 99 made `3` (the third key
// becomes KXP_Item_count_13) and byte 54 made 0x1B (the key between becomes `K\x1bP_Item_count_16`, below
// both copies, in order with the header below it). One key on the made copy's side decides nothing, nor
// does the checksum (two changed bytes): KXP_Item_count_13 is lost (excused), never read with the made
// copy's value (broken). The same with a key between moved in order between the pair's neighbours
// (`_16` made `_12`, above `_10`); and with three untouched keys between, they decide: the loss is broken.
TEST(FirstSentences, KeysMovedToTheMadeCopysSideDecideNothing) {
    struct Case {
        const char* name;
        std::vector<int> numbers;  // KXP_Item_count_<n>
        std::size_t made, mover;   // the entry made a copy of KXP_Item_count_13, and the key between moved
        std::size_t moverByte;     // its key byte changed
        char moverTo;
        const char* lossVerdict;
    };
    const std::vector<Case> cases{
        {"the issue's store, the key between below both copies", {13, 16, 19}, 2, 1, 1, '\x1b', "excused"},
        {"the key between in order between the pair's neighbours", {10, 13, 16, 19, 22}, 3, 2, 16, '2', "excused"},
        {"three untouched keys between beside the moved one", {13, 14, 15, 16, 17, 19}, 5, 3, 1, '\x1b', "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        std::size_t real = 0;
        StoreCase made = countsWithAMovedKey(one.numbers, one.made, one.mover, one.moverByte, one.moverTo, real);
        CaseView view = CaseJudge::view(made);
        if (one.numbers.size() == 3) {
            ASSERT_EQ(view.damaged[99], '3');
            ASSERT_EQ(view.damaged[54], '\x1b');
        }
        // The document's reading: both copies lost, the moved key read with its own value.
        std::string moved = made.entries[one.mover].first;
        moved[one.moverByte] = one.moverTo;
        view.read = written(made);
        view.read.erase(made.entries[one.made].first);
        view.read.erase(made.entries[one.mover].first);
        view.read[moved] = made.entries[one.mover].second;
        view.read.erase("KXP_Item_count_13");
        std::string detail;
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), "holds") << detail;
        EXPECT_EQ(verdictOf("first.unwritten-key-from-damaged-entry", view, &detail), "holds") << detail;
        EXPECT_EQ(verdictOf("first.untouched-entry-kept", view, &detail), one.lossVerdict) << detail;
        // The real copy kept: the sentence holds.
        view.read["KXP_Item_count_13"] = made.entries[real].second;
        EXPECT_EQ(verdictOf("first.untouched-entry-kept", view, &detail), "holds") << detail;
        // The made copy's value given to it, as the reader before counted one key: broken.
        view.read["KXP_Item_count_13"] = made.entries[one.made].second;
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), "broken") << detail;
    }
}

// "Keys between copies": KXP_Score_35 made a copy of KXP_Score_55 (the later entry), two keys between moved
// above it to the made copy's side (`K\377P_Score_40`, `KXP_Score_5A`), and the value of the second holding
// the text of a whole entry of key `b`, above it too: counted as a key between, the untouched copy being real
// takes four changed bytes, the made one one, so rule 9 keeps the made copy and KXP_Score_55 is read with
// its value (excused). Another value is broken; so is the made copy's value where that text reads as no
// entry (`t 1 21`): two moved keys decide nothing.
TEST(FirstSentences, TextReadAsAKeyBetweenCopiesCanMakeTheMadeCopyReal) {
    const std::string holding =
        "vcTZZ2m\ns 8 25\ns \ni 0 33\n13 203\n\n9 0)))eI(Obb 5 i 10 128\n164\n 1 \nb\ni 4 76\n 19 3\n8\n0b 9\nb i 19 "
        "118\n15 175\n 14\ns 1 21\nb 10 53\ni 6 126\ni 6 0\n\n\ni 7 31\ns 7 12\n\ni 0 215\n\nb 4 35\n\nb 11 0\nb 12 "
        "5\n\ni 12 20\ni 17 201\n\ni 4 36\ni 2 0\n";
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "the text of an entry of key b" : "that text reading as no entry");
        std::string value = holding;
        if (!text) {
            value[value.find("s 1 21")] = 't';
        }
        StoreCase made = store({{"KXP_Score_35", integer(1625)},
                                {"KXP_Score_40", integer(18710)},
                                {"KXP_Score_50", kxcheck::text(value)},
                                {"KXP_Score_55", integer(96245)}},
                               Format::First, Shape::FirstLines);
        change(made, 0, keyByte(made, 0) + 10, '5');
        change(made, 1, keyByte(made, 1) + 1, '\377');
        change(made, 2, keyByte(made, 2) + 11, 'A');
        CaseView view = CaseJudge::view(made);
        ASSERT_EQ(view.damaged.substr(placesOf(made)[0].key, 12), "KXP_Score_55");
        std::string detail;
        EXPECT_NE(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), "broken") << detail;
        view.read["KXP_Score_55"] = integer(1625);
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), text ? "excused" : "broken")
            << detail;
        view.read["KXP_Score_55"] = integer(5);
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), "broken") << detail;
    }
}

// Rule 9's uncovered runs leave out bytes that an entry reading whole holds: KXP_Score_1 made a copy of
// KXP_Score_4, two untouched keys between. KXP_Score_7's value length `10` made `30` reads it whole over the
// next entry (`xxxxxxxxxx\ni 11 1\nKXP_Score_88`), so the bytes it left are no run: the copy being real takes
// three changed bytes, nothing decides, and the loss is excused. Made `20`, it reads whole nowhere: its run,
// far from the pair, counts, and the keys between decide (broken). The player's reading agrees.
TEST(FirstSentences, RunHeldByAnEntryReadingWholeIsNoDamage) {
    for (const auto& [digit, verdict] : std::vector<std::pair<char, std::string>>{{'3', "excused"}, {'2', "broken"}}) {
        SCOPED_TRACE(std::string("value length made ") + digit + "0");
        std::vector<std::pair<std::string, Value>> entries;
        for (int n = 1; n <= 9; ++n) {
            entries.emplace_back("KXP_Score_" + std::to_string(n), n == 7 ? text("xxxxxxxxxx") : integer(n));
        }
        StoreCase made = store(entries);
        copyKey(made, 0, 3);
        change(made, 6, keyByte(made, 6) - 3, digit);
        const CaseView view = CaseJudge::view(made);
        ASSERT_EQ(view.damaged.substr(placesOf(made)[6].start, 8), std::string("s 11 ") + digit + "0\n");
        expectCopyLossVerdicts(made, made.entries[0].first, made.entries[3].first, verdict);
        expectPlayerAgrees(made, 3, verdict);
        EXPECT_EQ(view.read.count("KXP_Score_4") == 0, verdict == "excused");
    }
}

// A run that entries reading whole cover only together is no damage either: KXP_Score_1 made a copy of
// KXP_Score_4, two untouched keys between. KXP_Score_6's value length `10` made `30` reads it whole up to the
// line end opening KXP_Score_7's value (`\nzzzzzzzzz`), and KXP_Score_7's made `30` reads it whole over the
// next entry: neither is taken (each is read as a damaged stretch mended), and their run, from KXP_Score_6's
// start to KXP_Score_8's, lies inside neither alone but inside both together. So the copy being real takes
// three changed bytes, nothing decides, and the loss is excused. KXP_Score_7's made `20`, which reads whole
// nowhere, leaves the run's end uncovered (KXP_Score_6 is then taken, the rest of the run beyond it): it
// counts, far from the pair, and the keys between decide (broken). The made copy's value is always broken; the player's reading agrees.
TEST(FirstSentences, RunCoveredByEntriesReadingWholeOnlyTogetherIsNoDamage) {
    for (const auto& [digit, verdict] : std::vector<std::pair<char, std::string>>{{'3', "excused"}, {'2', "broken"}}) {
        SCOPED_TRACE(std::string("KXP_Score_7's value length made ") + digit + "0");
        std::vector<std::pair<std::string, Value>> entries;
        for (int n = 1; n <= 9; ++n) {
            entries.emplace_back("KXP_Score_" + std::to_string(n),
                                 n == 6 ? text("xxxxxxxxxx") : n == 7 ? text("\nzzzzzzzzz") : integer(n));
        }
        StoreCase made = store(entries, Format::First, Shape::Notes);
        copyKey(made, 0, 3);
        change(made, 5, keyByte(made, 5) - 3, '3');
        change(made, 6, keyByte(made, 6) - 3, digit);
        CaseView view = CaseJudge::view(made);
        const std::vector<Placed> places = placesOf(made);
        const auto sixth = shapes::firstEntryAt(view.damaged, places[5].start, view.damaged.size());
        ASSERT_TRUE(sixth);
        EXPECT_GT(sixth->end, places[6].start);
        EXPECT_LT(sixth->end, places[7].start);
        const auto seventh = shapes::firstEntryAt(view.damaged, places[6].start, view.damaged.size());
        ASSERT_EQ(static_cast<bool>(seventh), digit == '3');
        if (seventh) {
            EXPECT_EQ(seventh->end, places[7].end);
        }
        expectCopyLossVerdicts(made, made.entries[0].first, made.entries[3].first, verdict);
        expectPlayerAgrees(made, 3, verdict);
        EXPECT_EQ(view.read.count("KXP_Score_4") == 0, verdict == "excused");
        // Where both read whole, neither is taken; else KXP_Score_6 is, with its longer value.
        EXPECT_EQ(view.read.count("KXP_Score_6"), digit == '3' ? 0U : 1U);
        EXPECT_EQ(view.read.count("KXP_Score_7"), 0U);
        view.read["KXP_Score_4"] = integer(1);
        std::string detail;
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), "broken") << detail;
    }
}

// KXP_Score_<n> for each number, integers but the first, KXP_Score_10, whose value holds lines of entries
// of keys `A`, `B` (and `C`) below every KXP_ key, its kind made `x` so that it reads whole nowhere: the texts
// read as entries split its bytes into runs, two to four, the last (`z`) ending where the next entry starts;
// or one, before the text of `A` that ends with the holder's own last line end.
StoreCase holderRunsStore(const std::vector<int>& numbers, int runs) {
    const std::string holding = runs == 1   ? "x\ns 1 1\nA1"
                                : runs == 2 ? "x\ns 1 1\nA1\nz"
                                : runs == 4 ? "x\ns 1 1\nA1\ny\ns 1 1\nB2\nz\ns 1 1\nC3\nz"
                                            : "x\ns 1 1\nA1\ny\ns 1 1\nB2\nz";
    std::vector<std::pair<std::string, Value>> entries{{"KXP_Score_10", kxcheck::text(holding)}};
    for (const int n : numbers) {
        entries.emplace_back("KXP_Score_" + std::to_string(n), integer(n * 1000 + 7));
    }
    StoreCase made = store(entries, Format::First, Shape::FirstLines);
    change(made, 0, 0, 'x');
    return made;
}

// "Keys between copies", the runs: a later entry made a copy of KXP_Score_35 (the earlier entry), the holder
// just before the pair, its last run touching the untouched copy's entry: each run counts against the
// untouched copy, all but the last against the made one. Each copy being real takes one changed byte for
// the other's key, one per key between on the other's side and one per such run; a copy with a key between
// on its side is real where the other takes more than three, and it at most three or, past three both
// ways, more keys between stand on its side. With {35, 40, 55, 60}: three runs and KXP_Score_40 moved to
// KXP_Score_20 (on the made copy's side), three against five: the made copy is real, its value excused;
// without the move, four against four, past three both ways, one key between on the untouched copy's side
// and none on the other: the untouched copy is real, so the made copy's value and the loss are broken. Four
// runs: four against six (moved: one key on the made copy's side, none on the other, the made copy real),
// five against five (not moved: the untouched copy real). With KXP_Score_45 untouched on the untouched copy's
// side beside the moved key, four runs: five against six, one key between on each side: neither is real (the
// made copy's value broken, the loss excused); with KXP_Score_47 too, six against six, two keys between on
// the untouched copy's side and one on the other: the untouched copy is real, its loss broken. With no key
// between (three runs), neither copy has one on its side: neither is real, three against four. With one run
// and the moved key, two against three: the untouched copy takes no more than three, so neither is real.
// With two runs, KXP_Score_45 untouched and the moved key, three against four: one key between on each side,
// but the made copy takes at most three, so it is real.
// The texts `A`, `B` (and `C`) read as entries are taken by the document's reading whatever the player
// read: dropping them from the reading changes no verdict. The player's own reading is never broken.
TEST(FirstSentences, RunsOfAnEntryHoldingTextThatReadsWholeNowhereCanMakeTheMadeCopyReal) {
    struct Case {
        const char* name;
        std::vector<int> numbers;
        int runs;
        bool moved;
        const char* verdict;      // of KXP_Score_35 read with the made copy's value
        const char* lossVerdict;  // of KXP_Score_35 lost
    };
    const std::vector<Case> cases{
        {"three runs, a key moved to the made copy's side", {35, 40, 55, 60}, 3, true, "excused", "excused"},
        {"three runs, KXP_Score_40 untouched on the untouched copy's side, four changed bytes each", {35, 40, 55, 60},
         3, false,
         "broken", "broken"},
        {"four runs, a key moved to the made copy's side, past three both ways", {35, 40, 55, 60}, 4, true, "excused",
         "excused"},
        {"four runs, KXP_Score_40 untouched on the untouched copy's side, five changed bytes each", {35, 40, 55, 60},
         4, false,
         "broken", "broken"},
        {"four runs, one key between on each side, the made copy taking fewer: neither", {35, 40, 45, 55, 60}, 4, true,
         "broken", "excused"},
        {"four runs, two keys between on the untouched copy's side, one on the other, six changed bytes each",
         {35, 40, 45, 47, 55, 60}, 4, true, "broken", "broken"},
        {"three runs, no key between: none on the made copy's side", {35, 55}, 3, false, "broken", "excused"},
        {"one run, a key moved to the made copy's side: the untouched copy takes only three", {35, 40, 55}, 1, true,
         "broken", "excused"},
        {"two runs, one key between on each side, the made copy taking three", {35, 40, 45, 55, 60}, 2, true,
         "excused", "excused"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = holderRunsStore(one.numbers, one.runs);
        // KXP_Score_55's entry (the holder comes first) made the copy.
        const std::size_t copy = std::find(one.numbers.begin(), one.numbers.end(), 55) - one.numbers.begin() + 1;
        change(made, static_cast<long>(copy), keyByte(made, copy) + 10, '3');
        if (one.moved) {
            change(made, 2, keyByte(made, 2) + 10, '2');
        }
        CaseView view = CaseJudge::view(made);
        ASSERT_EQ(view.damaged.substr(placesOf(made)[copy].key, 12), "KXP_Score_35");
        std::string detail;
        EXPECT_NE(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), "broken") << detail;
        view.read["KXP_Score_35"] = integer(one.numbers[copy - 1] * 1000 + 7);
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), one.verdict) << detail;
        for (const char* text : {"A", "B", "C"}) {
            view.read.erase(text);
        }
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), one.verdict) << detail;
        view.read["KXP_Score_35"] = integer(5);
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), "broken") << detail;
        view.read.erase("KXP_Score_35");
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), one.lossVerdict) << detail;
        // Where the untouched copy is real, the player keeps it with its own value.
        const Entries read = CaseJudge::view(made).read;
        const auto kept = read.find("KXP_Score_35");
        EXPECT_EQ(kept != read.end() && shapes::sameValue(kept->second, integer(35007)),
                  std::string(one.lossVerdict) == "broken");
    }
}

// Rule 9 for the untouched copy, with runs of a holder (holderRunsStore) beyond the pair: KXP_Score_30 made
// a copy of KXP_Score_35 (the later entry). The holder just before the made copy, its last run touching it:
// every run counts against the made copy, all but the last against the untouched one. Three runs (four
// against three) with no key between: no key stands on the untouched copy's side, so it is not real; four
// runs (five against four): both take more than three, and the keys between, none on either side, decide
// nothing. The loss is excused, as the player reads it. With KXP_Score_20 between the holder and the pair and
// two untouched keys between (`_31`, `_32`, on the untouched copy's side), three runs: six against four, both
// more than three, and the two keys between decide for the untouched copy: its loss is broken, and the
// player keeps it. With two runs (the last touching the made copy), KXP_Score_31 on the untouched copy's side
// and KXP_Score_32 moved to KXP_Score_42 on the made copy's: four against three, one key between on each
// side, but the untouched copy takes at most three, so it is real: its loss is broken.
TEST(FirstSentences, KeysBetweenNameTheUntouchedCopyRealOnlyWithOneOnItsSide) {
    struct Case {
        const char* name;
        std::vector<int> numbers;
        int runs;
        int moved;            // the number whose key's tens digit is made `4` (0: none)
        const char* verdict;  // of KXP_Score_35 lost
    };
    const std::vector<Case> cases{
        {"three runs against the made copy, no key between", {30, 35, 60}, 3, 0, "excused"},
        {"both more than three, no key between", {30, 35, 60}, 4, 0, "excused"},
        {"both more than three, two keys between on the untouched copy's side", {20, 30, 31, 32, 35, 60}, 3, 0,
         "broken"},
        {"one key between on each side, the untouched copy taking three", {30, 31, 32, 35, 60}, 2, 32, "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        StoreCase made = holderRunsStore(one.numbers, one.runs);
        const std::size_t copy = std::find(one.numbers.begin(), one.numbers.end(), 30) - one.numbers.begin() + 1;
        const std::size_t own = std::find(one.numbers.begin(), one.numbers.end(), 35) - one.numbers.begin() + 1;
        change(made, static_cast<long>(copy), keyByte(made, copy) + 11, '5');
        if (one.moved != 0) {
            const std::size_t moved =
                std::find(one.numbers.begin(), one.numbers.end(), one.moved) - one.numbers.begin() + 1;
            change(made, static_cast<long>(moved), keyByte(made, moved) + 10, '4');
        }
        const CaseView view = CaseJudge::view(made);
        ASSERT_EQ(view.damaged.substr(placesOf(made)[copy].key, 12), "KXP_Score_35");
        expectCopyLossVerdicts(made, made.entries[copy].first, made.entries[own].first, one.verdict,
                               "first.first-lines-take-no-whole-entry");
        std::string detail;
        EXPECT_NE(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), "broken") << detail;
        const auto found = view.read.find("KXP_Score_35");
        EXPECT_EQ(found != view.read.end() && shapes::sameValue(found->second, integer(35007)),
                  std::string(one.verdict) == "broken");
        EXPECT_EQ(found == view.read.end(), std::string(one.verdict) == "excused");
    }
}

// Rule 9's chance: KXP_Item_count_13 read twice (another key made a copy of it, a key between moved to the
// copy's side), the last line made to confirm one byte of a change (three bits, so no flipped bit repairs
// it). Where that byte lies in the untouched copy's key and the keys between do not decide, the reader may
// take the untouched copy for the damaged one: the made copy's value read for it is excused, and so are a
// key never written and a key holding a line end read beside it. Where the checksum names no byte (as
// written), a byte of the untouched entry's value, or where three untouched keys between decide, each is
// broken; so is another value read for it.
TEST(FirstSentences, RuleNineChanceOnlyWhereAByteOfTheUntouchedKeyMakesTheChecksumWhole) {
    enum class Confirm { Nothing, UntouchedKey, UntouchedValue };
    struct Case {
        const char* name;
        std::vector<int> numbers;  // KXP_Item_count_<n>
        std::size_t made, mover;   // the entry made a copy of KXP_Item_count_13, and the key between moved
        std::size_t moverByte;
        char moverTo;
        Confirm confirm;
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"the issue's store, a byte of the untouched key", {13, 16, 19}, 2, 1, 1, '\x1b', Confirm::UntouchedKey,
         "excused"},
        {"the key between in order between the pair's neighbours, a byte of the untouched key",
         {10, 13, 16, 19, 22}, 3, 2, 16, '2', Confirm::UntouchedKey, "excused"},
        {"the issue's store, no byte", {13, 16, 19}, 2, 1, 1, '\x1b', Confirm::Nothing, "broken"},
        {"the issue's store, a byte of the untouched value", {13, 16, 19}, 2, 1, 1, '\x1b', Confirm::UntouchedValue,
         "broken"},
        {"three untouched keys between decide, a byte of the untouched key", {13, 14, 15, 16, 17, 19}, 5, 3, 1,
         '\x1b', Confirm::UntouchedKey, "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        std::size_t real = 0;
        StoreCase made = countsWithAMovedKey(one.numbers, one.made, one.mover, one.moverByte, one.moverTo, real);
        CaseView view = CaseJudge::view(made);
        const Placed untouched = placesOf(made)[real];
        std::string other = view.damaged;
        if (one.confirm == Confirm::UntouchedKey) {
            other[untouched.key + 16] = '8';  // `3` (0x33) made `8` (0x38)
            confirmBytes(view, other);
        } else if (one.confirm == Confirm::UntouchedValue) {
            other[untouched.value] = '7';  // `9` (0x39) made `7` (0x37)
            confirmBytes(view, other);
        }
        // The chance's reading: the made copy's own key lost, the moved key read with its own value, and
        // KXP_Item_count_13 read with the made copy's value.
        std::string moved = made.entries[one.mover].first;
        moved[one.moverByte] = one.moverTo;
        view.read = written(made);
        view.read.erase(made.entries[one.made].first);
        view.read.erase(made.entries[one.mover].first);
        view.read[moved] = made.entries[one.mover].second;
        view.read["KXP_Item_count_13"] = made.entries[one.made].second;
        std::string detail;
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), one.verdict) << detail;
        EXPECT_EQ(verdictOf("first.unwritten-key-from-damaged-entry", view, &detail), "holds") << detail;
        // A key never written, and one holding a line end, read beside the chance.
        view.read["KXP_Zz"] = integer(1);
        EXPECT_EQ(verdictOf("first.unwritten-key-from-damaged-entry", view, &detail), one.verdict) << detail;
        view.read.erase("KXP_Zz");
        view.read["KXP_Z\nz"] = integer(1);
        EXPECT_EQ(verdictOf("first.no-key-with-line-end", view, &detail), one.verdict) << detail;
        view.read.erase("KXP_Z\nz");
        // A value that no copy holds: broken.
        view.read["KXP_Item_count_13"] = integer(5);
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), "broken") << detail;
    }
}

// The limits hold but for the promise's chances, rule 9's among them. The checker's case (seed 20261235,
// case 7155503, shrunk, drawn before the header damage joined the list: `--damage` every name but
// `header` draws it again): a store of first-lines values, KXP_Inventory_18 made a copy of KXP_Inventory_43
// and KXP_Inventory_35 moved to KXP_Inventory_45, on the copy's side. One changed byte in the untouched
// KXP_Inventory_43's key (offset 153) makes the checksum whole, and the keys between do not decide: the
// player reads it with the made copy's value (excused), as it may a key holding a line end beside it. With
// the checksum made that of the damaged bytes, which names no byte of that key, the same reading is broken.
TEST(FirstSentences, LimitsExcuseRuleNinesChance) {
    for (const bool chance : {true, false}) {
        SCOPED_TRACE(chance ? "as the checker drew it" : "the checksum naming no byte");
        StoreCase made = store({{"KXP_Inventory_18", integer(-561958)},
                                {"KXP_Inventory_301767", kxcheck::text("")},
                                {"KXP_Inventory_35", integer(50252)},
                                {"KXP_Inventory_39", integer(74332)},
                                {"KXP_Inventory_43", integer(36253)}},
                               Format::First, Shape::FirstLines);
        change(made, 0, keyByte(made, 0) + 14, '4');
        change(made, 0, keyByte(made, 0) + 15, '3');
        change(made, 2, keyByte(made, 2) + 14, '4');
        CaseView view = CaseJudge::view(made);
        ASSERT_EQ(view.written,
                  "KXUserDefaults 1\ni 16 7\nKXP_Inventory_18-561958\ns 20 0\nKXP_Inventory_301767\ni 16 5\n"
                  "KXP_Inventory_3550252\ni 16 5\nKXP_Inventory_3974332\ni 16 5\nKXP_Inventory_4336253\n"
                  "end 5 5c9a3fc1\n");
        const std::size_t untouchedKey = placesOf(made)[4].key;  // offset 153 lies in its 16 bytes
        ASSERT_TRUE(untouchedKey <= 153 && 153 < untouchedKey + 16);
        if (!chance) {
            confirmBytes(view, view.damaged);
        }
        // The player's reading of the checker's case.
        ASSERT_TRUE(shapes::sameValue(view.read.at("KXP_Inventory_43"), integer(-561958)));
        std::string detail;
        const char* verdict = chance ? "excused" : "broken";
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), verdict) << detail;
        EXPECT_EQ(verdictOf("first.no-other-value", view, &detail), verdict) << detail;
        view.read["KXP_Z\nz"] = integer(1);
        EXPECT_EQ(verdictOf("first.text-brings-no-key-with-line-end", view, &detail), verdict) << detail;
        view.read.erase("KXP_Z\nz");
        // A value no copy holds: broken.
        view.read["KXP_Inventory_43"] = integer(5);
        EXPECT_EQ(verdictOf("first.first-lines-take-no-whole-entry", view, &detail), "broken") << detail;
    }
}

// A store of 200 entries (about 7 KB), with strings whose bytes a flipped bit keeps whole.
StoreCase flipStore() {
    std::vector<std::pair<std::string, Value>> entries;
    for (int n = 1000; n < 1200; ++n) {
        entries.emplace_back("KXP_Score_" + std::to_string(n), text("value " + std::to_string(n * 7)));
    }
    return store(entries);
}

// One flipped bit whose checksum another flipped bit with one other hex digit matches, reading the file
// whole, is excused where the file is read as it is; a bit whose nearest such partner is two digits
// apart, read otherwise than written, is broken, and so is either read otherwise than as it is.
TEST(FirstSentences, FlipExcusedOnlyWhereAnotherBitWithOneOtherDigitReadsWhole) {
    StoreCase base = flipStore();
    const std::string bytes = base.written();
    std::size_t lastLine = 0;
    const std::vector<Placed> placed = base.places(lastLine);
    const std::vector<std::uint32_t> effects = shapes::bitEffects(lastLine);
    // Whole with that bit flipped: entries one after another up to the last line, as many as its count.
    const auto readsWhole = [&](std::size_t bit) {
        std::string flipped = bytes;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        std::size_t pieces = 0;
        for (std::size_t at = shapes::kHeader; at < lastLine; ++pieces) {
            const auto entry = shapes::firstEntryAt(flipped, at, lastLine);
            if (!entry) {
                return false;
            }
            at = entry->end;
        }
        return pieces == placed.size();
    };
    // Per bit, the fewest hex digits in which another bit reading the file whole differs from it: equal
    // effects once those digits are masked.
    std::vector<int> partnerDigits(effects.size(), 9);
    for (std::uint32_t digits = 1; digits < 256; ++digits) {
        const int masked = __builtin_popcount(digits);
        if (masked > 2) {
            continue;
        }
        std::uint32_t mask = 0;
        for (int nibble = 0; nibble < 8; ++nibble) {
            mask |= (digits >> nibble) & 1u ? 0xfu << (4 * nibble) : 0u;
        }
        std::vector<std::pair<std::uint32_t, std::size_t>> sorted;
        for (std::size_t bit = shapes::kHeader * 8; bit < effects.size(); ++bit) {
            sorted.emplace_back(effects[bit] & ~mask, bit);
        }
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t from = 0, to = 0; from < sorted.size(); from = to) {
            for (to = from + 1; to < sorted.size() && sorted[to].first == sorted[from].first; ++to) {
            }
            for (std::size_t a = from; a < to; ++a) {
                for (std::size_t b = from; b < to; ++b) {
                    if (a != b && partnerDigits[sorted[a].second] > masked && readsWhole(sorted[b].second)) {
                        partnerDigits[sorted[a].second] = masked;
                    }
                }
            }
        }
    }
    // A bit of a value's bytes with a partner one other digit apart, and one whose nearest partner is two
    // digits apart (just outside the exception).
    std::size_t paired = std::string::npos, alone = std::string::npos;
    for (const Placed& entry : placed) {
        for (std::size_t bit = entry.value * 8; bit < (entry.end - 1) * 8; ++bit) {
            std::size_t& found = partnerDigits[bit] == 1 ? paired : partnerDigits[bit] == 2 ? alone : bit;
            if (found == std::string::npos && readsWhole(bit)) {
                found = bit;
            }
        }
    }
    ASSERT_NE(paired, std::string::npos);
    ASSERT_NE(alone, std::string::npos);
    for (const std::size_t bit : {paired, alone}) {
        StoreCase made = base;
        const std::size_t at = bit / 8;
        const auto in = std::upper_bound(placed.begin(), placed.end(), at,
                                         [](std::size_t place, const Placed& entry) { return place < entry.start; }) -
                        1;
        flip(made, in - placed.begin(), at - in->start, static_cast<std::uint8_t>(1u << (bit % 8)));
        CaseView view = CaseJudge::view(made);
        view.read = *shapes::firstEntriesBetween(view.damaged, shapes::kHeader, view.lastLine);  // read as it is
        std::string detail;
        EXPECT_EQ(verdictOf("first.flip-read-as-written", view, &detail), bit == paired ? "excused" : "broken")
            << "bit " << bit << ": " << detail;
        // Not read as it is (an entry lost): broken for either bit.
        view.read.erase(view.read.begin());
        EXPECT_EQ(verdictOf("first.flip-read-as-written", view, &detail), "broken") << "bit " << bit << ": " << detail;
    }
}

} // namespace

// The last line found from the file's end: `end ` with no line end after it but the file's last byte,
// else the one such place whose `end ` has one byte changed where the rest of the line reads as a last
// line's (the count's digits, a space, eight lower-case hex digits and the line end closing the file);
// the file's end where none is found.
TEST(FirstSentences, LastLineFoundFromTheFilesEnd) {
    const std::string entries = "KXUserDefaults 1\nb 5 1\nKXP_A1\n";
    const std::size_t at = entries.size();
    struct Case {
        const char* tail;  // the bytes after the entries
        std::size_t place; // where the last line is found, from the entries' end (npos: the file's end)
    };
    constexpr std::size_t fileEnd = std::string::npos;
    const std::vector<Case> cases{
        {"end 1 0123abcd\n", 0},
        {"end 1 0123ABCD\n", 0},             // `end ` as it stands asks nothing of the rest
        {"end 1 0123abcd", 0},                // nor a line end closing it
        {"end 1\n0 0123abcd\n", fileEnd},    // a line end between
        {"end 1 0123abcd\nend ", 15},         // the last, with none after
        {"enX 1 0123abcd\n", 0},              // one changed byte, the rest a last line's
        {"eXd 12 0123abcd\n", 0},
        {"Xnd 4096 ffffffff\n", 0},
        {"\nnd 1 0123abcd\n", 0},            // changed to a line end: none after those four bytes
        {"en\n 1 0123abcd\n", 0},
        {"end51 0123abcd\n", 0},              // its space changed to a digit, the count `1` after it
        {"enX 007 0123abcd\n", 0},            // digits, whatever they are
        {"eXX 1 0123abcd\n", fileEnd},        // two bytes changed
        {"enX 1\n0 0123abcd\n", fileEnd},    // a line end between
        {"enX 1 0123abcd", fileEnd},          // no line end closing it
        {"enX x 0123abcd\n", fileEnd},        // a count that is no digit
        {"enX 1a 0123abcd\n", fileEnd},       // a count with a byte that is no digit
        {"enX -1 0123abcd\n", fileEnd},
        {"enX  0123abcd\n", fileEnd},         // no count
        {"enX 1 0123abcD\n", fileEnd},        // an upper-case checksum digit
        {"enX 1 0123ABCD\n", fileEnd},
        {"enX 1 0123abcg\n", fileEnd},        // a checksum digit that is no hex digit
        {"enX 1 0123abc\n", fileEnd},         // seven checksum digits
        {"enX 1 0123abcde\n", fileEnd},       // nine
        {"enX 1 0123abcd \n", fileEnd},       // a byte between the checksum and the line end
        {"enX 1 0123abcd\nx", fileEnd},       // the line end not the file's last byte
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.tail);
        const std::string bytes = entries + one.tail;
        EXPECT_EQ(shapes::firstLastLine(bytes), one.place == fileEnd ? bytes.size() : at + one.place);
    }
    const auto fields = shapes::lastLineFields(entries + "enX 12 0123abcd\n", at);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->count, 12u);
    EXPECT_EQ(fields->sum, 0x0123abcdu);
}
