// kx-store-checker: draws random progress stores of both formats, damages them, reads them back as the
// player does, and judges every sentence of the store's document whose premises the case meets. A
// broken sentence is reported with its name, the seed and case that rebuild it, and the store's bytes
// (shrunk to the fewest entries that still break it), and the run exits 1. The last line says how many
// sentences were judged (their premises met at least once), and "held" only of those.
//
//   kx-store-checker [--seed N] [--from N] [--count N] [--threads N] [--format current,first]
//                    [--shape plain,notes,entry-text,first-lines]
//                    [--damage bytes,per-entry,flip,last-line,insert,zero,cut,lengths,copy-voters,header,
//                              last-line-edit]
//                    [--entries MIN[-MAX]] [--reports N] [--quiet] [--minimums] [--help]
// A value follows its option as the next argument, or joined to it by '=' (`--count=10`); an option that takes
// none is refused with a value so joined.
// A number that is not a whole number (or out of range, a count of 0 and `--entries 5-3` among them), or a
// name a list does not take, is refused with one line naming the option, what it takes and the value as
// given, and exit 2; so is --damage last-line-edit alone with --format current alone (that damage is the format
// before's: alone, it draws only stores of that format). --help prints every option with its default on
// standard output and exits 0; an unknown option is named in one line on standard error, one missing its value with what it takes, the
// usage after it, and exits 2. With --minimums (CI's run), a sentence whose premises fewer cases met than its stated
// minimum (or fewer cases of a damage drawn to test it) fails the run, with one line naming it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/store_checker/lib/CaseDrawer.h"
#include "tools/store_checker/lib/CaseJudge.h"

namespace {

using namespace kxcheck;

// The most cases one run takes: a million million, about 18 days on 256 threads at the 2,500 cases a
// second one thread judges; --from and the count together stay far below where a case index wraps.
constexpr std::uint64_t kMostCases = 1000000000000ull;

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t from = 0;
    std::uint64_t count = 10000;
    unsigned threads = 1;
    std::size_t reports = 1;
    bool quiet = false;
    bool minimums = false;
    DrawOptions draw;
    std::string drawArguments;  // the options that shape the draws, repeated in a reproducer
};

// The case's own seed: the same for a seed and case index whatever the threads.
std::uint64_t caseSeed(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t x = seed * 0x9e3779b97f4a7c15ull + index + 0x632be59bd9b4e019ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::string escaped(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\%03o", c);
            out += code;
        }
    }
    return out + "\"";
}

// The case with as few untouched entries as still break the sentence.
Verdict verdictOf(const StoreCase& store, const Sentence& sentence) {
    return CaseJudge::judge(sentence, CaseJudge::view(store)).verdict;
}

StoreCase shrink(const StoreCase& store, const Sentence& sentence) {
    StoreCase best = store;
    std::size_t tries = 0;
    for (std::size_t chunk = best.entries.size() / 2; chunk >= 1 && tries < 400; chunk = chunk / 2) {
        for (std::size_t at = 0; at < best.entries.size() && tries < 400;) {
            std::vector<Touch> touches;
            best.damaged(touches);
            std::vector<std::size_t> dropped;
            for (std::size_t index = at; index < best.entries.size() && dropped.size() < chunk; ++index) {
                const bool needed = !touches[index].untouched() || static_cast<long>(index) == best.holder ||
                                    best.entries[index].first == best.copyKey;
                if (!needed) {
                    dropped.push_back(index);
                }
            }
            if (dropped.empty() || best.entries.size() - dropped.size() < 1) {
                break;
            }
            ++tries;
            const StoreCase smaller = best.without(dropped);
            if (verdictOf(smaller, sentence) == Verdict::Broken) {
                best = smaller;
            } else {
                at = dropped.back() + 1;
            }
        }
        if (chunk == 1) {
            break;
        }
    }
    return best;
}

constexpr std::size_t kDamages = static_cast<std::size_t>(Damage::LastLineEdit) + 1;

struct Tally {
    std::vector<std::uint64_t> held, excused, broken;
    std::vector<std::uint64_t> metByDamage;  // per sentence, per damage: cases that met its premises
    std::uint64_t cases[2] = {0, 0};
    explicit Tally(std::size_t sentences)
        : held(sentences), excused(sentences), broken(sentences), metByDamage(sentences * kDamages) {}
    void add(const Tally& other) {
        for (std::size_t n = 0; n < held.size(); ++n) {
            held[n] += other.held[n];
            excused[n] += other.excused[n];
            broken[n] += other.broken[n];
        }
        for (std::size_t n = 0; n < metByDamage.size(); ++n) {
            metByDamage[n] += other.metByDamage[n];
        }
        cases[0] += other.cases[0];
        cases[1] += other.cases[1];
    }
};

// A number as people write it, its digits in groups of three: 1,000,000.
std::string grouped(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// Whether the whole of a text reads as a whole number within [low, high], put in `number`.
bool readWhole(const std::string& text, std::uint64_t low, std::uint64_t high, std::uint64_t& number) {
    number = 0;
    bool good = !text.empty() && text.size() <= 20;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (number > (UINT64_MAX - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
    }
    return good && number >= low && number <= high;
}

// What a value of a number option is, with its bounds.
std::string wholeNumberOf(std::uint64_t low, std::uint64_t high) {
    return "a whole number from " + grouped(low) + " to " + grouped(high);
}

// The most entries --entries takes, for either bound.
constexpr std::uint64_t kMostEntries = 1000000;

// What --entries takes: one bound, or two in order.
std::string entriesValue() {
    return "MIN or MIN-MAX, whole numbers from 1 to " + grouped(kMostEntries) + " with MAX not below MIN";
}

// A refused value: one line naming the option, what it takes and the value as given, and exit 2 (a run that
// silently reads "abc" as 0 would report success for nothing).
[[noreturn]] void refuse(const std::string& option, const std::string& wanted, const std::string& text) {
    std::fprintf(stderr, "kx-store-checker: %s wants %s, not '%s'\n", option.c_str(), wanted.c_str(), text.c_str());
    std::exit(2);
}

// A whole number from the whole of an option's value, within [low, high]; else refused.
std::uint64_t wholeNumber(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high) {
    std::uint64_t number = 0;
    if (!readWhole(text, low, high, number)) {
        refuse(option, wholeNumberOf(low, high), text);
    }
    return number;
}

template <typename T>
std::string joined(const std::vector<T>& items, const char* (*name)(T)) {
    std::string text;
    for (T item : items) {
        text += (text.empty() ? "" : ",") + std::string(name(item));
    }
    return text;
}

// What a list option takes: its names.
template <typename T>
std::string listOf(const std::vector<T>& all, const char* (*name)(T)) {
    return "one or more of " + joined(all, name) + " (separated by commas)";
}

// The names of an option's list, separated by commas; a name it does not know is refused with one line
// naming the option and every name it takes, and exit 2.
template <typename T>
std::vector<T> parseList(const std::string& option, const std::string& text, const std::vector<T>& all,
                         const char* (*name)(T)) {
    std::vector<T> chosen;
    const std::string list = text + ",";
    for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
        const std::string word = list.substr(at, comma - at);
        const auto known = std::find_if(all.begin(), all.end(), [&](T item) { return word == name(item); });
        if (known == all.end()) {
            refuse(option, listOf(all, name), word);
        }
        chosen.push_back(*known);
    }
    return chosen;
}

// The bounds of a number option's value.
struct Bounds {
    std::uint64_t low, high;
};

Bounds boundsOf(const std::string& option) {
    if (option == "--seed") {
        return {0, UINT64_MAX};
    }
    if (option == "--from") {
        return {0, UINT64_MAX / 2};
    }
    if (option == "--count") {
        return {1, kMostCases};  // a count of 0 would judge nothing and report every sentence held
    }
    if (option == "--threads") {
        return {1, 256};
    }
    return {0, 1000000};  // --reports
}

// What an option that takes a value wants, as its refusals say it.
std::string valueOf(const std::string& option) {
    const DrawOptions all;
    if (option == "--format") {
        return listOf(all.formats, &formatName);
    }
    if (option == "--shape") {
        return listOf(all.shapes, &shapeName);
    }
    if (option == "--damage") {
        return listOf(all.damages, &damageName);
    }
    if (option == "--entries") {
        return entriesValue();
    }
    const Bounds bounds = boundsOf(option);
    return wholeNumberOf(bounds.low, bounds.high);
}

// Every option with its default, read from the defaults themselves.
std::string usage() {
    const Options defaults;
    const DrawOptions& draw = defaults.draw;
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    return "usage: kx-store-checker [option ...]  (defaults in brackets; a value follows its option, or joins it\n"
           "       after '=': --count 10, --count=10)\n"
           "  --seed N              the run's seed [" + number(defaults.seed) + "]\n"
           "  --from N              the first case's index [" + number(defaults.from) + "]\n"
           "  --count N             cases, 1 to " + grouped(kMostCases) + " [" + number(defaults.count) + "]\n"
           "  --threads N           threads, 1 to 256 [" + number(defaults.threads) + "]\n"
           "  --format LIST         of " + joined(draw.formats, &formatName) + " [all]\n"
           "  --shape LIST          of " + joined(draw.shapes, &shapeName) + " [all]\n"
           "  --damage LIST         of " + joined(draw.damages, &damageName) + " [all]\n"
           "  --entries MIN[-MAX]   the bounds of a store's entries, most drawn 5 to 40 [" + number(draw.minEntries) + "-" +
           number(draw.maxEntries) + "]\n"
           "  --reports N           reproducers printed per broken sentence [" + number(defaults.reports) + "]\n"
           "  --quiet               only the rows of sentences broken or excused [off]\n"
           "  --minimums            fail where a sentence's premises were met less often than CI's minimum [off]\n"
           "  --help                this text, on standard output\n";
}

// False for an unknown option or one missing its value, named in one line on standard error; `help` set
// for --help. Every option's value is read the one way: the next argument, or what follows '=' in its own.
bool parseOptions(int argc, char** argv, Options& options, bool& help) {
    const DrawOptions defaults;
    for (int n = 1; n < argc; ++n) {
        std::string option = argv[n];
        const std::size_t equals = option.find('=');
        const bool joined = option.rfind("--", 0) == 0 && equals != std::string::npos;
        const std::string joinedValue = joined ? option.substr(equals + 1) : std::string();
        if (joined) {
            option.resize(equals);
        }
        static const std::vector<std::string> flags{"--help", "--quiet", "--minimums"};
        if (joined && std::find(flags.begin(), flags.end(), option) != flags.end()) {
            refuse(option, "no value", joinedValue);
        }
        if (option == "--help" || option == "-h") {
            help = true;
            return true;
        }
        if (option == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (option == "--minimums") {
            options.minimums = true;
            continue;
        }
        static const std::vector<std::string> valued{"--seed",   "--from",  "--count",   "--threads",
                                                     "--reports", "--format", "--shape", "--damage", "--entries"};
        if (std::find(valued.begin(), valued.end(), option) == valued.end()) {
            std::fprintf(stderr, "kx-store-checker: unknown option %s\n", argv[n]);
            return false;
        }
        if (!joined && n + 1 >= argc) {
            std::fprintf(stderr, "kx-store-checker: %s wants a value: %s\n", option.c_str(), valueOf(option).c_str());
            return false;
        }
        const std::string value = joined ? joinedValue : argv[++n];
        const auto number = [&](const Bounds& bounds) { return wholeNumber(option, value, bounds.low, bounds.high); };
        if (option == "--seed") {
            options.seed = number(boundsOf(option));
        } else if (option == "--from") {
            options.from = number(boundsOf(option));
        } else if (option == "--count") {
            options.count = number(boundsOf(option));
        } else if (option == "--threads") {
            options.threads = static_cast<unsigned>(number(boundsOf(option)));
        } else if (option == "--reports") {
            options.reports = number(boundsOf(option));
        } else if (option == "--format") {
            options.draw.formats = parseList<Format>(option, value, defaults.formats, &formatName);
        } else if (option == "--shape") {
            options.draw.shapes = parseList<Shape>(option, value, defaults.shapes, &shapeName);
        } else if (option == "--damage") {
            options.draw.damages = parseList<Damage>(option, value, defaults.damages, &damageName);
        } else if (option == "--entries") {
            // The value refused whole, with what it takes: `5-3` names its maximum as well as its minimum.
            const std::size_t dash = value.find('-');
            std::uint64_t low = 0, high = 0;
            const bool good = dash == std::string::npos
                                  ? readWhole(value, 1, kMostEntries, low) && readWhole(value, 1, kMostEntries, high)
                                  : readWhole(value.substr(0, dash), 1, kMostEntries, low) &&
                                        readWhole(value.substr(dash + 1), low, kMostEntries, high);
            if (!good) {
                refuse(option, entriesValue(), value);
            }
            options.draw.minEntries = low;
            options.draw.maxEntries = high;
        }
        if (option == "--format" || option == "--shape" || option == "--damage" || option == "--entries") {
            options.drawArguments += " " + option + " " + value;
        }
    }
    // last-line-edit damages only the format before: alone, beside the current format alone, it draws nothing.
    if (options.draw.damages == std::vector<Damage>{Damage::LastLineEdit} &&
        options.draw.formats == std::vector<Format>{Format::Current}) {
        std::fprintf(stderr, "kx-store-checker: --damage last-line-edit damages only the format before, not --format current\n");
        std::exit(2);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parseOptions(argc, argv, options, help) || help) {
        std::fputs(usage().c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    const std::vector<const Sentence*>& sentences = CaseJudge::sentences();
    const CaseDrawer drawer(options.draw);
    std::atomic<std::uint64_t> next{0};
    std::mutex lock;
    Tally total(sentences.size());
    std::vector<std::size_t> reported(sentences.size(), 0);
    const auto started = std::chrono::steady_clock::now();
    const auto work = [&]() {
        Tally tally(sentences.size());
        for (std::uint64_t done; (done = next.fetch_add(1)) < options.count;) {
            const std::uint64_t index = options.from + done;
            const StoreCase store = drawer.draw(caseSeed(options.seed, index));
            ++tally.cases[store.format == Format::Current ? 0 : 1];
            const CaseView view = CaseJudge::view(store);
            for (std::size_t sentence = 0; sentence < sentences.size(); ++sentence) {
                const Judgement judgement = CaseJudge::judge(*sentences[sentence], view);
                tally.held[sentence] += judgement.verdict == Verdict::Holds ? 1 : 0;
                tally.excused[sentence] += judgement.verdict == Verdict::Excused ? 1 : 0;
                tally.metByDamage[sentence * kDamages + static_cast<std::size_t>(store.damage)] +=
                    judgement.verdict == Verdict::Unmet ? 0 : 1;
                if (judgement.verdict != Verdict::Broken) {
                    continue;
                }
                ++tally.broken[sentence];
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (reported[sentence] >= options.reports) {
                        continue;
                    }
                    ++reported[sentence];
                }
                const StoreCase small = shrink(store, *sentences[sentence]);
                const CaseView smallView = CaseJudge::view(small);
                const Judgement again = CaseJudge::judge(*sentences[sentence], smallView);
                std::lock_guard<std::mutex> guard(lock);
                // "again" names the checker as it was started (argv[0]), so the line runs as printed.
                std::printf("BROKEN %s: %s\n  the document: %s\n  seed %llu case %llu (%s format, %s values, %s damage, "
                            "%zu entries; shrunk to %zu)\n  again: %s --seed %llu --from %llu --count 1%s\n",
                            sentences[sentence]->name, again.detail.c_str(), sentences[sentence]->text,
                            static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(index),
                            formatName(store.format), shapeName(store.shape), damageName(store.damage), store.entries.size(),
                            small.entries.size(), argv[0], static_cast<unsigned long long>(options.seed),
                            static_cast<unsigned long long>(index), options.drawArguments.c_str());
                std::printf("  written: %s\n  damaged: %s\n", escaped(smallView.written).c_str(),
                            escaped(smallView.damaged).c_str());
                std::fflush(stdout);
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        total.add(tally);
    };
    std::vector<std::thread> threads;
    for (unsigned n = 0; n < options.threads; ++n) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::uint64_t broken = 0, brokenSentences = 0, short_ = 0, judged = 0;
    for (std::size_t sentence = 0; sentence < sentences.size(); ++sentence) {
        broken += total.broken[sentence];
        brokenSentences += total.broken[sentence] > 0 ? 1 : 0;
        if (!options.quiet || total.broken[sentence] > 0 || total.excused[sentence] > 0) {
            std::printf("%-44s held %10llu  excused %8llu  broken %6llu\n", sentences[sentence]->name,
                        static_cast<unsigned long long>(total.held[sentence]),
                        static_cast<unsigned long long>(total.excused[sentence]),
                        static_cast<unsigned long long>(total.broken[sentence]));
        }
        const std::uint64_t met = total.held[sentence] + total.excused[sentence] + total.broken[sentence];
        judged += met > 0 ? 1 : 0;
        if (options.minimums && met < sentences[sentence]->ciMinimum) {
            ++short_;
            std::printf("TOO FEW %s: its premises met in %llu cases, fewer than its minimum %zu\n",
                        sentences[sentence]->name, static_cast<unsigned long long>(met), sentences[sentence]->ciMinimum);
        }
        for (const auto& [damage, minimum] : sentences[sentence]->damageMinimums) {
            const std::uint64_t byDamage = total.metByDamage[sentence * kDamages + static_cast<std::size_t>(damage)];
            if (options.minimums && byDamage < minimum) {
                ++short_;
                std::printf("TOO FEW %s: its premises met in %llu cases of %s damage, fewer than its minimum %zu\n",
                            sentences[sentence]->name, static_cast<unsigned long long>(byDamage), damageName(damage),
                            minimum);
            }
        }
    }
    // "Held" is said only of the sentences judged: a run whose cases met no sentence's premises proves nothing.
    const std::string all = std::to_string(sentences.size());
    std::string verdict = judged == 0 ? "none of " + all + " sentences judged"
                                      : std::to_string(judged) + " of " + all + " sentences judged, " +
                                            (brokenSentences > 0 ? std::to_string(brokenSentences) + " broken"
                                                                 : std::string("every one held"));
    if (short_ > 0) {
        verdict += "; " + std::to_string(short_) + " met fewer times than " + (short_ == 1 ? "its" : "their") +
                   " minimum";
    }
    if (judged == 0) {
        verdict += ": premises not met";
    } else if (judged < sentences.size()) {
        verdict += "; " + std::to_string(sentences.size() - judged) + " not judged: premises not met";
    }
    const std::uint64_t stores = total.cases[0] + total.cases[1];
    std::printf("%llu store%s (%llu current format, %llu first format), seed %llu from case %llu, %.1f s on %u "
                "thread%s: %s\n",
                static_cast<unsigned long long>(stores), stores == 1 ? "" : "s",
                static_cast<unsigned long long>(total.cases[0]), static_cast<unsigned long long>(total.cases[1]),
                static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(options.from), seconds,
                options.threads, options.threads == 1 ? "" : "s", verdict.c_str());
    return broken == 0 && short_ == 0 ? 0 : 1;
}
