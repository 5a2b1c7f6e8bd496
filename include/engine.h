/*
 * engine.h - the interface a host program sees.
 *
 * A host registers three callbacks and calls enApplicationRun; everything else
 * is reached through the en* functions below, grouped by subject. Functions
 * without the thing they work on (no window, no engine, no record) do nothing
 * and return the neutral value named in their comment.
 *
 * enApplicationRun(editor), step by step:
 *   1. In the editor, the editor's log callback (printf to stdout) replaces the
 *      host's, and its key handler goes in (Space plays and pauses the music,
 *      M mutes it). A callback the host sets in init replaces it again.
 *   2. init runs. There is no window and no GL context yet: the engine's calls
 *      that draw or make GL objects do nothing, and the host's own GL calls
 *      must wait for load.
 *   3. The window: 1280 x 720, centred, 60 Hz, vsync, titled "demo" or
 *      "editor"; Escape closes it in the player. The editor's GUI takes the
 *      window's input (enImGuiInit) and clears the frame before render.
 *   4. "./data/" is appended to the search paths, an empty engine is made at
 *      1280 x 720, and "demo.json" is read as enFileLoad reads it (from the
 *      working folder, then each search path: so ./data/demo.json relative to
 *      the working folder, not to the program) and loaded as the active
 *      project. Without it the project starts empty: inactive in the player,
 *      active in the editor (its GUI is there, and a line says where Save
 *      writes the new document); a folder named demo.json there is named in
 *      an error line. The editor's Save writes back to the file
 *      the document was read from, with a dated copy in "history/" beside
 *      it; a document read from no disk file (none, or one in an archive)
 *      goes into the first search path ("./data/" unless init added a path
 *      before it). A save makes the folder it needs. A demo.json that does
 *      not parse (or cannot be read) is kept whole as
 *      "history/demo_unreadable_<stamp>.json" before the first save writes
 *      over it, with a line naming the copy; without that copy the save is
 *      refused with a box. One whose load dropped or replaced anything, or
 *      that holds anything else the next save would not write back as read
 *      (a member no part reads, a comment, an escape that is no code point;
 *      each named in a line with its place), is kept so too, as
 *      "history/demo_partly_read_<stamp>.json". A file a save would write over
 *      that is not what this run last read or wrote there (another program
 *      rewrote demo.json, say) is kept first as
 *      "history/demo_changed_<stamp>.json" (for the autosave
 *      "demo_autosave_changed_<stamp>.json"), with a line; an earlier run's
 *      autosave is written over when its history copy holds it. When
 *      "demo-autosave.json" beside the document is newer than it and holds
 *      other work (not only another playing position, other values from host
 *      inputs and keys, or another view: window places, scroll, zoom,
 *      selections, keyframe views, filters), the editor says so in a line:
 *      File > History loads it (autosaves are labelled there).
 *   5. load runs, with the window and the document there: make textures and
 *      programs, call enTimeControl, load the music. The player then starts
 *      the music; the editor leaves it paused until Space.
 *   6. Each frame until the window closes: enPreProcess(enTimeGetTime()),
 *      render, enPostProcess (the editor's GUI, swap, events). The demo does
 *      not end by itself, not even with its music: the host closes the
 *      window (enWindowClose) when it is done.
 *   7. The window is destroyed and the window system shut down; the engine
 *      object stays until the next enNew.
 *
 * Demo time. enTimeGetTime is a clock that stands until enTimeStart; once a
 * music is loaded (enMusicLoad) it is the music's position instead, and runs
 * while the music plays. A project loaded as active (as enApplicationRun
 * loads demo.json) takes its time only from the host's TimeControl: without
 * one its time stands (only the editor's timeline moves it) and keyed
 * parameters never move. An inactive project takes the time enPreProcess is
 * given. The smallest correct host (enTimeStart keeps the clock running when
 * there is no music), a whole program in C or C++ with no header but this one:
 *
 *   #include <engine.h>
 *   static int End(void) { return enTimeGetEnd(); }
 *   static int Get(void) { return enTimeGetTime(); }
 *   static void Set(int ms) { enTimeSetTime(ms < 0 ? 0u : (unsigned)ms); }
 *   static TimeControl gTime = {End, Get, Set, 0};
 *   static bool Init(void) { return true; }
 *   static bool Load(void) { enTimeControl(&gTime); enMusicLoad("music.ogg"); return true; }
 *   static void Render(void) { enPostProcessRender("main"); }
 *   int main(void)
 *   {
 *       enApplicationSetInit(Init);
 *       enApplicationSetLoad(Load);
 *       enApplicationSetRender(Render);
 *       enTimeStart();
 *       return enApplicationRun(false);
 *   }
 *
 * Threads. Every call belongs to the thread that runs the window (the one
 * that calls enApplicationRun, or enWindowCreate); none may be made from
 * another thread, callbacks included. While the window exists, a call from
 * any other thread is refused: it does nothing and returns what it returns
 * with nothing to work on (null, false or 0; enApplicationRun 3,
 * enWindowShouldClose true, enMusicEnd -1, enTimeNextRow and its kin the time
 * given, enOutput the dummy array), and an error line names it, once per
 * call for each window. Without a window no thread is checked (init runs
 * before it). These touch nothing of the engine's and may be called from any
 * thread: enFileSize, enFileData, enFileClose, enFileOpen, enFileSave,
 * enFileGetFiles, enStringListFree, enLogAddCallBack, enErrBox, enError,
 * enGUIConfigCreateINI and enGetVersion*; a line they log reaches the log
 * callback on their thread, one line at a time.
 *
 * Errors reach the host three ways:
 *   - return values: false, null, 0 or a code (enApplicationRun's below);
 *   - log lines through the one callback of enLogAddCallBack: "file.cpp:12
 *     text" for information, "*** file.cpp:12 text" for an error. Without a
 *     callback (as in the host above) each error line goes to stderr once, as
 *     it is logged, and the information lines are not shown. Every line is
 *     kept in the log store, which enError writes to engine.log: the last
 *     10000, and when it is full the oldest information line goes first, so
 *     a flood of them never pushes an error out;
 *   - boxes, for failures a user must see (a missing file, a shader that does
 *     not compile): captioned "file.cpp:12", always written to stderr and the
 *     log store, not to the callback, and shown as a modal box only with a
 *     display and ENGINE_NO_DIALOGS unset (or "0"). ENGINE_NO_DIALOGS=1 also
 *     turns file dialogs into a logged cancel.
 *
 * Ownership. What the engine hands out stays the engine's unless a call says
 * otherwise: GLTexture and Program records, enOutput's array, the strings of
 * enMarkerNameFromInt and enGetVersion*. The host frees a File with
 * enFileClose, a StringList with enStringListFree, and the path of enFileOpen
 * or enFileSave with free(). Textures the host hands over (enPostProcessAddTexture)
 * stay the host's.
 *
 * Sections:
 *   Types
 *   Application
 *   Input
 *   Window
 *   Time
 *   Music
 *   File
 *   Texture
 *   Program
 *   RenderTarget
 *   PostProcess
 *   SmallFont
 *   Camera
 *   Marker
 *   Log
 *   GUI
 *   Version
 */
#ifndef ENGINE_H
#define ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define EN_API extern "C" __attribute__((visibility("default")))
#else
#define EN_API extern __attribute__((visibility("default")))
#endif

/* ---------------------------------------------------------------------------
 * Types
 * ------------------------------------------------------------------------- */

typedef struct GLFWwindow GLFWwindow;

typedef bool (*InitCallBack)(void);
typedef bool (*LoadCallBack)(void);
typedef void (*RenderCallBack)(void);

typedef void (*LogCallBack)(const char* line);

typedef void (*KeyCallBack)(int key, int scancode, int action, int mods);
typedef void (*MouseMoveCallBack)(double x, double y);
typedef void (*MouseButtonCallBack)(int button, int action, int mods);
typedef void (*ScrollCallBack)(double xoffset, double yoffset);
typedef void (*CharCallBack)(unsigned int codepoint);

/* Engine records handed to the host by pointer. */
typedef struct GLTexture GLTexture;
typedef struct Program Program;

/* The time of an active project (as enApplicationRun loads demo.json): without
 * it that project's time stands. Mostly GetTime returns enTimeGetTime(), GetEnd
 * enTimeGetEnd() and SetTime calls enTimeSetTime (see the host above); null
 * entries are skipped. */
typedef struct TimeControl {
    int (*GetEnd)(void);     /* the demo's end time, ms */
    int (*GetTime)(void);    /* the current time, ms */
    void (*SetTime)(int ms); /* seek */
    void (*OnLoad)(void);    /* once on the first frame after a project load */
} TimeControl;

/* The host's part in the start-up configuration window; the pointer and each
 * member may be null. init runs once before the window's GUI starts (false
 * ends enGUIConfig with false); render draws the preview every frame into
 * the bound framebuffer, given the clock time in ms. */
typedef struct GUIConfigCallBacks {
    bool (*init)(void);
    void (*render)(float ms);
} GUIConfigCallBacks;

/* The text of list item index into *text; false when there is none. */
typedef bool (*ListBoxItemGetter)(void* data, int index, const char** text);

/* A list of strings handed to the host; free it with enStringListFree. */
typedef struct StringList {
    uint32_t count;
    uint32_t maxLength; /* byte length of the longest item */
    char** items;
} StringList;

/* ---------------------------------------------------------------------------
 * Application
 * ------------------------------------------------------------------------- */

EN_API void enApplicationSetInit(InitCallBack callback);
EN_API void enApplicationSetLoad(LoadCallBack callback);
EN_API void enApplicationSetRender(RenderCallBack callback);
/* Runs start-up, the frame loop and shut-down (the steps at the top of this
 * file). 0: window closed normally;
 * 1: a callback is missing; 2: init failed; 3: no window; 4: no engine;
 * 5: load failed. On 4 and 5 the run ends as on 0: the window is destroyed
 * and the window system shut down (the close signals are the host's again);
 * enDelete after it does no harm. */
EN_API int enApplicationRun(bool editor);
/* Per-frame step before the host draws (time, animation). */
EN_API void enPreProcess(int timeMs);
/* Per-frame step after the host draws (GUI, swap, poll, 1 ms sleep, fps).
 * Without a window (after enApplicationRun returns, too) there is no swap
 * and no poll, and a line says so once. */
EN_API void enPostProcess(void);
/* True while the window exists and has not been asked to close. While it
 * exists, the first Ctrl+C (SIGINT), SIGTERM or SIGHUP (the terminal closed)
 * asks it to close, as its close button does, unless the host handles that
 * signal itself; a second one of any of them ends the process. As the first
 * comes, and when the window goes, each signal the engine still handles goes
 * back to the disposition the host had when the window was made; a handler
 * the host set while the window lives (in load, say) stays. An error box or a
 * file dialog open when one of these signals or the window's close button
 * comes is closed at once (as OK, as Cancel), and none waits for a person
 * after it, so the run comes round to the close with its autosave. When the
 * display connection is lost (the X server ends, the window is killed), no GL
 * or window system call is made again: with the editor's GUI up the autosave
 * is written as enExit writes it, an error line says so, and the process ends
 * with status 1 as Xlib ends it (a handler the host gave XSetIOErrorHandler
 * before the window runs after the autosave). */
EN_API bool enOpen(void);
/* Destroys the window and shuts the window system down; returns 0. */
EN_API int enDelete(void);
/* Destroys the current engine object and builds an empty one; false on failure. */
EN_API bool enNew(int width, int height);
/* Loads a project document from memory in place of the project held before: a
 * text that parses empties every part first (render targets, records, graphs,
 * cameras, timeline, windows), as File > History's reload does, so nothing of
 * an earlier document stays and a second document's render target 0 is its own.
 * What the host gave stays: its textures (enPostProcessAddTexture), its
 * TimeControl, the inputs it sent and the pointers of enOutput, which read the
 * new document's values. A text that is empty or does not parse, or that the
 * memory runs out reading, leaves the project as it was (only the active flag
 * changes); when the memory runs out while it is loaded, the project holds
 * what was loaded by then and a line says so. With a window it
 * makes the document's framebuffers and draws each graph once (then swaps);
 * the caller's GL state (as for enPostProcessRender) comes back as it was. */
EN_API void enLoad(const char* text, int size, bool active, bool hideCursor);
/* Starts without a document. */
EN_API void enEmpty(bool active);
/* Saves "demo-autosave.json" beside the document (where the editor's Save
 * writes "demo.json"), with a copy "history/demo_autosave_<stamp>.json", when
 * the project is active. An editor host calls it after enApplicationRun. */
EN_API void enExit(void);
/* Installs the host's time source (the table must outlive the engine); null is
 * ignored. Call it in load: an active project has no other time. */
EN_API void enTimeControl(TimeControl* table);

/* ---------------------------------------------------------------------------
 * Input
 * ------------------------------------------------------------------------- */

/* Sets the named host input (created when absent) to 1..4 values, the rest 0.
 * Before the project exists (in init) nothing is set, with a line. */
EN_API void enInput1(const char* name, float x);
EN_API void enInput2(const char* name, float x, float y);
EN_API void enInput3(const char* name, float x, float y, float z);
EN_API void enInput4(const char* name, float x, float y, float z, float w);
/* Output: the four values of the project's parameter of that name, animated
 * every frame. The pointer may be kept; it stays valid until the next enNew,
 * across reloads of the project. An unknown or null name gives one shared
 * dummy array (an unknown name is logged once and listed for the editor's
 * schema window). Before the project exists (in init) it is the dummy, with
 * a line, and a pointer kept from there stays the dummy for good: ask in load. */
EN_API float* enOutput(const char* name);

/* ---------------------------------------------------------------------------
 * Window
 * ------------------------------------------------------------------------- */

/* Creates the one window with its GL context and loads GL entry points. */
EN_API bool enWindowCreate(const char* title, int width, int height, bool center, int x, int y, int refreshRate,
                           bool fullscreen, bool vsync, bool escapeCloses);
/* The close flag (set too by Ctrl+C, SIGTERM or SIGHUP, see enOpen); true
 * when there is no window. */
EN_API bool enWindowShouldClose(void);
EN_API void enWindowTitle(const char* title);
/* Sets the title to the renderer, fps and time line. */
EN_API void enWindowTitleInfo(void);
/* Swaps, then processes pending events. Both do nothing without a window (a
 * line says so once per call). */
EN_API void enWindowProcess(void);
EN_API void enWindowPollEvents(void);
EN_API void enWindowSwapBuffers(void);
/* Destroys the window and shuts the window system down. */
EN_API void enWindowTerminate(void);
/* The window system's own state of a key; false without a window. */
EN_API bool enWindowKeyPress(int key);
/* The engine's key-state table (set on press, cleared on repeat and release).
 * F2, F3, F4 (the GUI modes) and, in the camera view, Up and Down act once per
 * press, however short (a press and its release in one poll included): the
 * frame after the poll takes each press, in the order they came, and clears
 * the key's entry. A key set down here counts as one press; a key set up has
 * no press left to act on. */
EN_API bool enWindowGetKey(int key);
EN_API void enWindowSetKey(int key, bool down);
EN_API void enWindowAddKey(KeyCallBack callback);
EN_API void enWindowAddMouseMove(MouseMoveCallBack callback);
EN_API void enWindowAddMouseButton(MouseButtonCallBack callback);
EN_API void enWindowAddScroll(ScrollCallBack callback);
EN_API void enWindowAddChar(CharCallBack callback);
/* Top-left of the client area on the screen; either pointer may be null. */
EN_API void enWindowGetPosition(int* x, int* y);
/* The window (null when none). */
EN_API GLFWwindow* enWindowGet(void);
EN_API void enWindowClose(void);
/* Hides the cursor while it is over the window. */
EN_API void enWindowDisableMouse(void);

/* ---------------------------------------------------------------------------
 * Time
 * ------------------------------------------------------------------------- */

/* The clock: it stands at 0 until enTimeStart, which starts it from 0. Once a
 * music is loaded, enTimeGetTime, enTimeSetTime and enTimeGetEnd read, seek and
 * measure the music instead, and the clock is not read. */
EN_API void enTimeStart(void);
/* Pauses the clock; enTimePlay runs it on, leaving the pause out. */
EN_API void enTimeStop(void);
EN_API void enTimePlay(void);
EN_API bool enTimeGetPlay(void);
EN_API void enTimeSetTime(unsigned int ms);
/* The demo time in milliseconds. */
EN_API int enTimeGetTime(void);
/* The end in milliseconds; with music, its length in whole milliseconds
 * (rounded down), which enTimeGetTime never passes. */
EN_API void enTimeSetEnd(int ms);
EN_API int enTimeGetEnd(void);
/* Counts one frame; returns the frames of the last whole second. */
EN_API int enTimeFPS(void);
/* The time one row (or order of 64 rows) after or before time, snapped to a
 * row of the project's tempo; with Shift held, the next (or previous) key time
 * of any track instead, after a 100 ms pause. Either is kept within 0..the
 * end, active project or not: the end is the TimeControl's GetEnd when the
 * project has one, else enTimeGetEnd() when it is above 0 (the music's length,
 * or the end set), else 300000 (five minutes). time itself without an engine
 * or a tempo. The caller seeks. */
EN_API int enTimeNextRow(int time);
EN_API int enTimePrevRow(int time);
EN_API int enTimeNextOrder(int time);
EN_API int enTimePrevOrder(int time);

/* ---------------------------------------------------------------------------
 * Music
 * ------------------------------------------------------------------------- */

/* Opens the sound output (the default device, else a silent one that keeps
 * time) and loads the music file through enFileLoad (WAV, AIFF, FLAC,
 * OGG/Vorbis, MP3). An empty or null name only opens the output. A new music
 * replaces the old one. False (with an error box) on failure. From the first
 * music loaded on, the enTime* clock is the music's position. */
EN_API bool enMusicLoad(const char* file);
/* Plays on from the current position. */
EN_API void enMusicPlay(void);
/* Pauses; enMusicPlay resumes at the same place. */
EN_API void enMusicStop(void);
/* Unmutes (true) or mutes (false). */
EN_API void enMusicSetMusic(bool on);
/* False when muted or without a sound output. */
EN_API bool enMusicGetMusic(void);
/* The position in seconds; 0 without music. */
EN_API float enMusicGetTime(void);
/* Seeks; a time past the end is refused. */
EN_API void enMusicSetTime(float seconds);
/* The music's length in seconds; -1 before any music was loaded. */
EN_API float enMusicEnd(void);
/* Closes the sound output; the clock then reads 0 until music is loaded again. */
EN_API void enMusicDelete(void);

/* ---------------------------------------------------------------------------
 * File
 * ------------------------------------------------------------------------- */

/* A whole file read by enFileLoad; release it with enFileClose. Lookups go to
 * the disk (the name, then each search path + name), then per search path its
 * archive path + ".dat" (a zip; entry path + "/" + name, any letter case) or
 * the disk file path + "/" + name, then the resource modules. A "\\" in a
 * name is read as "/". */
typedef struct File File;

/* Appends a search path, a prefix used as it stands ("./data/"); null is ignored. */
EN_API void enFileAddPath(const char* path);
/* Removes every search path. */
EN_API void enFileClearPath(void);
/* Appends a resource module by name; the built-in "engine.dll" is there from
 * start-up. Null is ignored. */
EN_API void enFileAddRes(const char* module);
/* Removes every resource module. */
EN_API void enFileClearRes(void);
/* Loads a file; null for a null name or when nothing holds it (with
 * reportMissing, logged as "not found!"). */
EN_API File* enFileLoad(const char* name, bool reportMissing);
/* The file's size in bytes; 0 for null. */
EN_API unsigned int enFileSize(const File* file);
/* The file's bytes, no terminating zero added; null for null, never null for a
 * loaded file (an empty one included). */
EN_API const char* enFileData(const File* file);
/* Frees the file and sets *file to null; a null handle or a null *file does nothing. */
EN_API void enFileClose(File** file);
/* An open dialog for extensions such as "*.png;*.jpg": the chosen path, to be
 * released with free(), or null on cancel or for a null list. */
EN_API char* enFileOpen(const char* title, const char* extensions);
/* A save dialog, as enFileOpen. */
EN_API char* enFileSave(const char* title, const char* extensions);
/* Sorted names of the regular files in folder matching pattern (any letter
 * case); null when none. Free the list with enStringListFree. */
EN_API StringList* enFileGetFiles(const char* folder, const char* pattern);

/* ---------------------------------------------------------------------------
 * Texture
 * ------------------------------------------------------------------------- */

/* GL enums and names are passed as unsigned int (GLenum, GLuint), filters and
 * formats as int (GLint). Every setter does nothing for a null texture or one
 * whose id is 0; those that bind leave GL_TEXTURE0 the active unit, while
 * enTextureLoad and enTextureCreate leave the active unit, its texture and
 * every unit's texturing as the caller left them. Uploads
 * read the file's pixels whatever pixel unpack or pack buffer, unpack modes
 * or pixel transfer the caller left bound or set; those come back as they
 * were. */

/* Loads an image file (DXT-compressed when the driver can), cached by name:
 * the same name gives the same record, loaded again when the window was
 * re-created since. An image wider or higher than GL_MAX_TEXTURE_SIZE is
 * scaled down to fit. Null when empty, missing or undecodable, or without a
 * window; a file that fails is logged once until it loads. */
EN_API GLTexture* enTextureLoad(const char* file);
/* A new empty texture, cached under its id (a pixel-unpack buffer the caller
 * left bound takes no part, and stays bound). Null, with an error line, for a
 * size outside 1..GL_MAX_TEXTURE_SIZE (GL never sees it) or a texture the
 * driver does not make (out of memory, a filter or format it does not take).
 * Either way no GL error is left behind, and one the caller left unread is
 * still there for its glGetError. */
EN_API GLTexture* enTextureCreate(int width, int height, int filter, int internalFormat, unsigned int format,
                                  unsigned int type);
/* Binds on a unit (GL_TEXTURE0 + n). */
EN_API void enTextureBind(GLTexture* texture, unsigned int unit);
EN_API void enTextureUnBind(GLTexture* texture);
EN_API void enTextureSetNearest(GLTexture* texture);
EN_API void enTextureSetLinear(GLTexture* texture);
EN_API void enTextureSetClampToEdge(GLTexture* texture);
/* Linear, clamped, with depth comparison for shadow lookups. */
EN_API void enTextureSetShadow(GLTexture* texture);
/* Anisotropic filtering, clamped to 1..the driver's maximum; nothing without
 * the extension. */
EN_API void enTextureSetAnsio(GLTexture* texture, int level);
EN_API void enTextureGenerateMipmap(GLTexture* texture);
/* Copies the current read buffer into the texture (RGB, alpha dropped). */
EN_API void enTextureCopyFromFramebuffer(GLTexture* texture);
/* The GL name; 0 for null or a texture of a window that has closed. */
EN_API unsigned int enTextureID(GLTexture* texture);

/* ---------------------------------------------------------------------------
 * Program
 * ------------------------------------------------------------------------- */

/* Each argument is a file name or the GLSL text itself; null or "" leaves the
 * stage out. Null when a stage fails to compile or the program fails to link
 * (an error box says why). Programs live for the life of the process. */
EN_API Program* enProgramLoadFromShaders(const char* vertex, const char* geometry, const char* fragment);
/* One file or text: a shared header, then "vertex:" and "fragment:" sections. */
EN_API Program* enProgramLoadFromGLSL(const char* glsl);
/* The GL program name for glUseProgram and uniforms; 0 for null or a program
 * of a window that has closed. */
EN_API unsigned int enProgramGetId(Program* program);

/* ---------------------------------------------------------------------------
 * RenderTarget
 * ------------------------------------------------------------------------- */

/* Targets are numbered from 0 in the project document's order. An index out
 * of range, or a target without a framebuffer (its size out of range, over
 * the render-target budget, or not made by the driver), does nothing and
 * gives 0. A target removed in the editor moves the ones after it down one
 * (the graphs' R2T layers follow; the host's indices are its own). The budget:
 * at most 64 targets, whose framebuffers share with the graphs' layers and
 * their programs half the video memory the driver reports (1 GiB when it
 * reports none), at most a quarter of the RAM where that memory is the RAM,
 * and at most half the process's address-space limit when one is set; under
 * such a limit, a target is also refused when it would leave the driver less
 * than 128 MiB of it. The graphs count against the same budget with what they
 * hold in the process's memory: a graph of a document that does not fit is
 * kept as read and saved back unchanged, draws nothing, and is named in a
 * line. */

/* Draws into the target: binds its framebuffer and sets its viewport (the
 * caller's is kept for enRenderTargetUnBind); the caller's scissor test and
 * box, clear colour, depth test and active texture unit stay as they were. */
EN_API void enRenderTargetBind(unsigned int index);
/* Ends drawing: restores the viewport, resolves multisampling (over the whole
 * target, whatever the caller's scissor test), builds mipmaps, and leaves
 * framebuffer 0 bound; the caller's scissor test and box, clear colour, depth
 * test and active texture unit stay as they were. */
EN_API void enRenderTargetUnBind(unsigned int index);
/* The GL names of the colour and depth textures (0 when there is no depth). */
EN_API unsigned int enRenderTargetGetTextureColor(unsigned int index);
EN_API unsigned int enRenderTargetGetTextureDepth(unsigned int index);

/* ---------------------------------------------------------------------------
 * PostProcess
 * ------------------------------------------------------------------------- */

/* Renders the named graph into the framebuffer and viewport that are bound.
 * A null name does nothing; an unknown name draws nothing and is named in an
 * error line once (with the project's graph names), as is a graph that has
 * no linked output layer (Screen or Split), once per load at its first frame
 * after it. A chain of N layers shows its result from the N-th
 * frame after it was built. The graph first clears the bound framebuffer to
 * (0, 0, 0, 1). The caller's scissor test, when on, bounds what the graph
 * changes there (that clear and its Screen or Split) but not its layers' own
 * passes, so a scissored part of a window shows the whole picture. The rest
 * of the state the graph draws with is its own, whatever the caller left: no
 * blending (but inside a BlendFixed layer), the add equation and a zero blend
 * colour, no culling, filled polygons, all four colour channels, no stencil
 * test, alpha test, logic op, lighting, colour material, fog, colour sum,
 * polygon or line stipple or smoothing, polygon offset, clip planes, sRGB
 * writes, rasterizer discard, sample coverage or primitive restart, no
 * program, program pipeline or assembly program in use (a transform feedback
 * under way is paused), identity matrices, no texturing but 2D on unit 0
 * (modulating, no texture matrix or coordinate generation), no sampler
 * objects or level-of-detail bias on the units the layers read, and no pixel
 * unpack or pack buffer with GL's default unpack and transfer modes for the
 * textures it makes. The caller's GL state comes back as it was: its draw and
 * read framebuffer bindings, viewport, scissor test and box, clear colour,
 * depth test, active texture unit, all of the above, and what the passes
 * change (texturing enables and 2D bindings on every unit, current colour and
 * texture coordinates, matrix mode, line state, renderbuffer binding). No
 * entry of its attribute or matrix stacks is used: full stacks are kept
 * whole. Conditional rendering the caller began also holds for the graph's
 * passes. A layer that draws nothing, and so blanks what reads
 * it, for want of a link into an input it reads, or a Texture layer whose
 * index is past the textures handed over (hand them over in load), is named
 * in an error line once per load, at the graph's first frame after it. */
EN_API void enPostProcessRender(const char* name);
/* Hands a texture of the host's to the graphs' "Texture" layers under name.
 * The engine never deletes it; a null name does nothing. The caller's GL state
 * (as for enPostProcessRender) comes back as it was. */
EN_API void enPostProcessAddTexture(const char* name, unsigned int texture);
/* The GL name of the texture deployed under that name in the editor; 0 for a
 * null or unknown name (an unknown one is logged once), or one whose layer has
 * not deployed since the load. */
EN_API unsigned int enPostProcessGetTexture(const char* name);

/* ---------------------------------------------------------------------------
 * SmallFont
 * ------------------------------------------------------------------------- */

/* A 4 x 6 pixel font of the printable ASCII characters for text overlays. */

/* Sets the viewport to width x height and the state for printing, which
 * enSmallFontUnBind leaves so: depth test off, unit 0 active with the font
 * texture bound (enSmallFontUnBind unbinds it). */
EN_API void enSmallFontBind(int width, int height);
/* One line of text. Not absolute: x is a column from 1 and y a row on a grid of
 * 0.01 x 0.02 clip-space cells from the top left; absolute: clip-space x, y of
 * the text's top left (the first glyph starts one cell left of x). */
EN_API void enSmallFontPrint(const char* text, float x, float y, bool absolute);
EN_API void enSmallFontUnBind(void);

/* ---------------------------------------------------------------------------
 * Camera
 * ------------------------------------------------------------------------- */

/* Loads the projection (the camera's field of view, a fixed 16:9 aspect and its
 * near and far planes) and model-view (eye, centre, up) matrices of the named
 * camera, animated for the current time, then draws its ground grid and
 * thirds overlay when they are on; the model-view mode is current afterwards,
 * and the caller's framebuffer, viewport, scissor test and box, clear colour,
 * depth test and active texture unit are as they were. The overlays keep
 * every entry of the caller's matrix and attribute stacks, full or not; with
 * the attribute stack full, an error line says so once and the state they
 * set stays so.
 * A name the project does not have makes a new camera with its grid on. A null
 * name (or no engine) does nothing. */
EN_API void enCameraRender(const char* name);

/* ---------------------------------------------------------------------------
 * Marker
 * ------------------------------------------------------------------------- */

/* Named timers shown in the editor's measurement windows. They run only in the
 * editor's GUI mode 0 and only while that kind of timing is switched on there;
 * otherwise they cost a test and return. A timer is made by its first Begin;
 * an End of a name never begun does nothing. Without a window the GPU ones
 * do nothing, and a line says so once per call. */
EN_API void enGPUMarkerBegin(const char* name);
EN_API void enGPUMarkerEnd(const char* name);
EN_API void enCPUMarkerBegin(const char* name);
EN_API void enCPUMarkerEnd(const char* name);
/* name followed by n ("Layer3") in one shared buffer (cut at 255 bytes), valid
 * until the next call; null unless markers are running (or for a null name),
 * so a host builds numbered names only while they are measured. */
EN_API const char* enMarkerNameFromInt(const char* name, int n);

/* ---------------------------------------------------------------------------
 * Log
 * ------------------------------------------------------------------------- */

/* Replaces the one log callback, then logs "START" through it. */
EN_API void enLogAddCallBack(LogCallBack callback);
/* Shows an error box. */
EN_API void enErrBox(const char* caption, const char* text);
/* Writes engine.log from the log store, then shows the message; returns the box's result. */
EN_API int enError(const char* message);
/* Frees a list and sets the caller's pointer to null. */
EN_API void enStringListFree(StringList** list);

/* ---------------------------------------------------------------------------
 * GUI
 * ------------------------------------------------------------------------- */

/* "config.ini" in the working folder holds the start-up settings, one
 * key=value a line: width, height, hz, fullscreen, music, vsync, render, x,
 * y, center, enable, dev. */

/* Writes "config.ini" with the defaults (1280 x 720 at 60 Hz, vsync, centred,
 * the window off), replacing the file; a failure is logged. */
EN_API void enGUIConfigCreateINI(void);
/* Reads "config.ini" into the out-arguments (any may be null); center, x, y
 * and dev are reset first, the others keep the caller's values for missing
 * keys. With enable=1 (or no readable file) it shows a small window with the
 * host's preview, the display modes and the switches, and the chosen mode goes
 * to width, height and hz. True at once when the window is off, true after
 * RUN or Enter; false when the window is closed, cannot be made, or init
 * fails. The window is gone when it returns. */
EN_API bool enGUIConfig(const char* title, bool* fullscreen, bool* music, bool* vsync, int* width, int* height, int* hz,
                        bool* center, int* x, int* y, bool* dev, GUIConfigCallBacks* callbacks);

/* The engine's GUI (Dear ImGui) over the engine's window, for hosts that draw
 * their own GUI; enApplicationRun does all of this in the editor. Every call
 * does nothing without a GUI context (false for enImGuiTestListBox). */

/* Makes a GUI context for the window (enWindowGet()) and takes its input;
 * a second call replaces the first context. */
EN_API void enImGuiInit(GLFWwindow* window);
/* Starts a GUI frame: size, time, mouse and keys of the window. */
EN_API void enImGuiNewFrame(void);
/* Ends the frame and draws it over the current framebuffer, leaving the GL
 * state as it was and every entry of the caller's matrix and attribute
 * stacks; with an attribute stack full, an error line says so once and the
 * state kept on it stays as the GUI set it. */
EN_API void enImGuiRender(void);
/* The GUI library's demo window (inside a frame). */
EN_API void enImGuiDemo(void);
/* Destroys the current GUI context. */
EN_API void enImGuiDestroy(void);
/* A window "TestListBox" of width x height at the top left with one list
 * box of count items (inside a frame); true when the selection changed. */
EN_API bool enImGuiTestListBox(unsigned int width, unsigned int height, int* current, void* data, int count,
                               ListBoxItemGetter getter);

/* ---------------------------------------------------------------------------
 * Version
 * ------------------------------------------------------------------------- */

EN_API const char* enGetVersionName(void);
EN_API const char* enGetVersionCompiler(void);
EN_API const char* enGetVersionConfiguration(void);
/* Name, compiler and configuration joined by blanks; the same pointer every call. */
EN_API const char* enGetVersionString(void);

#endif /* ENGINE_H */
