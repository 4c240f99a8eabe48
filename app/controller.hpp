// The controller model. Every screen, and every background service that runs frame by frame,
// is a controller: an object with handlers that the engine calls. Each handler does nothing
// unless a controller overrides it, so a screen writes only the handlers it needs.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/events.hpp"
#include "app/platform.hpp"

namespace vantor {

class Engine;
class IniStore;
struct AppState;

// What every controller may reach: the engine (create, destroy, rooms, timers), the app state
// record, the platform services and the save store.
struct Context {
    Engine& engine;
    AppState& state;
    Platform& platform;
    IniStore& store;
};

class Controller {
  public:
    // How many independent frame timers each controller has (numbered from 0).
    static constexpr int kTimers = 4;

    explicit Controller(std::string name) : name_(std::move(name)) {}
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The controller's kind, e.g. "obj_start_control"; destroyAll and the trace use it.
    const std::string& name() const { return name_; }
    // The controller's number in the order the engine created them, from 1: unlike its address,
    // never the same for two controllers of one run.
    long serial() const { return serial_; }
    bool alive() const { return alive_; }
    // True for screen controllers, which a room switch or restart ends. Background controllers
    // (advertising, share) live until they are destroyed explicitly.
    virtual bool roomBound() const { return true; }

    // What the controller's update and draw read besides what its handlers and the others'
    // change. The engine runs and draws a frame only when something it reads may have changed;
    // this declaration is all it knows of a controller, so a wrong one shows stale pictures.
    enum class Refresh {
        // The update and the draw read the app's state, the controller's own and the store,
        // which change only in handlers, or a service's answer that wakes the engine
        // (Engine::wake) whenever it may have changed. The default, and nearly every screen.
        OnHandlers,
        // Also, the draw reads what another program may change (a file in the data folder):
        // the backend watches it and calls Engine::invalidate when it changed.
        OnOutside,
        // The update changes what is drawn every frame: every frame is run and drawn.
        EveryFrame,
    };
    virtual Refresh refresh() const { return Refresh::OnHandlers; }

    // Handlers, in the order of a controller's life. All run on the frame thread.
    virtual void onCreate() {}
    virtual void onTimer(int /*timer*/) {}
    virtual void onPress(const Press& /*press*/) {}
    // Runs in every frame the engine runs. Frames in which nothing is due are counted, not run
    // (Engine::nextDue), so an update must act only on what refresh() declares.
    virtual void onUpdate() {}
    // Draws from the app's state and the controller's own (see refresh()); a frame in which
    // nothing it draws can have changed draws nothing, and the backend shows what it showed.
    virtual void onDraw(Renderer& /*renderer*/) {}
    virtual void onDialogAnswer(const DialogAnswer& /*answer*/) {}
    virtual void onEnd() {}

  protected:
    Context& ctx() const { return *ctx_; }
    Engine& engine() const { return ctx_->engine; }
    AppState& state() const { return ctx_->state; }
    Platform& platform() const { return ctx_->platform; }
    IniStore& store() const { return ctx_->store; }

    // Sets frame timer `timer` to fire once, `frames` frames from now; frames <= 0 idles it.
    void setTimer(int timer, int frames);
    // Destroys this controller; the running handler still runs to its end.
    void destroySelf();

  private:
    friend class Engine;
    std::string name_;
    Context* ctx_ = nullptr;
    bool alive_ = true;
    long serial_ = 0;
    std::array<long, kTimers> timerDue_{-1, -1, -1, -1};  // frame number, -1 when idle
};

}  // namespace vantor
