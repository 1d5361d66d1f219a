// What a recording of a game run needs beyond the inputs themselves (see
// core/input/input_recording.h): the game's stored values the run starts
// from, the checks that a recording can be replayed on this engine, and the
// way a recorded pointer press, click or focus change reaches the engine.
//
//   InputRecording r = startRecording(engine, "mygame-input", seed, "Game", 540, 960);  // before the scene loads
//   core::InputRecorder recorder(engine.input(), engine.time());
//   ... frames ...
//   finishRecording(r, recorder, frames);
//   writeTextFile("run.txt", r.text(), error);
//
//   auto r = readRecording("run.txt", engine, error);    // refused: error says why
//   core::InputReplayer replay(*r, engine.input(), engine.time(),
//                              [&](const core::RecordedInput& in) { applyRecorded(engine, in); });
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/input/input_recording.h"

namespace core {
class Engine;
class PrefStore;
class SceneObject;
}  // namespace core

namespace Pillarleap {

// The path of an object from its root ("GameOverCanvas/ButtonContinue"), as Scene::find reads it.
std::string objectPath(const core::SceneObject& object);

// A recording's header for a run on `engine` from now: the seed, the data
// version, the first scene, the output size, and every stored value the game
// reads (each key of the stored-keys table and each listed scene's best
// score). Call it before the first scene loads: loading may write values.
core::InputRecording startRecording(core::Engine& engine, std::string_view tag, std::uint32_t seed,
                                    const std::string& scene, int width, int height);
// Ends it after `frames` frames with what `recorder` heard.
void finishRecording(core::InputRecording& recording, const core::InputRecorder& recorder, std::uint64_t frames);

// The store a replay starts from: in memory, holding the recorded values.
std::unique_ptr<core::PrefStore> recordedStore(const core::InputRecording& recording);

// Reads and checks a recording `file` whose text is `text`: well formed,
// only buttons `engine` has, a scene of its project, made on the data
// `engine` plays from. nullopt with one line in `error` saying why not.
std::optional<core::InputRecording> checkRecording(const std::string& text, std::string_view tag,
                                                   const std::string& file, core::Engine& engine, std::string& error);

// Makes a recorded pointer press, click or focus change on `engine`; false
// when a recorded click finds no button at its path (the run has gone
// another way than the recorded one).
bool applyRecorded(core::Engine& engine, const core::RecordedInput& input);

// A small text file, whole, refused past `cap` bytes; false with `error`
// naming the file and why.
bool readTextFile(const std::string& path, std::string& text, std::string& error,
                  std::size_t cap = core::InputRecording::maxFileBytes);
// Writes `text` under a temporary name beside `path`, then renames it over
// `path`: the file is whole or untouched.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);
// Whether writeTextFile could write `path` now (a file, not a folder, in a
// folder where a file can be made): "" when it could, else why not, naming
// the path. Asked before a run is played, so that its recording is not lost.
std::string checkWritable(const std::string& path);

}  // namespace Pillarleap
