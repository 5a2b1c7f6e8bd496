// The application shell: callbacks, start-up, the frame loop.
#pragma once

// The music is meant to be playing (the player starts with it, Space toggles it).
extern bool gPlaying;

void EditorLogCallBack(const char* line);
void EditorOnKey(int key, int scancode, int action, int mods);

// Forget the host's callbacks; for tests.
void ApplicationResetCallBacks();
