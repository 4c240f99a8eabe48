#include "platform/sdl/sdl_services.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "app/local_clock.hpp"
#include "platform/sdl/sdl_audio_quiet.hpp"

namespace vantor::sdl {

void logLine(std::string_view text) {
    std::string line = "vantor: ";
    line.reserve(line.size() + text.size() + 1);
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

double WallClock::now() {
    return localNow();
}

void SystemUrlOpener::launch(UrlKind, std::string_view address) {
    const std::string text(address);
    if (SDL_OpenURL(text.c_str()) != 0) {
        log_.line(std::string("could not open ") + text + ": " + SDL_GetError());
    }
}

std::vector<float> ClickSound::synthesise(int rate) {
    // Two damped partials with a 1 ms rise and a short fade to silence at the end, so the tick
    // has no hard edge that would crackle.
    const double duration = 0.020;
    const auto count = static_cast<std::size_t>(duration * rate);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double rise = std::min(1.0, t / 0.001);
        const double fade = std::min(1.0, (duration - t) / 0.003);
        const double decay = std::exp(-t / 0.0045);
        const double tone = 0.65 * std::sin(2 * std::numbers::pi * 1750 * t) +
                            0.35 * std::sin(2 * std::numbers::pi * 3100 * t);
        out[i] = static_cast<float>(0.32 * rise * fade * decay * tone);
    }
    return out;
}

ClickSound::ClickSound(Log& log, TicksFn ticks) : log_(log), ticks_(std::move(ticks)) {
    if (!ticks_) ticks_ = SDL_GetTicks64;
}

ClickSound::~ClickSound() {
    close();
}

bool ClickSound::open() {
    // Once audio could not be had, it is not tried again: each try costs a driver probe (and,
    // through ALSA, lines of its own on stderr), and a sound device seldom appears later.
    if (failed_) return false;
    failed_ = true;
    const QuietAlsa quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log_.line(std::string("no audio, the click is silent: ") + SDL_GetError());
            return false;
        }
        ownsSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        log_.line(std::string("no audio device, the click is silent: ") + SDL_GetError());
        close();
        return false;
    }
    const std::vector<float> mono = synthesise(have.freq);
    const int channels = std::max<int>(1, have.channels);
    samples_.resize(mono.size() * static_cast<std::size_t>(channels) * sizeof(Sint16));
    auto* out = reinterpret_cast<Sint16*>(samples_.data());
    for (float v : mono) {
        const auto s = static_cast<Sint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        for (int c = 0; c < channels; ++c) *out++ = s;
    }
    failed_ = false;
    return true;
}

void ClickSound::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    playing_ = false;
    // Quitting the subsystem also ends the driver's device-watching thread.
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
}

void ClickSound::click() {
    if (device_ == 0 && !open()) return;
    lastClick_ = ticks_();
    // A new click cuts the one still sounding instead of queueing behind it.
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples_.data(), static_cast<Uint32>(samples_.size()));
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
}

void ClickSound::idle() {
    if (device_ == 0) return;
    if (playing_ && SDL_GetQueuedAudioSize(device_) == 0) {
        SDL_PauseAudioDevice(device_, 1);
        playing_ = false;
    }
    if (!playing_ && ticks_() - lastClick_ >= kCloseAfterMs) close();
}

}  // namespace vantor::sdl
