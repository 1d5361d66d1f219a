// DrawList: what a render device was asked to draw in one frame, written
// out so that another program can draw the very same frame.
//
// A debugging and benchmarking aid, off unless asked for (the command
// line's --draw-list). While it is on the device keeps a copy of every
// picture it uploads and notes each drawing call of every frame (a frame
// starts at the device's clear), up to maxFrames frames. write() puts them
// in a folder: `draws.lua`, a Lua chunk returning each frame's calls in order
// (read by bench/peers/love_drawn, which draws the frames with LÖVE),
// `texture<N>.png` for every picture those calls draw, and `frame.png`,
// the last frame as the device drew it. Coordinates are
// the device's output pixels, origin top-left, y down; colours 0..1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "core/render/flip.h"
#include "core/render/image.h"
#include "core/render/rect.h"

namespace core {

class Texture;

class DrawList {
public:
    enum class Kind { Clear, Rect, Line, Picture, Geometry, Clip };
    struct Vertex {
        float x, y, u, v;
        Color color;
    };
    struct Call {
        explicit Call(Kind k) : kind(k) {}
        Kind kind;
        Color color{};                       // Clear, Rect, Line; a Picture's tint
        Rect rect{};                         // Rect; a Picture's destination; Clip (empty w: none)
        Rect source{};                       // a Picture's texels
        Vec2 from{}, to{};                   // Line
        float rotation = 0;                  // a Picture's, degrees clockwise about the destination's centre
        Flip flip = Flip::None;              // a Picture's
        int texture = 0;                     // Picture, Geometry: 1 + its index among pictures; 0 none
        std::vector<Vertex> vertices;        // Geometry (uv in 0..1 of the texture)
        std::vector<int> indices;            // Geometry: triangles
    };

    // A picture the device uploaded: kept as it was given, with whether it
    // is scaled by nearest texel (text) rather than linearly.
    void uploaded(const std::shared_ptr<Texture>& texture, const Image& image, bool nearest);
    void nearest(const Texture& texture);

    // Frames kept: a minute of play at 60 frames a second, some megabytes.
    static constexpr std::size_t maxFrames = 3600;

    // At the device's clear: a new frame's calls begin. Past maxFrames the
    // earliest frame is let go.
    void startFrame();
    void add(Call call) { frames_.back().push_back(std::move(call)); }
    // The number a call uses for `texture` (0 when it was never uploaded).
    int idOf(const Texture& texture);
    const std::vector<std::vector<Call>>& frames() const { return frames_; }
    // The last frame's picture as drawn (written as frame.png beside the calls).
    Image picture;

    // Writes the frame into `folder` (made when missing), with `stats`
    // (Lua fields) beside its calls; an error message, or empty.
    std::string write(const std::string& folder, const std::string& stats = {}) const;

private:
    struct Live {
        std::weak_ptr<Texture> texture;
        int id = 0;
    };
    struct Kept {
        Image image;
        bool nearest = false;
    };
    std::map<const Texture*, Live> live_;  // by address: a new picture at a dead one's address takes its place
    std::map<int, Kept> kept_;             // by number, as long as the list: earlier frames may draw the dead
    int nextId_ = 1;
    std::vector<std::vector<Call>> frames_ = {{}};
};

}  // namespace core
