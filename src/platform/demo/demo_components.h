#pragma once

#include "platform/engine.h"

namespace engine {

class LineRenderer;
class Text;
class Image;
class AudioSource;

// Components of the engine's demo scene (scenes/demo.json), which shows every backend at work:
// bodies, joints, lines, a trigger zone, UI with a button and a fill bar, an animation and a sound.

// Keeps a two-point line between two objects, every frame.
class DemoLink : public Component {
 public:
  Ref<Transform> from;
  Ref<Transform> to;
  Ref<LineRenderer> line;

  static void Declare(Declaration<DemoLink>& d);
  void Start() override;
  void LateUpdate() override;
};

// Joins its body to another with a distance joint at the current distance when it starts.
class DemoJoint : public Component {
 public:
  Ref<GameObject> other;

  static void Declare(Declaration<DemoJoint>& d);
  void Start() override;
};

// Counts what enters its trigger and shows the count as text and as a fill bar.
class DemoTriggerZone : public Component {
 public:
  int entered = 0;
  int capacity = 10;
  Ref<Text> label;
  Ref<Image> bar;

  static void Declare(Declaration<DemoTriggerZone>& d);
  void Start() override;
  void OnTriggerEnter2D(Collider2D* other) override;

 private:
  void Show();
};

// The demo's button: drops a new ball from a template and plays a click.
class DemoController : public Component {
 public:
  Ref<GameObject> ballTemplate;
  Vector3 spawnPoint{0, 4, 0};
  Ref<AudioSource> sound;
  int dropped = 0;

  static void Declare(Declaration<DemoController>& d);
  void DropBall();
};

void RegisterDemoComponents();

}  // namespace engine
