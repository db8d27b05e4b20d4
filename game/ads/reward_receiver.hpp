#pragma once
// Who is paid when a rewarded ad has been watched: the level being played. The advertising knows
// only this interface; the level registers itself as the receiver when it wakes, so the ads never
// reach into the level's code.
#include "engine/core/component.hpp"

namespace heelwell::game {

class RewardReceiver {
 public:
  // The receiver of the next grant: a component that also implements this interface. Empty while
  // no level plays (and once its component is destroyed). Main thread only.
  static inline engine::Ref<engine::Component> current;

  // The receiver that `current` names, or null.
  static RewardReceiver* Current() { return dynamic_cast<RewardReceiver*>(current.Get()); }

  virtual void AddCoins(int coins) = 0;
  // Sets (not adds) the time left.
  virtual void AddTime(int seconds) = 0;

 protected:
  RewardReceiver() = default;
  ~RewardReceiver() = default;
};

}  // namespace heelwell::game
