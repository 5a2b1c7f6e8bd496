// A hidden window whose GL context the engine takes as its window's: its
// objects are made in it as in a host's. The tests' fixture and the
// benchmarks open theirs with it.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "window/glcontext.h"
#include "window/window.h"

inline bool OpenHiddenContext(int width, int height, const char* title)
{
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    glfwDefaultWindowHints();
    if (!window) return false;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    gWindow = window;
    GLContextMade();
    return true;
}
