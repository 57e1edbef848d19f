// The start-up splash screens: every "cvg_splash*.*" texture of the mounted folders, in name order,
// each shown for 2.5 seconds on the first frame before the game draws.
#pragma once

// How long each splash stays up, on the monotonic clock.
inline constexpr double kSplashSeconds = 2.5;

void ShowSplashScreens();
