#pragma once

namespace tarnvale {

// Told by the clock watcher when the side to move has overstepped its time.
class TimeControlListener {
  public:
    virtual ~TimeControlListener() = default;
    // Called on the watcher's thread, with no lock held.
    virtual void timeout() = 0;
};

}  // namespace tarnvale
