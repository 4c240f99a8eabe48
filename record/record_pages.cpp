#include "record/record_pages.hpp"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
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

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLeftColumn = 230;
constexpr double kRightColumn = 510;
constexpr double kRowStep = 30;

// A text that never changes, in the text font, centred on one of the two columns.
struct FixedLine {
    double x;
    double y;
    const char* text;
};

// A page-turn button: its band and the page it opens.
struct NavBand {
    Span y;
    Span x;
    const char* target;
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
    std::optional<NavBand> next;
    std::optional<NavBand> previous;
    bool clickFirst;  // pages 2 to 4 click before they act, page 1 after
};

const std::vector<PageLayout>& pageLayouts() {
    static const std::vector<PageLayout> layouts = {
        {kRecordPage1,
         true,
         480,
         5,
         1,
         {{kLeftColumn, 330, "Total Number of Push Ups Done"},
          {kLeftColumn, 360, "Total Number of Training Days"},
          {kLeftColumn, 390, "Next Training Day"},
          {kLeftColumn, 450, "Last 35 Training Days"},
          {kRightColumn, 450, "Push Ups Done"},
          {kRightColumn, 630, "Next >>>"}},
         NavBand{Span::open(600, 699), Span::any(), kRecordPage2},
         std::nullopt,
         false},
        {kRecordPage2,
         false,
         360,
         10,
         6,
         {{kLeftColumn, 330, "Last 35 Training Days"},
          {kRightColumn, 330, "Push Ups Done"},
          {kLeftColumn, 660, "<<< Previous"},
          {kRightColumn, 660, "Next >>>"}},
         NavBand{Span::open(645, 699), Span::open(370, kInf), kRecordPage3},
         NavBand{Span::open(645, 699), Span::open(-kInf, 370), kRecordPage1},
         true},
        {kRecordPage3,
         false,
         360,
         10,
         16,
         {{kLeftColumn, 330, "Last 35 Training Days"},
          {kRightColumn, 330, "Push Ups Done"},
          {kLeftColumn, 660, "<<< Previous"},
          {kRightColumn, 660, "Next >>>"}},
         NavBand{Span::open(645, 699), Span::open(370, kInf), kRecordPage4},
         NavBand{Span::open(645, 699), Span::open(-kInf, 370), kRecordPage2},
         true},
        // The last page's Previous band stops at 675, short of the others' 699.
        {kRecordPage4,
         false,
         360,
         10,
         26,
         {{kLeftColumn, 330, "Last 35 Training Days"},
          {kRightColumn, 330, "Push Ups Done"},
          {kLeftColumn, 660, "<<< Previous"}},
         std::nullopt,
         NavBand{Span::open(645, 675), Span::open(-kInf, 370), kRecordPage3},
         true},
    };
    return layouts;
}

class RecordPage : public Screen {
  public:
    explicit RecordPage(const PageLayout& layout) : Screen(layout.name), layout_(layout) {
        if (layout_.clickFirst) setClickOrder(ClickOrder::BeforeHandling);
        std::vector<TapBand> bands = {
            {Span::open(800, 900), Span::any(), true,
             [this] {
                 // Posts under way end here: the record share controllers outlive page turns
                 // but not the room.
                 engine().destroyAll(kRecordShareName);
                 engine().switchRoom(Room::Start);
             }},
            {Span::open(700, 800), Span::any(), true,
             [this] { engine().create(kRecordShareName); }},
        };
        for (const auto& nav : {layout_.next, layout_.previous})
            if (nav) bands.push_back({nav->y, nav->x, true, turnTo(nav->target)});
        setBands(std::move(bands));
    }

    void onCreate() override {
        startArming();
        if (!layout_.showsTotals) return;
        IniStore& s = store();
        s.open(save::kFileName);
        state().total = s.readReal(save::kSave1, save::kTotal, save::kTotalDefault);
        state().daysfollowed = s.readReal(save::kSave1, save::kDay, save::kDayDefault);
        s.close();
    }

    void onDraw(Renderer& r) override {
        text(r, Font::Title, kTitleX, kTitleY, "Record");
        for (const FixedLine& line : layout_.lines) text(r, Font::Text, line.x, line.y, line.text);
        if (layout_.showsTotals) {
            text(r, Font::Text, kRightColumn, 330, numberText(state().total));
            text(r, Font::Text, kRightColumn, 360, numberText(state().daysfollowed));
            text(r, Font::Text, kRightColumn, 390, program::dateText(state().nextworkout));
        }
        drawRows(r);
        r.image("share_facebook", 0, 320, 750);
        r.image("continue", 0, 320, 850);
    }

  private:
    std::function<void()> turnTo(const char* target) {
        return [this, target] {
            engine().create(target);
            destroySelf();
        };
    }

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
};

}  // namespace

void addRecordPages(Registry& registry) {
    for (const PageLayout& layout : pageLayouts())
        registry.add(layout.name, [&layout] { return std::make_unique<RecordPage>(layout); });
}

}  // namespace vantor
