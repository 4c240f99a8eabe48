/*
 * Owns the controllers and runs their handlers frame by frame: inputs, due timers, updates, a
 * sweep of the dead, then a draw if something may have changed. Handlers run through handle, which
 * logs a failure at the outermost level and afterwards applies any room switch or restart that was
 * asked for. Destroying a controller only marks it dead; its memory goes in the sweep, so
 * references and indices hold while handlers run. Frame numbers also count skipped frames, and
 * timers compare against them.
 */
#include "app/engine.hpp"

#include <cassert>
#include <stdexcept>
#include <type_traits>

namespace vantor {

std::string_view roomName(Room room) {
    switch (room) {
        case Room::Start:
            return "rm_start";
        case Room::Training:
            return "rm_training";
        case Room::Record:
            return "rm_record";
        case Room::Setting:
            return "rm_setting";
    }
    // Reached only by a value outside the enumerators.
    return "rm_start";
}

// ---------------------------------------------------------------------------------------------
// Registry

void Registry::add(std::string name, Factory factory) {
    // Adding a name again replaces its earlier factory.
    factories_[std::move(name)] = std::move(factory);
}

std::unique_ptr<Controller> Registry::make(std::string_view name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) throw std::logic_error("no controller named " + std::string(name));
    return it->second();
}

void Registry::setStart(Room room, std::string controller) {
    // Only the name is kept; whether a factory exists for it shows when the room is entered and
    // make looks it up.
    starts_[room] = std::move(controller);
}

const std::string& Registry::start(Room room) const {
    auto it = starts_.find(room);
    if (it == starts_.end()) throw std::logic_error("no starting controller for a room");
    return it->second;
}

// ---------------------------------------------------------------------------------------------
// Controller helpers

void Controller::setTimer(int timer, int frames) {
    // ctx_ is null until the engine adopts the controller, so timers, and whatever else goes
    // through the context, must wait for onCreate and cannot be used in a constructor.
    ctx_->engine.setTimer(*this, timer, frames);
}
void Controller::destroySelf() {
    ctx_->engine.destroy(*this);
}

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine(const Registry& registry, EngineTrace* trace) : registry_(registry), trace_(trace) {}
// Controllers still alive are freed without their end handlers, which only destroy runs.
Engine::~Engine() = default;

namespace {

// Counts one level of handler nesting for as long as it lives, so that the count comes down
// again also when the handler throws.
class Nesting {
  public:
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

  private:
    int& depth_;
};

}  // namespace

// Runs f as one handler. Only the outermost call catches and applies requests, so a room never
// changes while another handler is still halfway through its work. After a failure the rest of
// that handler is lost, but the frame goes on with the next controller.
template <class F>
void Engine::handle(const Controller* controller, const char* what, F&& f) {
    if (depth_ > 0) {
        // Nested: a throw goes on to the outermost handler, which answers for it.
        Nesting nesting(depth_);
        f();
        return;
    }
    try {
        // Its scope ends before applyRequests below, so the count is back at 0 by then, also after
        // a throw.
        Nesting nesting(depth_);
        f();
    } catch (...) {
        reportFailure(controller, what, std::current_exception());
    }
    applyRequests();
}

void Engine::reportFailure(const Controller* controller, const char* what,
                           std::exception_ptr error) {
    std::string line = what;
    if (controller != nullptr) line += " of " + controller->name();
    line += " failed: ";
    // Rethrowing is the way to get at the exception's type and message. A line may read "the press
    // handler of obj_start_control failed: no controller named x".
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        line += e.what();
    } catch (...) {
        line += "an exception that is not a std::exception";
    }
    if (context_ != nullptr) context_->platform.log.line(line);
    // Asks for another draw, since a handler that failed midway may have changed the state or left
    // the picture incomplete.
    changed_ = true;
}

void Engine::launch() {
    // Going through handle gets a failing launch logged and applies a room request made by the
    // first creation handlers.
    handle(nullptr, "the launch", [&] { enterRoom(Room::Start); });
}

void Engine::adopt(std::unique_ptr<Controller> owned) {
    assert(context_ != nullptr);
    Controller& c = *owned;
    // Context, serial and place in the list are all set before onCreate, which may already set
    // timers, create others or destroy itself. Controllers it creates come after it in the list.
    // If onCreate throws, the controller stays in the list, alive.
    c.ctx_ = context_;
    c.serial_ = ++created_;
    controllers_.push_back(std::move(owned));
    changed_ = true;
    if (trace_) trace_->created(c.name());
    handle(&c, "the creation handler", [&] { c.onCreate(); });
}

Controller& Engine::create(std::string_view name) {
    auto owned = registry_.make(name);
    // Taken before the pointer is moved away; the object itself does not move, even when the list
    // grows. The reference is good until the sweep that follows its destruction.
    Controller& ref = *owned;
    adopt(std::move(owned));
    return ref;
}

void Engine::destroy(Controller& c) {
    if (!c.alive_) return;
    // Cleared before onEnd runs, so an end handler that destroys its own controller again returns
    // at once, and timers it sets on it are ignored.
    c.alive_ = false;
    c.timerDue_.fill(-1);
    changed_ = true;
    if (trace_) trace_->destroyed(c.name());
    handle(&c, "the end handler", [&] { c.onEnd(); });
}

void Engine::destroyAll(std::string_view name) {
    // Index loop: end handlers may create controllers, which only append.
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        Controller& c = *controllers_[i];
        if (c.alive_ && c.name() == name) destroy(c);
    }
}

void Engine::switchRoom(Room room) {
    // Only noted here and applied when the outermost handler has ended; a later request replaces
    // an earlier one. Asked outside any handler, it waits for the next one to run.
    requestedRoom_ = room;
}
void Engine::restart() {
    restartRequested_ = true;
}

void Engine::setTimer(Controller& c, int timer, int frames) {
    if (timer < 0 || timer >= Controller::kTimers || !c.alive_) return;
    ++timersSet_;
    // Set in frame 100 with 30 frames, the timer is due in frame 130. The due frame always lies
    // ahead, so a timer cannot fire in the frame that sets it. Setting it again replaces the
    // earlier due frame.
    c.timerDue_[static_cast<std::size_t>(timer)] = frames > 0 ? frame_ + frames : -1;
}

void Engine::setOutcomeListener(std::function<void(const SocialOutcome&)> listener) {
    outcomeListener_ = std::move(listener);
}

void Engine::endScreens() {
    // The size is read anew each round, so a screen created by an end handler is ended as well and
    // does not leak into the next room.
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        Controller& c = *controllers_[i];
        if (c.alive_ && c.roomBound()) destroy(c);
    }
}

void Engine::enterRoom(Room room) {
    // Set before the starting controller is created, so its creation handler already finds the new
    // room.
    room_ = room;
    if (trace_) trace_->roomEntered(room);
    create(registry_.start(room));
}

void Engine::applyRequests() {
    // A restart outranks a switch asked in the same handler. Entering the new room runs creation
    // handlers, which may ask again; loop until nothing is pending. Each request is taken before
    // it is applied, so one whose creation handler throws is not applied again.
    while (restartRequested_ || requestedRoom_) {
        const bool restart = restartRequested_;
        const Room next = restart ? Room::Start : *requestedRoom_;
        // Both requests are cleared together, so a switch outranked by a restart is dropped, not
        // carried out afterwards.
        restartRequested_ = false;
        requestedRoom_.reset();
        try {
            // Makes the handlers run from here nested: their exceptions arrive at the catch below,
            // and they do not enter applyRequests again but leave new requests to this loop.
            Nesting nesting(depth_);
            endScreens();
            if (restart && trace_) trace_->restarted();
            enterRoom(next);
        } catch (...) {
            reportFailure(nullptr, restart ? "the restart" : "the room switch",
                          std::current_exception());
        }
    }
}

bool Engine::runFrame(const InputEvents& inputs, Renderer& renderer) {
    stepFrame(inputs);
    return draw(renderer);
}

void Engine::stepFrame(const InputEvents& inputs) {
    ++frame_;
    ++framesRun_;
    // Cleared at the start, so a wake that arrives while this frame runs still asks for the next
    // one.
    woken_ = false;

    // 1. Inputs.
    if (!inputs.empty()) changed_ = true;
    for (const InputEvent& input : inputs) {
        std::visit(
            [&](const auto& event) {
                using E = std::decay_t<decltype(event)>;
                if constexpr (std::is_same_v<E, SocialOutcome>) {
                    if (outcomeListener_)
                        handle(nullptr, "the social outcome", [&] { outcomeListener_(event); });
                } else {
                    // A controller created by this event does not receive it: with 3 in the list,
                    // one added at index 3 is passed over. It does receive later events of the
                    // same frame.
                    const std::size_t snapshot = controllers_.size();
                    for (std::size_t i = 0; i < snapshot; ++i) {
                        Controller& c = *controllers_[i];
                        if (!c.alive_) continue;
                        if constexpr (std::is_same_v<E, Press>) {
                            handle(&c, "the press handler", [&] { c.onPress(event); });
                        } else {
                            handle(&c, "the dialog answer handler",
                                   [&] { c.onDialogAnswer(event); });
                        }
                    }
                }
            },
            input);
    }

    // 2. Timers due this frame.
    const std::size_t timerSnapshot = controllers_.size();
    for (std::size_t i = 0; i < timerSnapshot; ++i) {
        Controller& c = *controllers_[i];
        for (int t = 0; t < Controller::kTimers && c.alive_; ++t) {
            auto& due = c.timerDue_[static_cast<std::size_t>(t)];
            // Tests for the exact frame, so a due frame that was skipped would never fire; skipTo
            // must stop before it.
            if (due == frame_) {
                // Idled before the handler runs, so that onTimer can set the same timer again
                // without having it wiped afterwards.
                due = -1;
                changed_ = true;
                handle(&c, "the timer handler", [&] { c.onTimer(t); });
            }
        }
    }

    // 3. Updates: controllers created during this phase join from the next frame.
    const std::size_t updateSnapshot = controllers_.size();
    for (std::size_t i = 0; i < updateSnapshot; ++i) {
        Controller& c = *controllers_[i];
        if (!c.alive_) continue;
        handle(&c, "the update handler", [&] { c.onUpdate(); });
        // An update alone does not cause a draw. Controllers that declare another refresh depend
        // on a handler, an input or a wake-driven change having marked the picture.
        if (c.refresh() == Controller::Refresh::EveryFrame) changed_ = true;
    }

    // 5. Sweep (the draws, phase 4, skip what is no longer alive).
    sweep();
}

bool Engine::draw(Renderer& renderer) {
    if (!changed_) return false;
    // Cleared before drawing, not after, so that a failing draw handler or a controller created
    // while drawing leaves the mark set for the next frame.
    changed_ = false;  // what the draws do from here counts for the next frame
    drawNow(renderer);
    return true;
}

void Engine::drawNow(Renderer& renderer) {
    // Drawn in the order of creation, so later controllers paint over earlier ones.
    const std::size_t snapshot = controllers_.size();
    for (std::size_t i = 0; i < snapshot; ++i) {
        Controller& c = *controllers_[i];
        if (c.alive_) handle(&c, "the draw handler", [&] { c.onDraw(renderer); });
    }
}

long Engine::nextDue() const {
    // A picture not yet drawn (the launch's, a failed draw's) is drawn in the next frame.
    return woken_ || changed_ ? frame_ + 1 : dueOwn();
}

long Engine::dueOwn() const {
    long due = kNever;
    for (const auto& c : controllers_) {
        if (!c->alive_) continue;
        if (c->refresh() == Controller::Refresh::EveryFrame) return frame_ + 1;
        for (long t : c->timerDue_)
            if (t > frame_ && t < due) due = t;
    }
    // A room request waiting (from a draw handler) is applied by the next handler that runs.
    if (restartRequested_ || requestedRoom_) return frame_ + 1;
    return due;
}

void Engine::skipTo(long frame) {
    // A wake asks for the next frame run, whenever that is; the frames before it had nothing.
    assert(frame < dueOwn());
    if (frame > frame_) frame_ = frame;
}

bool Engine::watchesOutside() const {
    for (const auto& c : controllers_)
        if (c->alive_ && c->refresh() == Controller::Refresh::OnOutside) return true;
    return false;
}

void Engine::sweep() {
    // Frees the dead and keeps the others in order of creation. It must not run while a loop over
    // the list or a handler is active, since it shifts indices and ends references.
    std::erase_if(controllers_, [](const std::unique_ptr<Controller>& c) { return !c->alive_; });
}

std::vector<const Controller*> Engine::live() const {
    std::vector<const Controller*> out;
    // Skips controllers that are dead but not yet swept. The pointers last until the sweep after
    // their controller is destroyed.
    for (const auto& c : controllers_)
        if (c->alive_) out.push_back(c.get());
    return out;
}

int Engine::count(std::string_view name) const {
    int n = 0;
    for (const auto& c : controllers_)
        if (c->alive_ && c->name() == name) ++n;
    return n;
}

const Controller* Engine::find(std::string_view name) const {
    // With several of one name, the oldest live one is returned.
    for (const auto& c : controllers_)
        if (c->alive_ && c->name() == name) return c.get();
    return nullptr;
}

}  // namespace vantor
