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

    // Handlers, in the order of a controller's life. All run on the frame thread.
    virtual void onCreate() {}
    virtual void onTimer(int /*timer*/) {}
    virtual void onPress(const Press& /*press*/) {}
    // Runs every frame. The base's does nothing and tells the engine so: a controller that
    // overrides it (and must not call this one) counts as changing what is drawn every frame,
    // unless updateChangesDraws() says its update changes nothing any draw reads.
    virtual void onUpdate() { updates_ = false; }
    virtual bool updateChangesDraws() const { return true; }
    // Draws from the app's state and the controller's own, which change only in handlers, so a
    // frame in which no handler ran may keep the last frame's draws instead of calling this.
    virtual void onDraw(Renderer& /*renderer*/) {}
    // True for a controller whose draw also reads what changes outside the app (a file another
    // program may write): then no frame keeps the last one's draws while it is live.
    virtual bool drawReadsOutside() const { return false; }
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
    bool updates_ = true;                                 // false once the base's onUpdate has run
    std::array<long, kTimers> timerDue_{-1, -1, -1, -1};  // frame number, -1 when idle
};

}  // namespace vantor
