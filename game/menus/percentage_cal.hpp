#pragma once
// The loading bar's percentage: every frame, the fill amount of `fill` (animated by the scene
// content) times 100, truncated, followed by "%" (0.456 shows 45%, 0.999 shows 99%).
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class PercentageCal : public engine::Component {
 public:
  // Fields in declared order.
  engine::Ref<engine::Image> fill;    // authored: the loading bar's filled image
  engine::Ref<engine::Text> counter;  // authored: the label showing the percentage

  static void Describe(engine::TypeInfo<PercentageCal>& t);
  void Update() override;

  // The label's text for a fill amount.
  static std::string Percentage(float fillAmount);

 private:
  [[maybe_unused]] float final_ = 0;  // no operation uses it
};

}  // namespace heelwell::game
