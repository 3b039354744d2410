// The front end's side of the objects' messages: once installed, what game
// objects, traps and triggers print or ask for reaches the front end.
#pragma once

// Installs the one receiver; installing again changes nothing.
void installObjectMessageReceiver();
