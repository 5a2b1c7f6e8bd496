// The GL state a host sets up around its own drawing, kept across the
// engine's passes: an exported call that draws reads it on entry and puts it
// back on return, whatever its passes changed.
#pragma once

// One list of GL state (the rows of glstate.cpp) kept across a piece of
// the engine's work: each value is read once, set to what that work needs
// only where it differs, and put back on return where it was set or where
// the work itself changes it. Nothing without a live context.
class GLStateKeep {
public:
    enum Rows { DRAWING, UPLOAD };
    explicit GLStateKeep(Rows rows);
    // Puts back what Set changed (and what the work changes itself).
    ~GLStateKeep();
    GLStateKeep(const GLStateKeep&) = delete;
    GLStateKeep& operator=(const GLStateKeep&) = delete;

    // Reads the rows and sets what the work needs; once.
    void Set();
    // Puts back what Set changed; once.
    void Restore();

    // The most rows and values a list holds.
    static constexpr int kRows = 256;
    static constexpr int kValues = 1024;

private:
    Rows rows;
    bool kept = false;
    unsigned int generation = 0;
    double saved[kValues];
};

// The state an upload of pixels reads (glTexImage2D and the like), at GL's
// defaults for the engine's own uploads: no pixel pack or unpack buffer
// (with one bound, a null or client pointer becomes an offset into it), the
// unpack modes (alignment 4, no row length, skips, swapped bytes) and no
// pixel transfer (scales 1, biases 0, no colour map). The caller's comes back
// on return.
class GLUploadState {
public:
    GLUploadState();
    GLUploadState(const GLUploadState&) = delete;
    GLUploadState& operator=(const GLUploadState&) = delete;

private:
    GLStateKeep keep{GLStateKeep::UPLOAD};
};

// The top of a matrix stack kept across a change: pushed while the stack has
// room; read and loaded back when it is full, so a caller's full stack keeps
// every entry and raises no overflow.
struct GLKeptMatrix {
    unsigned int mode = 0;  // GL_PROJECTION, GL_MODELVIEW or GL_TEXTURE (the active unit's)
    bool pushed = false;
    float top[16] = {};
};
// Makes mode the matrix mode and keeps its top.
void GLKeepMatrix(unsigned int mode, GLKeptMatrix& kept);
// Makes kept's mode the matrix mode and puts its top back.
void GLRestoreMatrix(const GLKeptMatrix& kept);

// Pushes mask's groups onto the caller's attribute stack (client: its
// client attribute stack) while it has room, and says so; with the stack
// full nothing is pushed, so the matching pop must be skipped and the
// caller's entries stay its own, and one line per what says that the state
// what changes stays so.
bool GLPushAttribs(unsigned int mask, bool client, const char* what);

class GLCallerState {
public:
    // Reads the caller's scissor test and box, clear colour, depth test and
    // active texture unit, and with framebuffer its draw and read
    // framebuffer bindings and viewport too; nothing without a live context.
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
    // Binds the caller's draw framebuffer (for drawing and reading) and sets
    // its viewport (read with framebuffer).
    void BindCallers() const;
    // For a call that draws a graph or makes its objects: sets the state its
    // passes draw and upload with, whatever the caller left (the drawing
    // rows of glstate.cpp: rasterization, per-fragment operations,
    // texturing on every unit, samplers, matrices, clip planes, pixel
    // unpacking and the rest), and keeps the caller's to put back on
    // return, with what the passes change themselves. Read with
    // framebuffer: the caller's framebuffers are bound again before its
    // state comes back. No entry of the caller's attribute or matrix stacks
    // is used.
    void SetDrawingState();

private:
    bool live = false;
    bool withFramebuffer = false;
    int drawFramebuffer = 0;
    int readFramebuffer = 0;
    int viewport[4] = {0, 0, 0, 0};
    unsigned char scissorTest = 0;
    int scissorBox[4] = {0, 0, 0, 0};
    float clearColor[4] = {0, 0, 0, 0};
    unsigned char depthTest = 0;
    int activeTexture = 0;
    // What SetDrawingState kept; put back before the state above.
    GLStateKeep drawing{GLStateKeep::DRAWING};
};
