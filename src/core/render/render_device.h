// RenderDevice: the 2D drawing backend, on SDL2's renderer.
//
// Everything is in pixels of the device's output, origin top-left, y down,
// angles in degrees clockwise on screen. On a high-DPI window that output is
// larger than the window's size in points (see pixelScale), and text is
// rendered at output pixel size, so it stays sharp. A device either owns a
// window or draws offscreen into memory (headless tests, screenshots); both
// draw the same pictures. Blending is straight alpha throughout.
//
// Use a device from the thread that made it. Drawing failures never throw:
// a missing font or image draws nothing, with one logged message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "core/render/flip.h"
#include "core/render/draw_list.h"
#include "core/render/image.h"
#include "core/render/png_file.h"
#include "core/render/prepared_copies.h"
#include "core/render/rect.h"
#include "core/render/sdl_library.h"
#include "core/render/text_cache.h"
#include "core/util/invariant.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Window;

namespace core {

class Font;
class Log;
class Texture;

// How much of an image drawTextureFill shows. Horizontal keeps the left part,
// Vertical the bottom part (a bar rising as it fills), Radial360 a pie sweeping
// clockwise from twelve o'clock.
enum class FillMode { Horizontal, Vertical, Radial360 };

// Which point of the text's box lands on the position given to drawText.
enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A dark rim around drawn text, so it reads over pale and busy pictures
// alike. `width` is in output pixels (rounded; under half a pixel draws no
// rim); the rim's alpha is scaled by the text's, so it fades with the text.
struct TextOutline {
    float width = 0;
    Color color{0, 0, 0, 1};
};

// Counters for tests and benchmarks.
struct RenderStats {
    int drawCalls = 0;           // since the last present
    int lastFrameDrawCalls = 0;  // between the last two presents
    // Draw calls whose texture is not the one of the call before (a shape's
    // is none; the first call of a frame counts): what a GPU would rebind.
    int textureChanges = 0;           // since the last present
    int lastFrameTextureChanges = 0;  // between the last two presents
    std::int64_t presents = 0;        // frames presented since the device was made
    std::int64_t presentedDrawCalls = 0;       // draw calls of those frames
    std::int64_t presentedTextureChanges = 0;  // texture changes of those frames
    int textRenders = 0;         // texts rendered by SDL_ttf (cache misses) since the device was made
    std::size_t textCacheEntries = 0;
    int copiesPrepared = 0;      // software renderer only: rescaled or mirrored pictures made since the device was made
    std::size_t preparedCopies = 0;  // of those, kept now
};

class RenderDevice {
public:
    // A window with SDL's accelerated renderer, or its software renderer when
    // there is none (logged once). Null, with an error logged, when no window
    // can be made. Starts SDL's video subsystem for as long as the device lives.
    // Fullscreen covers the whole display from the start, so that the output
    // is the display's size even where no window manager resizes the window.
    static std::unique_ptr<RenderDevice> createWindow(const std::string& title, int width, int height,
                                                      bool fullscreen, bool resizable, Log& log);
    // Draws into memory with SDL's software renderer; needs no video driver
    // and no SDL_Init. Null, with an error logged, for a size SDL cannot make.
    static std::unique_ptr<RenderDevice> createOffscreen(int width, int height, Log& log);

    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool offscreen() const { return window_ == nullptr; }
    // Current size of the output in pixels; follows window resizes once the
    // host has pumped SDL's events.
    PixelSize outputSize() const;
    // Output pixels per window point (2 on a typical high-DPI screen, 1 offscreen).
    float pixelScale() const;
    // Keeps a resizable window (not fullscreen, not maximised) to the shapes
    // of window_shape.h: gives it their smallest size and brings it back into
    // them when it has left them. Call it once the window is open and after
    // every resize; SDL reports a corrected size as a resize in turn. True
    // when it asked for a new size.
    bool keepWindowShape();
    // The refresh rate of the display the window is on, in frames a second;
    // 0 offscreen or when the display does not say (virtual displays).
    double refreshRate() const;
    // For the host layer (events, title, fullscreen); null offscreen.
    SDL_Window* sdlWindow() const { return window_; }

    // Null, with an error logged, for an empty image or one the renderer cannot hold.
    std::shared_ptr<Texture> createTexture(const Image& image);
    // Null, with an error naming the file logged, when it cannot be read.
    std::shared_ptr<Texture> loadTexture(const std::string& path);

    // Clears the whole output, ignoring the clip.
    void clear(Color color);
    void fillRect(Rect rect, Color color);
    void fillCircle(Vec2 center, float radius, Color color);
    void fillEllipse(Vec2 center, Vec2 radii, Color color);
    // A simple polygon (convex or not, either winding); fewer than three
    // points or no area draws nothing.
    void fillPolygon(std::span<const Vec2> points, Color color);
    void drawLine(Vec2 from, Vec2 to, Color color, float thickness = 1);
    // `source` in texels (whole texture when unset); rotation turns about the
    // centre of `destination`; `tint` multiplies every texel, alpha included.
    // A texture from another device, or from a destroyed one, draws nothing.
    void drawTexture(const Texture& texture, const std::optional<Rect>& source, Rect destination,
                     float rotationDegrees = 0, Color tint = {}, Flip flip = Flip::None);
    // Part of the texture, as a progress bar or a cooldown pie would show it;
    // `fillAmount` is clamped to 0..1.
    void drawTextureFill(const Texture& texture, Rect destination, float fillAmount, FillMode mode,
                         Color tint = {}, const std::optional<Rect>& source = std::nullopt);
    // Restricts drawing to `clip`; unset draws everywhere again.
    void setClip(const std::optional<Rect>& clip);
    const std::optional<Rect>& clip() const { return clip_; }

    // Draws UTF-8 text; `pixelSize` is the em size in output pixels. Returns the
    // box drawn (empty for an empty or null font). Lines break at '\n'. An
    // outline is drawn beneath the text and around it; the box and the text's
    // place are those of the text alone, so a rim never moves a caption.
    Rect drawText(const std::shared_ptr<Font>& font, std::string_view utf8, Vec2 position, float pixelSize,
                  Color color, TextAlign align = TextAlign::TopLeft, const TextOutline& outline = {});
    // The size drawText would draw, without drawing; cached text costs nothing.
    Vec2 measureText(const std::shared_ptr<Font>& font, std::string_view utf8, float pixelSize);

    // Shows the frame on a window and starts counting a new frame.
    void present();
    // The output as drawn so far. On a window, call it before present: what a
    // window shows after present is not defined by SDL.
    Image readPixels();
    // readPixels written as a PNG; an unwritable path comes back as an error.
    PngSaveResult savePng(const std::string& path);

    RenderStats stats() const;

    // From now on, notes every drawing call and keeps a copy of every
    // picture uploaded (draw_list.h): call it before anything is drawn.
    void recordDrawList();
    // The frames drawn (draw_list.h) written into `folder`, with the
    // run's average draw calls and texture changes a frame; an error, or empty.
    std::string writeDrawList(const std::string& folder);
    // Where the device reports what it could not draw; also for what is drawn through it.
    Log& log() const { return log_; }

    // Narrows an unmirrored copy of `source` onto `destination` to the part
    // `visible` of the texture (the texels not wholly transparent; texel
    // rectangles in whole numbers), moving
    // the destination's edges in the same proportion; false when nothing of
    // the copy would show. A GPU renderer draws only that part of a picture:
    // a hill layer is two-thirds empty sky, and every fragment of it costs a
    // phone's fill rate.
    static bool cutToVisible(const Rect& visible, Rect& source, Rect& destination);

private:
    // Checked where invariants are: drawing from another thread would race SDL's renderer.
    void checkThread() const { PL_ASSERT(owner_.here(), "a render device is used from the thread that made it"); }
    OwnerThread owner_;
    explicit RenderDevice(Log& log) : log_(log) {}
    void setUp();
    // Uploads without logging; null with SDL's reason in SDL_GetError.
    std::shared_ptr<Texture> upload(const Image& image);
    std::shared_ptr<Texture> adopt(SDL_Texture* sdl, int width, int height);
    bool usable(const Texture& texture);
    // `picture` null draws untextured; `noted`: the caller put the call in the draw list itself.
    void drawGeometry(const Texture* picture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount, bool noted = false);
    void countDraw(const SDL_Texture* texture);
    void setDrawColor(Color color);
    std::shared_ptr<Texture> textTexture(const std::shared_ptr<Font>& font, std::string_view utf8, int pixelSize,
                                         int outline = 0);

    // On SDL's software renderer, draws a scaled or mirrored picture through
    // the copy kept of SDL's own intermediate (prepared_copies.h) and returns
    // true, or returns false for SDL to draw as it always does.
    bool drawPrepared(const Texture& texture, PixelArea area, Rect destination, Rgba8 tint, Flip flip);
    std::shared_ptr<Texture> prepare(const Texture& texture, PixelArea area, int width, int height, Flip flip);

    Log& log_;
    bool ownsVideo_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::optional<Rect> clip_;
    std::vector<std::weak_ptr<Texture>> textures_;
    std::size_t prunedAt_ = 16;
    TextCache textCache_;
    bool softwareRenderer_ = false;
    bool unblendOpaque_ = false;  // a GPU renderer: opaque pictures are copied, not blended
    std::uint64_t frame_ = 0;  // counted by clear(), which starts every frame
    PreparedCopies prepared_;
    RenderStats stats_;
    const SDL_Texture* lastTexture_ = nullptr;
    bool lastTextureKnown_ = false;  // false at the start of a frame
    std::unique_ptr<DrawList> drawList_;
};

}  // namespace core
