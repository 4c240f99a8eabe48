// The engine runs one room at a time and every live controller in it, frame by frame.
//
// A frame runs in phases, always in this order:
//   1. inputs      the platform's events in the order they arrived: each finger press goes to
//                  every controller live when it is dispatched, each dialog answer likewise,
//                  each social outcome to the outcome listener;
//   2. timers      frame timers that are due this frame, controller by controller in creation
//                  order, timer 0 first;
//   3. updates     every live controller's per-frame update;
//   4. draws       every live controller's draw, in creation order, or the last frame's draws
//                  kept (see below);
//   5. sweep       destroyed controllers are freed.
// Consequences the screens rely on:
//   - Dispatch works on a snapshot: a controller created while a press is being dispatched does
//     not receive that press, and one destroyed during it receives nothing more. So each press
//     reaches each screen once, and the press that creates a screen never acts on it.
//   - A timer set to n in frame f fires in frame f + n, in the timers phase. A screen created in
//     frame f with a 15-frame arming delay ignores presses in frames f to f + 15 and takes them
//     from frame f + 16: it is deaf for its first 15 frames.
//   - create() runs the creation handler at once, before the caller goes on.
//   - destroy() runs the end handler at once; the controller gets no further handler, but the
//     handler that destroyed it (its own included) runs to its end. Memory is freed at the sweep.
//   - switchRoom() and restart() are requests, applied when the outermost running handler
//     returns. A switch ends the room's screen controllers and creates the new room's starting
//     controller; a restart ends every screen controller and enters rm_start as at launch.
//     Background controllers (roomBound() false) survive both.
// Unchanged frames: the draws read what refresh() declares (the app's state and the controllers'
// own, which only handlers change). A frame after which nothing a draw reads can have changed (no
// input, no timer due, no controller created or ended, no failure, no invalidate(), no live
// controller drawn every frame) draws nothing: draw() says false, and the backend shows what it
// showed last. Counted frames: frames stay the unit of time, but a backend need not run the
// frames in which nothing is due. nextDue() names the next frame that must run by the engine's
// account (a timer, a wake, a controller with every-frame work); the backend runs that one, or
// an earlier one an input arrives in, and counts the others (skipTo()). Frames counted and run so
// give the same handlers in the same frames as running every frame.
// A handler that throws:
//   - The exception ends the outermost handler running (the nested handlers it ran, such as the
//     creation handler of a screen it created, unwind with it). The engine logs one line through
//     the platform's Log ("the press handler of obj_x failed: <what the exception says>") and
//     goes on: with the room requests made so far, then with the next handler of the frame.
//     The app does not end; the controller that threw stays alive and gets its later handlers.
//   - The nesting count is a scope guard, so it is right again after a throw: switches and
//     restarts requested before the throw, and every one requested later, are applied as above.
// Everything is single-threaded and deterministic given the inputs.
#pragma once

#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controller.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"

namespace vantor {

enum class Room { Start, Training, Record, Setting };
std::string_view roomName(Room room);

// Hears what the engine does; the simulator prints it as events.
class EngineTrace {
  public:
    virtual ~EngineTrace() = default;
    virtual void created(std::string_view /*name*/) {}
    virtual void destroyed(std::string_view /*name*/) {}
    virtual void roomEntered(Room /*room*/) {}
    virtual void restarted() {}
};

// Makes controllers by name; screens register themselves, rooms name their starting controller.
class Registry {
  public:
    using Factory = std::function<std::unique_ptr<Controller>()>;
    void add(std::string name, Factory factory);
    template <class T>
    void add(std::string name) {
        add(name, [name] { return std::make_unique<T>(name); });
    }
    std::unique_ptr<Controller> make(std::string_view name) const;
    bool has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
    void setStart(Room room, std::string controller);
    const std::string& start(Room room) const;

  private:
    std::map<std::string, Factory, std::less<>> factories_;
    std::map<Room, std::string> starts_;
};

class Engine {
  public:
    Engine(const Registry& registry, EngineTrace* trace = nullptr);
    ~Engine();
    void setContext(Context* context) { context_ = context; }

    // Frame 0 is the launch; the first frame run is 1.
    long frame() const { return frame_; }
    // Frames run so far (counted frames not included).
    long framesRun() const { return framesRun_; }
    // Frame timers set so far (setTimer() calls): an idle screen sets none.
    long timersSet() const { return timersSet_; }
    std::optional<Room> room() const { return room_; }

    // Enters rm_start with its starting controller (the launch).
    void launch();
    // Runs the next frame: inputs, timers, updates, then the draws if anything drawn can have
    // changed. True when it drew into `renderer`; false when the backend is to show again what
    // it showed last.
    bool runFrame(const InputEvents& inputs, Renderer& renderer);
    // The same frame without the draws: one of a batch whose last frame draws (draw()).
    void stepFrame(const InputEvents& inputs);
    // Draws every live controller into `renderer` if anything drawn can have changed since the
    // last draws; false (drawing nothing) when nothing can have.
    bool draw(Renderer& renderer);

    // No frame is due (nextDue()).
    static constexpr long kNever = std::numeric_limits<long>::max();
    // The first frame after frame() that must run by the engine's own account: a timer's, the
    // next one after a wake() or invalidate() or while a picture waits to be drawn, or the next
    // one while a live controller has every-frame work. kNever when nothing is due; an input makes
    // its own frame due besides.
    long nextDue() const;
    // Counts the frames up to `frame` without running them; none of them may be due (frame <
    // nextDue(), or a wake() came after them). Frames at or before frame() are ignored.
    void skipTo(long frame);
    // A service's answer that an update polls may have changed: the next frame is due.
    void wake() { woken_ = true; }
    // Whatever happened, the next frame is due and draws (the outside changed, a picture that
    // cannot be shown again).
    void invalidate() {
        woken_ = true;
        changed_ = true;
    }
    // Whether a live controller's draw reads the outside (Refresh::OnOutside): the backend
    // watches it while this holds.
    bool watchesOutside() const;

    // Creates a registered controller and runs its creation handler at once.
    Controller& create(std::string_view name);
    template <class T, class... Args>
    T& create(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        adopt(std::move(owned));
        return ref;
    }
    void destroy(Controller& controller);
    // Destroys every live controller of that name.
    void destroyAll(std::string_view name);
    void switchRoom(Room room);
    void restart();
    void setTimer(Controller& controller, int timer, int frames);

    // Who receives social outcomes (they outlive the controller that made the request).
    void setOutcomeListener(std::function<void(const SocialOutcome&)> listener);

    // Runs every live controller's draw into `renderer`, outside any frame: what a frame drawn
    // now would show. Tests compare kept frames with it.
    void drawNow(Renderer& renderer);

    // Read-only views for tests and tools.
    std::vector<const Controller*> live() const;
    int count(std::string_view name) const;
    const Controller* find(std::string_view name) const;

  private:
    void adopt(std::unique_ptr<Controller> controller);
    void enterRoom(Room room);
    void endScreens();
    // Runs handler `what` of `controller` (null for the engine's own steps). At the outermost
    // level it also applies the room requests made, and a throw is logged there (see above).
    template <class F>
    void handle(const Controller* controller, const char* what, F&& f);
    void applyRequests();
    // Logs that a handler threw; `error` is the exception in flight.
    void reportFailure(const Controller* controller, const char* what, std::exception_ptr error);
    void sweep();
    long dueOwn() const;  // nextDue() without a wake

    const Registry& registry_;
    EngineTrace* trace_;
    Context* context_ = nullptr;
    std::vector<std::unique_ptr<Controller>> controllers_;  // creation order
    std::function<void(const SocialOutcome&)> outcomeListener_;
    std::optional<Room> room_;
    std::optional<Room> requestedRoom_;
    bool restartRequested_ = false;
    int depth_ = 0;
    long frame_ = 0;
    long framesRun_ = 0;
    long timersSet_ = 0;
    long created_ = 0;     // controllers created so far
    bool changed_ = true;  // a handler ran, or a draw failed, since the last draws
    bool woken_ = false;   // the next frame is due (wake(), invalidate())
};

}  // namespace vantor
