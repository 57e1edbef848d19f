// The game window's common part.
#include "app/window/GameWindow.h"

GameWindow::~GameWindow() = default;
