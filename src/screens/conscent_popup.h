#pragma once

#include "platform/engine.h"

namespace goo {

class Splash;

// The consent popup of the first launch. There is no way to decline: the game waits here until the
// player accepts, which the accept button allows only after a few seconds of reading.
class ConscentPopup : public engine::Component {
 public:
  static constexpr float kAcceptDelaySeconds = 3;
  // "ConsentPopUp" holds 2 once accepted; 1 is what earlier versions stored for the same answer.
  static constexpr int kAccepted = 2;
  static constexpr int kAcceptedEarlier = 1;

  engine::Ref<Splash> splash;
  engine::Ref<engine::GameObject> acceptButton;

  static void Declare(engine::Declaration<ConscentPopup>& d);

  // Whether the player has accepted, on this launch or an earlier one. Nothing that reaches an ad
  // network may start before.
  static bool IsConsentGiven();

  void OnEnable() override;

  void InitPopup();
  void EnableAcceptButton();
  void ConscentAccept();
  void PrivacyPolicy();
};

}  // namespace goo
