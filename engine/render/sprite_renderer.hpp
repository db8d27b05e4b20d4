#pragma once
// Draws a sprite at its object's world transform.
#include "engine/core/game_object.hpp"
#include "engine/render/color_target.hpp"
#include "engine/render/render_list.hpp"
#include "engine/render/sprite.hpp"

namespace heelwell::engine {

class SpriteRenderer : public Component, public ColorTarget, public Renderable {
 public:
  const Sprite* sprite = nullptr;
  Color color{};
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;
  // Drawn size in world units before the transform's scale; zero means the sprite's own size.
  Vec2 size{};

  static void Describe(TypeInfo<SpriteRenderer>& t);
  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }
  void CollectRenderItems(RenderItemSink& out) const override;
};

}  // namespace heelwell::engine
