// kx-store-checker: draws random progress stores of both formats, damages them, reads them back as the
// player does, and judges every sentence of the store's document whose premises the case meets. A
// broken sentence is reported with its name, the seed and case that rebuild it, and the store's bytes
// (shrunk to the fewest entries that still break it), and the run exits 1.
//
//   kx-store-checker [--seed N] [--from N] [--count N] [--threads N] [--format current|first]
//                    [--shape plain,notes,entry-text,first-lines]
//                    [--damage bytes,per-entry,flip,last-line,insert,zero,cut]
//                    [--entries MIN[-MAX]] [--reports N] [--quiet]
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
#include "tools/store_checker/lib/PromiseSentences.h"

namespace {

using namespace kxcheck;

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t from = 0;
    std::uint64_t count = 10000;
    unsigned threads = 1;
    std::size_t reports = 1;
    bool quiet = false;
    DrawOptions draw;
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
StoreCase shrink(const StoreCase& store, std::size_t sentence) {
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
            if (PromiseSentences::judgeOne(smaller, sentence).verdict == Verdict::Broken) {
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

struct Tally {
    std::vector<std::uint64_t> held, excused, broken;
    std::uint64_t cases[2] = {0, 0};
    explicit Tally(std::size_t sentences) : held(sentences), excused(sentences), broken(sentences) {}
    void add(const Tally& other) {
        for (std::size_t n = 0; n < held.size(); ++n) {
            held[n] += other.held[n];
            excused[n] += other.excused[n];
            broken[n] += other.broken[n];
        }
        cases[0] += other.cases[0];
        cases[1] += other.cases[1];
    }
};

template <typename T>
std::vector<T> parseList(const char* text, const std::vector<T>& all, const char* (*name)(T)) {
    std::vector<T> chosen;
    std::string list = std::string(text) + ",";
    for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
        const std::string word = list.substr(at, comma - at);
        bool known = false;
        for (T item : all) {
            if (word == name(item)) {
                chosen.push_back(item);
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "kx-store-checker: unknown name %s\n", word.c_str());
            std::exit(2);
        }
    }
    return chosen;
}

bool parseOptions(int argc, char** argv, Options& options) {
    const DrawOptions defaults;
    for (int n = 1; n < argc; ++n) {
        const std::string option = argv[n];
        const char* value = n + 1 < argc ? argv[n + 1] : nullptr;
        const auto number = [&]() { return std::strtoull(value, nullptr, 10); };
        if (option == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (value == nullptr) {
            return false;
        }
        ++n;
        if (option == "--seed") {
            options.seed = number();
        } else if (option == "--from") {
            options.from = number();
        } else if (option == "--count") {
            options.count = number();
        } else if (option == "--threads") {
            options.threads = static_cast<unsigned>(std::max<unsigned long long>(1, number()));
        } else if (option == "--reports") {
            options.reports = number();
        } else if (option == "--format") {
            options.draw.formats = parseList<Format>(value, defaults.formats, &formatName);
        } else if (option == "--shape") {
            options.draw.shapes = parseList<Shape>(value, defaults.shapes, &shapeName);
        } else if (option == "--damage") {
            options.draw.damages = parseList<Damage>(value, defaults.damages, &damageName);
        } else if (option == "--entries") {
            const char* dash = std::strchr(value, '-');
            options.draw.minEntries = std::max<std::size_t>(1, number());
            options.draw.maxEntries = dash ? std::strtoull(dash + 1, nullptr, 10) : options.draw.minEntries;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: kx-store-checker [--seed N] [--from N] [--count N] [--threads N] [--format current|first]\n"
                     "       [--shape plain,notes,entry-text,first-lines] [--damage "
                     "bytes,per-entry,flip,last-line,insert,zero,cut]\n"
                     "       [--entries MIN[-MAX]] [--reports N] [--quiet]\n");
        return 2;
    }
    const std::vector<std::string>& names = PromiseSentences::names();
    const CaseDrawer drawer(options.draw);
    std::atomic<std::uint64_t> next{0};
    std::mutex lock;
    Tally total(names.size());
    std::vector<std::size_t> reported(names.size(), 0);
    const auto started = std::chrono::steady_clock::now();
    const auto work = [&]() {
        Tally tally(names.size());
        for (std::uint64_t done; (done = next.fetch_add(1)) < options.count;) {
            const std::uint64_t index = options.from + done;
            const StoreCase store = drawer.draw(caseSeed(options.seed, index));
            ++tally.cases[store.format == Format::Current ? 0 : 1];
            const std::vector<Judgement> judged = PromiseSentences::judge(store);
            for (std::size_t sentence = 0; sentence < judged.size(); ++sentence) {
                const Judgement& judgement = judged[sentence];
                tally.held[sentence] += judgement.verdict == Verdict::Holds ? 1 : 0;
                tally.excused[sentence] += judgement.verdict == Verdict::Excused ? 1 : 0;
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
                const StoreCase small = shrink(store, sentence);
                std::vector<Touch> touches;
                const std::string damaged = small.damaged(touches);
                const Judgement again = PromiseSentences::judgeOne(small, sentence);
                std::lock_guard<std::mutex> guard(lock);
                std::printf("BROKEN %s: %s\n  the document: %s\n  seed %llu case %llu (%s format, %s values, %s damage, "
                            "%zu entries; shrunk to %zu)\n  again: kx-store-checker --seed %llu --from %llu --count 1\n",
                            names[sentence].c_str(), again.detail.c_str(), PromiseSentences::texts()[sentence].c_str(),
                            static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(index),
                            formatName(store.format), shapeName(store.shape), damageName(store.damage), store.entries.size(),
                            small.entries.size(), static_cast<unsigned long long>(options.seed),
                            static_cast<unsigned long long>(index));
                std::printf("  written: %s\n  damaged: %s\n", escaped(small.written()).c_str(), escaped(damaged).c_str());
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
    std::uint64_t broken = 0;
    for (std::size_t sentence = 0; sentence < names.size(); ++sentence) {
        broken += total.broken[sentence];
        if (!options.quiet || total.broken[sentence] > 0 || total.excused[sentence] > 0) {
            std::printf("%-36s held %10llu  excused %8llu  broken %6llu\n", names[sentence].c_str(),
                        static_cast<unsigned long long>(total.held[sentence]),
                        static_cast<unsigned long long>(total.excused[sentence]),
                        static_cast<unsigned long long>(total.broken[sentence]));
        }
    }
    std::printf("%llu stores (%llu current format, %llu first format), seed %llu from case %llu, %.1f s on %u threads: %s\n",
                static_cast<unsigned long long>(total.cases[0] + total.cases[1]),
                static_cast<unsigned long long>(total.cases[0]), static_cast<unsigned long long>(total.cases[1]),
                static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(options.from), seconds,
                options.threads, broken == 0 ? "every sentence held" : "sentences broken");
    return broken == 0 ? 0 : 1;
}
