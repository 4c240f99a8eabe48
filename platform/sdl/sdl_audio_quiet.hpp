// Keeps the ALSA library quiet while audio is opened. Where there is no sound device, every
// attempt SDL makes through ALSA prints its own lines on stderr ("ALSA lib confmisc.c:...
// cannot find card '0'", eight of them an attempt); the app says the one line that matters
// instead. ALSA is reached as SDL reaches it, through libasound.so.2 loaded at run time; where it
// is not installed nothing is done.
#pragma once

namespace vantor::sdl {

// While one lives, ALSA's error messages go nowhere; its end gives them back to ALSA's default.
class QuietAlsa {
  public:
    QuietAlsa();
    ~QuietAlsa();
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

  private:
    bool quieted_ = false;
};

}  // namespace vantor::sdl
