#include "core/render/internal/software_copy.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace core {

namespace {

// SDL's linear scaler refuses larger sides.
constexpr int maxScaledSide = 65535;

}  // namespace

std::optional<PixelArea> softwareIntermediateArea(SDL_Renderer* renderer, SDL_Texture* texture,
                                                  PixelSize textureSize, PixelArea area, Rect destination, Flip flip,
                                                  const std::optional<Rect>& clip) {
    // Whole pixels the way SDL's software renderer takes them: truncated.
    const int dx = static_cast<int>(destination.x), dy = static_cast<int>(destination.y);
    const int dw = static_cast<int>(destination.w), dh = static_cast<int>(destination.h);
    const bool scaled = area.w != dw || area.h != dh;
    // An unscaled, unflipped draw is a plain blit already.
    if (!scaled && flip == Flip::None) return std::nullopt;
    if (dw <= 0 || dh <= 0 || dw > maxScaledSide || dh > maxScaledSide) return std::nullopt;
    if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x + area.w > textureSize.width ||
        area.y + area.h > textureSize.height)
        return std::nullopt;
    // SDL makes the intermediate only for blended textures scaled linearly
    // (a nearest-scaled one is sampled differently in place).
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
    if (SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND) return std::nullopt;
    if (SDL_GetTextureScaleMode(texture, &scaleMode) != 0) return std::nullopt;
    if (scaled && scaleMode != SDL_ScaleModeLinear) return std::nullopt;
    PixelSize output;
    SDL_GetRendererOutputSize(renderer, &output.width, &output.height);
    if (dx >= output.width || dy >= output.height || dx + dw <= 0 || dy + dh <= 0) return std::nullopt;
    if (flip == Flip::None && clip) {
        // Within the output SDL scales straight into it and a clip cutting the
        // picture moves the samples; only a picture inside the clip is the copy.
        const bool inside = dx >= 0 && dy >= 0 && dx + dw <= output.width && dy + dh <= output.height;
        const int x0 = static_cast<int>(std::floor(clip->x)), y0 = static_cast<int>(std::floor(clip->y));
        const int x1 = static_cast<int>(std::ceil(clip->x + std::max(clip->w, 0.0f)));
        const int y1 = static_cast<int>(std::ceil(clip->y + std::max(clip->h, 0.0f)));
        if (inside && !(dx >= x0 && dy >= y0 && dx + dw <= x1 && dy + dh <= y1)) return std::nullopt;
    }
    return PixelArea{dx, dy, dw, dh};
}

SDL_Texture* makeSoftwareIntermediate(SDL_Renderer* renderer, SDL_Texture* texture, PixelSize textureSize,
                                      PixelArea area, int width, int height, Flip flip) {
    Uint32 format = 0;
    if (SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    SDL_Texture* const target = SDL_GetRenderTarget(renderer);

    // `from` (texels `part`) into a new target texture of the source's format,
    // unblended and untinted: exactly the intermediate surface SDL fills.
    const auto render = [&](SDL_Texture* from, const SDL_Rect* part, int w, int h) -> SDL_Texture* {
        SDL_Texture* to = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!to) return nullptr;
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(from, &mode);
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(from, 255, 255, 255);
        SDL_SetTextureAlphaMod(from, 255);
        const bool drawn = SDL_SetRenderTarget(renderer, to) == 0 && SDL_RenderCopy(renderer, from, part, nullptr) == 0;
        SDL_SetTextureBlendMode(from, mode);
        if (drawn) return to;
        SDL_DestroyTexture(to);
        return nullptr;
    };
    const SDL_Rect part{area.x, area.y, area.w, area.h};
    SDL_Texture* made = nullptr;
    Uint32 madeFormat = format;
    if (flip == Flip::None) {
        made = render(texture, &part, width, height);
    } else {
        // SDL mirrors a picture it scaled from a private clone of the texture
        // (the texture's own blit state stays as it was) into 32-bit ARGB; an
        // uncropped, unscaled picture it mirrors as it is.
        const bool scaled = area.w != width || area.h != height;
        const bool whole = area.x == 0 && area.y == 0 && area.w == textureSize.width && area.h == textureSize.height;
        SDL_Texture* staged = nullptr;
        if (scaled) {
            if (SDL_Texture* clone = render(texture, nullptr, textureSize.width, textureSize.height)) {
                SDL_SetTextureScaleMode(clone, SDL_ScaleModeLinear);
                staged = render(clone, &part, width, height);
                SDL_DestroyTexture(clone);
            }
        } else {
            staged = render(texture, &part, width, height);
        }
        if (staged) {
            madeFormat = !scaled && whole ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
            const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
            std::vector<Uint32> pixels(w * h);
            if (SDL_SetRenderTarget(renderer, staged) == 0 &&
                SDL_RenderReadPixels(renderer, nullptr, madeFormat, pixels.data(), width * 4) == 0) {
                if (flip == Flip::Horizontal || flip == Flip::Both)
                    for (std::size_t row = 0; row < h; ++row)
                        std::reverse(pixels.begin() + static_cast<std::ptrdiff_t>(row * w),
                                     pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * w));
                if (flip == Flip::Vertical || flip == Flip::Both)
                    for (std::size_t row = 0; row < h / 2; ++row)
                        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(row * w),
                                         pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * w),
                                         pixels.begin() + static_cast<std::ptrdiff_t>((h - 1 - row) * w));
                made = SDL_CreateTexture(renderer, madeFormat, SDL_TEXTUREACCESS_STATIC, width, height);
                if (made && SDL_UpdateTexture(made, nullptr, pixels.data(), width * 4) != 0) {
                    SDL_DestroyTexture(made);
                    made = nullptr;
                }
            }
            SDL_DestroyTexture(staged);
        }
    }
    SDL_SetRenderTarget(renderer, target);
    if (made) SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    return made;
}

}  // namespace core
