// A textured quad over the whole viewport, drawn in immediate mode by the
// hand-written and bare peers (which use none of the engine's code).
#pragma once

#include <GL/gl.h>

inline void DrawViewportQuad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}
