// The application shell: callbacks, start-up, the frame loop.
#pragma once

// Whether the music should play: the player starts with it on, the editor off,
// and Space toggles it (with or without music). The clock has its own flag.
extern bool gPlayMusic;

void EditorLogCallBack(const char* line);
void EditorOnKey(int key, int scancode, int action, int mods);

// Forget the host's callbacks; for tests.
void ApplicationResetCallBacks();
