#include "core/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL2/SDL_rwops.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include "core/audio/internal/quiet_sound_libraries.h"
#include "core/audio/audio_clip.h"
#include "core/audio/sound_player.h"
#include "core/log/log.h"

namespace core {

namespace {

// Name OpenAL Soft gives its own silent backend; a system offering only that has no sound card.
constexpr std::string_view nullBackendName = "No Output";
// One key for a failed opening and for a later disconnection, so both count as the same warning.
constexpr const char* noSoundKey = "audio.no-sound";

// Yields null when the library lacks the function, so callers test the result before storing it. A
// null device asks for functions that belong to the library as a whole.
template <typename Function>
Function alcProc(ALCdevice* device, const char* name) {
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

// Output names OpenAL offers, from the most complete list the library has.
std::vector<std::string> outputNames() {
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    // Stepping by length + 1 skips each terminator: "A\0BC\0\0" gives "A" and "BC". A null list
    // gives no names.
    std::vector<std::string> names;
    // The list is a run of NUL-terminated names ending with an empty one.
    for (const ALCchar* p = list; p && *p; p += std::char_traits<char>::length(p) + 1) names.emplace_back(p);
    return names;
}

// A streamed clip's playing state: its file open at the next samples to
// read, and a short queue of AL buffers the source plays in turn, refilled
// as the source finishes them.
struct Stream {
    // Enough queue to ride out a slow frame (about 0.74 s at 44.1 kHz) in little memory.
    static constexpr int bufferCount = 4;
    static constexpr std::size_t bufferFrames = 8192;

    struct Queued {
        ALuint buffer = 0;
        std::size_t start = 0;   // clip frame of its first sample
        std::size_t frames = 0;
    };

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (rw) SDL_RWclose(rw);
    }

    SDL_RWops* rw = nullptr;
    std::vector<ALuint> buffers;   // every buffer it made
    std::vector<ALuint> idle;      // made, not queued
    std::deque<Queued> queued;     // in play order
    std::size_t next = 0;          // clip frame the file is at
    bool ended = false;            // read to the end, not looping
    bool failed = false;           // the file could not be read on; the voice stops
};

struct Voice {
    std::uint64_t id = 0;  // start order; lower is older
    const SoundPlayer* owner = nullptr;
    std::shared_ptr<const AudioClip> clip;
    float volumeScale = 1;
    bool oneShot = false;
    ALuint source = 0;  // 0 when simulated (null device)
    unsigned unsent = 0;  // settings (AudioDevice::Setting bits) a loopback mix has yet to be told
    double frame = 0;   // simulated playing position, in clip frames
    std::unique_ptr<Stream> stream;  // a streamed clip on a real device
};

const char* alErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    return text ? text : "unknown error";
}

}  // namespace

const char* toString(AudioDeviceKind kind) {
    switch (kind) {
        case AudioDeviceKind::Playback: return "playback";
        case AudioDeviceKind::Loopback: return "loopback";
        case AudioDeviceKind::Null: return "null";
    }
    return "?";
}

struct AudioDevice::Impl {
    explicit Impl(Log& log) : log(log) {}
    ~Impl() { closeAl(); }

    Log& log;
    AudioDeviceKind kind = AudioDeviceKind::Null;
    SampleFormat format = SampleFormat::Float32;
    int sampleRate = 0;

    ALCdevice* device = nullptr;
    // Its presence is what real() tests: without a context no AL call is made and voices are
    // simulated.
    ALCcontext* context = nullptr;
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    PFNALCGETTHREADCONTEXTPROC getThreadContext = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    LPALCDEVICEPAUSESOFT devicePause = nullptr;
    LPALCDEVICERESUMESOFT deviceResume = nullptr;
    bool detectsDisconnect = false;

    bool paused = false;
    // A loopback device's voices move on only when its mix is rendered:
    // until then (or a new start) no voice can have finished, so a frame's
    // look at which ones did can be skipped.
    bool mayHaveFinished = true;
    // For the same reason a loopback device passes changed settings on only
    // before it mixes: a charging jump bends the pitch every frame, and each
    // change costs the sound library its locks.
    bool unsentSettings = false;
    float masterVolume = 1;
    int maxVoices = defaultMaxVoices;
    int sourceCount = 0;
    std::vector<ALuint> freeSources;
    std::vector<Voice> voices;  // in start order
    std::uint64_t nextVoiceId = 1;
    // Keyed by ownership so a new clip at a freed clip's address never reuses its buffer.
    std::map<std::weak_ptr<const AudioClip>, ALuint, std::owner_less<>> buffers;
    std::vector<SoundPlayer*> players;
    std::vector<std::int16_t> scratch16;
    std::vector<float> scratchFloat;
    std::vector<std::int16_t> streamScratch;  // one buffer of a stream, read from its file

    bool real() const { return context != nullptr; }

    // AL state is per context and the current context is process-wide unless the
    // thread-local extension is there; binding before each use lets two devices coexist.
    void bind() {
        // The current context is compared first, so repeated binds on the same device cost no
        // switch.
        if (setThreadContext) {
            if (getThreadContext() != context) setThreadContext(context);
        } else if (alcGetCurrentContext() != context) {
            alcMakeContextCurrent(context);
        }
        // Discards an error left by earlier calls, so the next check reports what happened after
        // this bind.
        alGetError();
    }

    // OpenAL holds the first error until it is read, so one check covers all AL calls since the
    // previous one. `what` is part of the warning key as well as the text, so each kind of failure
    // is reported under its own key.
    bool check(const char* what) {
        const ALenum error = alGetError();
        if (error == AL_NO_ERROR) return true;
        log.warnOnce(std::string("audio.al.") + what,
                     std::string("Sound: ") + what + " failed (" + alErrorText(error) + "); that sound stays silent");
        return false;
    }

    bool finished(const Voice& v) const {
        if (v.source) {
            ALint state = AL_STOPPED;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            // A stream that ran dry before its end is starved, not finished: its refill starts it again.
            return state == AL_STOPPED && (!v.stream || v.stream->ended || v.stream->failed);
        }
        return !looping(v) && v.frame >= static_cast<double>(v.clip->frameCount());
    }

    // Reads the player's setting at the moment of asking, so turning looping off lets a simulated
    // voice run out. One-shots ignore the setting.
    static bool looping(const Voice& v) { return !v.oneShot && v.owner->loop(); }

    double positionSeconds(const Voice& v) const {
        if (!v.source) return v.frame / v.clip->sampleRate();
        ALint offset = 0;
        alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
        if (v.stream) {
            // The offset counts from the first buffer still queued; the queue may wrap past the clip's end.
            std::size_t left = static_cast<std::size_t>(std::max(offset, 0));
            for (const Stream::Queued& q : v.stream->queued) {
                if (left < q.frames) return static_cast<double>(q.start + left) / v.clip->sampleRate();
                left -= q.frames;
            }
            return static_cast<double>(v.stream->next % v.clip->frameCount()) / v.clip->sampleRate();
        }
        return static_cast<double>(offset) / v.clip->sampleRate();
    }

    void applyTo(const Voice& v, unsigned settings = Volume | Pitch | Loop) {
        if (!v.source) return;
        if (settings & Volume) alSourcef(v.source, AL_GAIN, v.owner->volume() * v.volumeScale);
        if (settings & Pitch) alSourcef(v.source, AL_PITCH, v.owner->pitch());
        // A stream loops by reading its file from the start again; a queue of buffers never loops itself.
        if (settings & Loop) alSourcei(v.source, AL_LOOPING, looping(v) && !v.stream ? AL_TRUE : AL_FALSE);
        check("setting a voice's volume and pitch");
    }

    // Returns 0 when no source can be had. Idle sources are reused before new ones are made, and
    // they already carry the non-positional setup below.
    ALuint acquireSource() {
        if (!freeSources.empty()) {
            const ALuint source = freeSources.back();
            freeSources.pop_back();
            return source;
        }
        if (sourceCount >= maxVoices) return 0;
        ALuint source = 0;
        alGenSources(1, &source);
        if (!check("creating a voice")) return 0;
        // Sounds are not positional: keep every source on the listener, at full level, centred.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
        if (!check("setting up a voice")) {
            alDeleteSources(1, &source);
            alGetError();
            return 0;
        }
        ++sourceCount;
        return source;
    }

    // The source must be stopped before its buffer can be taken off, and OpenAL refuses to delete
    // a buffer that is still attached to a source. Detaching here is what lets purgeBuffers free
    // it later.
    void releaseSource(ALuint source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        if (!check("stopping a voice")) {
            // A source in an unknown state is not worth reusing.
            alDeleteSources(1, &source);
            alGetError();
            --sourceCount;
            return;
        }
        // After the limit was lowered, surplus sources are deleted as their voices end instead of
        // going back to the pool.
        if (sourceCount > maxVoices) {
            alDeleteSources(1, &source);
            check("deleting a voice");
            --sourceCount;
            return;
        }
        freeSources.push_back(source);
    }

    void removeVoice(std::size_t index) {
        if (voices[index].source) releaseSource(voices[index].source);
        dropStream(voices[index]);
        voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Loopback only, before a mix: what changed since the last one.
    void sendSettings() {
        if (!unsentSettings) return;
        unsentSettings = false;
        bind();
        for (Voice& v : voices) {
            if (v.unsent) applyTo(v, v.unsent);
            v.unsent = 0;
        }
    }

    void reapFinished() {
        if (kind == AudioDeviceKind::Loopback && !mayHaveFinished) return;
        mayHaveFinished = false;
        if (real()) bind();
        for (std::size_t i = voices.size(); i-- > 0;) {
            if (finished(voices[i])) removeVoice(i);
        }
        if (real()) check("checking which sounds finished");
    }

    // Frees a voice's stream once its source let go of the buffers.
    void dropStream(Voice& v) {
        if (!v.stream) return;
        if (!v.stream->buffers.empty() && real()) {
            alDeleteBuffers(static_cast<ALsizei>(v.stream->buffers.size()), v.stream->buffers.data());
            alGetError();
        }
        v.stream.reset();
    }

    // What was read before plays out; then the voice is finished.
    void streamFailed(Voice& v, const std::string& why) {
        v.stream->failed = true;
        mayHaveFinished = true;
        log.warnOnce("audio.stream." + v.clip->name(), "Sound: " + why + "; the music stops, the game goes on");
    }

    // Reads the stream's next samples into `buffer`, across the clip's end
    // when the voice loops; the number of frames read, 0 at the end.
    std::size_t readStream(Voice& v, ALuint buffer) {
        Stream& s = *v.stream;
        const AudioClip& clip = *v.clip;
        const std::size_t frameBytes = 2u * static_cast<std::size_t>(clip.channels());
        streamScratch.resize(Stream::bufferFrames * static_cast<std::size_t>(clip.channels()));
        std::size_t filled = 0;
        while (filled < Stream::bufferFrames) {
            if (s.next >= clip.frameCount()) {
                if (!looping(v)) {
                    s.ended = true;
                    break;
                }
                // The same open file, read again from its first sample: nothing to find or open on the way.
                if (!clip.rewind(s.rw)) {
                    streamFailed(v, "sound file '" + clip.fileLabel() + "' could not be read again from its start");
                    return 0;
                }
                s.next = 0;
            }
            const std::size_t want = std::min(Stream::bufferFrames - filled, clip.frameCount() - s.next);
            const std::size_t got =
                SDL_RWread(s.rw, streamScratch.data() + filled * static_cast<std::size_t>(clip.channels()), 1, want * frameBytes);
            if (got != want * frameBytes) {
                streamFailed(v, "sound file '" + clip.fileLabel() + "' ended early or could not be read at " +
                                    std::to_string(s.next * frameBytes + got) + " bytes into its samples");
                return 0;
            }
            filled += want;
            s.next += want;
        }
        if (filled == 0) return 0;
        alBufferData(buffer, clip.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, streamScratch.data(),
                     static_cast<ALsizei>(filled * frameBytes), clip.sampleRate());
        return check("loading streamed music into a buffer") ? filled : 0;
    }

    // Hands the source back what it played and queues what comes next; a
    // source that ran dry (a frame longer than the queue) is started again.
    void refill(Voice& v) {
        Stream& s = *v.stream;
        if (s.failed) return;
        ALint processed = 0;
        alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && !s.queued.empty(); --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(v.source, 1, &buffer);
            if (buffer != s.queued.front().buffer) {
                streamFailed(v, "the music's queue could not be read back from the sound library");
                return;
            }
            s.queued.pop_front();
            s.idle.push_back(buffer);
        }
        // The loop was switched back on after the last pass was read.
        if (s.ended && looping(v)) s.ended = false;
        while (!s.idle.empty() && !s.ended && !s.failed) {
            const std::size_t start = s.next % v.clip->frameCount();
            const ALuint buffer = s.idle.back();
            const std::size_t frames = readStream(v, buffer);
            if (frames == 0) break;
            alSourceQueueBuffers(v.source, 1, &buffer);
            if (!check("queueing streamed music")) {
                streamFailed(v, "the music could not be queued for playing");
                break;
            }
            s.idle.pop_back();
            s.queued.push_back({buffer, start, frames});
        }
        if (s.failed || s.queued.empty()) return;
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        const bool held = paused && kind == AudioDeviceKind::Playback;
        if (state == AL_STOPPED && !held) alSourcePlay(v.source);
    }

    void refillStreams() {
        bool any = false;
        for (Voice& v : voices) {
            if (!v.stream) continue;
            if (!any) bind();
            any = true;
            refill(v);
        }
        if (any) check("refilling streamed music");
    }

    // Loopback only: the longest mix (in output frames) that cannot use up
    // more than one buffer of any stream, so a mix made in pieces of this
    // size, refilled between, never starves one.
    int streamSafeFrames() const {
        double safe = 0;
        for (const Voice& v : voices) {
            if (!v.stream) continue;
            const double perOutputFrame = v.owner->pitch() * v.clip->sampleRate() / std::max(sampleRate, 1);
            const double frames = static_cast<double>(Stream::bufferFrames) / std::max(perOutputFrame, 1e-6);
            safe = safe == 0 ? frames : std::min(safe, frames);
        }
        return safe == 0 ? 0 : static_cast<int>(std::clamp(safe, 64.0, 1.0e6));
    }

    // Opens a streamed voice: the file at its samples, the first buffers queued.
    bool startStream(Voice& v) {
        auto stream = std::make_unique<Stream>();
        std::string error;
        stream->rw = v.clip->openStream(error);
        if (!stream->rw) {
            log.warnOnce("audio.stream." + v.clip->name(), "Sound: " + error + "; the music stays silent");
            return false;
        }
        stream->buffers.resize(Stream::bufferCount);
        alGenBuffers(Stream::bufferCount, stream->buffers.data());
        if (!check("creating buffers for streamed music")) return false;
        stream->idle.assign(stream->buffers.rbegin(), stream->buffers.rend());
        v.stream = std::move(stream);
        Stream& s = *v.stream;
        while (!s.idle.empty() && !s.ended && !s.failed) {
            const std::size_t start = s.next % v.clip->frameCount();
            const ALuint buffer = s.idle.back();
            const std::size_t frames = readStream(v, buffer);
            if (frames == 0) break;
            s.idle.pop_back();
            s.queued.push_back({buffer, start, frames});
        }
        if (s.queued.empty()) return false;
        std::vector<ALuint> first;
        for (const Stream::Queued& q : s.queued) first.push_back(q.buffer);
        alSourceQueueBuffers(v.source, static_cast<ALsizei>(first.size()), first.data());
        return check("queueing streamed music");
    }

    // Clips are uploaded once and the buffer is shared by all voices that play them. On failure it
    // returns 0 and caches nothing, so the next start of the clip tries again.
    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (auto found = buffers.find(clip); found != buffers.end()) return found->second;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (!check("creating a sound buffer")) return 0;
        const auto samples = clip->samples();
        alBufferData(buffer, clip->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(samples.size_bytes()), clip->sampleRate());
        if (!check("loading a sound into a buffer")) {
            alDeleteBuffers(1, &buffer);
            alGetError();
            return 0;
        }
        buffers.emplace(clip, buffer);
        return buffer;
    }

    // Voices own their clips, so an expired key means no voice is using the buffer. The map's
    // order survives expiry because owner_less compares ownership, not the clip's address.
    void purgeBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->first.expired()) {
                alDeleteBuffers(1, &it->second);
                check("deleting a sound buffer");
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Frees room for one more voice: finished ones first, then the oldest one-shot.
    bool makeRoom() {
        reapFinished();
        // A loop, not a single cut: the limit may just have been lowered below what is playing.
        while (static_cast<int>(voices.size()) >= maxVoices) {
            // Voices are in start order, so the first one-shot found is the oldest. With the limit
            // lowered to 2 while four one-shots play, three are cut: one stays and one place is
            // free. Players' own clips are not cut, so if they alone fill the limit the new sound
            // is refused.
            const auto oldest = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return v.oneShot; });
            if (oldest == voices.end()) return false;
            removeVoice(static_cast<std::size_t>(oldest - voices.begin()));
        }
        return true;
    }

    void start(Voice voice) {
        mayHaveFinished = true;
        if (real()) {
            voice.source = acquireSource();
            if (!voice.source) {
                log.warnOnce("audio.no-voice", "Sound: no voice could be created; that sound stays silent");
                return;
            }
            if (voice.clip->streamed()) {
                if (!startStream(voice)) {
                    releaseSource(voice.source);
                    dropStream(voice);
                    return;
                }
            } else {
                const ALuint buffer = bufferFor(voice.clip);
                if (!buffer) {
                    releaseSource(voice.source);
                    return;
                }
                alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(buffer));
            }
            applyTo(voice);
            // Without device pausing, sources are paused one by one; a new one waits for `resume` to start it.
            const bool heldForResume = paused && kind == AudioDeviceKind::Playback && !devicePause;
            if (!heldForResume) alSourcePlay(voice.source);
            if (!check("starting a sound")) {
                releaseSource(voice.source);
                dropStream(voice);
                return;
            }
        }
        voices.push_back(std::move(voice));
    }

    // Moves simulated voices by clip frames: 0.5 s at pitch 2 on a 44100 Hz clip adds 44100.
    // Looping voices wrap, so frame 2300 of a 1000-frame clip becomes 300. Others may run past the
    // end, which is how finished() recognizes them.
    void advance(double seconds) {
        for (Voice& v : voices) {
            const double frames = static_cast<double>(v.clip->frameCount());
            v.frame += seconds * v.owner->pitch() * v.clip->sampleRate();
            if (looping(v) && v.frame >= frames) v.frame = std::fmod(v.frame, frames);
        }
    }

    // A context must not be current when it is destroyed, so it is released both as this thread's
    // context and as the process-wide one.
    void unbind() {
        if (setThreadContext && getThreadContext() == context) setThreadContext(nullptr);
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    }

    void closeAl() {
        if (context) {
            bind();
            for (Voice& v : voices) {
                if (!v.source) continue;
                alSourceStop(v.source);
                alDeleteSources(1, &v.source);
                v.source = 0;
            }
            for (Voice& v : voices) dropStream(v);
            if (!freeSources.empty()) alDeleteSources(static_cast<ALsizei>(freeSources.size()), freeSources.data());
            for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
            alGetError();
            unbind();
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
        freeSources.clear();
        buffers.clear();
        sourceCount = 0;
        context = nullptr;
        device = nullptr;
    }

    // Keeps the game running after the output went away: what was playing goes on as simulated voices.
    void dropToNull(const std::string& reason) {
        // Positions have to be read before closeAl deletes the sources. An offset of 0.5 s in a
        // 44100 Hz clip becomes frame 22050, from which advance() continues.
        if (context) {
            bind();
            for (std::size_t i = voices.size(); i-- > 0;) {
                Voice& v = voices[i];
                if (finished(v)) {
                    voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                v.frame = positionSeconds(v) * v.clip->sampleRate();
            }
            alGetError();
        }
        closeAl();
        for (Voice& v : voices) v.source = 0;
        kind = AudioDeviceKind::Null;
        sampleRate = 0;
        log.warnOnce(noSoundKey, reason + "; the game runs without sound");
    }

    // Shared by playback and loopback once a context exists.
    bool finishSetup() {
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE) {
            const auto set = alcProc<PFNALCSETTHREADCONTEXTPROC>(nullptr, "alcSetThreadContext");
            const auto get = alcProc<PFNALCGETTHREADCONTEXTPROC>(nullptr, "alcGetThreadContext");
            // Stored as a pair, because bind() tests the setter alone and then calls the getter
            // too.
            if (set && get) {
                setThreadContext = set;
                getThreadContext = get;
            }
        }
        // Also clears old errors, so the result returned below reflects the two listener settings
        // and nothing earlier.
        bind();
        alDistanceModel(AL_NONE);
        alListenerf(AL_GAIN, masterVolume);
        return alGetError() == AL_NO_ERROR;
    }
};

AudioDevice::AudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Players may outlive the device, so their back pointers are cleared first. Impl is destroyed
// after this body and closes OpenAL.
AudioDevice::~AudioDevice() {
    for (SoundPlayer* player : impl_->players) player->device_ = nullptr;
}

// Impl's defaults already describe a null device: kind Null, sample rate 0 and no context.
std::unique_ptr<AudioDevice> AudioDevice::openNull(Log& log) {
    return std::unique_ptr<AudioDevice>(new AudioDevice(std::make_unique<Impl>(log)));
}

std::unique_ptr<AudioDevice> AudioDevice::openDefault(Log& log) { return openOutput(log, {}); }

std::unique_ptr<AudioDevice> AudioDevice::openOutput(Log& log, std::string_view deviceName) {
    auto fallback = [&](const std::string& reason) {
        log.warnOnce(noSoundKey, reason + "; the game runs without sound");
        return openNull(log);
    };
    const std::string name(deviceName);
    const std::string label = name.empty() ? std::string("the default sound device") : "sound device '" + name + "'";
    if (name == nullBackendName) return fallback("No sound device is configured");

    // Without a sound card the libraries' own lines would come before the warning above.
    quietSoundLibraries();
    auto impl = std::make_unique<Impl>(log);
    impl->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!impl->device) return fallback("No sound device found (" + label + " could not be opened)");
    if (name.empty()) {
        const std::vector<std::string> names = outputNames();
        if (names.size() == 1 && names.front() == nullBackendName) return fallback("No sound device is configured");
    }
    impl->context = alcCreateContext(impl->device, nullptr);
    if (!impl->context) return fallback("The sound device could not be started (" + label + " refused a context)");
    impl->kind = AudioDeviceKind::Playback;
    if (alcIsExtensionPresent(impl->device, "ALC_SOFT_pause_device") == ALC_TRUE) {
        const auto pause = alcProc<LPALCDEVICEPAUSESOFT>(impl->device, "alcDevicePauseSOFT");
        const auto resume = alcProc<LPALCDEVICERESUMESOFT>(impl->device, "alcDeviceResumeSOFT");
        if (pause && resume) {
            impl->devicePause = pause;
            impl->deviceResume = resume;
        }
    }
    impl->detectsDisconnect = alcIsExtensionPresent(impl->device, "ALC_EXT_disconnect") == ALC_TRUE;
    if (!impl->finishSetup()) return fallback("The sound device could not be set up (" + label + ")");
    return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(impl)));
}

std::unique_ptr<AudioDevice> AudioDevice::openLoopback(Log& log, int sampleRate, SampleFormat format) {
    auto fallback = [&](const std::string& reason) {
        log.warnOnce(noSoundKey, "The loopback sound device is not available (" + reason +
                                     "); the game runs without sound and renders silence");
        auto device = openNull(log);
        device->impl_->format = format;
        return device;
    };
    quietSoundLibraries();  // before the first OpenAL call, which sets up its backends and log
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        return fallback("OpenAL has no ALC_SOFT_loopback");
    const auto openLoopbackDevice = alcProc<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    const auto formatSupported = alcProc<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    const auto render = alcProc<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
    if (!openLoopbackDevice || !formatSupported || !render) return fallback("its functions are missing");

    auto impl = std::make_unique<Impl>(log);
    impl->format = format;
    impl->device = openLoopbackDevice(nullptr);
    if (!impl->device) return fallback("it could not be opened");
    const ALCenum type = format == SampleFormat::Float32 ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT;
    if (sampleRate <= 0 || formatSupported(impl->device, sampleRate, ALC_STEREO_SOFT, type) != ALC_TRUE) {
        return fallback("stereo at " + std::to_string(sampleRate) + " Hz in this sample format is not supported");
    }
    std::vector<ALCint> attributes = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, type, ALC_FREQUENCY, sampleRate};
    // Headphone virtualisation would colour the mix that tests and recordings measure.
    if (alcIsExtensionPresent(impl->device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    impl->context = alcCreateContext(impl->device, attributes.data());
    if (!impl->context) return fallback("it refused a context");
    impl->kind = AudioDeviceKind::Loopback;
    impl->sampleRate = sampleRate;
    impl->render = render;
    if (!impl->finishSetup()) return fallback("it could not be set up");
    return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(impl)));
}

AudioDeviceKind AudioDevice::kind() const { return impl_->kind; }
int AudioDevice::sampleRate() const { return impl_->sampleRate; }
SampleFormat AudioDevice::renderFormat() const { return impl_->format; }
bool AudioDevice::paused() const { return impl_->paused; }
float AudioDevice::masterVolume() const { return impl_->masterVolume; }
int AudioDevice::maxVoices() const { return impl_->maxVoices; }
Log& AudioDevice::log() const { return impl_->log; }

void AudioDevice::renderSamples(float* out, int frames) {
    if (!out || frames <= 0) return;
    // Streamed music is mixed in pieces it cannot outrun, refilled between them.
    if (const int safe = impl_->kind == AudioDeviceKind::Loopback && !impl_->paused ? impl_->streamSafeFrames() : 0;
        safe > 0) {
        for (int done = 0; done < frames;) {
            const int piece = std::min(safe, frames - done);
            impl_->refillStreams();
            renderPiece(out + static_cast<std::size_t>(done) * 2, piece);
            done += piece;
        }
        impl_->refillStreams();
        return;
    }
    renderPiece(out, frames);
}

void AudioDevice::renderPiece(float* out, int frames) {
    const std::size_t count = static_cast<std::size_t>(frames) * 2;
    Impl& d = *impl_;
    if (d.kind != AudioDeviceKind::Loopback || d.paused) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    d.mayHaveFinished = true;
    d.sendSettings();
    if (d.format == SampleFormat::Float32) {
        d.render(d.device, out, frames);
    } else {
        d.scratch16.resize(count);
        d.render(d.device, d.scratch16.data(), frames);
        std::transform(d.scratch16.begin(), d.scratch16.end(), out, [](std::int16_t s) { return s / 32768.0f; });
    }
    if (alcGetError(d.device) != ALC_NO_ERROR) {
        d.log.warnOnce("audio.render", "Sound: rendering the loopback mix failed; silence is returned");
        std::fill(out, out + count, 0.0f);
    }
}

void AudioDevice::renderSamples(std::int16_t* out, int frames) {
    if (!out || frames <= 0) return;
    const std::size_t count = static_cast<std::size_t>(frames) * 2;
    Impl& d = *impl_;
    if (d.kind == AudioDeviceKind::Loopback && d.format == SampleFormat::Int16 && !d.paused) {
        d.mayHaveFinished = true;
        // Streamed music is mixed in pieces it cannot outrun, refilled between them.
        const int safe = d.streamSafeFrames();
        bool ok = true;
        for (int done = 0; done < frames && ok;) {
            const int piece = safe > 0 ? std::min(safe, frames - done) : frames;
            if (safe > 0) d.refillStreams();
            d.sendSettings();
            d.render(d.device, out + static_cast<std::size_t>(done) * 2, piece);
            ok = alcGetError(d.device) == ALC_NO_ERROR;
            done += piece;
        }
        if (safe > 0) d.refillStreams();
        if (ok) return;
        d.log.warnOnce("audio.render", "Sound: rendering the loopback mix failed; silence is returned");
        std::fill(out, out + count, std::int16_t{0});
        return;
    }
    d.scratchFloat.resize(count);
    renderSamples(d.scratchFloat.data(), frames);
    std::transform(d.scratchFloat.begin(), d.scratchFloat.end(), out, [](float s) {
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
}

// For loopback and null devices the flag is enough: renderSamples returns silence and update()
// stops the simulated clock. A playback device runs on its own, so it is halted as a whole or,
// without that extension, source by source.
void AudioDevice::pause() {
    Impl& d = *impl_;
    if (d.paused) return;
    d.paused = true;
    if (d.kind != AudioDeviceKind::Playback) return;
    if (d.devicePause) {
        d.devicePause(d.device);
        if (alcGetError(d.device) != ALC_NO_ERROR)
            d.log.warnOnce("audio.pause", "Sound: pausing the sound device failed");
        return;
    }
    d.bind();
    for (const Voice& v : d.voices) alSourcePause(v.source);
    d.check("pausing sounds");
}

void AudioDevice::resume() {
    Impl& d = *impl_;
    if (!d.paused) return;
    d.paused = false;
    if (d.kind != AudioDeviceKind::Playback) return;
    if (d.deviceResume) {
        d.deviceResume(d.device);
        if (alcGetError(d.device) != ALC_NO_ERROR)
            d.log.warnOnce("audio.resume", "Sound: resuming the sound device failed");
        return;
    }
    d.bind();
    for (const Voice& v : d.voices) {
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // Paused sources were stopped by pause(); an initial one has not been played yet, such as
        // a new source that start() held back. Stopped ones have ended and must not be played
        // again.
        if (state == AL_PAUSED || state == AL_INITIAL) alSourcePlay(v.source);
    }
    d.check("resuming sounds");
}

void AudioDevice::update(double realSeconds) {
    checkThread();
    Impl& d = *impl_;
    if (d.real() && d.detectsDisconnect) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(d.device, ALC_CONNECTED, 1, &connected);
        if (connected != ALC_TRUE) d.dropToNull("The sound device was disconnected");
    }
    if (!d.real() && !d.paused && realSeconds > 0 && std::isfinite(realSeconds)) d.advance(realSeconds);
    // A loopback mix refills its streams as it renders.
    if (d.real() && d.kind == AudioDeviceKind::Playback) d.refillStreams();
    d.reapFinished();
    if (d.real()) d.purgeBuffers();
}

void AudioDevice::setMasterVolume(float volume) {
    Impl& d = *impl_;
    // NaN would pass through clamp unchanged, so it is ignored and the old volume stays.
    if (std::isnan(volume)) return;
    d.masterVolume = std::clamp(volume, 0.0f, 1.0f);
    if (!d.real()) return;
    d.bind();
    alListenerf(AL_GAIN, d.masterVolume);
    d.check("setting the master volume");
}

// The limit is at least 1. Idle sources are deleted here, playing ones are not: with 8 sources, 3
// of them idle, and a new limit of 4, the 3 go and 5 play on. The next to be released is then
// deleted by releaseSource.
void AudioDevice::setMaxVoices(int count) {
    Impl& d = *impl_;
    d.maxVoices = std::max(count, 1);
    if (!d.real()) return;
    d.bind();
    while (d.sourceCount > d.maxVoices && !d.freeSources.empty()) {
        alDeleteSources(1, &d.freeSources.back());
        d.freeSources.pop_back();
        --d.sourceCount;
    }
    d.check("deleting a voice");
}

std::size_t AudioDevice::streamedBytes() const {
    std::size_t bytes = 0;
    for (const Voice& v : impl_->voices) {
        if (v.stream)
            bytes += v.stream->buffers.size() * Stream::bufferFrames * 2u * static_cast<std::size_t>(v.clip->channels());
    }
    if (bytes) bytes += impl_->streamScratch.capacity() * sizeof(std::int16_t);
    return bytes;
}

// Voices that ended since the last update are still listed, so they are filtered out here instead
// of taking the size of the list.
int AudioDevice::activeVoiceCount() const {
    Impl& d = *impl_;
    if (d.real()) d.bind();
    return static_cast<int>(
        std::count_if(d.voices.begin(), d.voices.end(), [&](const Voice& v) { return !d.finished(v); }));
}

void AudioDevice::attach(SoundPlayer* player) {
    checkThread();
    impl_->players.push_back(player);
}

void AudioDevice::detach(SoundPlayer* player) {
    checkThread();
    std::erase(impl_->players, player);
}

void AudioDevice::startVoice(const SoundPlayer& player, std::shared_ptr<const AudioClip> clip, float volumeScale,
                             bool oneShot) {
    checkThread();
    Impl& d = *impl_;
    if (!d.makeRoom()) {
        d.log.warnOnce("audio.voices-full", "Sound: all " + std::to_string(d.maxVoices) +
                                                " voices hold looping or own clips; a new sound was dropped");
        return;
    }
    Voice voice;
    voice.id = d.nextVoiceId++;
    voice.owner = &player;
    voice.clip = std::move(clip);
    voice.volumeScale = volumeScale;
    voice.oneShot = oneShot;
    d.start(std::move(voice));
}

void AudioDevice::stopVoices(const SoundPlayer& player, bool ownClipOnly) {
    Impl& d = *impl_;
    if (d.real()) d.bind();
    for (std::size_t i = d.voices.size(); i-- > 0;) {
        const Voice& v = d.voices[i];
        // With ownClipOnly the player's one-shots play on; without it they stop too.
        if (v.owner == &player && (!ownClipOnly || !v.oneShot)) d.removeVoice(i);
    }
}

void AudioDevice::applySettings(const SoundPlayer& player, unsigned changed) {
    Impl& d = *impl_;
    if (!d.real()) return;
    if (d.kind == AudioDeviceKind::Loopback) {
        for (Voice& v : d.voices)
            if (v.owner == &player && v.source) {
                v.unsent |= changed;
                d.unsentSettings = true;
            }
        return;
    }
    // A player with nothing playing has nothing to tell the sound library.
    if (std::none_of(d.voices.begin(), d.voices.end(), [&](const Voice& v) { return v.owner == &player && v.source; }))
        return;
    d.bind();
    for (const Voice& v : d.voices) {
        if (v.owner == &player) d.applyTo(v, changed);
    }
}

// With one-shots A and B and the own clip C playing, the result is C, A, B. Voices that have ended
// but await reaping are left out.
std::vector<VoiceInfo> AudioDevice::voicesOf(const SoundPlayer& player) const {
    Impl& d = *impl_;
    if (d.real()) d.bind();
    std::vector<VoiceInfo> result;
    for (const Voice& v : d.voices) {
        if (v.owner != &player || d.finished(v)) continue;
        VoiceInfo info{v.clip->name(),       player.pitch(), player.volume() * v.volumeScale,
                       d.positionSeconds(v), v.oneShot,      Impl::looping(v)};
        // The own clip leads so a caller can read it without searching.
        if (v.oneShot)
            result.push_back(std::move(info));
        else
            result.insert(result.begin(), std::move(info));
    }
    if (d.real()) d.check("reading what is playing");
    return result;
}

// Paused voices count as present, since finished() is true just for those that have ended.
bool AudioDevice::hasVoices(const SoundPlayer& player) const {
    Impl& d = *impl_;
    if (d.real()) d.bind();
    return std::any_of(d.voices.begin(), d.voices.end(),
                       [&](const Voice& v) { return v.owner == &player && !d.finished(v); });
}

}  // namespace core
