// The one source of the test precompiled-header target: the header is built with it and shared.
