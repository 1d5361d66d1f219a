// quietSoundLibraries: keeps the sound libraries' own error lines off
// standard error, so that a machine without a sound card shows only the
// game's one warning that it runs without sound.
//
// Without a card OpenAL Soft probes ALSA, libasound prints a line for each
// thing it could not open ("ALSA lib pcm.c: ... Unknown PCM default"), eight
// of them, and OpenAL Soft adds its own ("AL lib: (EE) ... Could not open
// playback device"). This
//  - installs a handler that drops ALSA's lines, in the libasound OpenAL Soft
//    loads, reached through dlopen so that the game does not link it (a
//    system without libasound is left as it is);
//  - sets OpenAL Soft's log level to none (ALSOFT_LOGLEVEL=0) unless the
//    environment already names one: a developer chasing a sound problem sets
//    ALSOFT_LOGLEVEL=3 and sees everything.
// Call on the main thread before the first OpenAL call (OpenAL Soft reads its
// log level then); calls after the first do nothing. Other ALSA users in the
// process lose their error lines too: the game is the only one.
#pragma once

namespace core {

// True when ALSA's error lines are silenced now (false without libasound).
bool quietSoundLibraries();

}  // namespace core
