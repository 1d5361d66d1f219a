// Sprites decoded on helper threads while their own thread uses some of them:
// each decoded once, to its own pixels, whichever thread comes to it first.
#include "core/render/sprite.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/data/data_files.h"
#include "core/render/png_file.h"
#include "render_test_support.h"

namespace core {
namespace {

// A picture of its own: every sprite's pixels differ from every other's.
Image pattern(int width, int height, int seed) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, {static_cast<std::uint8_t>(x * 7 + seed), static_cast<std::uint8_t>(y * 3 + seed * 5),
                             static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(255 - (x + y) % 64)});
    return image;
}

std::string pngBytes(const testing::ScratchDir& dir, const Image& image) {
    const std::string path = (dir.path() / "picture.png").string();
    EXPECT_TRUE(savePng(image, path).ok());
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SpriteDecoder, EverySpriteGetsItsOwnPixelsWhileItsThreadUsesSomeMeanwhile) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const struct {
        int width, height;
    } sizes[] = {{300, 200}, {1, 1}, {64, 512}, {128, 128}, {17, 3}, {400, 400}, {96, 96}, {8, 8}, {250, 40}};
    std::vector<Image> expected;
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const auto& size : sizes) {
        expected.push_back(pattern(size.width, size.height, static_cast<int>(expected.size())));
        const std::string label = "picture" + std::to_string(sprites.size()) + ".png";
        sprites.push_back(Sprite::fromPngBytes(pngBytes(dir, expected.back()), label, {size.width, size.height}));
    }
    // Sound header, damaged picture data.
    std::string damaged = pngBytes(dir, pattern(50, 50, 99)).substr(0, 33) + "not the compressed rows";
    auto broken = Sprite::fromPngBytes(damaged, "damaged.png", {50, 50});

    std::vector<const Sprite*> listed{broken.get()};
    for (const auto& s : sprites) listed.push_back(s.get());
    SpriteDecoder decoder;
    decoder.start(listed);
    // Meanwhile this thread draws some of them, from the far end of the list.
    for (std::size_t i = sprites.size(); i-- > 0;) {
        if (i % 2 == 0) {
            EXPECT_TRUE(sprites[i]->image().bytes() == expected[i].bytes()) << "sprite " << i;
        }
    }
    decoder.finish();

    for (std::size_t i = 0; i < sprites.size(); ++i) {
        EXPECT_FALSE(sprites[i]->waitsForDecode()) << "sprite " << i;
        EXPECT_TRUE(sprites[i]->decodeError().empty()) << sprites[i]->decodeError();
        EXPECT_TRUE(sprites[i]->image().bytes() == expected[i].bytes()) << "sprite " << i;
    }
    EXPECT_FALSE(broken->waitsForDecode());
    EXPECT_TRUE(broken->image().empty());
    EXPECT_NE(broken->decodeError().find("damaged.png"), std::string::npos) << broken->decodeError();
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Virtual memory in use by this process, in bytes.
std::uint64_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Pictures decoded on helper threads in a process that has too little memory
// left for them: each sprite says it ran out of memory, and the process goes
// on (an exception leaving a helper thread would end it with SIGABRT). Run in
// a child process, whose address space is limited. Not under AddressSanitizer,
// which reserves more address space than any such limit allows.
TEST(SpriteDecoder, RunningOutOfMemoryOnAHelperThreadLeavesTheSpriteUndecodedAndTheGameRunning) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string big = pngBytes(dir, Image(4096, 4096));  // 64 MiB decoded, a few KiB in the file
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<std::shared_ptr<Sprite>> sprites;
        for (int i = 0; i < 3; ++i) sprites.push_back(Sprite::fromPngBytes(big, "big" + std::to_string(i) + ".png", {4096, 4096}));
        const rlim_t limit = addressSpaceInUse() + (40u << 20);
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(4);
        // Under an emulator (qemu-user runs the arm64 suite) the guest's
        // memory comes from space reserved before the limit, which then holds
        // nothing back: say so rather than test what cannot be seen.
        if (void* probe = std::malloc(std::size_t{64} << 20)) {
            std::memset(probe, 1, std::size_t{64} << 20);
            std::free(probe);
            _exit(5);
        }
        {
            SpriteDecoder decoder;
            std::vector<const Sprite*> listed;
            for (const auto& s : sprites) listed.push_back(s.get());
            decoder.start(listed);
            decoder.finish();
        }
        int outOfMemory = 0;
        for (const auto& s : sprites) {
            if (s->image().empty() && s->decodeError().find("out of memory") != std::string::npos) ++outOfMemory;
        }
        _exit(outOfMemory > 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 5) GTEST_SKIP() << "a limit on the address space holds nothing back here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no sprite said it ran out of memory; 4: no limit could be set";
}
#endif

// Pictures each within the caps are refused once all of them together would
// take more than the budget decoded, counted by what their headers announce.
TEST(PictureBudget, APictureThatWouldTakeTheBudgetPastItsLimitIsRefusedWithItsFile) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::filesystem::path root = dir.path() / "data";
    std::filesystem::create_directories(root / "sprites");
    const std::string big = pngBytes(dir, Image(2048, 2048));  // 16 MiB decoded
    for (int i = 0; i < 5; ++i) std::ofstream(root / "sprites" / ("big" + std::to_string(i) + ".png"), std::ios::binary) << big;
    std::string error;
    auto files = DataFiles::open(root.string(), error);
    ASSERT_TRUE(files) << error;

    PictureBudget budget(std::uint64_t{64} << 20);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(loadSpriteAsset(*files, "big" + std::to_string(i), error, &budget)) << error;
    }
    EXPECT_EQ(budget.used(), std::uint64_t{64} << 20);
    EXPECT_FALSE(loadSpriteAsset(*files, "big4", error, &budget));
    EXPECT_NE(error.find("sprites/big4.png: refused"), std::string::npos) << error;
    EXPECT_NE(error.find("past the budget of 64 MiB for pictures"), std::string::npos) << error;
    EXPECT_EQ(budget.used(), std::uint64_t{64} << 20) << "a refused picture takes nothing";
    EXPECT_GE(PictureBudget::defaultLimit, std::uint64_t{100} << 20) << "room for the game's own 10 MiB of pictures many times over";
}

}  // namespace
}  // namespace core
