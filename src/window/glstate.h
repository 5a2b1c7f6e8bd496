// The GL state a host sets up around its own drawing, kept across the
// engine's passes: an exported call that draws reads it on entry and puts it
// back on return, whatever its passes changed.
#pragma once

class GLCallerState {
public:
    // Reads the caller's scissor test and box, clear colour, depth test and
    // active texture unit, and with framebuffer its framebuffer binding and
    // viewport too; nothing without a live context.
    explicit GLCallerState(bool framebuffer);
    // Puts back what it read.
    ~GLCallerState();
    GLCallerState(const GLCallerState&) = delete;
    GLCallerState& operator=(const GLCallerState&) = delete;

    // The engine's own passes fill its framebuffers whole: the caller's
    // scissor test is off for them.
    void OwnPasses() const;
    // What is drawn into the caller's framebuffer keeps the caller's scissor
    // test: nothing outside its box changes.
    void CallersPasses() const;
    // Binds the caller's framebuffer and sets its viewport (read with
    // framebuffer).
    void BindCallers() const;
    // For a call that draws a graph or makes its objects: sets the state
    // its passes draw with, whatever the caller left (no blending but where
    // a layer blends itself, with the add equation and a zero blend colour;
    // no culling, filled polygons, all four colour channels; no stencil
    // test, alpha test, logic op, lighting, fog, polygon stipple or line
    // smoothing; unit 0 modulating its texture by the current colour), and
    // keeps the caller's, with the texturing enables, current colour, matrix
    // mode and line state the passes change, to put back on return. Read
    // with framebuffer: the caller's framebuffer is bound again before its
    // state comes back. One attribute-stack entry; with the stack full, the
    // state is set all the same and a line says that it stays so.
    void SetDrawingState();

private:
    bool live = false;
    bool withFramebuffer = false;
    int framebuffer = 0;
    int viewport[4] = {0, 0, 0, 0};
    unsigned char scissorTest = 0;
    int scissorBox[4] = {0, 0, 0, 0};
    float clearColor[4] = {0, 0, 0, 0};
    unsigned char depthTest = 0;
    int activeTexture = 0;
    // What SetDrawingState kept.
    bool drawingState = false;
    int textureEnvMode = 0;
};
