// The whole app in its window under a real X server (Xvfb), run frame by frame as fast as it
// goes: what the window checks drive.
#pragma once

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/engine.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_cues.hpp"
#include "shell/app.hpp"

namespace vantor::sdl {

class AppWindow {
  public:
    explicit AppWindow(std::filesystem::path dataDir) {
        SdlOptions options;
        options.dataDir = std::move(dataDir);
        backend_.emplace(std::move(options));
        started_ = backend_->start();
        if (!started_) return;
        app_.emplace(backend_->platform());
        app_->launch();
    }
    bool started() const { return started_; }
    SdlBackend& backend() { return *backend_; }
    App& app() { return *app_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            backend_->pollInputs(inputs_);
            backend_->beginFrame();
            backend_->endFrame(app_->frame(inputs_));
            inputs_.clear();
        }
    }
    // A finger press in screen units on the window, then the frame that takes it.
    void press(double x, double y) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.windowID = SDL_GetWindowID(backend_->window());
        e.tfinger.x = static_cast<float>(x / kScreenWidth);
        e.tfinger.y = static_cast<float>(y / kScreenHeight);
        SDL_PushEvent(&e);
        frames(1);
    }
    // A key pressed and let go on the window, then the frame that takes it.
    void key(SDL_Keycode code, std::uint16_t modifiers = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(backend_->window());
        e.key.keysym.sym = code;
        e.key.keysym.mod = modifiers;
        SDL_PushEvent(&e);
        frames(1);
    }
    // Gives `window` the input focus and waits (up to 20 s) until the app's window is in front
    // or not, as `front` says.
    bool focus(SDL_Window* window, bool front) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            frames(1);
            if (inFront(SDL_GetWindowFlags(backend_->window())) == front) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    std::optional<SdlBackend> backend_;
    std::optional<App> app_;
    InputEvents inputs_;
    bool started_ = false;
};

}  // namespace vantor::sdl
