// What SDL's software renderer does with a scaled or mirrored picture,
// written down here and nowhere else.
//
// The software renderer does not draw such a picture straight: it first
// makes an intermediate picture the size of the destination (the source
// scaled, or mirrored through a clone in 32-bit ARGB), unblended and
// untinted, then blends that 1:1 onto the output at the destination taken
// in whole pixels, truncated. It does this on every draw. The render device
// keeps that intermediate for draws it sees again (prepared_copies.h); for
// the kept picture to be the very pixels SDL would draw, this file says
// when SDL goes through an intermediate, where it puts it, and makes it
// the same way. These are SDL's internals, not its documented behaviour:
// tests/core/render/prepared_copy_test.cpp compares frames drawn by SDL
// and from kept copies byte for byte, so an SDL that does it otherwise fails
// there, and only this file needs to follow it.
#pragma once

#include <optional>

#include "core/render/flip.h"
#include "core/render/rect.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace core {

// Where SDL's software renderer blends the intermediate picture it makes to
// draw texels `area` of `texture` (of `textureSize`) into `destination`
// mirrored by `flip`, with `clip` set, on `renderer`'s output: whole pixels. Nullopt when it draws without one (unscaled and unflipped, a
// texture that is not blended or is scaled by nearest texel) or when the
// intermediate would not be what lands on the output (a clip cutting an
// unflipped picture inside the output), and for areas SDL refuses.
std::optional<PixelArea> softwareIntermediateArea(SDL_Renderer* renderer, SDL_Texture* texture,
                                                  PixelSize textureSize, PixelArea area, Rect destination, Flip flip,
                                                  const std::optional<Rect>& clip);

// Makes that intermediate picture, `width` × `height` texels, the way SDL
// makes it, as a blended texture of `renderer` to copy 1:1 to the place
// softwareIntermediateArea gave, with the draw's tint as its colour and
// alpha mods. Leaves the renderer's target as it was (its clip is the
// caller's to set again). Null when SDL cannot make it: its reason is in
// SDL_GetError.
SDL_Texture* makeSoftwareIntermediate(SDL_Renderer* renderer, SDL_Texture* texture, PixelSize textureSize,
                                      PixelArea area, int width, int height, Flip flip);

}  // namespace core
