#pragma once

#include <string>
#include <vector>

// One record of the progress texts of the score, lock-state and checkpoint stores: "name:values",
// records joined by ';'. A name without ':' or ';' is written as it is, as every earlier version
// wrote each name it saved. A name holding either is written with '%', ':' and ';' as "%25", "%3A"
// and "%3B", and its record ends in the mark ":%" after the values; only a record with that mark has
// its name decoded. Earlier versions never wrote such a record, so every text they stored reads as
// before.
class KXPStoredRecord {
public:
    // The record of a name and its values (which hold neither ':' nor ';').
    static std::string write(const std::string& name, const std::string& values);
    // Splits a record (a piece between ';') into its name, up to the first ':' and decoded when the
    // record carries the mark, and its values, after that ':' up to the next ':' or the end (empty
    // when the record holds no ':').
    static void read(const std::string& record, std::string& name, std::string& values);
    // The records of a stored text: its non-empty pieces between ';', in order.
    static std::vector<std::string> records(const std::string& text);
};
