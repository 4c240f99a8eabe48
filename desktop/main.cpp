// Vantor Chest Workout in a desktop window: wires the SDL backend to the app and runs the loop.
#define SDL_MAIN_HANDLED

#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"

int main() {
    vantor::sdl::SdlBackend backend;
    if (!backend.start()) return 1;
    vantor::App app(backend.platform());
    app.launch();
    vantor::InputEvents inputs;
    while (backend.pollInputs(inputs)) {
        backend.beginFrame();
        app.frame(inputs);
        backend.endFrame();
        inputs.clear();
        backend.waitNextFrame();
    }
    app.quit();
    return 0;
}
