#pragma once

namespace tarnvale {

class SearchResults;

// Receives the reports of a search, on the searching thread.
class SearchObserver {
  public:
    virtual ~SearchObserver() = default;
    // A new best root move, or a completed iteration.
    virtual void update(const SearchResults& results) = 0;
    // The search has ended (not called when the root had no legal move).
    virtual void finished() = 0;
};

}  // namespace tarnvale
