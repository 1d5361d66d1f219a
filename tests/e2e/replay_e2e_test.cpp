// Recorded runs of the shipped game played again: a bot's run (with its
// deaths, continues and restarts, and a store it started from) replays to
// the same summary with no bot at all; a press sequence written by hand
// plays out as written; a recording that does not fit the game is refused
// with one line saying why. And the bot's skill: 1 is the exact bot, lower
// skill errs more, and its errors never touch the game's shared generator.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autoplay/autoplay_bot.h"
#include "autoplay/run_recording.h"
#include "autoplay/run_statistics.h"
#include "core/data/data_files.h"
#include "core/input/data_fingerprint.h"
#include "core/input/input_recording.h"
#include "core/prefs/sqlite_pref_store.h"
#include "e2e/data_sources.h"
#include "game/app_identity.h"
#include "support/game.h"
#include "progress/stored_keys.h"
#include "support/temp_dir.h"

namespace {

// The game's tag for its recordings.
const std::string recordingTag = Pillarleap::AppIdentity::game().recordingTag;

using testing_support::Game;

using testing_support::DataSource;
using testing_support::dataSources;
using testing_support::sourceName;


std::string dataVersion(const char* root) {
    std::string error;
    auto files = core::DataFiles::open(root, error);
    EXPECT_TRUE(files) << error;
    return files ? core::dataFingerprint(*files) : error;
}

// The summary without its wall time, which no two runs share.
std::string summary(core::Engine& engine, std::uint64_t frames) {
    return Pillarleap::RunStatistics::watch(engine).json(frames, engine.time().timeSinceStart(), 0);
}

struct Played {
    std::string summary;
    std::uint32_t nextShared = 0;  // the game's shared generator after the run
};

// The bot plays `seconds` from `scene`, recorded the way --record records.
Played recordBot(const char* root, double skill, std::uint32_t seed, double seconds, std::string& text,
                 std::unique_ptr<core::PrefStore> prefs = nullptr, const std::string& scene = "Game") {
    Game game(testing_support::TestGame::shipped(root).seed(seed).store(std::move(prefs)));
    core::InputRecording recording = Pillarleap::startRecording(game.engine(), recordingTag, seed, scene, 540, 960);
    game.load(scene);
    Pillarleap::RunStatistics::watch(game.engine());
    Pillarleap::AutoplayBot bot(game.engine(), {skill, seed});
    core::InputRecorder recorder(game.engine().input(), game.engine().time());
    bot.setRecorder(&recorder);
    const auto frames = static_cast<std::uint64_t>(seconds * 60);
    for (std::uint64_t i = 0; i < frames; ++i) {
        bot.beforeFrame();
        game.engine().step(1);
    }
    Pillarleap::finishRecording(recording, recorder, frames);
    text = recording.text();
    return {summary(game.engine(), frames), game.engine().random().next()};
}

// Plays a recording's text the way --replay does; fails the test when it is refused.
Played replay(const char* root, const std::string& text, std::vector<std::string>* active = nullptr) {
    std::string error;
    auto first = core::InputRecording::parse(text, recordingTag, "run.txt", error);
    if (!first) {
        ADD_FAILURE() << error;
        return {};
    }
    Game game(testing_support::TestGame::shipped(root).seed(first->seed).store(Pillarleap::recordedStore(*first)));
    auto recording = Pillarleap::checkRecording(text, recordingTag, "run.txt", game.engine(), error);
    if (!recording) {
        ADD_FAILURE() << error;
        return {};
    }
    game.load(recording->scene);
    Pillarleap::RunStatistics::watch(game.engine());
    core::InputReplayer replayer(*recording, game.engine().input(), game.engine().time(),
                                 [&](const core::RecordedInput& in) {
                                     EXPECT_TRUE(Pillarleap::applyRecorded(game.engine(), in))
                                         << "frame " << in.frame << ": nothing to click at " << in.name;
                                 });
    while (!replayer.finished()) {
        replayer.beforeFrame();
        game.engine().step(1);
    }
    if (active)
        for (const char* who : {"Blob", "Cube", "Bird", "Robot"})
            if (game.shown(who)) active->push_back(who);
    return {summary(game.engine(), recording->frames), game.engine().random().next()};
}

class RecordedRun : public testing::TestWithParam<DataSource> {};

// A clumsy bot dies often: its run holds continue clicks (pointer presses on
// the game-over screen), restarts and many jumps. With no bot, the replay
// plays the same run: same summary, same draws from the shared generator.
TEST_P(RecordedRun, ABotRunReplaysToTheSameSummary) {
    std::string text;
    const Played recorded = recordBot(GetParam().root, 0.3, 5, 90, text);
    for (const char* shows : {"\"continuesUsed\": 0,", "\"restarts\": 0,", "\"deaths\": 0,", "\"deaths\": 1,"})
        EXPECT_EQ(recorded.summary.find(shows), std::string::npos) << "a clumsy run dies, continues and restarts: "
                                                                   << recorded.summary;
    EXPECT_NE(text.find("pointer-down 77"), std::string::npos) << "the continue is a click on the screen";
    EXPECT_NE(text.find("press Restart"), std::string::npos) << "the restart is a press of Restart";
    const Played replayed = replay(GetParam().root, text);
    EXPECT_EQ(replayed.summary, recorded.summary);
    EXPECT_EQ(replayed.nextShared, recorded.nextShared) << "the bot drew nothing from the game's shared generator";
}

// The stored values a run starts from are part of its recording: a store
// holding a chosen character and a best score replays with that character.
TEST_P(RecordedRun, TheStoreARunStartedFromIsReplayedToo) {
    auto prefs = std::make_unique<core::MemoryPrefStore>();
    prefs->setInt(Pillarleap::Keys::CurrentPlayer, 2);
    prefs->setFloat(Pillarleap::Keys::Tokens, 30.5f);
    prefs->setInt(Pillarleap::Keys::highScore("Game"), 123456);
    std::string text;
    const Played recorded = recordBot(GetParam().root, 0.8, 2, 40, text, std::move(prefs));
    EXPECT_NE(text.find("pref int 2 CurrentPlayer\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("pref float 30.5 Tokens\n"), std::string::npos);
    EXPECT_NE(text.find("pref int 123456 GameHighScore\n"), std::string::npos);
    std::vector<std::string> active;
    EXPECT_EQ(replay(GetParam().root, text, &active).summary, recorded.summary);
    EXPECT_EQ(active, std::vector<std::string>{"Bird"}) << "the stored character plays";
}

// A press sequence written by hand, from the main menu: start, a hop too
// short for the gap, a continue, another short hop, a restart.
TEST_P(RecordedRun, AScriptedPressSequencePlaysOutAsWritten) {
    const std::string text = "pillarleap-input 1\nseed 1\ndata " + dataVersion(GetParam().root) +
                             "\nscene MainMenu\nsize 540x960\n"
                             "# the play button loads the play scene, which starts paused\n"
                             "2 click MenuCanvas/Center/ButtonPlay\n"
                             "10 press Cancel\n10 release Cancel\n"
                             "# 25 frames of charge: just past the first column, short of the next\n"
                             "60 press Jump\n85 release Jump\n"
                             "# the game-over screen is up half a second after the fall\n"
                             "300 click GameOverCanvas/ButtonContinue\n"
                             "360 press Jump\n385 release Jump\n"
                             "600 press Restart\n600 release Restart\n"
                             "660 end\n";
    const std::string s = replay(GetParam().root, text).summary;
    for (const char* shows : {"\"landings\": 0,", "\"deaths\": 2,", "\"continuesUsed\": 1,", "\"restarts\": 1,",
                              "\"jumps\": 2,", "\"runs\": 2,", "\"frames\": 660,"})
        EXPECT_NE(s.find(shows), std::string::npos) << shows << " in " << s;
    EXPECT_EQ(s.find("\"runSecondsMedian\": 0.000"), std::string::npos) << "each life lasted a while: " << s;
}

// The exact command the executable documents: skill 0.7 for ten minutes
// dies, continues and restarts, and the store it names afterwards holds the
// best score and the run statistics.
TEST_P(RecordedRun, TenMinutesAtSkillSevenTenthsStoreTheirRecords) {
    testing_support::TempDir dir("pl-bot-prefs");
    const std::string file = dir.file("prefs.sqlite3");
    core::Log log;
    log.setSink({});
    std::string text, s;
    {
        s = recordBot(GetParam().root, 0.7, 1, 600, text, core::SqlitePrefStore::open(file, log)).summary;
    }
    for (const char* shows : {"\"continuesUsed\": 0,", "\"restarts\": 0,", "\"deaths\": 0,"})
        EXPECT_EQ(s.find(shows), std::string::npos) << s;
    auto store = core::SqlitePrefStore::open(file, log);
    const auto bestAt = s.find("\"bestScore\": ");
    const auto scoreAt = s.find("\"score\": ");
    ASSERT_NE(bestAt, std::string::npos);
    ASSERT_NE(scoreAt, std::string::npos);
    const int best = std::stoi(s.substr(bestAt + 13)), inProgress = std::stoi(s.substr(scoreAt + 9));
    const int stored = store->getInt(Pillarleap::Keys::highScore("Game"), -1);
    // A best score is stored at a game over; the run still going when the
    // simulation ends has had none, so when it holds the best the store has
    // the best of the runs that ended.
    if (inProgress < best) EXPECT_EQ(stored, best) << s;
    else EXPECT_TRUE(stored > 0 && stored <= best) << "stored " << stored << "; " << s;
    EXPECT_GT(store->getInt(Pillarleap::Keys::LongestDistance, -1), 0);
    EXPECT_TRUE(store->hasKey(Pillarleap::Keys::TotalPowerups));
}

INSTANTIATE_TEST_SUITE_P(Data, RecordedRun, testing::ValuesIn(dataSources), sourceName);

struct Refused {
    const char* label;
    const char* from;   // replaced in a good recording...
    const char* to;     // ...by this
    const char* says;
};

class RefusedReplay : public testing::TestWithParam<Refused> {};

// Each recording is wrong for this game in one way; the check refuses it
// with one line naming the file and the reason, before anything is played.
TEST_P(RefusedReplay, IsRefusedBeforeItPlays) {
    const Refused& c = GetParam();
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    std::string text = "pillarleap-input 1\nseed 1\ndata " + dataVersion(PL_SOURCE_DATA) +
                       "\nscene Game\nsize 540x960\n5 press Cancel\n5 release Cancel\n30 press Jump\n40 release Jump\n"
                       "50 end\n";
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    std::string error;
    EXPECT_FALSE(Pillarleap::checkRecording(text, recordingTag, "run.txt", game.engine(), error));
    EXPECT_EQ(error.rfind("run.txt: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << "expected \"" << c.says << "\" in: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

const Refused refusedReplays[] = {
    {"OtherData", "data fnv1a64:", "data fnv1a64:0", "recorded on data version fnv1a64:0"},
    {"AnotherGamesButton", "30 press Jump", "30 press Fire", "line 8: unknown button \"Fire\" (the virtual buttons are Cancel, Characters, Continue, Home, Jump, Left, Music, Privacy, Quit, Restart, Retry, Right, Sound, Statistics, Submit)"},
    {"ASceneNotListed", "scene Game", "scene Level2", "the scene \"Level2\" is not in the scene list"},
    {"FramesOutOfOrder", "40 release Jump", "20 release Jump", "line 9: frame 20 comes after frame 30"},
    {"NoSeed", "seed 1\n", "", "no seed line"},
    {"Truncated", "50 end\n", "", "no end line"},
    {"NotARecording", "pillarleap-input 1", "{\"frames\": []}", "line 1: expected \"pillarleap-input 1\" first"},
};

INSTANTIATE_TEST_SUITE_P(Recordings, RefusedReplay, testing::ValuesIn(refusedReplays),
                         [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.label); });

// The player's recording files: one past the cap is refused before it is
// read whole; one is written whole under a temporary name and renamed over
// the old one, and a path that cannot be written is found out beforehand.
TEST(RecordingFiles, ReadAndWrittenWholeWithinTheirCap) {
    testing_support::TempDir dir("pl-recording-files");
    const std::string big = dir.file("big.txt");
    {
        std::ofstream(big, std::ios::binary) << "pillarleap-input 1\n";
        std::filesystem::resize_file(big, core::InputRecording::maxFileBytes + 1);
    }
    std::string text, error;
    EXPECT_FALSE(Pillarleap::readTextFile(big, text, error));
    EXPECT_NE(error.find("refused: it holds more than 67108864 bytes"), std::string::npos) << error;
    std::filesystem::resize_file(big, core::InputRecording::maxFileBytes);
    EXPECT_TRUE(Pillarleap::readTextFile(big, text, error)) << error;
    EXPECT_EQ(text.size(), core::InputRecording::maxFileBytes);

    const std::string run = dir.file("run.txt");
    EXPECT_EQ(Pillarleap::checkWritable(run), "");
    ASSERT_TRUE(Pillarleap::writeTextFile(run, "first\n", error)) << error;
    ASSERT_TRUE(Pillarleap::writeTextFile(run, "second\n", error)) << error;
    ASSERT_TRUE(Pillarleap::readTextFile(run, text, error)) << error;
    EXPECT_EQ(text, "second\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big.txt", "run.txt"})) << "no temporary file is left";

    EXPECT_NE(Pillarleap::checkWritable(dir.file("none/run.txt")).find("cannot be written in"), std::string::npos);
    EXPECT_NE(Pillarleap::checkWritable(dir.path().string()).find("is a folder"), std::string::npos);
    EXPECT_FALSE(Pillarleap::writeTextFile(dir.file("none/run.txt"), "x", error));
    EXPECT_NE(error.find(dir.file("none/run.txt")), std::string::npos) << error;
}

std::string botRun(double skill, std::uint32_t botSeed, int frames, bool defaultSettings = false) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA).seed(3));
    game.load("Game");
    auto bot = defaultSettings ? std::make_unique<Pillarleap::AutoplayBot>(game.engine())
                               : std::make_unique<Pillarleap::AutoplayBot>(game.engine(), Pillarleap::BotSettings{skill, botSeed});
    for (int i = 0; i < frames; ++i) {
        bot->beforeFrame();
        game.engine().step(1);
    }
    return bot->json(static_cast<std::uint64_t>(frames), game.engine().time().timeSinceStart(), 0);
}

int field(const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\": ");
    return at == std::string::npos ? -1 : std::stoi(json.substr(at + name.size() + 4));
}

TEST(BotSkill, SkillOneIsTheExactBotWhateverItsSeed) {
    const std::string exact = botRun(1, 0, 3600, true);
    EXPECT_EQ(botRun(1, 12345, 3600), exact);
    EXPECT_EQ(field(exact, "deaths"), 0) << exact;
}

TEST(BotSkill, TheSameSeedPlaysTheSameClumsyRun) {
    EXPECT_EQ(botRun(0.6, 3, 3600), botRun(0.6, 3, 3600));
    EXPECT_NE(botRun(0.6, 3, 3600), botRun(0.6, 4, 3600)) << "the bot's errors come from its seed";
}

// Ten minutes at each skill: the share of jumps that land falls with the
// skill, and below 1 the bot misses (as people do).
TEST(BotSkill, LowerSkillLandsFewerOfItsJumps) {
    double previous = 2;
    for (double skill : {1.0, 0.85, 0.6, 0.3}) {
        const std::string s = botRun(skill, 3, 36000);
        const int jumps = field(s, "jumps"), landings = field(s, "landings");
        ASSERT_GT(jumps, 0) << s;
        const double landed = static_cast<double>(landings) / jumps;
        EXPECT_LT(landed, previous) << "skill " << skill << ": " << s;
        if (skill < 1) {
            EXPECT_GT(field(s, "deaths"), 0) << "skill " << skill << " never missed: " << s;
        }
        previous = landed;
    }
}

// Skill is ordered: over the same seeds, each step down from 1 to 0.5 lives
// shorter lives (seconds lived / deaths) and lands a smaller share of its
// landings perfectly. The seed is the game's and the bot's, as --seed gives.
TEST(BotSkill, EachStepDownLivesShorterAndLandsFewerPerfectly) {
    struct Measured {
        double lived = 0;
        int deaths = 0, landings = 0, perfect = 0;
        double life() const { return deaths ? lived / deaths : std::numeric_limits<double>::infinity(); }
        double perfectShare() const { return landings ? static_cast<double>(perfect) / landings : 0; }
    };
    const int frames = 30 * 60 * 60;  // half an hour a seed
    Measured above;
    double aboveSkill = 0;
    for (double skill : {1.0, 0.9, 0.8, 0.7, 0.6, 0.5}) {
        Measured m;
        for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
            Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA).seed(seed));
            game.load("Game");
            Pillarleap::AutoplayBot bot(game.engine(), Pillarleap::BotSettings{skill, seed});
            for (int i = 0; i < frames; ++i) {
                bot.beforeFrame();
                game.engine().step(1);
            }
            const Pillarleap::RunStats& s = bot.stats();
            for (double seconds : s.levelSeconds) m.lived += seconds;
            m.deaths += s.deaths;
            m.landings += s.landings;
            m.perfect += s.perfectLandings;
        }
        if (skill == 1.0) {
            EXPECT_EQ(m.deaths, 0) << "the exact bot lands every jump";
            EXPECT_EQ(m.perfect, m.landings) << "the exact bot lands every jump perfectly";
        } else {
            EXPECT_LT(m.life(), above.life()) << "skill " << skill << " lives " << m.life() << " s a life, skill "
                                              << aboveSkill << " " << above.life() << " s";
            EXPECT_LT(m.perfectShare(), above.perfectShare())
                << "skill " << skill << " lands " << m.perfectShare() << " perfectly, skill " << aboveSkill << " "
                << above.perfectShare();
        }
        above = m;
        aboveSkill = skill;
    }
}

// The figures by level are the run's own, split: their seconds are the
// seconds lived, their deaths the deaths, and each level is reached after the
// one before it.
TEST(BotSkill, TheFiguresByLevelAddUpToTheRun) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA).seed(2));
    game.load("Game");
    Pillarleap::AutoplayBot bot(game.engine(), Pillarleap::BotSettings{0.8, 2});
    for (int i = 0; i < 10 * 60 * 60; ++i) {
        bot.beforeFrame();
        game.engine().step(1);
    }
    const Pillarleap::RunStats& s = bot.stats();
    ASSERT_GT(s.deaths, 0) << "ten minutes at skill 0.8 should see a death";
    ASSERT_GT(s.bestLevel, 2);
    double lived = 0, byLevel = 0;
    for (double seconds : Pillarleap::RunStatistics::watch(game.engine()).runSeconds()) lived += seconds;
    for (double seconds : s.levelSeconds) byLevel += seconds;
    EXPECT_NEAR(byLevel, lived, 1e-3);
    int deaths = 0;
    for (int d : s.levelDeaths) deaths += d;
    EXPECT_EQ(deaths, s.deaths);
    ASSERT_EQ(s.levelReachedAt.size(), static_cast<std::size_t>(std::min(s.bestLevel, Pillarleap::RunStats::levelRows)));
    EXPECT_EQ(s.levelReachedAt[0], 0.0);
    for (std::size_t i = 1; i < s.levelReachedAt.size(); ++i)
        EXPECT_GT(s.levelReachedAt[i], s.levelReachedAt[i - 1]) << "level " << i + 1;
}

}  // namespace
