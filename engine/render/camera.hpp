#pragma once
// The main camera: orthographic, portrait. Converts between window pixels and world units,
// with letterboxing when the window's shape is not the game's 9:16.
#include "engine/core/game_object.hpp"

namespace heelwell::engine {

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the visible height, world units
  static constexpr float kAspect = 9.0f / 16.0f;
  float aspect = kAspect;  // width / height of the game's view
  Color backgroundColor{0.75f, 0.91f, 0.87f, 1};

  static void Describe(TypeInfo<Camera>& t);
  // The first enabled camera of the world's active objects, or null.
  static Camera* Main(World& world);

  // The game's view inside a window of the given size (letterboxed), in window pixels.
  Rect Viewport(int windowWidth, int windowHeight) const {
    return Letterbox(windowWidth, windowHeight, aspect);
  }
  // A view of `aspect` centred in the window with bars at the sides or above and below.
  static Rect Letterbox(int windowWidth, int windowHeight, float aspect);
  Vec2 ScreenToWorld(Vec2 pixel, int windowWidth, int windowHeight) const;
  Vec2 WorldToScreen(Vec2 world, int windowWidth, int windowHeight) const;
  // Using the world's current screen size.
  Vec2 ScreenToWorld(Vec2 pixel) const;
  Vec2 WorldToScreen(Vec2 world) const;
};

}  // namespace heelwell::engine
