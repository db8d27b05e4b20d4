/*
 * Puts a tick picture at a target's position, then fades and removes it. Show builds a separate
 * object, so the tick neither follows the target nor changes it.
 */
#include "game/procedures/done_tick.hpp"

#include "engine/core/world.hpp"
#include "engine/render/sprite.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<DoneTick> kRegister("DoneTick");
constexpr char kSprite[] = "icon_check";
constexpr float kWorldSize = 0.7f;
}  // namespace

void DoneTick::Show(engine::GameObject& target) {
  engine::World& world = target.world();
  engine::GameObject* go = world.CreateGameObject(kObjectName);
  const engine::Vec3 at = target.transform().position();
  go->transform().SetPosition({at.x, at.y, 0});
  auto* renderer = go->AddComponent<engine::SpriteRenderer>();
  renderer->sprite = world.assets().Find<engine::Sprite>(kSprite);
  renderer->size = {kWorldSize, kWorldSize};
  renderer->color = {1, 1, 1, 1};
  renderer->sortingOrder = kSortingOrder;
  // The component sits on the tick's own object, so destroying that object in Update removes the
  // picture too.
  go->AddComponent<DoneTick>();
}

void DoneTick::Update() {
  left_ -= world().time().deltaTime;
  if (left_ <= 0) {
    world().Destroy(&gameObject());
    return;
  }
  // Clamping keeps the tick opaque until a third of kSeconds is left; halfway through that third,
  // alpha is 0.5.
  if (auto* renderer = GetComponent<engine::SpriteRenderer>())
    renderer->color.a = engine::Clamp01(left_ / (kSeconds / 3));
}

}  // namespace heelwell::game
