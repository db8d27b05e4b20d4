#pragma once
// Draws one frame's render list with a painter: the letterbox bars, the clear colour, world
// items through the camera, then canvas and overlay items over the same letterboxed view.
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "backend/render/painter.hpp"
#include "backend/render/sprite_cache.hpp"
#include "backend/render/text_cache.hpp"
#include "engine/render/render_list.hpp"

namespace heelwell::backend {

class ViewMapping;

class FrameRenderer {
 public:
  // The colour of the bars beside or above the game's 9:16 view.
  static constexpr engine::Color kLetterboxColor{0.07f, 0.08f, 0.12f, 1};

  explicit FrameRenderer(Painter& painter, std::vector<std::filesystem::path> fontDirs = {});

  // Draws into the painter's surface; does not present.
  void Draw(const engine::RenderList& list);
  // Drops every texture (the renderer lost them).
  void ClearCaches();

  Painter& painter() { return painter_; }
  SpriteCache& sprites() { return sprites_; }
  TextCache& texts() { return texts_; }

 private:
  void DrawItem(const engine::RenderItem& item, const ViewMapping& view);
  // The pixel size a label is drawn at in a box `width` x `height`: its own, or larger text's.
  int LabelPixelSize(const engine::RenderItem& item, const ViewMapping& view, int width,
                     float height);
  // A larger label's pixel size (FittedPixelSize), remembered for the frames that draw it again.
  int FittedSize(const std::string& text, int largest, int smallest, int width, float height);

  Painter& painter_;
  SpriteCache sprites_;
  TextCache texts_;
  std::map<std::tuple<std::string, int, int, int, int>, int> fitted_;
};

}  // namespace heelwell::backend
