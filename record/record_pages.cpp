#include "record/record_pages.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/screen.hpp"
#include "app/service_names.hpp"
#include "app/state.hpp"
#include "program/datetime.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

constexpr double kLeftColumn = 230;
constexpr double kRightColumn = 510;
constexpr double kRowStep = 30;

// A text that never changes (the page turns' labels among them), in the text font, centred on one
// of the two columns.
struct FixedLine {
    double x;
    double y;
    const char* text;
};

// A page-turn button: its band and the page it opens (0 = page 1). Its label is one of the
// page's fixed lines, drawn with the others; the band has no image of its own.
struct PageTurn {
    Band band;
    std::size_t target;
};

// What sets one record page apart from the others; everything else is shared.
struct PageLayout {
    const char* name;
    // Page 1 reads "Total" and "Day" when it is created and shows them with the next training
    // day. The other pages rely on the training-day count page 1 left in the app state record:
    // every way to them leads through page 1.
    bool showsTotals;
    double firstRowY;
    int rows;
    // Which entry the top row shows, counted from the newest (1 = the newest).
    int firstEntry;
    std::vector<FixedLine> lines;
    // Next, then Previous, as far as the page has them.
    std::vector<PageTurn> turns;
    bool clickFirst;  // pages 2 to 4 click before they act, page 1 after
};

// The strip the page turns of pages 2 to 4 share, split at x 370: Previous left, Next right.
constexpr Span kTurnStrip = Span::open(645, 699);

const std::vector<PageLayout>& pageLayouts() {
    static const std::vector<PageLayout> layouts = {
        {.name = kRecordPage1,
         .showsTotals = true,
         .firstRowY = 480,
         .rows = 5,
         .firstEntry = 1,
         .lines = {{kLeftColumn, 330, "Total Number of Push Ups Done"},
                   {kLeftColumn, 360, "Total Number of Training Days"},
                   {kLeftColumn, 390, "Next Training Day"},
                   {kLeftColumn, 450, "Last 35 Training Days"},
                   {kRightColumn, 450, "Push Ups Done"},
                   {kRightColumn, 630, "Next >>>"}},
         // The first page's Next spans the whole width.
         .turns = {{Band::across(Span::open(600, 699)), 1}},
         .clickFirst = false},
        {.name = kRecordPage2,
         .showsTotals = false,
         .firstRowY = 360,
         .rows = 10,
         .firstEntry = 6,
         .lines = {{kLeftColumn, 330, "Last 35 Training Days"},
                   {kRightColumn, 330, "Push Ups Done"},
                   {kLeftColumn, 660, "<<< Previous"},
                   {kRightColumn, 660, "Next >>>"}},
         .turns = {{{kTurnStrip, Span::above(370)}, 2}, {{kTurnStrip, Span::below(370)}, 0}},
         .clickFirst = true},
        {.name = kRecordPage3,
         .showsTotals = false,
         .firstRowY = 360,
         .rows = 10,
         .firstEntry = 16,
         .lines = {{kLeftColumn, 330, "Last 35 Training Days"},
                   {kRightColumn, 330, "Push Ups Done"},
                   {kLeftColumn, 660, "<<< Previous"},
                   {kRightColumn, 660, "Next >>>"}},
         .turns = {{{kTurnStrip, Span::above(370)}, 3}, {{kTurnStrip, Span::below(370)}, 1}},
         .clickFirst = true},
        // The last page has no Next, and its Previous band stops at 675, short of the others'
        // 699.
        {.name = kRecordPage4,
         .showsTotals = false,
         .firstRowY = 360,
         .rows = 10,
         .firstEntry = 26,
         .lines = {{kLeftColumn, 330, "Last 35 Training Days"},
                   {kRightColumn, 330, "Push Ups Done"},
                   {kLeftColumn, 660, "<<< Previous"}},
         .turns = {{{Span::open(645, 675), Span::below(370)}, 2}},
         .clickFirst = true},
    };
    return layouts;
}

class RecordPage : public Screen {
  public:
    explicit RecordPage(const PageLayout& layout)
        : Screen(layout.name),
          layout_(layout),
          continue_{.band = Band::across(Span::open(800, 900)),
                    .picture = Picture{.name = "continue"},
                    .action =
                        [this] {
                            // Posts under way end here: the record share controllers outlive
                            // page turns but not the room.
                            engine().destroyAll(kRecordShareName);
                            engine().switchRoom(Room::Start);
                        }},
          share_{.band = Band::across(Span::open(700, 800)),
                 .picture = Picture{.name = "share_facebook"},
                 .action = [this] { engine().create(kRecordShareName); }} {
        if (layout_.clickFirst) setClickOrder(ClickOrder::BeforeHandling);
        for (const PageTurn& turn : layout_.turns)
            turns_.push_back({.band = turn.band, .action = [this, to = turn.target] {
                                  engine().create<RecordPage>(pageLayouts()[to]);
                                  destroySelf();
                              }});
        // Continue, Facebook, then the page turns.
        std::vector<const Button*> buttons{&continue_, &share_};
        for (const Button& turn : turns_) buttons.push_back(&turn);
        setButtons(std::move(buttons));
    }

    std::string title() const override { return "Record"; }

    void onCreate() override {
        startArming();
        if (!layout_.showsTotals) return;
        IniStore& s = store();
        s.open(save::kFileName);
        state().total = s.readReal(save::kSave1, save::kTotal, save::kTotalDefault);
        state().daysfollowed = s.readReal(save::kSave1, save::kDay, save::kDayDefault);
        s.close();
    }

    // The rows are read from the log at every draw, so that a log another program changed shows
    // as soon as the backend sees the change.
    Refresh refresh() const override { return Refresh::OnOutside; }

    void onDraw(Renderer& r) override {
        text(r, Font::Title, kTitleX, kTitleY, "Record");
        for (const FixedLine& line : layout_.lines) text(r, Font::Text, line.x, line.y, line.text);
        if (layout_.showsTotals) {
            text(r, Font::Text, kRightColumn, 330, numberText(state().total));
            text(r, Font::Text, kRightColumn, 360, numberText(state().daysfollowed));
            text(r, Font::Text, kRightColumn, 390, program::dateText(state().nextworkout));
        }
        drawRows(r);
        drawButton(r, share_);
        drawButton(r, continue_);
    }

  private:
    // The page's slice of the log, read afresh: the k-th newest entry has key N - k. Keys below
    // 0 or not yet logged read as "None" and 0 and leave their row blank.
    void drawRows(Renderer& r) {
        const double n = state().daysfollowed;
        IniStore& s = store();
        s.open(save::kFileName);
        for (int row = 0; row < layout_.rows; ++row) {
            const std::string key = save::logKey(n - (layout_.firstEntry + row));
            const std::string date = s.readString(save::kDate, key, save::kDateDefault);
            const double count = s.readReal(save::kDailytotal, key, save::kDailytotalDefault);
            const double y = layout_.firstRowY + kRowStep * row;
            if (date != save::kDateDefault) text(r, Font::Text, kLeftColumn, y, date);
            if (count > 0) text(r, Font::Text, kRightColumn, y, numberText(count));
        }
        s.close();
    }

    const PageLayout& layout_;
    Button continue_;
    Button share_;
    std::vector<Button> turns_;
};

}  // namespace

void addRecordPages(Registry& registry) {
    for (const PageLayout& layout : pageLayouts())
        registry.add(layout.name, [&layout] { return std::make_unique<RecordPage>(layout); });
}

}  // namespace vantor
