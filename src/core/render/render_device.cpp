/*
 * Opens a window or an in-memory surface, draws shapes, pictures and text on it through one SDL
 * renderer, and counts what it draws. Both factories attach their SDL objects to a bare device and
 * finish with setUp, which decides the path pictures take. Ellipses, polygons, rotated pictures
 * and partial pies end in drawGeometry; unrotated pictures are copied by SDL or drawn from a kept
 * software copy; text becomes a cached texture that goes through drawTexture. A frame runs from
 * clear, which advances the frame number, to present, which closes the counters.
 */
#include "core/render/render_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include "core/log/log.h"
#include "core/render/font.h"
#include "core/render/radial_fill.h"
#include "core/render/internal/software_copy.h"
#include "core/render/texture.h"
#include "core/render/triangulate.h"
#include "core/render/window_shape.h"

namespace core {

namespace {

SDL_Color toSdl(Color color) {
    const Rgba8 c = toRgba8(color);
    return {c.r, c.g, c.b, c.a};
}

SDL_Vertex vertex(Vec2 position, SDL_Color color, Vec2 uv = {}) {
    return {{position.x, position.y}, color, {uv.x, uv.y}};
}

// Enough segments that the outline strays less than a quarter pixel from the curve.
int segmentsFor(float radius) {
    // Returns early so that a zero or negative radius never reaches the division below; eight is
    // the lower clamp anyway.
    if (radius <= 0.5f) return 8;
    // A chord spanning this angle lies a quarter pixel inside the arc at its middle. Radius 100
    // gives acos(0.9975) * 2, about 0.1414 radians, hence 45 segments. The cap of 512 holds the
    // quarter pixel up to a radius of about 13,000; larger curves are coarser.
    const double step = 2 * std::acos(std::max(-1.0, 1.0 - 0.25 / radius));
    return std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi / step)), 8, 512);
}

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::createWindow(const std::string& title, int width, int height,
                                                         bool fullscreen, bool resizable, Log& log) {
    if (width <= 0 || height <= 0) {
        log.error(fmt::format("cannot open a {}x{} window: the size must be positive", width, height));
        return nullptr;
    }
    // The device exists before any SDL object does, so each early return below lets its destructor
    // undo exactly what was made so far. The constructor is private, which rules out make_unique.
    std::unique_ptr<RenderDevice> device(new RenderDevice(log));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log.error(fmt::format("cannot open a window: SDL video does not start: {}", SDL_GetError()));
        return nullptr;
    }
    // Set only after SDL has started, so that the destructor balances a successful
    // SDL_InitSubSystem and not a failed one.
    device->ownsVideo_ = true;

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect display{};
    // If the bounds of the first display cannot be read, the requested size and the centred
    // position stay, and the fullscreen flag alone has to do the work.
    if (fullscreen && SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
        // Without a window manager nothing resizes a window to fullscreen,
        // while SDL reports the display's size for it all the same.
        x = display.x;
        y = display.y;
        width = display.w;
        height = display.h;
    }
    device->window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!device->window_) {
        log.error(fmt::format("cannot open a window: {}", SDL_GetError()));
        return nullptr;
    }

    // With vsync asked for, SDL_RenderPresent may wait for the display, which paces the caller's
    // loop. The software fallback below does not ask for it.
    device->renderer_ = SDL_CreateRenderer(device->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!device->renderer_) {
        log.warnOnce("render.software", fmt::format("no accelerated renderer ({}); drawing with SDL's software renderer",
                                                    SDL_GetError()));
        device->renderer_ = SDL_CreateRenderer(device->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!device->renderer_) {
        log.error(fmt::format("cannot draw into the window: {}", SDL_GetError()));
        return nullptr;
    }
    device->setUp();
    return device;
}

std::unique_ptr<RenderDevice> RenderDevice::createOffscreen(int width, int height, Log& log) {
    if (width <= 0 || height <= 0) {
        log.error(fmt::format("cannot make a {}x{} offscreen output: the size must be positive", width, height));
        return nullptr;
    }
    std::unique_ptr<RenderDevice> device(new RenderDevice(log));
    // The software renderer draws straight into this surface, so the surface has to be made first
    // and freed after the renderer.
    device->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!device->surface_) {
        log.error(fmt::format("cannot make a {}x{} offscreen output: {}", width, height, SDL_GetError()));
        return nullptr;
    }
    device->renderer_ = SDL_CreateSoftwareRenderer(device->surface_);
    if (!device->renderer_) {
        log.error(fmt::format("cannot draw offscreen: {}", SDL_GetError()));
        return nullptr;
    }
    device->setUp();
    return device;
}

// Both factories call this once renderer_ exists. It lets translucent rectangles and lines blend
// and picks the picture path: kept copies on a software renderer that supports render targets,
// unblended opaque copies on a renderer that is not software.
void RenderDevice::setUp() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    constexpr Uint32 needed = SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE;
    // When SDL cannot describe the renderer, both flags stay false and unrotated pictures take the
    // plain blended copy, which needs neither shortcut.
    const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
    softwareRenderer_ = known && (info.flags & needed) == needed;
    // On SDL's software renderer a picture that is not blended takes another
    // path (scaled without the kept copies); only a GPU's replaces pixels exactly alike.
    unblendOpaque_ = known && !(info.flags & SDL_RENDERER_SOFTWARE);
}

// The order matters: SDL_DestroyRenderer also frees the textures made with it, so the caches are
// emptied and textures still held by callers are released while the renderer lives. The surface
// and the window go after the renderer that draws into them, and the video subsystem last.
RenderDevice::~RenderDevice() {
    textCache_.clear();
    prepared_.clear();
    for (auto& weak : textures_) {
        if (auto texture = weak.lock()) texture->release();
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelSize RenderDevice::outputSize() const {
    PixelSize size;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &size.width, &size.height);
    return size;
}

bool RenderDevice::keepWindowShape() {
    if (!window_) return false;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this mask catches
    // both kinds of fullscreen.
    if (!(flags & SDL_WINDOW_RESIZABLE) || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) return false;
    PixelSize now;
    SDL_GetWindowSize(window_, &now.width, &now.height);
    SDL_SetWindowMinimumSize(window_, smallestWindowSide, smallestWindowSide);
    const PixelSize allowed = allowedWindowShape(now);
    // An equal size must ask for nothing. The correction below comes back as another resize event,
    // and this return is what ends the exchange.
    if (allowed == now) return false;
    SDL_SetWindowSize(window_, allowed.width, allowed.height);
    return true;
}

// Asks for the window's own display mode first and falls back to the current mode of the display
// it is on. SDL gives a rate of 0 when it is unspecified, so 0 counts as no answer in both steps.
double RenderDevice::refreshRate() const {
    if (!window_) return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 0;
}

// Compares widths only: 1600 output pixels over 800 window points give 2. A width of zero on
// either side gives 1, so callers can divide by the result.
float RenderDevice::pixelScale() const {
    if (!window_) return 1;
    int points = 0, unused = 0;
    SDL_GetWindowSize(window_, &points, &unused);
    const PixelSize pixels = outputSize();
    return points > 0 && pixels.width > 0 ? static_cast<float>(pixels.width) / static_cast<float>(points) : 1.0f;
}

// Wraps an SDL texture and notes it in textures_, so that the destructor can release it if a
// caller still holds it. The list keeps weak pointers and so does not prolong a texture's life.
std::shared_ptr<Texture> RenderDevice::adopt(SDL_Texture* sdl, int width, int height) {
    std::shared_ptr<Texture> texture(new Texture(sdl, width, height, this));
    // Expired entries are swept when the list reaches a threshold that is then set to twice the
    // survivors, at least 16. With 10 of 16 still alive the next sweep comes at 20, so the cost of
    // sweeping stays small per texture added.
    if (textures_.size() >= prunedAt_) {
        std::erase_if(textures_, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
        prunedAt_ = std::max<std::size_t>(16, textures_.size() * 2);
    }
    textures_.push_back(texture);
    return texture;
}

std::shared_ptr<Texture> RenderDevice::upload(const Image& image) {
    if (image.empty()) {
        // Callers build their message from SDL_GetError, so a refusal made before SDL is called
        // has to leave a reason there too.
        SDL_SetError("the image is empty");
        return nullptr;
    }
    SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width(),
                                         image.height());
    if (!sdl) return nullptr;
    if (SDL_UpdateTexture(sdl, nullptr, image.bytes().data(), image.width() * 4) != 0) {
        SDL_DestroyTexture(sdl);
        return nullptr;
    }
    SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
    auto texture = adopt(sdl, image.width(), image.height());
    const std::vector<std::uint8_t>& bytes = image.bytes();
    bool opaque = true;
    // Bytes run R, G, B, A, so alpha sits at 3, 7, 11 and so on. The scan stops at the first texel
    // that is not fully opaque.
    for (std::size_t i = 3; i < bytes.size() && opaque; i += 4) opaque = bytes[i] == 255;
    texture->opaque_ = opaque;
    texture->visibleKnown_ = true;
    if (opaque) {
        texture->visibleW_ = image.width();
        texture->visibleH_ = image.height();
    } else {
        // Finds the box around the texels whose alpha is not zero. The starting values are inside
        // out, so the first such texel sets all four sides, and a bottom still at -1 afterwards
        // means the picture is wholly transparent.
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
            int first = -1, last = -1;
            for (int x = 0; x < image.width(); ++x)
                if (row[static_cast<std::size_t>(x) * 4 + 3] != 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            // A row with nothing visible must not touch the bounds. Since rows come in rising
            // order, bottom simply takes the latest row that gets past here.
            if (first < 0) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (bottom >= 0) {
            // Linear scaling mixes neighbouring texels, so the soft edge reaches into the
            // transparent texel next to it. One texel of margin keeps that edge: visible columns 3
            // to 5 of a 10-wide picture become 2 to 6, a width of 5.
            left = std::max(0, left - 1);
            top = std::max(0, top - 1);
            right = std::min(image.width() - 1, right + 1);
            bottom = std::min(image.height() - 1, bottom + 1);
            texture->visibleX_ = left;
            texture->visibleY_ = top;
            texture->visibleW_ = right - left + 1;
            texture->visibleH_ = bottom - top + 1;
        }
    }
    if (drawList_) drawList_->uploaded(texture, image, false);
    return texture;
}

// upload leaves its reason in SDL_GetError and logs nothing, so the message is made here, before
// another SDL call can replace that reason.
std::shared_ptr<Texture> RenderDevice::createTexture(const Image& image) {
    checkThread();
    auto texture = upload(image);
    if (!texture) {
        log_.error(fmt::format("cannot make a {}x{} texture: {}", image.width(), image.height(), SDL_GetError()));
    }
    return texture;
}

std::shared_ptr<Texture> RenderDevice::loadTexture(const std::string& path) {
    PngLoadResult loaded = loadPng(path);
    if (!loaded.ok()) {
        log_.error(loaded.error);
        return nullptr;
    }
    // createTexture logs its own failures, so a file that reads well but cannot be uploaded still
    // gives one message.
    return createTexture(loaded.image);
}

// The drawing paths call this before they touch texture.sdl_, which belongs to one renderer. The
// warning is given once because a wrong texture would otherwise repeat it every frame.
bool RenderDevice::usable(const Texture& texture) {
    if (texture.valid() && texture.belongsTo(*this)) return true;
    log_.warnOnce("render.foreign-texture", "a texture of another or a destroyed render device was not drawn");
    return false;
}

// The draw colour is renderer state used by clears, rectangles and lines, so it is set before each
// of them. Geometry ignores it and carries its colour in the vertices.
void RenderDevice::setDrawColor(Color color) {
    const Rgba8 c = toRgba8(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
}

// Null stands for an untextured shape, so lastTextureKnown_ is needed to tell that from no call
// yet. After a clear, two rectangles, picture A twice and a rectangle make three texture changes,
// and six draw calls with the clear.
void RenderDevice::countDraw(const SDL_Texture* texture) {
    ++stats_.drawCalls;
    if (!lastTextureKnown_ || texture != lastTexture_) ++stats_.textureChanges;
    lastTexture_ = texture;
    lastTextureKnown_ = true;
}

// Notes the call in the draw list before asking SDL to draw, so the list holds the request even if
// drawing fails. The counters take successful calls only.
void RenderDevice::drawGeometry(const Texture* picture, const SDL_Vertex* vertices, int vertexCount,
                                const int* indices, int indexCount, bool noted) {
    SDL_Texture* const texture = picture ? picture->sdl_ : nullptr;
    if (drawList_ && !noted) {
        DrawList::Call call{DrawList::Kind::Geometry};
        call.texture = picture ? drawList_->idOf(*picture) : 0;
        for (int i = 0; i < vertexCount; ++i) {
            const SDL_Vertex& v = vertices[i];
            // The draw list keeps colours as floats from 0 to 1, while SDL's vertices hold bytes
            // from 0 to 255.
            call.vertices.push_back({v.position.x, v.position.y, v.tex_coord.x, v.tex_coord.y,
                                     {v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, v.color.a / 255.0f}});
        }
        call.indices.assign(indices, indices + indexCount);
        drawList_->add(std::move(call));
    }
    if (SDL_RenderGeometry(renderer_, texture, vertices, vertexCount, indices, indexCount) != 0) {
        log_.warnOnce("render.geometry", fmt::format("cannot draw shapes: {}", SDL_GetError()));
        return;
    }
    countDraw(texture);
}

void RenderDevice::clear(Color color) {
    checkThread();
    // The frame number is what prepared_ judges staleness by, so each clear ages the kept copies
    // by one frame. Clearing twice in a frame ages them twice.
    ++frame_;
    prepared_.forgetStale(frame_);
    if (drawList_) {
        drawList_->startFrame();
        DrawList::Call call{DrawList::Kind::Clear};
        call.color = color;
        drawList_->add(std::move(call));
    }
    setDrawColor(color);
    SDL_RenderClear(renderer_);
    // Counted here and not through countDraw: a clear is a draw call but uses no texture, and
    // forgetting the last texture makes the frame's first draw count as a change.
    ++stats_.drawCalls;
    lastTextureKnown_ = false;
}

void RenderDevice::fillRect(Rect rect, Color color) {
    if (rect.empty()) return;
    if (drawList_) {
        DrawList::Call call{DrawList::Kind::Rect};
        call.color = color;
        call.rect = rect;
        drawList_->add(std::move(call));
    }
    setDrawColor(color);
    const SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRectF(renderer_, &r);
    countDraw(nullptr);
}

void RenderDevice::fillCircle(Vec2 center, float radius, Color color) { fillEllipse(center, {radius, radius}, color); }

void RenderDevice::fillEllipse(Vec2 center, Vec2 radii, Color color) {
    // Written as negated comparisons so that a NaN radius is turned away along with zero and
    // negative ones.
    if (!(radii.x > 0) || !(radii.y > 0)) return;
    // The larger radius decides, since the longer axis needs the finer outline.
    const int segments = segmentsFor(std::max(radii.x, radii.y));
    const SDL_Color c = toSdl(color);
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(segments) + 1);
    vertices.push_back(vertex(center, c));
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        vertices.push_back(vertex({center.x + radii.x * static_cast<float>(std::cos(angle)),
                                   center.y + radii.y * static_cast<float>(std::sin(angle))},
                                  c));
    }
    std::vector<int> indices;
    indices.reserve(static_cast<std::size_t>(segments) * 3);
    // Vertex 0 is the centre and the rim starts at 1. The modulo closes the ring: with 8 segments
    // the last triangle is 0, 8, 1.
    for (int i = 0; i < segments; ++i) indices.insert(indices.end(), {0, 1 + i, 1 + (i + 1) % segments});
    drawGeometry(nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                 static_cast<int>(indices.size()));
}

void RenderDevice::fillPolygon(std::span<const Vec2> points, Color color) {
    // The indices refer to positions in points, so the vertices below must be pushed in the same
    // order, with none left out.
    const std::vector<int> indices = triangulate(points);
    if (indices.empty()) return;
    const SDL_Color c = toSdl(color);
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(points.size());
    for (Vec2 p : points) vertices.push_back(vertex(p, c));
    drawGeometry(nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                 static_cast<int>(indices.size()));
}

void RenderDevice::drawLine(Vec2 from, Vec2 to, Color color, float thickness) {
    // Lines up to one pixel thick use SDL's own line; thicker ones become a filled quad below.
    if (thickness <= 1) {
        if (drawList_) {
            DrawList::Call call{DrawList::Kind::Line};
            call.color = color;
            call.from = from;
            call.to = to;
            drawList_->add(std::move(call));
        }
        setDrawColor(color);
        SDL_RenderDrawLineF(renderer_, from.x, from.y, to.x, to.y);
        countDraw(nullptr);
        return;
    }
    const Vec2 along = to - from;
    const float length = std::hypot(along.x, along.y);
    // Without a direction there is no side to widen towards, and the division below would be by
    // zero.
    if (length <= 0) return;
    // The line's direction turned a quarter and scaled to half the thickness. From (0,0) to (10,0)
    // at thickness 4 this is (0,2), so the quad spans y from -2 to 2 and its ends stop flat at the
    // two points.
    const Vec2 side = Vec2{-along.y / length, along.x / length} * (thickness / 2);
    const std::array<Vec2, 4> quad{from + side, to + side, to - side, from - side};
    fillPolygon(quad, color);
}

// Intersects source with visible and scales the cut to the screen. A source 0,0,100,50 drawn at
// 10,20,200,100 with visible 0,30,100,20 becomes source 0,30,100,20 at 10,80,200,40. On false both
// rectangles are left as they were.
bool RenderDevice::cutToVisible(const Rect& visible, Rect& source, Rect& destination) {
    if (visible.w <= 0 || visible.h <= 0 || source.w <= 0 || source.h <= 0) return false;
    const float left = std::max(source.x, visible.x);
    const float top = std::max(source.y, visible.y);
    const float right = std::min(source.x + source.w, visible.x + visible.w);
    const float bottom = std::min(source.y + source.h, visible.y + visible.h);
    if (right <= left || bottom <= top) return false;
    // Nothing is cut off, so both rectangles stay untouched and pick up no rounding from the
    // scaling below.
    if (left == source.x && top == source.y && right == source.x + source.w && bottom == source.y + source.h)
        return true;
    const float perTexelX = destination.w / source.w;
    const float perTexelY = destination.h / source.h;
    // The destination is worked out from the old source corner, so it has to be assigned before
    // source is.
    destination = Rect{destination.x + (left - source.x) * perTexelX, destination.y + (top - source.y) * perTexelY,
                       (right - left) * perTexelX, (bottom - top) * perTexelY};
    source = Rect{left, top, right - left, bottom - top};
    return true;
}

void RenderDevice::drawTexture(const Texture& texture, const std::optional<Rect>& source, Rect destination,
                               float rotationDegrees, Color tint, Flip flip) {
    checkThread();
    if (destination.empty() || !usable(texture)) return;
    const Rect src = source.value_or(Rect{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())});
    if (src.empty()) return;
    const Rgba8 t = toRgba8(tint);
    // The picture is noted once here, ahead of the split into paths. drawPrepared adds no call of
    // its own, and drawGeometry is told below that the call is already noted.
    if (drawList_) {
        DrawList::Call call{DrawList::Kind::Picture};
        call.texture = drawList_->idOf(texture);
        call.color = tint;
        call.source = src;
        call.rect = destination;
        call.rotation = rotationDegrees;
        call.flip = flip;
        drawList_->add(std::move(call));
    }

    // Whole turns such as 360 or -720 count as unrotated and take the copy path too.
    if (std::fmod(rotationDegrees, 360.0f) == 0) {
        // Axis-aligned copies go through SDL's blitter, which maps texels 1:1 and keeps text crisp.
        SDL_SetTextureColorMod(texture.sdl_, t.r, t.g, t.b);
        // Colour and alpha modulation stay on the texture after a draw, so they are set for every
        // copy, even an untinted one.
        SDL_SetTextureAlphaMod(texture.sdl_, t.a);
        if (unblendOpaque_)
            SDL_SetTextureBlendMode(texture.sdl_, texture.opaque_ && t.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // SDL takes the source rectangle in whole texels, so a fractional source is rounded to the
        // nearest one here. The rotated path below keeps the fractions.
        const SDL_Rect s{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                         static_cast<int>(std::lround(src.w)), static_cast<int>(std::lround(src.h))};
        if (drawPrepared(texture, {s.x, s.y, s.w, s.h}, destination, t, flip)) return;
        SDL_FRect d{destination.x, destination.y, destination.w, destination.h};
        SDL_Rect cut = s;
        // cutToVisible assumes an unmirrored copy: in a mirrored one the cut edge would belong on
        // the opposite side of the destination.
        if (unblendOpaque_ && flip == Flip::None && texture.visibleKnown_) {
            Rect part{static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.w), static_cast<float>(s.h)};
            Rect onScreen = destination;
            if (!cutToVisible({static_cast<float>(texture.visibleX_), static_cast<float>(texture.visibleY_),
                               static_cast<float>(texture.visibleW_), static_cast<float>(texture.visibleH_)},
                              part, onScreen))
                return;  // nothing of it shows
            // Both rectangles that were intersected hold whole numbers, so these casts drop no
            // fraction.
            cut = SDL_Rect{static_cast<int>(part.x), static_cast<int>(part.y), static_cast<int>(part.w),
                           static_cast<int>(part.h)};
            d = SDL_FRect{onScreen.x, onScreen.y, onScreen.w, onScreen.h};
        }
        int flags = SDL_FLIP_NONE;
        if (flip == Flip::Horizontal || flip == Flip::Both) flags |= SDL_FLIP_HORIZONTAL;
        if (flip == Flip::Vertical || flip == Flip::Both) flags |= SDL_FLIP_VERTICAL;
        if (SDL_RenderCopyExF(renderer_, texture.sdl_, &cut, &d, 0, nullptr, static_cast<SDL_RendererFlip>(flags)) != 0) {
            log_.warnOnce("render.copy", fmt::format("cannot draw an image: {}", SDL_GetError()));
            return;
        }
        countDraw(texture.sdl_);
        return;
    }

    // Rotated quads are geometry, tinted through the vertex colour.
    SDL_SetTextureColorMod(texture.sdl_, 255, 255, 255);
    // The vertices carry the tint here. Modulation left from an earlier unrotated draw would
    // multiply it a second time, hence the reset to 255.
    SDL_SetTextureAlphaMod(texture.sdl_, 255);
    SDL_SetTextureBlendMode(texture.sdl_, SDL_BLENDMODE_BLEND);
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    float u0 = src.x / tw, u1 = (src.x + src.w) / tw, v0 = src.y / th, v1 = (src.y + src.h) / th;
    // Mirroring swaps the texture coordinates and leaves the corners alone, so the picture is
    // flipped first and then turned.
    if (flip == Flip::Horizontal || flip == Flip::Both) std::swap(u0, u1);
    if (flip == Flip::Vertical || flip == Flip::Both) std::swap(v0, v1);

    const double radians = rotationDegrees * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(radians)), sn = static_cast<float>(std::sin(radians));
    const Vec2 c = destination.center();
    // Turns an offset about the destination's centre. With y pointing down this runs clockwise: at
    // 90 degrees the offset (1, 0) becomes (0, 1), so the right edge ends up at the bottom.
    const auto turn = [&](float dx, float dy) { return Vec2{c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs}; };
    const float hw = destination.w / 2, hh = destination.h / 2;
    const SDL_Color color{t.r, t.g, t.b, t.a};
    const std::array<SDL_Vertex, 4> vertices{
        vertex(turn(-hw, -hh), color, {u0, v0}),
        vertex(turn(hw, -hh), color, {u1, v0}),
        vertex(turn(hw, hh), color, {u1, v1}),
        vertex(turn(-hw, hh), color, {u0, v1}),
    };
    const std::array<int, 6> indices{0, 1, 2, 0, 2, 3};
    // The last argument keeps this out of the draw list a second time, as the call was noted above
    // as a picture.
    drawGeometry(&texture, vertices.data(), 4, indices.data(), 6, true);
}

// Returning false hands the picture back to drawTexture for an ordinary copy; true means it has
// been dealt with here, even if SDL refused the copy, so it is not tried twice.
bool RenderDevice::drawPrepared(const Texture& texture, PixelArea area, Rect destination, Rgba8 tint, Flip flip) {
    if (!softwareRenderer_) return false;
    const std::optional<PixelArea> at = softwareIntermediateArea(renderer_, texture.sdl_, {texture.width(), texture.height()},
                                                                 area, destination, flip, clip_);
    if (!at) return false;
    Texture* const copy = prepared_.find(texture, area, at->w, at->h, flip, frame_,
                                         [&] { return prepare(texture, area, at->w, at->h, flip); });
    if (!copy) return false;
    // The tint goes on the kept copy at draw time and is not part of what the copy is looked up
    // by, so one copy serves a picture whose colour or opacity changes from frame to frame.
    SDL_SetTextureColorMod(copy->sdl_, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(copy->sdl_, tint.a);
    // The copy was made at exactly this size, so SDL has nothing left to scale.
    const SDL_Rect d{at->x, at->y, at->w, at->h};
    if (SDL_RenderCopy(renderer_, copy->sdl_, nullptr, &d) != 0)
        log_.warnOnce("render.copy", fmt::format("cannot draw an image: {}", SDL_GetError()));
    else
        countDraw(copy->sdl_);
    return true;
}

std::shared_ptr<Texture> RenderDevice::prepare(const Texture& texture, PixelArea area, int width, int height,
                                               Flip flip) {
    SDL_Texture* const made =
        makeSoftwareIntermediate(renderer_, texture.sdl_, {texture.width(), texture.height()}, area, width, height, flip);
    // Puts the device's clip back on the renderer once the intermediate is made, before the
    // failure check so that both outcomes keep it. The clip equals clip_, so setClip adds nothing
    // to the draw list.
    setClip(clip_);
    if (!made) {
        log_.warnOnce("render.prepare", fmt::format("cannot keep a {}x{} picture, drawing it afresh each frame: {}",
                                                    width, height, SDL_GetError()));
        return nullptr;
    }
    return adopt(made, width, height);
}

void RenderDevice::drawTextureFill(const Texture& texture, Rect destination, float fillAmount, FillMode mode,
                                   Color tint, const std::optional<Rect>& source) {
    // The negated comparison also turns away a NaN amount.
    if (!(fillAmount > 0) || destination.empty()) return;
    fillAmount = std::min(fillAmount, 1.0f);
    const Rect src = source.value_or(Rect{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())});

    switch (mode) {
        case FillMode::Horizontal:
            // Source and destination shrink by the same fraction, so the picture is cut off and
            // not squeezed.
            drawTexture(texture, Rect{src.x, src.y, src.w * fillAmount, src.h},
                        Rect{destination.x, destination.y, destination.w * fillAmount, destination.h}, 0, tint);
            return;
        case FillMode::Vertical: {
            // The top is cut and the bottom stays put. At a quarter full, a source 100 high is
            // read from row 75, and a destination at y 10 with height 50 starts at 47.5.
            const float keptSrc = src.h * fillAmount, keptDst = destination.h * fillAmount;
            drawTexture(texture, Rect{src.x, src.y + src.h - keptSrc, src.w, keptSrc},
                        Rect{destination.x, destination.y + destination.h - keptDst, destination.w, keptDst}, 0, tint);
            return;
        }
        case FillMode::Radial360:
            break;
    }
    if (fillAmount >= 1) {
        drawTexture(texture, src, destination, 0, tint);
        return;
    }
    // The other fills get this check inside drawTexture; the pie goes straight to drawGeometry and
    // needs its own.
    if (!usable(texture)) return;
    SDL_SetTextureColorMod(texture.sdl_, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture.sdl_, 255);
    SDL_SetTextureBlendMode(texture.sdl_, SDL_BLENDMODE_BLEND);

    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    // Finds where a point lies in the destination as a fraction, takes the same place in the
    // source and divides by the texture's size, since SDL_RenderGeometry wants coordinates from 0
    // to 1.
    const auto uvOf = [&](Vec2 p) {
        const float fx = (p.x - destination.x) / destination.w, fy = (p.y - destination.y) / destination.h;
        return Vec2{(src.x + fx * src.w) / tw, (src.y + fy * src.h) / th};
    };
    const SDL_Color color = toSdl(tint);
    std::vector<SDL_Vertex> vertices;
    for (const Vec2 p : radialFillFan(destination, fillAmount)) vertices.push_back(vertex(p, color, uvOf(p)));
    std::vector<int> indices;
    // The triangles share the first point of the fan: five points give 0 1 2, 0 2 3 and 0 3 4.
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
    drawGeometry(&texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                 static_cast<int>(indices.size()));
}

void RenderDevice::setClip(const std::optional<Rect>& clip) {
    // Only a change of clip is noted, so setting the same one again adds nothing to the draw list.
    // The comparison has to come before clip_ is overwritten.
    if (drawList_ && clip != clip_) {
        DrawList::Call call{DrawList::Kind::Clip};
        call.rect = clip.value_or(Rect{});
        drawList_->add(std::move(call));
    }
    clip_ = clip;
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // SDL clips to whole pixels, so the edges round outwards and partly covered pixels stay
    // drawable: x 1.5 with width 2 covers pixels 1 to 3. A negative size counts as zero.
    const int x0 = static_cast<int>(std::floor(clip->x)), y0 = static_cast<int>(std::floor(clip->y));
    const int x1 = static_cast<int>(std::ceil(clip->x + std::max(clip->w, 0.0f)));
    const int y1 = static_cast<int>(std::ceil(clip->y + std::max(clip->h, 0.0f)));
    const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &r);
}

// Returns the cached texture for this font, size, text and outline, or renders and keeps one. A
// failure is not cached, so the same text is rendered again at the next call.
std::shared_ptr<Texture> RenderDevice::textTexture(const std::shared_ptr<Font>& font, std::string_view utf8,
                                                   int pixelSize, int outline) {
    if (auto cached = textCache_.find(font, pixelSize, utf8, outline)) return cached;
    const Image glyphs = font->render(utf8, pixelSize, outline);
    if (glyphs.empty()) return nullptr;
    ++stats_.textRenders;
    // Text that fails here fails again every frame, so say it once.
    auto texture = upload(glyphs);
    if (!texture) {
        log_.warnOnce("render.text.texture", fmt::format("cannot show a {}x{} text: {}", glyphs.width(),
                                                         glyphs.height(), SDL_GetError()));
        return nullptr;
    }
    // Text is drawn 1:1 at whole pixels; nearest keeps every glyph edge as SDL_ttf made it.
    SDL_SetTextureScaleMode(texture->sdl_, SDL_ScaleModeNearest);
    if (drawList_) drawList_->nearest(*texture);
    textCache_.insert(font, pixelSize, utf8, texture, outline);
    return texture;
}

namespace {
int textPixels(float pixelSize) {
    if (!(pixelSize >= 1)) return 1;
    return std::min(static_cast<int>(std::lround(pixelSize)), Font::maxPixelSize);
}
}  // namespace

Rect RenderDevice::drawText(const std::shared_ptr<Font>& font, std::string_view utf8, Vec2 position, float pixelSize,
                            Color color, TextAlign align, const TextOutline& outline) {
    if (!font || font->empty() || utf8.empty()) return {};
    // The shared pointer keeps this texture alive until it is drawn, whatever the cache does when
    // the silhouette is added below.
    const auto texture = textTexture(font, utf8, textPixels(pixelSize));
    if (!texture) return {};
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    float x = position.x, y = position.y;
    // The first switch moves the box horizontally and the second vertically; the cases that only
    // break leave the position as the left or top edge.
    switch (align) {
        case TextAlign::TopLeft: case TextAlign::Left: case TextAlign::BottomLeft: break;
        case TextAlign::Top: case TextAlign::Center: case TextAlign::Bottom: x -= w / 2; break;
        case TextAlign::TopRight: case TextAlign::Right: case TextAlign::BottomRight: x -= w; break;
    }
    switch (align) {
        case TextAlign::TopLeft: case TextAlign::Top: case TextAlign::TopRight: break;
        case TextAlign::Left: case TextAlign::Center: case TextAlign::Right: y -= h / 2; break;
        case TextAlign::BottomLeft: case TextAlign::Bottom: case TextAlign::BottomRight: y -= h; break;
    }
    // Whole pixels keep glyphs sharp on every renderer.
    const Rect box{std::round(x), std::round(y), w, h};
    // Clamped before rounding, so a huge or infinite width from scene data stays a sane rim.
    const float wanted = std::min(outline.width, static_cast<float>(Font::maxOutline));
    // A width of 0.5 gives a rim of 1 and 2.4 gives 2; below half a pixel, or for NaN, there is
    // none.
    const int rim = wanted >= 0.5f ? static_cast<int>(std::lround(wanted)) : 0;
    const Color rimColor{outline.color.r, outline.color.g, outline.color.b, outline.color.a * color.a};
    if (rim > 0 && rimColor.a > 0) {
        // The silhouette is a second cached texture, drawn first so that the text lies on top. If
        // it cannot be made, the text is still drawn without its rim.
        if (const auto silhouette = textTexture(font, utf8, textPixels(pixelSize), rim)) {
            const float grown = static_cast<float>(rim);
            drawTexture(*silhouette, std::nullopt,
                        {box.x - grown, box.y - grown, static_cast<float>(silhouette->width()),
                         static_cast<float>(silhouette->height())},
                        0, rimColor);
        }
    }
    drawTexture(*texture, std::nullopt, box, 0, color);
    return box;
}

// Takes the size from the cached texture if there is one and otherwise asks the font, so measuring
// makes no texture and adds nothing to the cache.
Vec2 RenderDevice::measureText(const std::shared_ptr<Font>& font, std::string_view utf8, float pixelSize) {
    if (!font || font->empty() || utf8.empty()) return {};
    const int size = textPixels(pixelSize);
    if (auto cached = textCache_.find(font, size, utf8)) {
        return {static_cast<float>(cached->width()), static_cast<float>(cached->height())};
    }
    return font->measure(utf8, size);
}

void RenderDevice::present() {
    checkThread();
    // What a window shows after present is not defined: the frame's picture is read now.
    if (drawList_) drawList_->picture = readPixels();
    SDL_RenderPresent(renderer_);
    // The finished frame's counts are copied and added to the totals before they are reset. The
    // last texture is forgotten in clear, not here, so a frame that skips clear goes on from the
    // previous frame's texture.
    stats_.lastFrameDrawCalls = stats_.drawCalls;
    stats_.lastFrameTextureChanges = stats_.textureChanges;
    ++stats_.presents;
    stats_.presentedDrawCalls += stats_.drawCalls;
    stats_.presentedTextureChanges += stats_.textureChanges;
    stats_.drawCalls = 0;
    stats_.textureChanges = 0;
}

void RenderDevice::recordDrawList() {
    // A second call keeps the list already being recorded.
    if (!drawList_) drawList_ = std::make_unique<DrawList>();
}

std::string RenderDevice::writeDrawList(const std::string& folder) {
    if (!drawList_) return "no draw list was recorded";
    // Offscreen, nothing is presented: the picture is the output as it stands.
    if (offscreen()) drawList_->picture = readPixels();
    // At least 1, so that a run in which nothing was presented divides by one and reports averages
    // of 0.00.
    const double frames = static_cast<double>(std::max<std::int64_t>(stats_.presents, 1));
    return drawList_->write(
        folder, fmt::format("frames = {}, drawCallsPerFrame = {:.2f}, textureChangesPerFrame = {:.2f}", stats_.presents,
                            static_cast<double>(stats_.presentedDrawCalls) / frames,
                            static_cast<double>(stats_.presentedTextureChanges) / frames));
}

// Reads in the same byte order that upload takes, four bytes a texel with no padding between rows.
// A failed read gives an empty image, which savePng turns into an error.
Image RenderDevice::readPixels() {
    const PixelSize size = outputSize();
    Image image(size.width, size.height);
    if (image.empty()) return image;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.bytes().data(), size.width * 4) != 0) {
        log_.warnOnce("render.read", fmt::format("cannot read the picture back: {}", SDL_GetError()));
        return {};
    }
    return image;
}

PngSaveResult RenderDevice::savePng(const std::string& path) {
    const Image image = readPixels();
    if (image.empty()) return {fmt::format("cannot save PNG '{}': the picture could not be read back", path)};
    // The qualifier is needed: unqualified, the name would find this method and not the free
    // function that writes the file.
    return core::savePng(image, path);
}

// The cache figures are asked for at this moment and filled into a copy; stats_ itself does not
// keep them up to date.
RenderStats RenderDevice::stats() const {
    RenderStats s = stats_;
    s.textCacheEntries = textCache_.size();
    s.copiesPrepared = prepared_.made();
    s.preparedCopies = prepared_.kept();
    return s;
}

}  // namespace core
