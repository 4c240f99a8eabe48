/*
 * Queues overlays above the screen and implements a number prompt, a message box, a consent
 * question and an advert. Input goes to the front overlay; when its handler returns true, the
 * queue removes it and settles the focus of the next. On the cards, draw() lays out and stores the
 * boxes that press() and parts() read, so hit tests and keyboard focus follow the last frame
 * drawn. Focus is held as a part's key and checked again as input arrives, because parts can come
 * and go.
 */
#include "platform/sdl/sdl_overlays.hpp"

#include "platform/sdl/sdl_overlay_look.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/sdl/sdl_overlay_look.hpp"
#include "platform/shared/house_ads.hpp"
#include "platform/shared/number_field.hpp"
#include "platform/shared/outbox.hpp"

namespace vantor::sdl {

namespace {

// [SECTION] Look

using look::button;
using look::card;
using look::dim;
using look::kDisabled;
using look::kGrey;
using look::kNavy;
using look::kPrimary;
using look::kSecondary;
using look::kWhite;
using look::roundRectSvg;

constexpr SDL_Color kHintRed{0xa8, 0x1e, 0x1e, 255};  // 7:1 on the white card
constexpr double kCardX = 40;
constexpr double kCardW = 560;
constexpr double kPad = 36;
// 560 less 36 on both sides leaves 488, the width at which the cards wrap their text.
constexpr double kTextW = kCardW - 2 * kPad;
constexpr double kCardMiddle = 500;  // cards sit above the banner's band
constexpr double kButtonH = 84;

// Draws lines of text centred on the card's middle from `top`; returns the y below them.
double paragraph(SdlRenderer& r, const TextStyle& style, const std::vector<std::string>& lines,
                 double top) {
    // Text is placed by its middle, hence the half line: with a skip of 30 and a top of 100, two
    // lines are centred at 115 and 145, and 160 is returned.
    const double skip = r.lineSkip(style);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        r.styledText(style, kCardX + kCardW / 2, top + skip * (static_cast<double>(i) + 0.5),
                     Align::Center, lines[i]);
    }
    return top + skip * static_cast<double>(lines.size());
}

double cardTop(double height) {
    // A card 400 high starts at 300; one 1000 high would start at 0 and is held at 40, so it
    // reaches further down instead.
    return std::max(40.0, kCardMiddle - height / 2);
}

bool isEnter(SDL_Keycode key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2;
}

}  // namespace

// [SECTION] Queue

void OverlayQueue::open(std::unique_ptr<Overlay> overlay) {
    if (overlay == nullptr) return;
    queue_.push_back(std::move(overlay));
    // serials_ runs parallel to queue_: an overlay and its serial share one index, so both must be
    // added and erased together.
    serials_.push_back(++opened_);
    ++changes_;
    // Matters when the queue was empty and this overlay is now in front; one that waits gets its
    // focus when its turn comes.
    settleFocus();
}

void OverlayQueue::finish(Overlay* done) {
    // The overlay's own handler may have opened others; they wait behind it.
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [done](const auto& o) { return o.get() == done; });
    // The pointer is only compared, so an overlay that is no longer queued is ignored.
    if (it == queue_.end()) return;
    // The index comes from `it`, which the erase from queue_ invalidates, so the serial has to go
    // first.
    serials_.erase(serials_.begin() + (it - queue_.begin()));
    queue_.erase(it);
    settleFocus();
}

// Keeps the front overlay's focus on a part that can take it. The present focus stays if it still
// can; next comes firstFocus(), then the first focusable part in the order of parts(), and with
// none the focus is empty. Calling it again with nothing changed has no effect.
void OverlayQueue::settleFocus() {
    Overlay* showing = front();
    if (showing == nullptr) return;
    const std::vector<OverlayPart> parts = showing->parts();
    const auto takes = [&](const std::string& key) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](const OverlayPart& p) { return p.focusable() && p.key() == key; });
    };
    if (!showing->focused_.empty() && takes(showing->focused_)) return;
    const std::string first = showing->firstFocus();
    if (!first.empty() && takes(first)) {
        showing->focused_ = first;
        return;
    }
    const auto it = std::find_if(parts.begin(), parts.end(),
                                 [](const OverlayPart& p) { return p.focusable(); });
    showing->focused_ = it != parts.end() ? it->key() : std::string();
}

// Looks the key up in a fresh parts() list, so the part carries its current box and value. Gives
// nullopt when the focused part has gone or can no longer take the focus.
std::optional<OverlayPart> OverlayQueue::focusedPart() const {
    const Overlay* showing = front();
    if (showing == nullptr || showing->focused_.empty()) return std::nullopt;
    for (OverlayPart& p : showing->parts())
        if (p.focusable() && p.key() == showing->focused_) return std::move(p);
    return std::nullopt;
}

// True says that an overlay was showing, not that something was hit: a press beside the card
// counts as taken too.
bool OverlayQueue::press(double x, double y) {
    Overlay* showing = front();
    if (showing == nullptr) return false;
    // Counts input that reaches an overlay, whether or not it alters anything.
    ++changes_;
    // A press into a field puts the keyboard there; a button pressed leaves the focus where it
    // was (the number field keeps it while its − and + are pressed).
    for (const OverlayPart& p : showing->parts())
        if (p.kind == OverlayPart::Kind::Field && p.box.contains(x, y)) showing->focused_ = p.key();
    // finish() destroys the overlay, so `showing` must not be used after it; settleFocus() fetches
    // the new front itself.
    if (showing->press(x, y)) finish(showing);
    settleFocus();
    return true;
}

// Tab moves the focus and never reaches the overlay. Enter or Space on a focused button or switch
// becomes a press, and what remains goes to the overlay's own key().
bool OverlayQueue::key(SDL_Keycode key, std::uint16_t modifiers) {
    Overlay* showing = front();
    if (showing == nullptr) return false;
    ++changes_;
    // The parts may have changed since the last event, and both Tab and the press below start from
    // the focus.
    settleFocus();
    if (key == SDLK_TAB) {
        std::vector<std::string> stops;
        for (const OverlayPart& p : showing->parts())
            if (p.focusable()) stops.push_back(p.key());
        if (stops.empty()) return true;
        const auto at = std::find(stops.begin(), stops.end(), showing->focused_);
        const std::size_t i = at == stops.end() ? 0 : static_cast<std::size_t>(at - stops.begin());
        const std::size_t n = stops.size();
        const bool back = (modifiers & KMOD_SHIFT) != 0;
        // Adding n before taking 1 keeps the unsigned index from wrapping: with 4 stops, Shift+Tab
        // from 0 gives (0 + 4 - 1) % 4 = 3, and Tab from 3 gives 0. When the focus is on no stop,
        // Tab enters at the first and Shift+Tab at the last.
        showing->focused_ = stops[at == stops.end() ? (back ? n - 1 : 0)
                                  : back            ? (i + n - 1) % n
                                                    : (i + 1) % n];
        return true;
    }
    const std::optional<OverlayPart> focused = focusedPart();
    const bool pressKey =
        key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2 || key == SDLK_SPACE;
    // A focused field fails this test, so its keys go on to key(): in the number field Space is
    // typed and Enter confirms.
    if (focused && pressKey &&
        (focused->kind == OverlayPart::Kind::Button ||
         focused->kind == OverlayPart::Kind::Switch)) {
        // A press at its middle, as a tap there: the overlay decides, greyed or not.
        if (showing->press(focused->box.cx(), focused->box.cy())) finish(showing);
        settleFocus();
        return true;
    }
    if (showing->key(key)) finish(showing);
    settleFocus();
    return true;
}

bool OverlayQueue::scroll(double units) {
    Overlay* showing = front();
    if (showing == nullptr) return false;
    ++changes_;
    // A scroll has no result that could end the overlay, so there is no finish() here.
    showing->scroll(units);
    return true;
}

bool OverlayQueue::text(std::string_view typed) {
    Overlay* showing = front();
    if (showing == nullptr) return false;
    ++changes_;
    if (showing->text(typed)) finish(showing);
    settleFocus();
    return true;
}

void OverlayQueue::changed() {
    ++changes_;
    settleFocus();
}

void OverlayQueue::draw(SdlRenderer& renderer) {
    Overlay* showing = front();
    if (showing == nullptr) return;
    showing->draw(renderer);
    // The boxes are those just laid out.
    if (const std::optional<OverlayPart> focused = focusedPart())
        if (focused->box.w > 0) drawFocusRing(renderer, focused->box);
}

// Draws two nested frames inside the box: the outer starts 1 in from the edge, and the inner
// starts where the outer's width ends, so they touch without overlapping.
void drawFocusRing(SdlRenderer& r, const Box& box) {
    const auto frame = [&r](double x0, double y0, double x1, double y1, double width,
                            SDL_Color colour) {
        const double w = x1 - x0;
        const double h = y1 - y0;
        r.fill(x0, y0, w, width, colour);
        r.fill(x0, y1 - width, w, width, colour);
        // The side bars leave out the rows that the top and bottom bars cover, so the corners are
        // not painted twice.
        r.fill(x0, y0 + width, width, h - 2 * width, colour);
        r.fill(x1 - width, y0 + width, width, h - 2 * width, colour);
    };
    const double x0 = box.x;
    const double y0 = box.y;
    const double x1 = box.x + box.w;
    const double y1 = box.y + box.h;
    frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kFocusOuterWidth, kFocusOuter);
    const double in = 1 + kFocusOuterWidth;
    frame(x0 + in, y0 + in, x1 - in, y1 - in, kFocusInnerWidth, kFocusInner);
}

// [SECTION] Integer dialog

IntegerDialog::IntegerDialog(std::string prompt, int proposed, int min, int max, Done done)
    : prompt_(std::move(prompt)),
      min_(min),
      max_(std::max(min, max)),
      done_(std::move(done)),
      digits_(std::to_string(std::clamp(proposed, min_, max_))) {}

// Measures before it paints, because the card's height, and through cardTop() its position, depend
// on the wrapped prompt and on whether the hint shows.
void IntegerDialog::draw(SdlRenderer& r) {
    const TextStyle promptStyle{false, 24, kNavy};
    const std::vector<std::string> lines = r.wrap(promptStyle, prompt_, kTextW);
    const double promptH = r.lineSkip(promptStyle) * static_cast<double>(lines.size());
    const TextStyle hintStyle{true, 22, kHintRed};
    const std::string_view hintText = hint();
    // The hint adds its line and a gap of 12, or nothing, so the card grows and shifts when it
    // appears.
    const double hintH = hintText.empty() ? 0 : r.lineSkip(hintStyle) + 12;
    // Comes to 320 plus prompt and hint: a prompt 60 high without a hint gives 380, so the card
    // starts at 310. The terms must match the steps taken below, or the buttons no longer sit kPad
    // above the card's bottom edge.
    const double height = kPad + promptH + 28 + 100 + hintH + 36 + kButtonH + kPad;
    const Box whole{kCardX, cardTop(height), kCardW, height};

    dim(r);
    card(r, whole);
    const double below = paragraph(r, promptStyle, lines, whole.y + kPad);
    promptBox_ = Box{kCardX + kPad, whole.y + kPad, kTextW, below - whole.y - kPad};

    const double rowY = below + 28;
    // The row spans 70 to 570 on a card that spans 40 to 600: minus to 170, the field from 190 to
    // 450, plus from 470.
    minus_ = Box{70, rowY, 100, 100};
    plus_ = Box{470, rowY, 100, 100};
    field_ = Box{190, rowY, 260, 100};
    const Box& field = field_;
    button(r, minus_, "\xe2\x88\x92", kSecondary, 56);  // U+2212 minus sign
    button(r, plus_, "+", kSecondary, 56);
    r.shape(roundRectSvg(field.w, field.h, 16, "#ffffff", "#1d2b4f", 3), field.w, field.h,
            field.cx(), field.cy());
    const TextStyle numberStyle{true, 60, kNavy};
    const double w = r.textWidth(numberStyle, digits_);
    // Either this band or the caret below is drawn, never both. The band comes before the digits,
    // which would otherwise be hidden under it.
    if (selected_ && !digits_.empty()) {
        r.fill(field.cx() - w / 2 - 8, field.cy() - 36, w + 16, 72,
               SDL_Color{0xcf, 0xe0, 0xff, 255});
    }
    r.styledText(numberStyle, field.cx(), field.cy(), Align::Center, digits_);
    if (!selected_ || digits_.empty()) {
        r.fill(field.cx() + w / 2 + 4, field.cy() - 30, 3, 60, kNavy);  // the caret
    }

    hintBox_ = Box{kCardX + kPad, rowY + 100 + 12, kTextW, hintText.empty() ? 0 : hintH - 12};
    if (!hintText.empty()) {
        r.styledText(hintStyle, kCardX + kCardW / 2, rowY + 100 + 12 + r.lineSkip(hintStyle) / 2,
                     Align::Center, hintText);
    }

    const double buttonsY = rowY + 100 + hintH + 36;
    cancel_ = Box{70, buttonsY, 240, kButtonH};
    ok_ = Box{330, buttonsY, 240, kButtonH};
    button(r, cancel_, "Cancel", kSecondary);
    // Only an empty field greys OK. Other text that cannot be accepted leaves it blue, and
    // pressing it brings up the hint.
    button(r, ok_, "OK", digits_.empty() ? kDisabled : kPrimary);
}

// The longest text the field keeps: more says nothing a number in range needs.
constexpr std::size_t kFieldMax = 16;

// Needs a refused OK first, so nobody is corrected while still typing. Typing, stepping and
// Backspace clear refused_, and the hint goes with it.
std::string_view IntegerDialog::hint() const {
    const bool number = shared::wholeNumber(digits_, min_, max_).has_value();
    return refused_ && !number && !digits_.empty() ? shared::kWholeNumberHint : "";
}

// The first character replaces the selected text, and later ones are added at the end. Any
// character is kept, letters too, since the check waits for confirm().
void IntegerDialog::type(char c) {
    if (selected_) {
        digits_.clear();
        selected_ = false;
    }
    // A character past the limit is dropped, yet it still clears the hint.
    if (digits_.size() < kFieldMax) digits_ += c;
    refused_ = false;
}

void IntegerDialog::step(int by) {
    // Text that is not accepted counts as min_ before the step: with a range of 1 to 500, "abc"
    // and plus give 2, and "abc" and minus give 1.
    const int value = shared::wholeNumber(digits_, min_, max_).value_or(min_);
    // Added as long long because value + 1 would overflow an int when max_ is the largest int; the
    // clamp then brings the sum back into range.
    digits_ = std::to_string(std::clamp<long long>(static_cast<long long>(value) + by, min_, max_));
    selected_ = false;
    refused_ = false;
}

// True ends the dialog. Empty text is passed over without a hint, in step with the greyed OK;
// other text that is not accepted sets refused_ and keeps the dialog open.
bool IntegerDialog::confirm() {
    if (digits_.empty()) return false;
    const std::optional<int> value = shared::wholeNumber(digits_, min_, max_);
    if (!value) {
        refused_ = true;
        return false;
    }
    // Runs while the dialog is still in the queue, which removes it once true is returned.
    if (done_) done_(true, *value);
    return true;
}

bool IntegerDialog::cancel() {
    // The 0 only fills the argument; false is what says that no number was given.
    if (done_) done_(false, 0);
    return true;
}

namespace {

// A prompt ends in the line that names what is typed ("Total push ups completed:"): that line
// is the field's label, the words before it the question's text.
std::pair<std::string, std::string> questionAndLabel(std::string_view prompt) {
    const auto trimmed = [](std::string_view t) {
        while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n'))
            t.remove_suffix(1);
        while (!t.empty() && (t.front() == ' ' || t.front() == '\r' || t.front() == '\n'))
            t.remove_prefix(1);
        return t;
    };
    // Trimmed before the search, or a newline at the prompt's end would be taken for the cut and
    // leave the label empty.
    const std::string_view whole = trimmed(prompt);
    const std::size_t cut = whole.find_last_of('\n');
    if (cut == std::string_view::npos) return {"", std::string(whole)};
    // The second piece still begins with the newline, which trimming removes: "Well done!\nTotal:"
    // gives "Well done!" and "Total:".
    return {std::string(trimmed(whole.substr(0, cut))), std::string(trimmed(whole.substr(cut)))};
}

OverlayPart part(OverlayPart::Kind kind, std::string name, const Box& box) {
    OverlayPart p;
    p.kind = kind;
    p.name = std::move(name);
    p.box = box;
    return p;
}

}  // namespace

// The order of this list is the order in which Tab visits the focusable parts.
std::vector<OverlayPart> IntegerDialog::parts() const {
    using Kind = OverlayPart::Kind;
    auto [question, label] = questionAndLabel(prompt_);
    std::vector<OverlayPart> out;
    if (!question.empty()) out.push_back(part(Kind::Text, question, promptBox_));
    out.push_back(part(Kind::Button, "One less", minus_));
    OverlayPart field = part(Kind::Field, std::move(label), field_);
    // key() compares the focus with this id to decide whether a key types into the field.
    field.id = kField;
    field.value = digits_;
    // Editing happens only at the end of the text, so the caret is placed there.
    field.caret = digits_.size();
    out.push_back(std::move(field));
    out.push_back(part(Kind::Button, "One more", plus_));
    if (const std::string_view h = hint(); !h.empty())
        out.push_back(part(Kind::Text, std::string(h), hintBox_));
    out.push_back(part(Kind::Button, "Cancel", cancel_));
    OverlayPart ok = part(Kind::Button, "OK", ok_);
    ok.acts = !digits_.empty();
    out.push_back(std::move(ok));
    return out;
}

// Stepping returns false just as a miss does: only OK with an accepted number, or Cancel, ends the
// dialog.
bool IntegerDialog::press(double x, double y) {
    if (ok_.contains(x, y)) return confirm();
    if (cancel_.contains(x, y)) return cancel();
    if (minus_.contains(x, y)) step(-1);
    if (plus_.contains(x, y)) step(+1);
    return false;
}

bool IntegerDialog::key(SDL_Keycode key) {
    // Tested before the focus, so Escape cancels from the buttons too.
    if (key == SDLK_ESCAPE) return cancel();
    // The rest are the field's keys: they type while it has the focus.
    if (focused() != kField) return false;
    // SDL's codes for these keys equal their ASCII values, 32 to 126, which is what makes the cast
    // below valid.
    if (key >= SDLK_SPACE && key < SDLK_DELETE) {
        // A printable key: SDL names those by their unshifted character.
        type(static_cast<char>(key));
    } else if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        // The keypad's codes run from 1 to 9 with 0 after them, so the subtraction works for these
        // nine and 0 needs its own branch.
        type(static_cast<char>('1' + (key - SDLK_KP_1)));
    } else if (key == SDLK_KP_0) {
        type('0');
    } else if (key == SDLK_BACKSPACE) {
        // Selected text goes as a whole; the field is then empty, and the next line removes
        // nothing more.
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
    }
    return false;
}

// [SECTION] Message box

void MessageBoxOverlay::draw(SdlRenderer& r) {
    const TextStyle style{false, 26, kNavy};
    const std::vector<std::string> lines = r.wrap(style, text_, kTextW);
    const double textH = r.lineSkip(style) * static_cast<double>(lines.size());
    // Comes to 192 plus the text; the 36 in the middle is the gap added again when the button is
    // placed.
    const double height = kPad + textH + 36 + kButtonH + kPad;
    const Box whole{kCardX, cardTop(height), kCardW, height};
    dim(r);
    card(r, whole);
    const double below = paragraph(r, style, lines, whole.y + kPad);
    textBox_ = Box{kCardX + kPad, whole.y + kPad, kTextW, textH};
    // 200 plus half of 240 is 320, the middle of the card.
    ok_ = Box{200, below + 36, 240, kButtonH};
    button(r, ok_, "OK", kPrimary);
}

std::vector<OverlayPart> MessageBoxOverlay::parts() const {
    return {part(OverlayPart::Kind::Text, text_, textBox_),
            part(OverlayPart::Kind::Button, "OK", ok_)};
}

// There is no answer to report, so a hit on OK simply ends the box, and a press elsewhere leaves
// it up.
bool MessageBoxOverlay::press(double x, double y) {
    return ok_.contains(x, y);
}

// With OK focused, the queue has already turned Enter and Space into a press; they arrive here
// only when no button has the focus.
bool MessageBoxOverlay::key(SDL_Keycode key) {
    return isEnter(key) || key == SDLK_ESCAPE || key == SDLK_SPACE;
}

// [SECTION] Consent

ConsentOverlay::ConsentOverlay(Done done) : done_(std::move(done)) {}

void ConsentOverlay::draw(SdlRenderer& r) {
    const TextStyle titleStyle{true, 28, kNavy};
    const TextStyle askStyle{false, 22, kGrey};
    const std::vector<std::string> title =
        r.wrap(titleStyle, std::string(shared::kConsentQuestion), kTextW);
    const std::vector<std::string> ask =
        r.wrap(askStyle, std::string(shared::kConsentExplains), kTextW);
    // The 24 and 40 are the gaps added to y further down, and must be changed in both places.
    const double height = kPad + r.lineSkip(titleStyle) * static_cast<double>(title.size()) + 24 +
                          r.lineSkip(askStyle) * static_cast<double>(ask.size()) + 40 + kButtonH +
                          kPad;
    const Box whole{kCardX, cardTop(height), kCardW, height};
    dim(r);
    card(r, whole);
    const auto spanning = [](double top, double bottom) {
        return Box{kCardX + kPad, top, kTextW, bottom - top};
    };
    double y = paragraph(r, titleStyle, title, whole.y + kPad);
    titleBox_ = spanning(whole.y + kPad, y);
    y += 24;
    const double asked = y;
    y = paragraph(r, askStyle, ask, y);
    askBox_ = spanning(asked, y);
    y += 40;
    // Two buttons of 240 with 20 between them run from 70 to 570, which leaves 30 to the card's
    // edge on both sides.
    deny_ = Box{70, y, 240, kButtonH};
    allow_ = Box{330, y, 240, kButtonH};
    button(r, deny_, "Don't Allow", kSecondary);
    button(r, allow_, "Allow", kPrimary);
}

std::vector<OverlayPart> ConsentOverlay::parts() const {
    using Kind = OverlayPart::Kind;
    return {part(Kind::Heading, std::string(shared::kConsentQuestion), titleBox_),
            part(Kind::Text, std::string(shared::kConsentExplains), askBox_),
            part(Kind::Button, "Don't Allow", deny_), part(Kind::Button, "Allow", allow_)};
}

// A press outside both buttons gives no answer and leaves the question open.
bool ConsentOverlay::press(double x, double y) {
    const bool allowed = allow_.contains(x, y);
    if (!allowed && !deny_.contains(x, y)) return false;
    if (done_) done_(allowed);
    return true;
}

// Escape counts as a refusal. Enter is not handled here, so it answers only through the button
// that has the focus.
bool ConsentOverlay::key(SDL_Keycode key) {
    if (key != SDLK_ESCAPE) return false;
    if (done_) done_(false);
    return true;
}

// [SECTION] Interstitial

void InterstitialOverlay::draw(SdlRenderer& r) {
    // Darker than the cards' backdrop: an alpha of 210 instead of 150.
    dim(r, SDL_Color{0x0c, 0x12, 0x20, 210});
    r.image(shared::HouseAds::kInterstitialImage, 0, kScreenWidth / 2.0, kScreenHeight / 2.0);
    // Built once, as nothing in it varies. The circle reaches 35 plus half its stroke, 37, within
    // the 38 available, so its edge is not cut.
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

// These boxes come from constants rather than from draw(), so they hold before the first frame as
// well.
std::vector<OverlayPart> InterstitialOverlay::parts() const {
    // The picture is 560 x 800, centred on the screen.
    return {part(OverlayPart::Kind::Button, "Close advert",
                 Box{kCloseX - kCloseRadius, kCloseY - kCloseRadius, 2 * kCloseRadius,
                     2 * kCloseRadius}),
            part(OverlayPart::Kind::Picture, std::string(kWords),
                 Box{kScreenWidth / 2.0 - 280, kScreenHeight / 2.0 - 400, 560, 800})};
}

bool InterstitialOverlay::press(double x, double y) {
    const double dx = x - kCloseX;
    const double dy = y - kCloseY;
    // Compares squares, which needs no root. The target is round although parts() reports a
    // square: a corner lies at twice the squared radius and misses, while the middle, where the
    // queue presses for the keyboard, hits. A press on the picture does nothing.
    if (dx * dx + dy * dy > kCloseRadius * kCloseRadius) return false;
    if (closed_) closed_();
    return true;
}

bool InterstitialOverlay::key(SDL_Keycode key) {
    // Other keys leave the advert up; Enter and Space close it through the focused close button.
    if (key != SDLK_ESCAPE) return false;
    if (closed_) closed_();
    return true;
}

}  // namespace vantor::sdl
