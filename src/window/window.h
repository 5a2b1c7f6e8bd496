// The one window, its key-state table, the key presses it latches and the
// five input callback lists.
#pragma once

#include <cstdint>
#include <engine.h>

constexpr int kKeyStateCount = 349;  // GLFW key codes 0..348

extern GLFWwindow* gWindow;

// The presses of a key since they were last taken or dropped: how many, and
// the place of the last one in the order of every key's presses (0 for a key
// that is only marked down in the key table).
struct KeyPresses {
    int count;
    uint64_t last;
};

// Takes the key's presses, however short each was (a press and its release
// can come in one poll, which leaves the key table as it was): a key marked
// down in the table counts as one press. The table's entry is cleared with
// them, so a held key gives one press.
KeyPresses WindowTakeKeyPresses(int key);
// Drops the presses no one took: the frame that follows a poll is the one
// that reads them, and a later frame (in another GUI mode, say) never does.
void WindowDropKeyPresses();

// Destroys the window (its GL context with it) and forgets it.
void WindowDestroy();

// The dispatchers the window system calls; tests call them directly.
void WindowOnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
void WindowOnMouseMove(GLFWwindow* window, double x, double y);
void WindowOnMouseButton(GLFWwindow* window, int button, int action, int mods);
void WindowOnScroll(GLFWwindow* window, double xoffset, double yoffset);
void WindowOnChar(GLFWwindow* window, unsigned int codepoint);
void WindowOnError(int code, const char* description);
