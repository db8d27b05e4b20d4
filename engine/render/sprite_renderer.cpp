#include "engine/render/sprite_renderer.hpp"

#include <cmath>

namespace heelwell::engine {
namespace {

// The object's world pose in one walk up its parents (Transform's own accessors walk the chain
// once per quantity); rotations of zero, the common case, cost no trigonometry.
struct Pose {
  Vec2 position;
  float z;
  float rotation;
  Vec2 scale;
};

Pose WorldPose(const GameObject& go) {
  const Transform& t = go.transform();
  Pose p{t.localPosition().xy(), t.localPosition().z, t.localEulerAngles().z, t.localScale().xy()};
  for (const GameObject* a = go.parent(); a; a = a->parent()) {
    const Transform& at = a->transform();
    Vec2 v{p.position.x * at.localScale().x, p.position.y * at.localScale().y};
    if (const float angle = at.localEulerAngles().z; angle != 0) {
      const float r = angle * kDegToRad, c = std::cos(r), s = std::sin(r);
      v = {v.x * c - v.y * s, v.x * s + v.y * c};
    }
    p.position = v + at.localPosition().xy();
    p.z += at.localPosition().z;
    p.rotation += at.localEulerAngles().z;
    p.scale = {p.scale.x * at.localScale().x, p.scale.y * at.localScale().y};
  }
  return p;
}

}  // namespace

void SpriteRenderer::Describe(TypeInfo<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("size", &SpriteRenderer::size);
}

void SpriteRenderer::CollectRenderItems(RenderItemSink& out) const {
  if (!sprite || color.a <= 0) return;
  const Vec2 base = (size.x > 0 && size.y > 0) ? size : sprite->worldSize();
  const Pose pose = WorldPose(gameObject());
  RenderItem& item = out.Add();
  item.kind = RenderItem::Kind::Sprite;
  item.space = RenderSpace::World;
  item.sprite = sprite;
  item.color = color;
  item.center = pose.position;
  item.size = {std::fabs(base.x * pose.scale.x), std::fabs(base.y * pose.scale.y)};
  item.rotation = pose.rotation;
  // A negative scale mirrors the picture, as flipping does; both together cancel.
  item.flipX = flipX != (pose.scale.x < 0);
  item.flipY = flipY != (pose.scale.y < 0);
  item.sortingOrder = sortingOrder;
  item.depth = pose.z;
  item.source = &gameObject();
}

static const Registrar<SpriteRenderer> kRegisterSpriteRenderer("SpriteRenderer");

}  // namespace heelwell::engine
