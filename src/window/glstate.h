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
};
