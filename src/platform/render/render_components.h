#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render/sprite.h"

namespace engine {

// Base of everything the camera draws. Renderers are drawn by sortingOrder (lower first, so higher
// orders end up on top), then in scene order: the order the components were created in, which is
// file order for a scene and puts clones after what existed before.
class RenderComponent : public Component {
 public:
  enum class Kind { Sprite, Line, Mesh };

  int sortingOrder = 0;

  Kind kind() const { return kind_; }
  uint64_t creationIndex() const { return creationIndex_; }
  // Enabled, on an active object of a running scene (not a template's prototype).
  bool IsDrawn() const;

  // Every renderer that exists, in no particular order (the backend sorts what it draws).
  static const std::vector<RenderComponent*>& All();
  // The drawn renderers in drawing order, into `out` (cleared first; its capacity is reused).
  static void CollectDrawOrder(std::vector<RenderComponent*>& out);

  ~RenderComponent() override;

 protected:
  explicit RenderComponent(Kind kind);

 private:
  Kind kind_;
  uint64_t creationIndex_ = 0;
  size_t slot_ = 0;  // place in All(), for removal without a search
};

// A sprite centred on the object: sprite pixels / pixelsPerUnit world units, times the world scale,
// turned by the world rotation. The colour multiplies the picture (alpha included).
class SpriteRenderer final : public RenderComponent {
 public:
  Sprite sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;

  SpriteRenderer() : RenderComponent(Kind::Sprite) {}
  static void Declare(Declaration<SpriteRenderer>& d);

  // The drawn size in world units (sprite size times the object's world scale).
  Vector2 worldSize() const;
};

// A strip through a list of points (two for the game's lines), width and colour going from the
// start values to the end values along its length. Points are world positions, or local to the
// object when useWorldSpace is off. An optional sprite is stretched along the strip (u along,
// v across).
class LineRenderer final : public RenderComponent {
 public:
  bool useWorldSpace = true;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  Sprite sprite;

  LineRenderer() : RenderComponent(Kind::Line), positions_{Vector3{}, Vector3{}} {}
  static void Declare(Declaration<LineRenderer>& d);

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n) { positions_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
  // Out-of-range indices are ignored (GetPosition gives zero), as a drawing call must not throw.
  // Writing point 0 or 1 ends FollowEnds: the last writer wins.
  void SetPosition(int index, Vector3 p);
  Vector3 GetPosition(int index) const;
  const std::vector<Vector3>& positions() const {
    if (following_) CatchUpEnds();
    return positions_;
  }

  // Points 0 and 1 are the world positions of `from` and `to`, taken whenever the positions are read
  // (drawn, GetPosition, positions()), so a line between moving objects costs nothing in a frame that
  // does not draw it. While either end is gone the positions last taken stay. Other points stay as
  // they are.
  void FollowEnds(Ref<Transform> from, Ref<Transform> to);
  // The positions stay where they were last taken.
  void StopFollowing();
  bool following() const { return following_; }
  void CatchUp() override {
    if (following_) CatchUpEnds();
  }
  // The width for both ends.
  void SetWidth(float w) { startWidth = endWidth = w; }
  void SetColor(Color c) { startColor = endColor = c; }

 private:
  void CatchUpEnds() const;

  // Worked out when read, so a const reader may bring them up to date.
  mutable std::vector<Vector3> positions_;
  bool following_ = false;
  Ref<Transform> followFrom_;
  Ref<Transform> followTo_;
};

// Triangles in the object's local space. Colours (one per vertex) and uv (one per vertex, origin at
// the picture's bottom left) are optional; a list whose length differs from the vertices' is
// ignored. Every three entries of `triangles` index one triangle.
struct Mesh {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  std::vector<Color> colors;
  std::vector<Vector2> uv;

  static void Declare(Declaration<Mesh>& d) {
    d.Field("vertices", &Mesh::vertices)
        .Field("triangles", &Mesh::triangles)
        .Field("colors", &Mesh::colors)
        .Field("uv", &Mesh::uv);
  }
  void Clear() {
    vertices.clear();
    triangles.clear();
    colors.clear();
    uv.clear();
  }
  // Whether every index is within the vertices and the count is a multiple of three.
  bool IsValid() const;
};

class MeshRenderer final : public RenderComponent {
 public:
  Mesh mesh;
  Color color = Color::white();  // multiplies the vertex colours
  Sprite sprite;                 // the texture the uv refer to; none draws plain colours

  MeshRenderer() : RenderComponent(Kind::Mesh) {}
  static void Declare(Declaration<MeshRenderer>& d);
};

// Registers the renderers and the camera for scene files.
void RegisterRenderComponents();

}  // namespace engine
