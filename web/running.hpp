// The app the page runs, for the page's other bridges (web/sync_bridge.cpp): null until
// vantor_web_start() made it.
#pragma once

namespace vantor {
class App;
namespace web {
App* runningApp();
}  // namespace web
}  // namespace vantor
