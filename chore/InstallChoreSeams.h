// Chores and movers take their place in the engine: their resource types described, and the seams of the
// libraries below that this library fills, installed once by the executable's entry in library order.
#pragma once

void InstallChoreSeams();
