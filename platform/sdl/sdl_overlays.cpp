/*
 * Draws modal cards over the screen with rounded shapes built as SVG strings, and turns presses
 * and keys into answers handed to callbacks. Each card's draw() wraps its text first, sums a
 * height from it, then places the parts downward and stores the button boxes that press() tests
 * later, so a card ignores presses until it has been drawn once. The queue passes input to its
 * front overlay alone and removes that overlay when its handler returns true. Callbacks run inside
 * the handler, while their overlay is still at the front of the queue.
 */
#include "platform/sdl/sdl_overlays.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/shared/house_ads.hpp"
#include "platform/shared/number_field.hpp"

namespace vantor::sdl {

namespace {

// [SECTION] Look

constexpr SDL_Color kNavy{0x1d, 0x2b, 0x4f, 255};
constexpr SDL_Color kGrey{0x5a, 0x67, 0x80, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kHintRed{0xa8, 0x1e, 0x1e, 255};  // 7:1 on the white card
constexpr SDL_Color kDim{0x0c, 0x12, 0x20, 150};
constexpr double kCardX = 40;
constexpr double kCardW = 560;
constexpr double kPad = 36;
// 560 less 36 on both sides leaves 488 units, the width text is wrapped to; the card spans x 40 to
// 600, so its text is centred on 320.
constexpr double kTextW = kCardW - 2 * kPad;
constexpr double kCardMiddle = 500;  // cards sit above the banner's band
constexpr double kButtonH = 84;

struct Look {
    const char* fill;
    const char* stroke;
    SDL_Color text;
};
constexpr Look kPrimary{"#3b6fd8", "#2a55b0", kWhite};
constexpr Look kSecondary{"#e8eef8", "#9fb0cc", kNavy};
constexpr Look kDisabled{"#c3cad6", "#aab4c4", SDL_Color{0x7a, 0x84, 0x96, 255}};

// to_chars writes a decimal point whatever the locale, which SVG attributes need; a decimal comma
// would break them.
std::string number(double v) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

std::string roundRectSvg(double w, double h, double radius, const char* fill, const char* stroke,
                         double strokeWidth) {
    // SVG centres a stroke on the outline, so the rectangle is pulled in by half of it. With w 240
    // and a stroke of 3 it starts at 1.5 and is 237 wide, and the painted edge runs exactly from 0
    // to 240.
    const double inset = strokeWidth / 2;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(w) + "\" height=\"" +
           number(h) + "\" viewBox=\"0 0 " + number(w) + " " + number(h) + "\"><rect x=\"" +
           number(inset) + "\" y=\"" + number(inset) + "\" width=\"" + number(w - strokeWidth) +
           "\" height=\"" + number(h - strokeWidth) + "\" rx=\"" + number(radius) + "\" fill=\"" +
           fill + "\" stroke=\"" + stroke + "\" stroke-width=\"" + number(strokeWidth) +
           "\"/></svg>";
}

void dim(SdlRenderer& r, SDL_Color colour = kDim) {
    r.fill(0, 0, kScreenWidth, kScreenHeight, colour);
}

// A white card with a soft shadow.
void card(SdlRenderer& r, const Box& b) {
    // The shadow goes first, 3 right and 6 down, so that the white card covers all but its lower
    // right edge.
    r.shape(roundRectSvg(b.w, b.h, 28, "#0c1220", "none", 0), b.w, b.h, b.cx() + 3, b.cy() + 6);
    r.shape(roundRectSvg(b.w, b.h, 28, "#ffffff", "#d5dce8", 2), b.w, b.h, b.cx(), b.cy());
}

void button(SdlRenderer& r, const Box& b, std::string_view label, const Look& look, int size = 28) {
    r.shape(roundRectSvg(b.w, b.h, 22, look.fill, look.stroke, 3), b.w, b.h, b.cx(), b.cy());
    r.styledText(TextStyle{true, size, look.text}, b.cx(), b.cy(), Align::Center, label);
}

// Draws lines of text centred on the card's middle from `top`; returns the y below them.
double paragraph(SdlRenderer& r, const TextStyle& style, const std::vector<std::string>& lines,
                 double top) {
    const double skip = r.lineSkip(style);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Text is placed by its middle, hence the half step: with top 100 and skip 30 two lines
        // are centred at 115 and 145, and 160 is returned.
        r.styledText(style, kCardX + kCardW / 2, top + skip * (static_cast<double>(i) + 0.5),
                     Align::Center, lines[i]);
    }
    return top + skip * static_cast<double>(lines.size());
}

// Centres a card on kCardMiddle but never starts it above 40: a height of 300 gives 350, while a
// height of 1000 would give 0 and is held at 40, so a long card grows downward.
double cardTop(double height) {
    return std::max(40.0, kCardMiddle - height / 2);
}

bool isEnter(SDL_Keycode key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2;
}

}  // namespace

// [SECTION] Queue

void OverlayQueue::open(std::unique_ptr<Overlay> overlay) {
    // Null is refused here, which lets the other methods use front() without a second check once
    // the queue is not empty.
    if (overlay == nullptr) return;
    queue_.push_back(std::move(overlay));
    ++changes_;
}

// Looks the overlay up by address instead of popping the front, so only the one that reported
// itself finished can be removed. Erasing it destroys it, so nothing may touch the overlay
// afterwards.
void OverlayQueue::finish(Overlay* done) {
    // The overlay's own handler may have opened others; they wait behind it.
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [done](const auto& o) { return o.get() == done; });
    if (it != queue_.end()) queue_.erase(it);
}

bool OverlayQueue::press(double x, double y) {
    Overlay* showing = front();
    if (showing == nullptr) return false;
    // Counted for every press an overlay receives, even one that hits no button, because the queue
    // can't tell whether the overlay changed.
    ++changes_;
    // The overlay's callback may call open() during this call. That can move the deque's pointers
    // but not the overlay they own, so `showing` stays valid for finish().
    if (showing->press(x, y)) finish(showing);
    return true;
}

// Works like press(): true means the key was taken by an overlay, not that the overlay closed.
bool OverlayQueue::key(SDL_Keycode key) {
    Overlay* showing = front();
    if (showing == nullptr) return false;
    ++changes_;
    if (showing->key(key)) finish(showing);
    return true;
}

void OverlayQueue::draw(SdlRenderer& renderer) {
    if (Overlay* showing = front()) showing->draw(renderer);
}

// [SECTION] Integer dialog

IntegerDialog::IntegerDialog(std::string prompt, int proposed, int min, int max, Done done)
    : prompt_(std::move(prompt)),
      min_(min),
      max_(std::max(min, max)),
      done_(std::move(done)),
      digits_(std::to_string(std::clamp(proposed, min_, max_))) {}

void IntegerDialog::draw(SdlRenderer& r) {
    const TextStyle promptStyle{false, 24, kNavy};
    const std::vector<std::string> lines = r.wrap(promptStyle, prompt_, kTextW);
    const double promptH = r.lineSkip(promptStyle) * static_cast<double>(lines.size());
    const TextStyle hintStyle{true, 22, kHintRed};
    const std::string_view hintText = hint();
    const double hintH = hintText.empty() ? 0 : r.lineSkip(hintStyle) + 12;
    // Has to add up the same gaps as the layout below, or the buttons leave the card's padding.
    // The fixed parts come to 320, to which the prompt and the hint are added; a hint makes the
    // card taller and shifts its buttons, so their boxes are set anew on each draw.
    const double height = kPad + promptH + 28 + 100 + hintH + 36 + kButtonH + kPad;
    const Box whole{kCardX, cardTop(height), kCardW, height};

    dim(r);
    card(r, whole);
    const double below = paragraph(r, promptStyle, lines, whole.y + kPad);

    const double rowY = below + 28;
    // The row keeps 20 units between its parts: minus spans 70 to 170, the field 190 to 450 and
    // plus 470 to 570, in line with the outer edges of Cancel and OK.
    minus_ = Box{70, rowY, 100, 100};
    plus_ = Box{470, rowY, 100, 100};
    const Box field{190, rowY, 260, 100};
    button(r, minus_, "\xe2\x88\x92", kSecondary, 56);  // U+2212 minus sign
    button(r, plus_, "+", kSecondary, 56);
    r.shape(roundRectSvg(field.w, field.h, 16, "#ffffff", "#1d2b4f", 3), field.w, field.h,
            field.cx(), field.cy());
    const TextStyle numberStyle{true, 60, kNavy};
    const double w = r.textWidth(numberStyle, digits_);
    // A highlight marks a number that the next typed key will replace; a caret shows that typing
    // appends.
    if (selected_ && !digits_.empty()) {
        r.fill(field.cx() - w / 2 - 8, field.cy() - 36, w + 16, 72,
               SDL_Color{0xcf, 0xe0, 0xff, 255});
    }
    r.styledText(numberStyle, field.cx(), field.cy(), Align::Center, digits_);
    if (!selected_ || digits_.empty()) {
        r.fill(field.cx() + w / 2 + 4, field.cy() - 30, 3, 60, kNavy);  // the caret
    }

    if (!hintText.empty()) {
        r.styledText(hintStyle, kCardX + kCardW / 2, rowY + 100 + 12 + r.lineSkip(hintStyle) / 2,
                     Align::Center, hintText);
    }

    const double buttonsY = rowY + 100 + hintH + 36;
    cancel_ = Box{70, buttonsY, 240, kButtonH};
    ok_ = Box{330, buttonsY, 240, kButtonH};
    button(r, cancel_, "Cancel", kSecondary);
    // OK only looks disabled while the field is empty; its box still takes presses, and confirm()
    // is what refuses them.
    button(r, ok_, "OK", digits_.empty() ? kDisabled : kPrimary);
}

// The longest text the field keeps: more says nothing a number in range needs.
constexpr std::size_t kFieldMax = 16;

// Typing, stepping and Backspace all clear refused_, so the hint appears after a failed confirm
// and goes at the next edit.
std::string_view IntegerDialog::hint() const {
    const bool number = shared::wholeNumber(digits_, min_, max_).has_value();
    return refused_ && !number && !digits_.empty() ? shared::kWholeNumberHint : "";
}

// The first key replaces a selected number and later ones append: over a proposed 12, typing 3 and
// then 4 gives 34. Keys beyond kFieldMax are dropped without notice.
void IntegerDialog::type(char c) {
    if (selected_) {
        digits_.clear();
        selected_ = false;
    }
    if (digits_.size() < kFieldMax) digits_ += c;
    refused_ = false;
}

// Text that is not a number counts as min_: with min 1, "abc" steps up to 2, while a step down
// stays at 1. The result is no longer selected, so typing 4 after stepping to 13 gives 134.
void IntegerDialog::step(int by) {
    const int value = shared::wholeNumber(digits_, min_, max_).value_or(min_);
    // Widened before adding, since a value at the largest int plus 1 would overflow before the
    // clamp could hold it.
    digits_ = std::to_string(std::clamp<long long>(static_cast<long long>(value) + by, min_, max_));
    selected_ = false;
    refused_ = false;
}

bool IntegerDialog::confirm() {
    if (digits_.empty()) return false;
    const std::optional<int> value = shared::wholeNumber(digits_, min_, max_);
    // The dialog stays open with the text untouched, so that the user can correct it.
    if (!value) {
        refused_ = true;
        return false;
    }
    if (done_) done_(true, *value);
    return true;
}

bool IntegerDialog::cancel() {
    // The 0 is only a filler; callers must look at `confirmed` first.
    if (done_) done_(false, 0);
    return true;
}

// Tests the boxes left by the last draw. The step buttons fall through to false, which keeps the
// dialog open.
bool IntegerDialog::press(double x, double y) {
    if (ok_.contains(x, y)) return confirm();
    if (cancel_.contains(x, y)) return cancel();
    if (minus_.contains(x, y)) step(-1);
    if (plus_.contains(x, y)) step(+1);
    return false;
}

bool IntegerDialog::key(SDL_Keycode key) {
    // Enter, Escape and Backspace have codes below the space character, so they pass this test by
    // and reach their own branches.
    if (key >= SDLK_SPACE && key < SDLK_DELETE) {
        // A printable key: SDL names those by their unshifted character.
        type(static_cast<char>(key));
    } else if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        // SDL numbers keypad 1 to 9 in a row with 0 after 9, so 4 becomes '1' + 3 = '4' and 0
        // needs its own branch.
        type(static_cast<char>('1' + (key - SDLK_KP_1)));
    } else if (key == SDLK_KP_0) {
        type('0');
    } else if (key == SDLK_BACKSPACE) {
        // Backspace on a selected number empties the whole field; the next line then finds nothing
        // to remove.
        if (selected_) digits_.clear();
        if (!digits_.empty()) digits_.pop_back();
        selected_ = false;
        refused_ = false;
    } else if (key == SDLK_KP_MINUS) {
        type('-');
    } else if (key == SDLK_KP_PLUS) {
        type('+');
    } else if (key == SDLK_KP_PERIOD) {
        type('.');
    } else if (key == SDLK_DOWN) {
        step(-1);
    } else if (key == SDLK_UP) {
        step(+1);
    } else if (isEnter(key)) {
        return confirm();
    } else if (key == SDLK_ESCAPE) {
        return cancel();
    }
    return false;
}

// [SECTION] Message box

void MessageBoxOverlay::draw(SdlRenderer& r) {
    const TextStyle style{false, 26, kNavy};
    const std::vector<std::string> lines = r.wrap(style, text_, kTextW);
    const double textH = r.lineSkip(style) * static_cast<double>(lines.size());
    const double height = kPad + textH + 36 + kButtonH + kPad;
    const Box whole{kCardX, cardTop(height), kCardW, height};
    dim(r);
    card(r, whole);
    const double below = paragraph(r, style, lines, whole.y + kPad);
    ok_ = Box{200, below + 36, 240, kButtonH};
    button(r, ok_, "OK", kPrimary);
}

// Only OK closes the box; a press elsewhere is still swallowed by the queue.
bool MessageBoxOverlay::press(double x, double y) {
    return ok_.contains(x, y);
}

bool MessageBoxOverlay::key(SDL_Keycode key) {
    return isEnter(key) || key == SDLK_ESCAPE || key == SDLK_SPACE;
}

// [SECTION] Consent

ConsentOverlay::ConsentOverlay(std::vector<std::string> permissions, Done done)
    : permissions_(std::move(permissions)), done_(std::move(done)) {}

void ConsentOverlay::draw(SdlRenderer& r) {
    const TextStyle titleStyle{true, 28, kNavy};
    const TextStyle askStyle{false, 22, kGrey};
    const TextStyle itemStyle{false, 24, kNavy};
    const std::vector<std::string> title =
        r.wrap(titleStyle, "Vantor Chest Workout would like to post to your timeline", kTextW);
    std::vector<std::string> items;
    for (const std::string& p : permissions_) {
        // The bullet is part of the text before wrapping, so a long permission shows it on its
        // first line only. Wrapping comes before the height, which needs the final count of lines.
        for (std::string& l : r.wrap(itemStyle, "\xe2\x80\xa2 " + p, kTextW))
            items.push_back(std::move(l));
    }
    // The gaps 24, 8 and 40 must match those added to y below.
    const double height = kPad + r.lineSkip(titleStyle) * static_cast<double>(title.size()) + 24 +
                          r.lineSkip(askStyle) + 8 +
                          r.lineSkip(itemStyle) * static_cast<double>(items.size()) + 40 +
                          kButtonH + kPad;
    const Box whole{kCardX, cardTop(height), kCardW, height};
    dim(r);
    card(r, whole);
    double y = paragraph(r, titleStyle, title, whole.y + kPad) + 24;
    y = paragraph(r, askStyle, {"It asks for these permissions:"}, y) + 8;
    y = paragraph(r, itemStyle, items, y) + 40;
    deny_ = Box{70, y, 240, kButtonH};
    allow_ = Box{330, y, 240, kButtonH};
    button(r, deny_, "Don't Allow", kSecondary);
    button(r, allow_, "Allow", kPrimary);
}

bool ConsentOverlay::press(double x, double y) {
    const bool allowed = allow_.contains(x, y);
    // A press beside both buttons is no answer: the card stays and done_ is not called.
    if (!allowed && !deny_.contains(x, y)) return false;
    if (done_) done_(allowed);
    return true;
}

// Escape counts as a refusal and Enter does nothing, so no key can grant the permission.
bool ConsentOverlay::key(SDL_Keycode key) {
    if (key != SDLK_ESCAPE) return false;
    if (done_) done_(false);
    return true;
}

// [SECTION] Interstitial

void InterstitialOverlay::draw(SdlRenderer& r) {
    dim(r, SDL_Color{0x0c, 0x12, 0x20, 210});
    r.image(shared::HouseAds::kInterstitialImage, 0, kScreenWidth / 2.0, kScreenHeight / 2.0);
    // Static, so the string is built once and not on every frame.
    static const std::string closeSvg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"76\" height=\"76\" viewBox=\"0 0 76 "
        "76\">"
        "<circle cx=\"38\" cy=\"38\" r=\"35\" fill=\"#ffffff\" stroke=\"#1d2b4f\" "
        "stroke-width=\"4\"/>"
        "<line x1=\"25\" y1=\"25\" x2=\"51\" y2=\"51\" stroke=\"#1d2b4f\" stroke-width=\"7\" "
        "stroke-linecap=\"round\"/>"
        "<line x1=\"51\" y1=\"25\" x2=\"25\" y2=\"51\" stroke=\"#1d2b4f\" stroke-width=\"7\" "
        "stroke-linecap=\"round\"/></svg>";
    r.shape(closeSvg, 76, 76, kCloseX, kCloseY);
}

bool InterstitialOverlay::press(double x, double y) {
    const double dx = x - kCloseX;
    const double dy = y - kCloseY;
    // Compares squared distances, which spares a square root: 30 right and 30 down gives 1800,
    // within 44 * 44 = 1936, and closes. The area reaches past the drawn circle, whose outer edge
    // is at 37.
    if (dx * dx + dy * dy > kCloseRadius * kCloseRadius) return false;
    if (closed_) closed_();
    return true;
}

bool InterstitialOverlay::key(SDL_Keycode key) {
    if (key != SDLK_ESCAPE) return false;
    if (closed_) closed_();
    return true;
}

}  // namespace vantor::sdl
