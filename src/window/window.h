// The one window, its key-state table and the five input callback lists.
#pragma once

#include <engine.h>

constexpr int kKeyStateCount = 349;  // GLFW key codes 0..348

extern GLFWwindow* gWindow;

// Destroys the window (its GL context with it) and forgets it.
void WindowDestroy();

// The dispatchers the window system calls; tests call them directly.
void WindowOnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
void WindowOnMouseMove(GLFWwindow* window, double x, double y);
void WindowOnMouseButton(GLFWwindow* window, int button, int action, int mods);
void WindowOnScroll(GLFWwindow* window, double xoffset, double yoffset);
void WindowOnChar(GLFWwindow* window, unsigned int codepoint);
void WindowOnError(int code, const char* description);
