// The first format's sentences judged on their own: for each, a case that meets its premises, where the
// player's reading holds (or is excused by the sentence's own exception) and a doctored reading that
// breaks the sentence (an untouched entry dropped, its value changed, a copy's value kept, a key never
// written added) is judged broken. A sentence loosened in the checker fails here.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/store_checker/StoreValues.h"
#include "tools/store_checker/lib/CaseJudge.h"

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

// The offset of an entry's last line end, of its key's first byte and of its value length's last digit.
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

struct Row {
    const char* name;          // what the row shows
    const char* sentence;
    std::function<StoreCase()> make;
    Verdict trueVerdict;       // the player's reading (Holds, or Excused by the sentence's own exception)
    // The doctored reading, from the player's, and the verdict it must get.
    std::function<void(Entries& read, const StoreCase& made)> doctor;
    Verdict doctoredVerdict;
    bool judgePlayer = true;   // false where the player's reading is a known fault: only the readings given are judged
    std::function<void(Entries& read, const StoreCase& made)> correct = nullptr;  // the right reading, where not the player's
};

std::vector<std::pair<std::string, Value>> plainStore() {
    return {{"KXP_Flag_12", boolean(true)},         {"KXP_Score_11", integer(321)}, {"KXP_Score_5", integer(7)},
            {"KXP_Score_57", integer(12)},        {"KXP_World", text("World Lock:0;Arena:1")}};
}

std::vector<std::pair<std::string, Value>> noteStore() {
    return {{"KXP_Character_1", text("abcdefghij")}, {"KXP_Character_2", text("ab\ncd\nef")},
            {"KXP_Character_3", integer(44)},         {"KXP_Character_4", text("x\ny")}};
}

// The store of the loss where an untouched entry between two damaged ones went: the second entry's key
// length 22 -> 29 (running over the next first line), its last line end and the fourth's changed.
StoreCase betweenTwoDamaged() {
    StoreCase made = store({{"KXP_A", integer(7)},
                            {"KXP_Flag_595118cmrtvtx", boolean(true)},
                            {"KXP_Flag_611302", boolean(true)},
                            {"KXP_Flag_642144prpovvh", boolean(false)},
                            {"KXP_Flag_666417", text("r ")}});
    change(made, 1, 3, '9');
    change(made, 1, lineEnd(made, 1), ' ');
    change(made, 3, lineEnd(made, 3), 'b');
    return made;
}

// The store of the lost note: a key length 20 -> 70 ending where a later first line ends, and that
// entry's last line end changed.
StoreCase noteAfterGrownKey() {
    StoreCase made = store({{"KXP_Inventory_863666", integer(1492510)},
                            {"KXP_Inventory_888097", text("5(R!ZGVy\nUvJMWKO\nCv9K?\n47zy")},
                            {"KXP_Inventory_902333", text("H?4U\nlrHrGfjxU")},
                            {"KXP_Inventory_916924", boolean(true)},
                            {"KXP_Inventory_918625", text("1j9._!2J,l\nBlg18\nW,_\nhq2yzuUP")},
                            {"KXP_Inventory_935179", integer(13203189674676)}},
                           Format::First, Shape::Notes);
    change(made, 1, 2, '7');
    change(made, 3, lineEnd(made, 3), 'c');
    return made;
}

// A string whose last line end changed, before a note of 20 bytes: its value length 10 -> 30 (one
// digit) reaches exactly over the note, so rule 7 holds.
StoreCase ruleSeven(bool lineEndDamaged) {
    StoreCase made = store({{"KXP_Character_1", integer(5)},
                            {"KXP_Character_2", text("abcdefghij")},
                            {"KXP_B", text("ab\ncdefg")},
                            {"KXP_Character_4", integer(8)}},
                           Format::First, Shape::Notes);
    if (lineEndDamaged) {
        change(made, 1, lineEnd(made, 1), 'x');
    } else {
        change(made, 1, valueByte(made, 1) + 2, '\n');
    }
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
             DamageOp op;
             op.anchor = 1;
             op.offset = keyByte(made, 1) + 4;
             op.mask = 0x04;
             made.ops.push_back(op);
             return made;
         },
         Verdict::Holds, setValue("KXP_Flag_12", boolean(false)), Verdict::Broken},
        {"the last line alone; a key never written breaks it", "first.last-line-alone",
         [] {
             StoreCase made = store(plainStore());
             change(made, 5, 9, 'g');
             return made;
         },
         Verdict::Holds, setValue("KXP_Zz", integer(1)), Verdict::Broken},
        {"a damaged value; an untouched entry's value changed breaks it", "first.no-other-value",
         [] {
             StoreCase made = store(plainStore());
             change(made, 4, valueByte(made, 4), 'Q');
             change(made, 4, valueByte(made, 4) + 1, 'R');
             return made;
         },
         Verdict::Holds, setValue("KXP_Score_11", integer(322)), Verdict::Broken},
        {"a damaged value; a key holding a line end breaks it", "first.no-key-with-line-end",
         [] {
             StoreCase made = store(plainStore());
             change(made, 4, valueByte(made, 4), 'Q');
             return made;
         },
         Verdict::Holds, setValue("KXP_Score\n11", integer(3)), Verdict::Broken},
        {"a changed key byte reads its own key changed; a key from nowhere breaks it",
         "first.unwritten-key-from-damaged-entry",
         [] {
             StoreCase made = store(plainStore());
             change(made, 1, keyByte(made, 1) + 11, '9');
             return made;
         },
         Verdict::Holds, setValue("KXP_Zz", integer(1)), Verdict::Broken},
        {"an untouched entry dropped breaks it", "first.plain-entry-kept",
         [] {
             StoreCase made = store(plainStore());
             change(made, 1, keyByte(made, 1) + 11, '9');
             return made;
         },
         Verdict::Holds, drop("KXP_Score_5"), Verdict::Broken},
        {"a key matched whole: KXP_Score_56 made by damage excuses no loss of KXP_Score_5", "first.plain-entry-kept",
         [] {
             StoreCase made = store(plainStore());
             change(made, 3, keyByte(made, 3) + 11, '6');
             return made;
         },
         Verdict::Holds, drop("KXP_Score_5"), Verdict::Broken},
        {"a changed byte made another entry's key its key: its loss is excused", "first.plain-entry-kept",
         [] {
             StoreCase made = store({{"KXP_Flag_12", boolean(true)},
                                     {"KXP_Score_5", integer(7)},
                                     {"KXP_Score_6", integer(9)},
                                     {"KXP_World", text("World1")}});
             change(made, 2, keyByte(made, 2) + 10, '5');
             return made;
         },
         Verdict::Holds, drop("KXP_Score_5"), Verdict::Excused, true,
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Score_6");
         }},
        {"an untouched entry between two damaged ones is kept (the player loses it until mended)",
         "first.plain-entry-kept", betweenTwoDamaged, Verdict::Holds, drop("KXP_Flag_611302"), Verdict::Broken, false,
         asWritten},
        {"a note beside one changed value byte is kept; dropped breaks it", "first.note-kept",
         [] {
             StoreCase made = store(noteStore(), Format::First, Shape::Notes);
             change(made, 0, valueByte(made, 0) + 3, 'Z');
             return made;
         },
         Verdict::Holds, drop("KXP_Character_2"), Verdict::Broken},
        {"a note's value changed breaks it", "first.note-kept",
         [] {
             StoreCase made = store(noteStore(), Format::First, Shape::Notes);
             change(made, 2, valueByte(made, 2), '5');
             return made;
         },
         Verdict::Holds, setValue("KXP_Character_4", text("x\nz")), Verdict::Broken},
        {"the note after a key length grown 20 -> 70 is kept (the player loses it until mended)", "first.note-kept",
         noteAfterGrownKey, Verdict::Holds, drop("KXP_Inventory_918625"), Verdict::Broken, false,
         [](Entries& read, const StoreCase& made) {
             read = written(made);
             read.erase("KXP_Inventory_888097");
             read.erase("KXP_Inventory_916924");
         }},
        {"rule 7: a string whose last line end changed reaches over the note with one digit: its loss excused",
         "first.note-kept", [] { return ruleSeven(true); }, Verdict::Excused, asWritten, Verdict::Holds},
        {"rule 7 counts the last line end: with the damage in the value, the note is kept", "first.note-kept",
         [] { return ruleSeven(false); }, Verdict::Holds, drop("KXP_B"), Verdict::Broken},
        {"rule 7 holds: the note read as its own entry breaks it", "first.note-lost-by-rule-7",
         [] { return ruleSeven(true); }, Verdict::Holds, asWritten, Verdict::Broken},
        {"lines shaped as first lines: a key holding a line end breaks it", "first.text-brings-no-key-with-line-end",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\nb 2 1\nxy")}, {"KXP_B", integer(4)}, {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 1, valueByte(made, 1), '9');
             return made;
         },
         Verdict::Holds, setValue("KXP_\nB", integer(4)), Verdict::Broken},
        {"lines shaped as first lines take no whole entry: one dropped breaks it", "first.first-lines-take-no-whole-entry",
         [] {
             StoreCase made = store({{"KXP_A", text("s 3 900\ni 2 44\nxy")}, {"KXP_B", integer(4)}, {"KXP_C", boolean(true)}},
                                    Format::First, Shape::FirstLines);
             change(made, 2, valueByte(made, 2), '0');
             return made;
         },
         Verdict::Holds, drop("KXP_B"), Verdict::Broken},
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
         Verdict::Holds, setValue("KXP_D", boolean(false)), Verdict::Broken},
        {"a file cut short keeps every entry before the cut; one dropped breaks it", "first.damaged-file-keeps-entries",
         [] {
             return damagedBy(store(plainStore()), DamageOp::Type::Cut, 3, 4, 0);
         },
         Verdict::Holds, drop("KXP_Score_11"), Verdict::Broken},
        {"a zeroed run keeps every other entry; one's value changed breaks it", "first.damaged-file-keeps-entries",
         [] {
             return damagedBy(store(plainStore()), DamageOp::Type::Zero, 2, 3, 6);
         },
         Verdict::Holds, setValue("KXP_World", text("World")), Verdict::Broken},
        {"the current format: a zeroed run keeps every other entry; one dropped breaks it",
         "current.damaged-file-keeps-entries",
         [] {
             return damagedBy(store(plainStore(), Format::Current), DamageOp::Type::Zero, 2, 3, 6);
         },
         Verdict::Holds, drop("KXP_Flag_12"), Verdict::Broken},
    };
}

const char* verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Unmet:
        return "unmet";
    case Verdict::Holds:
        return "holds";
    case Verdict::Excused:
        return "excused";
    case Verdict::Broken:
        return "broken";
    }
    return "?";
}

TEST(FirstSentences, EachSentenceHoldsOnTheTrueReadingAndBreaksOnADoctoredOne) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const StoreCase made = row.make();
        CaseView view = CaseJudge::view(made);
        const Sentence& judged = sentence(row.sentence);
        if (row.correct) {
            row.correct(view.read, made);
        }
        if (row.judgePlayer || row.correct) {
            const Judgement truth = CaseJudge::judge(judged, view);
            EXPECT_STREQ(verdictName(truth.verdict), verdictName(row.trueVerdict)) << truth.detail;
        }
        row.doctor(view.read, made);
        const Judgement doctored = CaseJudge::judge(judged, view);
        EXPECT_STREQ(verdictName(doctored.verdict), verdictName(row.doctoredVerdict)) << doctored.detail;
    }
}

TEST(FirstSentences, EverySentenceHasARow) {
    std::vector<std::string> covered;
    for (const Row& row : rows()) {
        covered.push_back(row.sentence);
    }
    for (const Sentence& one : firstSentences()) {
        EXPECT_NE(std::find(covered.begin(), covered.end(), one.name), covered.end()) << one.name;
    }
}

} // namespace
