// Signs the player in to the game services at every start of the scene it sits in, after setting
// the client up once per launch. A successful sign-in marks the score counter as signed in and
// submits the best score at once.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameServicesClient;

class GPGSAuthentication : public Behaviour {
public:
    // Sets the engine's client up unless that was done already, then asks for the sign-in.
    void Start() override;
    // The client's answer to the sign-in.
    void ProcessAuthentication(bool success);
};

// GPGSAuthentication's fields and operations, for the snapshot and the script.
void RegisterGPGSAuthentication(Registry& registry);

}  // namespace rw
