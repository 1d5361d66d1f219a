// Font: a chain of font faces that text is set in, through SDL2_ttf.
//
// The first face that loads is the primary one; later faces fill in the
// glyphs it lacks, so a Latin-only game font still shows Chinese through the
// system CJK font. Sizes are chosen per call in output pixels, so one Font
// serves every text size. With no face at all the Font is empty: text then
// measures and draws as nothing and one warning has said so.
//
// Not thread-safe: use a Font from the render thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "core/render/image.h"
#include "core/render/sdl_library.h"

struct _TTF_Font;

namespace core {

class DataFiles;
class Log;

class Font {
public:
    // Loads `preferredPath` (may be empty) followed by `fallbacks`. A preferred
    // path that does not load, and a chain where nothing loads, each log one
    // warning per Log, however many fonts fail.
    static std::shared_ptr<Font> load(const std::string& preferredPath, Log& log,
                                      const std::vector<std::string>& fallbacks = systemFallbacks());
    // As load, with the preferred font a file of the game's data.
    static std::shared_ptr<Font> loadFromData(DataFiles& files, const std::string& dataPath, Log& log,
                                              const std::vector<std::string>& fallbacks = systemFallbacks());
    // CJK system fonts first (WenQuanYi, Noto CJK), then DejaVu, then
    // Android's system fonts (absent on a desktop, so they cost nothing there).
    static std::vector<std::string> systemFallbacks();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool empty() const { return faces_.empty(); }
    // Files of the faces opened so far, primary first (a fallback opens
    // when a glyph first needs it).
    std::vector<std::string> facePaths() const;
    // The file whose glyph is used for `codePoint` (the primary face when no
    // face has one, which then draws its missing-glyph box); empty when the
    // Font is empty.
    std::string faceFor(char32_t codePoint) const;
    bool providesGlyph(char32_t codePoint) const;

    // Box the text takes at `pixelSize` (em size in pixels, clamped to
    // 1..maxPixelSize). Lines break at '\n'.
    Vec2 measure(std::string_view utf8, int pixelSize);
    // The text in white with coverage in alpha, so a draw can tint it to any
    // colour; the image is exactly `measure` in size. Empty for empty text.
    // With `outline` > 0 (pixels, clamped to maxOutline) it is the text's
    // silhouette grown by that many pixels on every side instead: `measure`
    // plus 2 × outline each way, the plain text's box starting at
    // (outline, outline). Drawn dark beneath the plain text it rims every
    // glyph, so text stays legible on any background.
    Image render(std::string_view utf8, int pixelSize, int outline = 0);

    static constexpr int maxPixelSize = 512;
    static constexpr int maxOutline = 32;

private:
    static std::shared_ptr<Font> loadChain(DataFiles* files, const std::string& preferredPath, Log& log,
                                           const std::vector<std::string>& fallbacks);
    struct Face {
        std::string path;
        _TTF_Font* ttf = nullptr;
        int size = 0;
    };
    struct Run {
        int face;
        std::string_view text;
        int x, y;
    };
    struct Layout {
        int width = 0, height = 0;
        std::vector<Run> runs;
    };

    explicit Font(Log& log) : log_(&log) {}
    int faceIndexFor(char32_t codePoint) const;
    _TTF_Font* sized(int face, int pixelSize);
    Layout layout(std::string_view utf8, int pixelSize);

    TtfLibrary library_;  // declared first: closes after every face
    Log* log_;
    // Open faces, in the chain's order; the fallbacks after them are opened
    // when a glyph first needs them (looking a glyph up may open one).
    mutable std::vector<Face> faces_;
    mutable std::vector<std::string> unopened_;
};

}  // namespace core
