#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGSystemPaths.h"
#include "player/progress/KXPScoreStore.h"
#include "player/services/KXAlertPresenter.h"
#include "player/services/KXGameCenter.h"
#include "player/services/KXLinkLauncher.h"
#include "player/services/KXLinkPolicy.h"
#include "player/services/KXLocalGameCenter.h"
#include "player/services/KXMemoryStats.h"
#include "player/services/KXServiceTargetGuard.h"
#include "player/services/KXServices.h"
#include "player/services/KXShareFolder.h"
#include "player/services/KXXdgOpenLauncher.h"
#include "tests/player/services/ServicesTestModels.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using namespace services_test;

namespace {

// open() records whatever it is given without checking it, while canOpen() applies the real
// policy. A refused link that turned up in the list would therefore mean that the service had
// handed it on.
struct FakeLauncher : KXLinkLauncher {
    std::vector<std::string> opened;
    bool canOpen(const std::string& url) override { return KXLinkPolicy::isOpenable(url); }
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

// Keeps each alert's callback instead of answering it, so a case can answer late, twice or out of
// turn. The position in the list is the order in which the alerts were shown; an answer of 0 is
// Cancel and 1 is OK.
struct FakePresenter : KXAlertPresenter {
    std::vector<std::function<void(int)>> pending;
    std::string lastMessage;
    void show(const std::string& title, const std::string& message, const std::string& cancel,
              const std::string& other, std::function<void(int)> clicked) override
    {
        // The title and both button labels are the same for every alert of these cases, so they
        // are checked here once; only the message differs.
        EXPECT_EQ(title, "Warning");
        EXPECT_EQ(cancel, "Cancel");
        EXPECT_EQ(other, "OK");
        lastMessage = message;
        pending.push_back(std::move(clicked));
    }
};

class Answerer : public sg::SGObject {
public:
    std::vector<bool> answers;
    void answer(bool ok) { answers.push_back(ok); }

private:
    // Makes the services forget this object as alert target when it is destroyed.
    KXServiceTargetGuard m_guard{this};
};

// What the programs that start() starts write to their standard output, read to its end: start()
// runs with standard output on a pipe, whose end comes once every program holding it has exited.
std::string outputOfStarted(const std::function<void()>& start)
{
    // Text still in the buffer belongs to the test's own output. Without the flush it would be
    // written after the switch and end up in the pipe.
    std::fflush(stdout);
    int ends[2];
    // Both ends close when a program is started. The copy that dup2 makes below does not, so a
    // started program holds the write end as its standard output and nowhere else.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return std::string();
    }
    // Asks for a descriptor of 3 or higher, which keeps the saved copy clear of the standard ones.
    // It too closes when a program is started.
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    // Nothing reads the pipe until this returns. A start() that waits for its program to finish
    // would hang if the program wrote more than the pipe can hold.
    start();
    // Pushes what start() itself printed into the pipe, so that text becomes part of the result
    // too.
    std::fflush(stdout);
    // This gives up the last write end held by this process; the other was closed above. With
    // either one left open, the read loop below would never see the end.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    char bytes[4096];
    // A result of 0 means that every writer has gone. A read interrupted by a signal is tried
    // again, and another error ends the loop with the text read so far.
    for (ssize_t n; (n = read(ends[0], bytes, sizeof bytes)) != 0;) {
        if (n > 0) {
            text.append(bytes, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(ends[0]);
    return text;
}

std::string readFile(const std::string& path)
{
    // A missing file is no error here: it reads as empty text, and the comparison in the test then
    // fails. Binary mode keeps the bytes as they are.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Points the user's data folder into a fresh folder for the test.
class DataHome {
public:
    // The last argument replaces a value that is already set, so scores and shares go into the
    // temporary folder and not into the user's own. Create this before the services touch their
    // files.
    DataHome() { setenv("XDG_DATA_HOME", m_dir.path().c_str(), 1); }
    std::string path(const std::string& name) const { return m_dir.path() + "/kxplayer/" + name; }

private:
    kxtest::TempDir m_dir;
};

// Each case starts from no models, no scores and the services' own link launcher, share sink, game
// center and alert presenter.
class Services : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The services object lives as long as the process, so a fake left in it would answer in
        // the next case as well.
        KXServices* services = KXServices::shared();
        services->setLinkLauncher(nullptr);
        services->setShareSink(nullptr);
        services->setGameCenter(nullptr);
        services->setAlertPresenter(nullptr);
        services->setShellHooks(nullptr);
        KXPScoreStore::clear();
        KXModelGeneralSettings::resetShared();
        KXModelController::shared()->clear();
    }
};

} // namespace

TEST_F(Services, LinksOnlyOpenOverHttpAndHttps)
{
    auto launcher = std::make_shared<FakeLauncher>();
    KXServices* services = KXServices::shared();
    services->setLinkLauncher(launcher);
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.org/page", true},
        {"https://example.org/?a=1&b=2", true},
        {"HTTPS://Example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-x", false},
        {"--help", false},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"ftp://example.org", false},
        {"http://a b", false},
        {"https://example.org/\nsecond", false},
        {" https://example.org", false},
    };
    for (const auto& c : cases) {
        launcher->opened.clear();
        kxtest::StdoutCapture capture;
        EXPECT_EQ(services->openUrl(c.url), c.opened) << c.url;
        const std::string out = capture.finish();
        if (c.opened) {
            EXPECT_EQ(launcher->opened, std::vector<std::string>{c.url});
            EXPECT_EQ(out, "open url: " + std::string(c.url) + "\n");
        } else {
            EXPECT_TRUE(launcher->opened.empty()) << c.url;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // how the line begins.
            EXPECT_EQ(out.rfind("open url refused: ", 0), 0u) << out;
            EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line, control bytes escaped: " << out;
        }
    }
    EXPECT_FALSE(services->openUrl(nullptr));
    EXPECT_FALSE(KXXdgOpenLauncher().open("file:///etc/passwd")) << "the launcher checks too";

    // The social page is built only from an all-digit id; otherwise the web link is used.
    const struct {
        const char* id;
        const char* web;
        const char* opened;
    } pages[] = {
        {"1234567", "https://example.org/page", "https://www.facebook.com/1234567"},
        {"12a", "https://example.org/page", "https://example.org/page"},
        {"../1", "https://example.org/page", "https://example.org/page"},
        {"-1", "https://example.org/page", "https://example.org/page"},
        {"", "https://example.org/page", "https://example.org/page"},
        {"12 3", "javascript:x", nullptr},
    };
    for (const auto& p : pages) {
        launcher->opened.clear();
        kxtest::StdoutCapture capture;
        services->openFacebookPage(p.web, p.id);
        capture.finish();
        // In the last row both ways fail: the id has a space in it and the web link is not http or
        // https. Nothing is opened then, which the table marks with a null pointer.
        EXPECT_EQ(launcher->opened, p.opened ? std::vector<std::string>{p.opened} : std::vector<std::string>{})
            << p.id;
    }
    launcher->opened.clear();
    services->openReviewLink();
    setStoreValue("reviewLink", "");
    services->openReviewLink();
    EXPECT_TRUE(launcher->opened.empty()) << "no review link, nothing opened";
    setStoreValue("reviewLink", "https://example.org/review");
    kxtest::StdoutCapture capture;
    services->openReviewLink();
    capture.finish();
    EXPECT_EQ(launcher->opened, std::vector<std::string>{"https://example.org/review"});
}

TEST_F(Services, LeaderboardScoresRoundTripThroughTheDataFolder)
{
    DataHome home;
    KXServices* services = KXServices::shared();
    kxtest::StdoutCapture capture;
    // No leaderboard id is set yet. Each of these calls then does nothing: there is no sign-in, no
    // output and no file.
    services->authenticateGameCenter();
    services->submitValue(5);
    services->showLeaderboard();
    EXPECT_FALSE(services->isGameCenterAuthenticated()) << "no leaderboard id: no sign-in";
    EXPECT_EQ(capture.finish(), "");
    struct stat info;
    EXPECT_NE(stat(KXLocalGameCenter::filePath().c_str(), &info), 0) << "nothing reported";

    // The id has a space on purpose. In the file a space parts the id from its score, so the id
    // has to be written as "board%20one".
    setStoreValue("leaderboardId", "board one");
    setText(*KXModelGeneralSettings::shared(), "Score Type", "Session Points");
    KXPScoreStore::entry("Level").points.add(42);
    kxtest::StdoutCapture reports;
    services->authenticateGameCenter();
    EXPECT_TRUE(services->isGameCenterAuthenticated());
    // Sends the score picked by the score type, here the 42 session points; submitValue sends the
    // number it is given. The scores go in as 42, 7, 100 and are listed and stored from highest to
    // lowest.
    services->submitScore();
    services->submitValue(7);
    services->submitValue(100);
    services->showLeaderboard();
    const std::string out = reports.finish();
    EXPECT_NE(out.find("Submitting score for identifier: board one\nSubmitting score success [board one]\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("show leaderboard board one: 100, 42, 7\n"), std::string::npos) << out;

    EXPECT_EQ(KXLocalGameCenter::filePath(), home.path("leaderboards.txt"));
    EXPECT_EQ(readFile(home.path("leaderboards.txt")), "board%20one 100\nboard%20one 42\nboard%20one 7\n");
    // Writing and reading back has to return ids that contain a percent sign, a line break or a
    // space, a negative score and the largest 64-bit value unchanged. The lists are given highest
    // first, the order in which they come back.
    const std::map<std::string, std::vector<std::int64_t>> odd = {
        {"a%b\n c", {3, -2}}, {"", {9223372036854775807LL}}};
    EXPECT_EQ(KXLocalGameCenter::parseScores(KXLocalGameCenter::formatScores(odd)), odd);
    // Lines that cannot be read are skipped and the rest is kept: "broken" has no score, "2z" is
    // not a whole number and "%4" is a cut-off escape. The two scores for x come back as 5, 1
    // although they were read as 1, 5.
    EXPECT_EQ(KXLocalGameCenter::parseScores("x 1\nbroken\ny 2z\nz%4 3\nx 5\n"),
              (std::map<std::string, std::vector<std::int64_t>>{{"x", {5, 1}}}));
}

TEST_F(Services, ShareWritesTheMessageAndTheScreenshotIntoANewFolder)
{
    DataHome home;
    int snapshots = 0;
    // Stands in for the screen: 2 by 2 pixels at 4 bytes each make the 16 bytes returned. The
    // counter shows how often a picture was taken.
    auto folder = std::make_shared<KXShareFolder>([&snapshots](int* width, int* height) {
        ++snapshots;
        *width = 2;
        *height = 2;
        return std::vector<std::uint8_t>(16, 0xff);
    });
    KXServices* services = KXServices::shared();
    services->setShareSink(folder);

    kxtest::StdoutCapture none;
    // Without a template there is no message, so the share stops after its two log lines and no
    // folder is made.
    services->shareValue(42);
    EXPECT_EQ(none.finish(), "[DARidevi] - Sharing Score stage 2: 42\n"
                             "[DARidevi] - sharing Score mnessage is EMPTY\n");
    EXPECT_TRUE(folder->lastFolder().empty());

    // The score has to replace both placeholders. The "%s%n" at the end must come out unchanged,
    // which shows that the message is never used as a format string.
    setStoreValue("shareMessageTemplate", "I ran [[SCORE]]m, beat [[SCORE]]! %s%n");
    kxtest::StdoutCapture capture;
    services->shareValue(42);
    const std::string out = capture.finish();
    EXPECT_EQ(out.rfind("[DARidevi] - Sharing Score stage 2: 42\n"
                        "[DARidevi] - sharing Score mnessage is not empty\n"
                        "[DARidevi] - sending share message: I ran 42m, beat 42! %s%n\n",
                        0),
              0u)
        << out;
    const std::string first = folder->lastFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind(home.path("share/share-"), 0), 0u) << first;
    EXPECT_EQ(readFile(first + "/message.txt"), "I ran 42m, beat 42! %s%n");
    // A PNG file starts with one byte that is not text, followed by the letters "PNG", so the
    // comparison skips the first byte.
    EXPECT_EQ(readFile(first + "/screenshot.png").substr(1, 3), "PNG");
    // One picture for two calls of shareValue: the one with an empty message took none.
    EXPECT_EQ(snapshots, 1);

    setStoreValue("shareMessageTemplate", "No score here");
    kxtest::StdoutCapture unchanged;
    services->shareValue(7);
    EXPECT_NE(unchanged.finish().find("[[SCORE]] - not found ignoring\n"), std::string::npos);
    EXPECT_NE(folder->lastFolder(), first) << "each share gets a folder of its own";
    EXPECT_EQ(readFile(folder->lastFolder() + "/message.txt"), "No score here");
    // The first share's file is read again to show that the second one did not write over it.
    EXPECT_EQ(readFile(first + "/message.txt"), "I ran 42m, beat 42! %s%n");
}

TEST_F(Services, ChosenScoreFollowsTheScoreType)
{
    KXPScoreStore::entry("Level").distance.add(12.5f);
    KXPScoreStore::global().coins.add(30);
    // A distance is rounded to the nearest whole number, and 12.5 becomes 13. One add of 30 coins
    // sets both the total and the best. No points yet still counts as a choice, with the value 0,
    // while an unknown type chooses nothing.
    const struct {
        const char* type;
        bool chosen;
        std::int32_t value;
    } cases[] = {{"Session Distance", true, 13}, {"Total Coins", true, 30}, {"Best Coins", true, 30},
                 {"Session Points", true, 0},    {"Nonsense", false, 0}};
    for (const auto& c : cases) {
        setText(*KXModelGeneralSettings::shared(), "Score Type", c.type);
        std::int32_t value = -1;
        EXPECT_EQ(KXServices::chosenScore(&value), c.chosen) << c.type;
        if (c.chosen) {
            EXPECT_EQ(value, c.value) << c.type;
        }
    }
    // Written directly instead of through add(), so the session distance is exactly 12.4. It
    // rounds down to 12, which together with the 13 above rules out both cutting off and always
    // rounding up.
    KXPScoreStore::entry("Level").distance.current = 12.4f;
    setText(*KXModelGeneralSettings::shared(), "Score Type", "Session Distance");
    std::int32_t value = 0;
    ASSERT_TRUE(KXServices::chosenScore(&value));
    EXPECT_EQ(value, 12);
}

TEST_F(Services, ADistanceThatIsNotFiniteIsNeitherChosenNorSubmitted)
{
    DataHome home;
    setStoreValue("leaderboardId", "board");
    KXServices* services = KXServices::shared();
    // Signing in first makes sure that the silence below comes from the value and not from a
    // missing sign-in.
    services->authenticateGameCenter();
    KXPScoreEntry& global = KXPScoreStore::global();
    // Each kind of distance gets a different value that is not finite: infinity, not-a-number and
    // negative infinity. None of them can be turned into a whole number.
    global.distance.best = std::numeric_limits<float>::infinity();
    global.distance.total = std::nanf("");
    KXPScoreStore::entry("Level").distance.current = -std::numeric_limits<float>::infinity();
    for (const char* type : {"Best Distance", "Total Distance", "Session Distance"}) {
        setText(*KXModelGeneralSettings::shared(), "Score Type", type);
        std::int32_t value = -1;
        EXPECT_FALSE(KXServices::chosenScore(&value)) << type;
        // The value given beforehand is still there: on refusal the function leaves its output
        // alone, so callers have to look at the returned flag.
        EXPECT_EQ(value, -1) << type;
        kxtest::StdoutCapture quiet;
        services->submitScore();
        EXPECT_EQ(quiet.finish(), "") << type;
    }
    struct stat info;
    EXPECT_NE(stat(KXLocalGameCenter::filePath().c_str(), &info), 0) << "nothing reported";
}

TEST_F(Services, AlertAnswersReachOnlyTheLatestLiveTarget)
{
    auto presenter = std::make_shared<FakePresenter>();
    KXServices* services = KXServices::shared();
    services->setAlertPresenter(presenter);
    Answerer* first = new Answerer();
    Answerer* second = new Answerer();

    services->showAlert("Reset?", first, KX_ALERT_CALLBACK(Answerer::answer));
    EXPECT_EQ(presenter->lastMessage, "Reset?");
    presenter->pending[0](0); // Cancel
    presenter->pending[0](1); // answered twice: dropped
    EXPECT_EQ(first->answers, std::vector<bool>{false});

    services->showAlert("Again?", first, KX_ALERT_CALLBACK(Answerer::answer));
    services->showAlert("Other?", second, KX_ALERT_CALLBACK(Answerer::answer));
    // Only one alert is waiting at a time. "Other?" replaced "Again?", so this OK is dropped
    // although the first target is still alive, and its list keeps the single false from before.
    presenter->pending[1](1); // the replaced alert's answer goes nowhere
    presenter->pending[2](1);
    EXPECT_EQ(first->answers, std::vector<bool>{false});
    EXPECT_EQ(second->answers, std::vector<bool>{true});

    services->showAlert("Late?", second, KX_ALERT_CALLBACK(Answerer::answer));
    second->release(); // its owner goes before the answer comes
    EXPECT_EQ(services->alertTarget(), nullptr);
    // The target has been destroyed, so there is nothing left to compare; the call only has to
    // return without reaching it.
    presenter->pending[3](1);
    first->release();

    // The default presenter logs and answers Cancel on the next main-queue pass.
    services->setAlertPresenter(nullptr);
    Answerer* third = new Answerer();
    kxtest::StdoutCapture capture;
    services->showAlert("Sure?", third, KX_ALERT_CALLBACK(Answerer::answer));
    // The answer does not come from within showAlert itself, so a caller can finish its own work
    // before its callback runs.
    EXPECT_TRUE(third->answers.empty());
    runFrames(1);
    EXPECT_EQ(capture.finish(), "[DARidevi] - alert Warning: Sure? (answered: Cancel)\n");
    EXPECT_EQ(third->answers, std::vector<bool>{false});
    third->release();
}

TEST_F(Services, MemoryLineReadsTheProcessStatm)
{
    // The second number is the one wanted, and two whole numbers are enough: "1 2" gives 2. The
    // first is checked as well, so "-1 5 0" is refused. So are a number with a letter behind it
    // and one too large for 64 bits, and the result then stays at 0.
    const struct {
        const char* text;
        bool parsed;
        std::uint64_t resident;
    } cases[] = {
        {"12345 678 90 1 0 400 0\n", true, 678},
        {"1 2", true, 2},
        {"", false, 0},
        {"12", false, 0},
        {"abc 1 2", false, 0},
        {"-1 5 0", false, 0},
        {"1 2x 3", false, 0},
        {"1 99999999999999999999999 3", false, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t resident = 0;
        EXPECT_EQ(KXMemoryStats::parseStatm(c.text, &resident), c.parsed) << c.text;
        EXPECT_EQ(resident, c.resident) << c.text;
    }
    KXMemoryStats stats;
    ASSERT_TRUE(stats.read());
    // The real figure differs from run to run, so only its sign is checked.
    EXPECT_GT(stats.usedMegabytes, 0.0);

    kxtest::StdoutCapture capture;
    KXServices::shared()->logMemory();
    const std::string out = capture.finish();
    // The figures vary, so the pattern fixes the wording, the three decimals and the line break,
    // and leaves the numbers open.
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[DARidevi\] - \[ mem \] used \d+\.\d{3} free:\d+\.\d{3}\n)")))
        << out;
}

TEST_F(Services, ShellHearsLoadingAndScreens)
{
    kxtest::StdoutCapture capture;
    KXServices::shared()->loadingDidComplete();
    KXServices::shared()->screenOnEnter("Main Menu");
    // A null screen name is allowed and is printed as an empty one.
    KXServices::shared()->screenOnExit(nullptr);
    KXServices::shared()->requestReview();
    EXPECT_EQ(capture.finish(), "[DARidevi] - loading complete\n"
                                "[DARidevi] - Screen On Enter: Main Menu\n"
                                "[DARidevi] - Screen On Exit: \n"
                                "[DARidevi] - review prompt requested\n");
}

TEST_F(Services, XdgOpenGetsTheLinkAsOneArgumentWithoutAShell)
{
    // A stand-in xdg-open first on the PATH writes its arguments; no browser is started.
    kxtest::TempDir bin;
    bin.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    // Without the execute permission the search along the PATH would pass over this file and go on
    // to a real xdg-open.
    ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0700), 0);
    const std::string path = bin.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);

    // The link is made of characters a shell would act on: a command in $( ), one in backquotes, a
    // semicolon, an ampersand and quotes. ${IFS} takes the place of a space, which the link policy
    // refuses. Run through a shell, the link would change or the file "pwned" would appear.
    const std::string link = "https://example.org/?q=$(touch${IFS}" + bin.file("pwned") + ");`id`&x='1'";
    bool opened = false;
    const std::string recorded = outputOfStarted([&] { opened = KXXdgOpenLauncher().open(link); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(recorded, "[" + link + "]\n");
    struct stat info;
    EXPECT_NE(stat(bin.file("pwned").c_str(), &info), 0) << "the link was never run through a shell";
}

TEST_F(Services, XdgOpenStartsWithEverySignalAtItsDefaultAndNoneBlocked)
{
    // The stand-in writes the signals it ignores and blocks, as the kernel shows them, before it does
    // anything else: no shell comes between, which blocks signals of its own around each child it starts.
    kxtest::TempDir bin;
    ASSERT_EQ(symlink(KX_SIGNAL_STATE_PATH, bin.file("xdg-open").c_str()), 0);
    const std::string path = bin.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);

    // As the player runs: SIGPIPE ignored; here also SIGINT and SIGQUIT ignored and SIGUSR1 blocked.
    struct sigaction ignore {};
    // A signal that is ignored stays ignored in a program started from here, and so does the set
    // of blocked signals, while handlers go back to the default. Ignoring and blocking are
    // therefore the two states the launcher has to undo.
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[3];
    const int ignored[] = {SIGPIPE, SIGINT, SIGQUIT};
    for (int i = 0; i < 3; ++i) {
        sigaction(ignored[i], &ignore, &before[i]);
    }
    sigset_t blocked;
    sigset_t mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &mask);
    bool opened = false;
    const std::string recorded = outputOfStarted([&] { opened = KXXdgOpenLauncher().open("https://example.org/"); });
    // The signals are put back before the first assertion. A fatal one leaves the test at once,
    // and the changed state would then stay for the cases that follow.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    for (int i = 0; i < 3; ++i) {
        sigaction(ignored[i], &before[i], nullptr);
    }
    ASSERT_TRUE(opened);
    // Signals 32 and 33 are the C library's own (thread cancellation, set-id calls across threads):
    // its spawn leaves them ignored in every program it starts, and it takes them back itself
    // wherever a program uses them.
    const std::size_t ignoredAt = recorded.find("SigIgn:\t");
    ASSERT_NE(ignoredAt, std::string::npos) << recorded;
    // The label and its tab are 8 characters long; the hexadecimal number starts right behind them
    // and ends at the line break.
    const unsigned long long ignoredSignals = std::stoull(recorded.substr(ignoredAt + 8), nullptr, 16);
    // Signal n is bit n - 1 of the number, so 32 and 33 are bits 31 and 32: 0x80000000 +
    // 0x100000000 = 0x180000000. With these two masked out, nothing may remain, neither SIGPIPE
    // nor SIGINT nor SIGQUIT.
    EXPECT_EQ(ignoredSignals & ~0x180000000ULL, 0u) << recorded;
    EXPECT_EQ(recorded.substr(0, ignoredAt), "SigBlk:\t0000000000000000\n");
}
