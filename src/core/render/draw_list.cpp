/*
 * Records drawing calls frame by frame and writes them out as a Lua chunk with PNG pictures beside
 * it. Textures are known by number: uploaded() hands one out, idOf() finds it for a call, and
 * write() uses the numbers in the calls to choose which kept images to save. live_ follows
 * textures by address while kept_ holds images by number, so a call can still be written after its
 * texture has died. startFrame() opens the frame that later calls are added to.
 */
#include "core/render/draw_list.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "core/render/png_file.h"

namespace core {

namespace {

const char* kindName(DrawList::Kind kind) {
    switch (kind) {
        case DrawList::Kind::Clear: return "clear";
        case DrawList::Kind::Rect: return "rect";
        case DrawList::Kind::Line: return "line";
        case DrawList::Kind::Picture: return "picture";
        case DrawList::Kind::Geometry: return "geometry";
        case DrawList::Kind::Clip: return "clip";
    }
    return "?";
}

const char* flipName(Flip flip) {
    switch (flip) {
        case Flip::None: return "none";
        case Flip::Horizontal: return "h";
        case Flip::Vertical: return "v";
        case Flip::Both: return "hv";
    }
    return "none";
}

// Lua reads these back exactly: nine significant digits hold any float.
std::string num(float v) { return fmt::format("{:.9g}", v); }
std::string colour(Color c) { return fmt::format("{{{},{},{},{}}}", num(c.r), num(c.g), num(c.b), num(c.a)); }
std::string rect(Rect r) { return fmt::format("{{{},{},{},{}}}", num(r.x), num(r.y), num(r.w), num(r.h)); }

}  // namespace

void DrawList::uploaded(const std::shared_ptr<Texture>& texture, const Image& image, bool nearestTexel) {
    // Numbers start at 1, leaving 0 for no texture. Uploading again at the same address gives a
    // new number, and the old image stays in kept_ under its own.
    const int id = nextId_++;
    live_[texture.get()] = Live{texture, id};
    kept_[id] = Kept{image, nearestTexel};
}

// One flag serves the whole list, so frames recorded before this call are written as nearest too.
// A texture without a number is ignored.
void DrawList::nearest(const Texture& texture) {
    if (const int id = idOf(texture)) kept_[id].nearest = true;
}

int DrawList::idOf(const Texture& texture) {
    const auto found = live_.find(&texture);
    // An expired entry counts as absent: the address may now belong to another texture that was
    // not uploaded here, and it must not get the dead one's number.
    return found == live_.end() || found->second.texture.expired() ? 0 : found->second.id;
}

void DrawList::startFrame() {
    // The list begins with one empty frame, so the first clear reuses it instead of leaving a
    // blank one in front.
    if (frames_.size() == 1 && frames_.front().empty()) return;
    if (frames_.size() >= maxFrames) frames_.erase(frames_.begin());
    frames_.emplace_back();
}

namespace {

std::string callText(const DrawList::Call& c) {
    using Kind = DrawList::Kind;
    std::string text = fmt::format("{{kind = \"{}\"", kindName(c.kind));
    switch (c.kind) {
        case Kind::Clear: text += ", color = " + colour(c.color); break;
        case Kind::Rect: text += ", color = " + colour(c.color) + ", rect = " + rect(c.rect); break;
        case Kind::Line:
            text += fmt::format(", color = {}, from = {{{},{}}}, to = {{{},{}}}", colour(c.color), num(c.from.x),
                                num(c.from.y), num(c.to.x), num(c.to.y));
            break;
        case Kind::Picture:
            text += fmt::format(", texture = {}, color = {}, source = {}, rect = {}, rotation = {}, flip = \"{}\"",
                                c.texture, colour(c.color), rect(c.source), rect(c.rect), num(c.rotation),
                                flipName(c.flip));
            break;
        case Kind::Geometry: {
            text += fmt::format(", texture = {}, vertices = {{", c.texture);
            for (const DrawList::Vertex& v : c.vertices)
                text += fmt::format("{{{},{},{},{},{},{},{},{}}},", num(v.x), num(v.y), num(v.u), num(v.v),
                                    num(v.color.r), num(v.color.g), num(v.color.b), num(v.color.a));
            text += "}, indices = {";
            // Lua counts from 1, so the triangle 0, 1, 2 is written as 1, 2, 3.
            for (int i : c.indices) text += fmt::format("{},", i + 1);
            text += "}";
            break;
        }
        case Kind::Clip: text += ", rect = " + rect(c.rect); break;
    }
    return text + "},\n";
}

}  // namespace

// draws.lua is written last, so an earlier error returns without touching it, though pictures
// saved by then stay in the folder.
std::string DrawList::write(const std::string& folder, const std::string& stats) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fmt::format("cannot make the draw list's folder '{}': {}", folder, ec.message());
    std::set<int> used;
    for (const auto& frame : frames_)
        for (const Call& c : frame)
            if (c.texture) used.insert(c.texture);

    // A frame a function of its own: Lua holds at most 65,536 constants a function.
    std::string text = "-- Each frame's drawing calls, in order (written by the game's --draw-list).\nlocal list = {frames = {}}\n";
    // stats is pasted in as it stands, so it must be valid inside a Lua table, such as "fps = 60".
    if (!stats.empty()) text += "list.stats = {" + stats + "}\n";
    text += "list.textures = {\n";
    for (const int id : used) {
        // at() throws for an unknown number, so calls must carry numbers that came from idOf().
        const Kept& kept = kept_.at(id);
        const std::string name = fmt::format("texture{}.png", id);
        const PngSaveResult saved = savePng(kept.image, (std::filesystem::path(folder) / name).string());
        if (!saved.ok()) return saved.error;
        text += fmt::format("[{}] = {{file = \"{}\", width = {}, height = {}, nearest = {}}},\n", id, name,
                            kept.image.width(), kept.image.height(), kept.nearest ? "true" : "false");
    }
    text += "}\n";
    for (const auto& frame : frames_) {
        text += "list.frames[#list.frames + 1] = (function() return {\n";
        for (const Call& c : frame) text += callText(c);
        text += "} end)()\n";
    }
    text += "return list\n";
    if (!picture.empty()) {
        const PngSaveResult saved = savePng(picture, (std::filesystem::path(folder) / "frame.png").string());
        if (!saved.ok()) return saved.error;
    }
    const std::string path = (std::filesystem::path(folder) / "draws.lua").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fmt::format("cannot write the draw list '{}'", path);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the test so that the file is closed even after a short write; its
    // result counts because buffered bytes may fail to be written only then.
    if (std::fclose(f) != 0 || !written) return fmt::format("cannot write the draw list '{}'", path);
    return {};
}

}  // namespace core
