// The game-logic state and rules take their place in the engine: the seams of the libraries below that this
// library fills, installed once by the executable's entry in the order of the libraries.
#pragma once

void InstallLogicSeams();
