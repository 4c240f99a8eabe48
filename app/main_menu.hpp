// The main menu, obj_start_control: the screen the app starts on and comes back to.
#pragma once

#include "app/screen.hpp"

namespace vantor {

class MainMenu : public Screen {
  public:
    static constexpr const char* kName = "obj_start_control";
    explicit MainMenu(std::string name = kName);

    void onCreate() override;
    std::string title() const override { return "Main Menu"; }
    void onDraw(Renderer& r) override;

  private:
    // Three buttons one under the other across the middle, then a bottom row of three.
    Button training_;
    Button fullVersion_;
    Button record_;
    Button facebook_;
    Button moreApps_;
    Button settings_;
};

}  // namespace vantor
