// The window's PC speaker, on the host's sound device.
#include <SDL.h>
#include <dlfcn.h>

#include <vector>

#include "host/window_parts.h"

namespace host {

namespace {

// A PC speaker's beep: a square wave of about 900 Hz for a tenth of a second. The
// audio device is opened for it and closed once it has played, so that an idle
// window keeps no audio thread busy.
SDL_AudioDeviceID s_audio = 0;
int s_beeps = 0;

// The sound library prints its own complaints (eight lines at the first beep where
// there is no sound card). A beep that cannot sound is silent and says nothing: its
// error handler is quietened before SDL loads it, the same library loaded once.
void say_nothing(const char*, int, const char*, int, const char*, ...) {}
void quieten_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept, so the handler stays
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(say_nothing);
}

}  // namespace

void beep() {
    ++s_beeps;
    if (!s_audio) {
        quieten_alsa();
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        s_audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!s_audio) return;
    }
    std::vector<int16_t> wave(2205);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = (i * 2 * 900 / 22050) % 2 ? 4000 : -4000;
    SDL_QueueAudio(s_audio, wave.data(), Uint32(wave.size() * sizeof wave[0]));
    SDL_PauseAudioDevice(s_audio, 0);
}

// True while a beep still plays; the device is closed once it has.
bool beep_playing() {
    if (!s_audio) return false;
    if (SDL_GetQueuedAudioSize(s_audio) > 0) return true;
    SDL_CloseAudioDevice(s_audio);
    s_audio = 0;
    return false;
}

void close_beep() {
    if (s_audio) SDL_CloseAudioDevice(s_audio);
    s_audio = 0;
}

int beeps_given() { return s_beeps; }

}  // namespace host
