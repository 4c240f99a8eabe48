#include "app/platform.hpp"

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
    return {State::Other, ""};
}

}  // namespace vantor
