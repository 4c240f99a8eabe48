// What the page's bridges share (web/main.cpp runs the app; web/late.cpp and web/sync_bridge.cpp
// are the later part's, loaded after the first frame): the data folder, the running app, and
// the save file read as the data dialog reads it.
#pragma once

#include <filesystem>
#include <string>

namespace vantor {
class App;
struct Platform;
namespace web {

inline constexpr const char* kDataDir = "/data";

// The app and its platform: null until vantor_web_start() made them.
App* runningApp();
Platform* runningPlatform();

// The whole of the file at `path` (at most the save file's limit), or "" where it cannot be read.
std::string readText(const std::filesystem::path& path);

// The save file in the data folder, as readText() gives it.
std::string saveText();

}  // namespace web
}  // namespace vantor
