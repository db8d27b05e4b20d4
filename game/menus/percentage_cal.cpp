#include "game/menus/percentage_cal.hpp"

#include <algorithm>
#include <cmath>

#include "engine/util/log.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<PercentageCal> kRegister("PercentageCal");
}  // namespace

void PercentageCal::Describe(engine::TypeInfo<PercentageCal>& t) {
  t.Field("fill", &PercentageCal::fill)
      .Field("counter", &PercentageCal::counter)
      .Check([](const PercentageCal& cal, engine::CheckContext& ctx) {
        if (!cal.fill) ctx.Missing("fill (the loading bar's filled image)");
        if (!cal.counter) ctx.Missing("counter (the percentage label)");
      });
}

std::string PercentageCal::Percentage(float fillAmount) {
  // The product is taken in single precision, as the bar's own value is; a value that is not a
  // number shows as 0%.
  const float percent = fillAmount * 100.0f;
  const int whole = std::isnan(percent) ? 0 : static_cast<int>(std::clamp(percent, -1e6f, 1e6f));
  return engine::Str(whole, "%");
}

void PercentageCal::Update() {
  const engine::Image* image = fill.Get();
  engine::Text* label = counter.Get();
  if (!image || !label) return;
  label->text = Percentage(image->fillAmount);
}

}  // namespace heelwell::game
