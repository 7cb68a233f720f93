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
    // The client as set up, shared by every scene load of the launch; null until the first
    // set-up. One per thread: the game has one thread, but a server plays replays on several at
    // once, each in an engine of its own with a client of its own, and a test process runs many
    // engines one after the other. Whether a client is set up is the client's own to say.
    static thread_local GameServicesClient* platform;

    // Sets the engine's client up unless that was done already, then asks for the sign-in.
    void Start() override;
    // The client's answer to the sign-in.
    void ProcessAuthentication(bool success);
};

// GPGSAuthentication's fields and operations, for the snapshot and the script.
void RegisterGPGSAuthentication(Registry& registry);

}  // namespace rw
