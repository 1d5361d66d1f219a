// dataFingerprint: the version of the game's data that a recording of a run
// was made on, so that a replay on other data is refused rather than played
// into a different run.
//
//   std::string v = dataFingerprint(engine.files());   // "fnv1a64:3f0c2a9e81b4d577"
//
// It covers the data that decide how a run plays: project.json and every
// scene, template and animation clip file reached from it, following each
// JSON string that names one (scenes/<s>.json, templates/<s>.json,
// anims/<s>.json, or a path ending in .json), whatever field it stands in. Pictures and sounds are
// left out: they change what a run looks and sounds like, not what happens.
// The hash is FNV-1a (64 bits) over each file's path, length and bytes, in
// path order, so a folder and a zip archive of the same tree agree. Files
// are read through the data layer like any other read.
#pragma once

#include <string>

namespace core {

class DataFiles;

std::string dataFingerprint(DataFiles& files);

}  // namespace core
