/*
 * Gives login states their usual texts and draws random indexes from a seeded engine.
 */
#include "app/platform.hpp"

#include "base/random_index.hpp"

namespace vantor {

LoginStatus LoginStatus::of(State state) {
    switch (state) {
        case State::Idle:
            return {state, "IDLE"};
        case State::Processing:
            return {state, "PROCESSING"};
        case State::Authorised:
            return {state, "AUTHORISED"};
        case State::Denied:
            return {state, "DENIED"};
        case State::Failed:
            return {state, "FAILED"};
        case State::Other:
            break;
    }
    // Other, and a value outside the enumeration, end here with an empty text.
    return {State::Other, ""};
}

// The engine's state carries over between calls, so repeating a run takes the same seed and the
// same sequence of counts.
std::size_t SeededRandom::choose(std::size_t count) {
    return static_cast<std::size_t>(base::uniformIndex(engine_, count));
}

}  // namespace vantor
