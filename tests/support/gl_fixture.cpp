#include "gl_fixture.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "window/window.h"

bool EnsureGLContext()
{
    static GLFWwindow* window = nullptr;
    if (window) {
        glfwMakeContextCurrent(window);
        gWindow = window;
        return true;
    }
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(64, 64, "test", nullptr, nullptr);
    glfwDefaultWindowHints();
    if (!window) return false;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    gWindow = window;
    return true;
}
