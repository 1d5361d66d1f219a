#include "core/render/font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/log/log.h"

namespace core {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes one UTF-8 sequence at `text[pos]` and advances `pos`; malformed
// bytes decode as U+FFFD one byte at a time, so bad input never stalls.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
    // the ASCII test below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++pos;
        return replacementCharacter;
    }
    // Checked before the loop reads the following bytes, so a sequence cut off at the end of the
    // text is never read past it.
    if (pos + static_cast<std::size_t>(length) > text.size()) {
        ++pos;
        return replacementCharacter;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return replacementCharacter;
        }
        // Each following byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and ends as
        // 0x20AC, the euro sign.
        cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the lowest code point that needs that many bytes. C0 80 decodes
    // to 0 in two bytes, below 0x80, so it is refused as overlong; surrogates and values above
    // 0x10FFFF are refused too.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return replacementCharacter;
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

// Faces are opened at this size only to prove the file is a font; every use
// sets its own size.
constexpr int probeSize = 16;

}  // namespace

std::vector<std::string> Font::systemFallbacks() {
    return {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        // Android's own: the CJK face of AOSP images, the older fallback, then Latin.
        "/system/fonts/NotoSansCJK-Regular.ttc",
        "/system/fonts/DroidSansFallback.ttf",
        "/system/fonts/Roboto-Regular.ttf",
    };
}

std::shared_ptr<Font> Font::load(const std::string& preferredPath, Log& log,
                                 const std::vector<std::string>& fallbacks) {
    return loadChain(nullptr, preferredPath, log, fallbacks);
}

std::shared_ptr<Font> Font::loadFromData(DataFiles& files, const std::string& dataPath, Log& log,
                                         const std::vector<std::string>& fallbacks) {
    return loadChain(&files, dataPath, log, fallbacks);
}

std::shared_ptr<Font> Font::loadChain(DataFiles* files, const std::string& preferredPath, Log& log,
                                      const std::vector<std::string>& fallbacks) {
    std::shared_ptr<Font> font(new Font(log));
    if (!font->library_.ok()) {
        log.warnOnce("render.font.none", fmt::format("no font found: {}; text will not be shown", font->library_.error()));
        return font;
    }

    // The game's own font comes from its data (through SDL's file API, so an
    // APK's assets work too); the fallbacks are the system's font files.
    std::string preferredLabel = preferredPath;
    std::string preferredError;
    if (!preferredPath.empty()) {
        TTF_Font* ttf = nullptr;
        if (files) {
            preferredLabel = files->describe(preferredPath);
            if (SDL_RWops* rw = files->openStream(preferredPath, maxFontFileBytes, preferredError)) {
                ttf = TTF_OpenFontRW(rw, 1, probeSize);
                if (!ttf) preferredError = TTF_GetError();
            }
        } else {
            ttf = TTF_OpenFont(preferredPath.c_str(), probeSize);
            if (!ttf) preferredError = TTF_GetError();
        }
        if (ttf) font->faces_.push_back({preferredLabel, ttf, probeSize});
    }

    // The fallbacks are opened only once a glyph asks for one (a system CJK
    // face alone takes megabytes to open); until a face is open at all, in
    // turn, so that the chain has a first face whenever any will load.
    std::vector<std::string> candidates;
    if (!preferredPath.empty()) candidates.push_back(preferredLabel);
    for (const auto& path : fallbacks) {
        candidates.push_back(path);
        const bool seen = std::any_of(font->faces_.begin(), font->faces_.end(),
                                      [&](const Face& f) { return f.path == path; }) ||
                          std::find(font->unopened_.begin(), font->unopened_.end(), path) != font->unopened_.end();
        if (seen) continue;
        if (font->faces_.empty()) {
            if (TTF_Font* ttf = TTF_OpenFont(path.c_str(), probeSize)) font->faces_.push_back({path, ttf, probeSize});
        } else {
            font->unopened_.push_back(path);
        }
    }

    if (font->faces_.empty()) {
        log.warnOnce("render.font.none",
                     fmt::format("no font found (tried {}{}); text will not be shown", fmt::join(candidates, ", "),
                                 preferredError.empty() ? "" : "; " + preferredError));
    } else if (!preferredError.empty()) {
        log.warnOnce("render.font.fallback", fmt::format("font '{}' cannot be loaded ({}); using '{}' instead",
                                                         preferredLabel, preferredError, font->faces_.front().path));
    }
    return font;
}

// The body runs before the members are destroyed, so the faces are closed while library_ still
// exists.
Font::~Font() {
    for (auto& face : faces_) TTF_CloseFont(face.ttf);
}

std::vector<std::string> Font::facePaths() const {
    std::vector<std::string> paths;
    for (const auto& face : faces_) paths.push_back(face.path);
    return paths;
}

int Font::faceIndexFor(char32_t codePoint) const {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (TTF_GlyphIsProvided32(faces_[i].ttf, codePoint)) return static_cast<int>(i);
    }
    // None of the open faces has it: the next fallbacks are opened, in turn,
    // until one has it (a file that no longer loads is passed over).
    while (!unopened_.empty()) {
        const std::string path = unopened_.front();
        unopened_.erase(unopened_.begin());
        TTF_Font* ttf = TTF_OpenFont(path.c_str(), probeSize);
        if (!ttf) continue;
        faces_.push_back({path, ttf, probeSize});
        if (TTF_GlyphIsProvided32(ttf, codePoint)) return static_cast<int>(faces_.size() - 1);
    }
    return faces_.empty() ? -1 : 0;
}

std::string Font::faceFor(char32_t codePoint) const {
    const int index = faceIndexFor(codePoint);
    return index < 0 ? std::string() : faces_[static_cast<std::size_t>(index)].path;
}

bool Font::providesGlyph(char32_t codePoint) const {
    const int index = faceIndexFor(codePoint);
    return index >= 0 && TTF_GlyphIsProvided32(faces_[static_cast<std::size_t>(index)].ttf, codePoint) != 0;
}

// `face` must be a valid index. If the size cannot be set, the old one stays recorded, so the next
// call tries again.
TTF_Font* Font::sized(int face, int pixelSize) {
    auto& f = faces_[static_cast<std::size_t>(face)];
    // Changing size drops SDL_ttf's glyph cache, so only do it when it differs.
    if (f.size != pixelSize && TTF_SetFontSize(f.ttf, pixelSize) == 0) f.size = pixelSize;
    return f.ttf;
}

Font::Layout Font::layout(std::string_view utf8, int pixelSize) {
    Layout result;
    if (faces_.empty() || utf8.empty()) return result;
    pixelSize = std::clamp(pixelSize, 1, maxPixelSize);

    int top = 0;
    std::size_t lineStart = 0;
    // The `<=` lets text that ends in a line break have a last, empty line: for "a\n" the second
    // pass starts at 2, the text's size, and still adds a line's height.
    while (lineStart <= utf8.size()) {
        std::size_t lineEnd = utf8.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = utf8.size();
        std::string_view line = utf8.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Split the line into runs of code points that share a face.
        struct Piece {
            int face;
            std::size_t start, end;
        };
        std::vector<Piece> pieces;
        for (std::size_t pos = 0; pos < line.size();) {
            const std::size_t start = pos;
            // Extends the last piece while the face stays the same. If face 0 has only Latin and
            // face 1 has Chinese, "ab" followed by two three-byte Chinese characters gives the
            // pieces 0 to 2 and 2 to 8.
            const int face = faceIndexFor(nextCodePoint(line, pos));
            if (!pieces.empty() && pieces.back().face == face) {
                pieces.back().end = pos;
            } else {
                pieces.push_back({face, start, pos});
            }
        }

        // Runs from different faces share one baseline, set by the tallest face.
        int ascent = 0, descent = 0, skip = 0;
        const auto takeMetrics = [&](int face) {
            TTF_Font* ttf = sized(face, pixelSize);
            ascent = std::max(ascent, TTF_FontAscent(ttf));
            // SDL_ttf gives the descent as a negative number below the baseline, hence the sign
            // change.
            descent = std::max(descent, -TTF_FontDescent(ttf));
            skip = std::max(skip, TTF_FontLineSkip(ttf));
        };
        // A blank line has no pieces, so it takes its height from the first face; the early return
        // above guarantees that there is one.
        if (pieces.empty()) takeMetrics(0);
        for (const auto& piece : pieces) takeMetrics(piece.face);

        int x = 0;
        for (const auto& piece : pieces) {
            TTF_Font* ttf = sized(piece.face, pixelSize);
            int w = 0, h = 0;
            const std::string_view text = line.substr(piece.start, piece.end - piece.start);
            // The copy supplies the ending null that a string_view lacks. A run that cannot be
            // measured is left out and takes no width.
            if (TTF_SizeUTF8(ttf, std::string(text).c_str(), &w, &h) != 0) continue;
            // The baseline is at top + ascent, and each run starts its own ascent above it. With
            // ascents of 15 and 18, the first run is placed 3 pixels down and the second at 0.
            result.runs.push_back({piece.face, text, x, top + ascent - TTF_FontAscent(ttf)});
            x += w;
        }
        result.width = std::max(result.width, x);
        const int lineHeight = ascent + descent;
        // The last line counts without its extra spacing. With an ascent of 18, a descent of 5 and
        // a skip of 26, two lines are 26 + 23 = 49 pixels high.
        result.height = top + lineHeight;
        top += std::max(skip, lineHeight);

        if (lineEnd == utf8.size()) break;
        lineStart = lineEnd + 1;
    }
    return result;
}

Vec2 Font::measure(std::string_view utf8, int pixelSize) {
    const Layout l = layout(utf8, pixelSize);
    // Text made only of line breaks has a height but no width; it is treated as empty, as in
    // render().
    if (l.width == 0) return {};
    return {static_cast<float>(l.width), static_cast<float>(l.height)};
}

Image Font::render(std::string_view utf8, int pixelSize, int outline) {
    const Layout l = layout(utf8, pixelSize);
    if (l.width == 0 || l.height == 0) return {};
    pixelSize = std::clamp(pixelSize, 1, maxPixelSize);
    outline = std::clamp(outline, 0, maxOutline);

    Image image(l.width + 2 * outline, l.height + 2 * outline, {255, 255, 255, 0});
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(image.bytes().data(), image.width(), image.height(), 32,
                                                             image.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!target) {
        log_->warnOnce("render.text.surface", fmt::format("cannot draw text: {}", SDL_GetError()));
        return {};
    }
    const SDL_Color white{255, 255, 255, 255};
    // `stroke` is SDL_ttf's outline width for this pass; its glyphs come out
    // `stroke` pixels larger on every side, so they are placed that much up and left.
    const auto blitRuns = [&](int stroke, SDL_BlendMode mode) {
        for (const auto& run : l.runs) {
            TTF_Font* ttf = sized(run.face, pixelSize);
            if (TTF_GetFontOutline(ttf) != stroke) TTF_SetFontOutline(ttf, stroke);
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(ttf, std::string(run.text).c_str(), white);
            if (!glyphs) {
                log_->warnOnce("render.text.render", fmt::format("cannot draw text: {}", TTF_GetError()));
                continue;
            }
            SDL_SetSurfaceBlendMode(glyphs, mode);
            SDL_Rect where{run.x + outline - stroke, run.y + outline - stroke, glyphs->w, glyphs->h};
            SDL_BlitSurface(glyphs, nullptr, target, &where);
            SDL_FreeSurface(glyphs);
        }
    };
    if (outline > 0) {
        // Stroked runs overlap their neighbours, and SDL_ttf's stroke can leave
        // a thick glyph hollow inside, so the stroke and the plain glyphs are
        // blended together into one solid silhouette. The plain pass also sets
        // every face it used back to no stroke, which layout and measure rely on.
        blitRuns(outline, SDL_BLENDMODE_BLEND);
        blitRuns(0, SDL_BLENDMODE_BLEND);
    } else {
        // Runs sit side by side, so copying (not blending) keeps coverage exact.
        blitRuns(0, SDL_BLENDMODE_NONE);
    }
    SDL_FreeSurface(target);
    return image;
}

}  // namespace core
