// The GUI glue: its input handlers, the editor's time keys, the frame calls
// and the renderer.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <vector>

#include <engine.h>
#include "engine/engine.h"
#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "gui/gui.h"
#include "platform/counter.h"
#include "test_support.h"

namespace {

// A glue context without a window: input arrives only through the handlers.
class Glue : public ::testing::Test {
protected:
    // Each test starts from a fresh glue context with no window, so input reaches the GUI only
    // through the On handlers and the display size stays whatever a test sets.
    void SetUp() override { enImGuiInit(nullptr); }
    void TearDown() override
    {
        enImGuiDestroy();
        // Tests that install a counter hook point it at a static tick variable; clearing it here
        // puts the next test back on the real counter.
        PlatformSetCounterHook(nullptr);
    }
    // Runs one whole GUI frame with the given drawing in between; the default draws nothing, which
    // is still enough to let queued input reach the GUI.
    void Frame(const std::function<void()>& draw = [] {})
    {
        enImGuiNewFrame();
        draw();
        enImGuiRender();
    }
};

}  // namespace

// With no enImGuiInit there is no ImGui context; each glue call below must return without effect,
// the list box reports no change and the clipboard getter returns null.
TEST(GlueWithoutContext, EveryCallDoesNothing)
{
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    // enNew creates the global engine the time-key path reads; it is deleted by hand at the end
    // because no fixture does it here.
    ASSERT_TRUE(enNew(1280, 720));
    gEngine->sync.bpm = 125;
    gEngine->sync.time = 1000;
    enImGuiNewFrame();
    enImGuiDemo();
    // The getter sets the text and returns true in one expression through the comma operator.
    EXPECT_FALSE(enImGuiTestListBox(100, 100, nullptr, nullptr, 3,
                                    [](void*, int, const char** text) { return *text = "x", true; }));
    enImGuiRender();
    enImGuiDestroy();
    // With a tempo and a time set, Page Up could step the time, yet with no context the time must
    // stay at 1000.
    ImGuiOnKey(GLFW_KEY_PAGE_UP, 0, GLFW_PRESS, 0);
    ImGuiOnChar('a');
    ImGuiOnScroll(1, 1);
    ImGuiOnMouseButton(0, GLFW_PRESS, 0);
    EXPECT_EQ(ImGuiGetClipboardText(nullptr), nullptr);
    ImGuiSetClipboardText(nullptr, "x");
    EXPECT_EQ(gEngine->sync.time, 1000);  // no context: no time key either
    EXPECT_FALSE(GUIReady());
    delete gEngine;
    gEngine = nullptr;
}

TEST_F(Glue, FrameCallsOutOfOrderAreHarmless)
{
    EXPECT_FALSE(GUIReady());  // no window to draw into
    enImGuiRender();           // before any frame
    enImGuiDemo();
    enImGuiNewFrame();
    enImGuiNewFrame();  // the open frame goes on
    enImGuiDemo();
    enImGuiRender();
    enImGuiRender();
    // Two NewFrame calls and two Render calls still add up to one frame in ImGui's count, so the
    // extra calls neither open a second frame nor end one twice.
    EXPECT_EQ(ImGui::GetFrameCount(), 1);
}

TEST_F(Glue, AContextTheHostEndedItselfIsLeftAlone)
{
    ImGui::DestroyContext();  // not through the glue
    enImGuiInit(nullptr);     // must not end it a second time
    // Init after the outside destroy must still leave a working context, and one frame on it
    // counts as frame 1.
    ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
    Frame();
    EXPECT_EQ(ImGui::GetFrameCount(), 1);
}

TEST_F(Glue, AClickShorterThanAFrameIsSeen)
{
    // Press and release both arrive before any frame; the press must still show in the first frame
    // and the release in the next.
    ImGuiOnMouseButton(0, GLFW_PRESS, 0);
    ImGuiOnMouseButton(0, GLFW_RELEASE, 0);
    ImGuiOnMouseButton(7, GLFW_PRESS, 0);  // no such GUI button
    // A negative button index is dropped as well, so the checks below see only button 0 change.
    ImGuiOnMouseButton(-1, GLFW_PRESS, 0);
    enImGuiNewFrame();
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
    // Only the button that was pressed is down.
    EXPECT_FALSE(ImGui::GetIO().MouseDown[1]);
    enImGuiRender();
    enImGuiNewFrame();
    // The release was held back one frame and shows up now.
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
    enImGuiRender();
}

namespace {

// One event of the window, as the glue's handlers get it.
struct WindowEvent {
    // kind selects which glue handler Send calls.
    enum Kind { Key, Character, Button } kind;
    // A GLFW key code, a mouse button index, or a Unicode codepoint for a Character event.
    int code;
    int action;  // GLFW_PRESS or GLFW_RELEASE; none for a character
};
// Action 0 is used by the table below to name only which key to watch, not to send it.
WindowEvent KeyEvent(int key, int action)
{
    return {WindowEvent::Key, key, action};
}
WindowEvent ButtonEvent(int button, int action)
{
    return {WindowEvent::Button, button, action};
}
// Hands the event to the matching handler with scancode and modifiers of 0, one call per event as
// GLFW would deliver them.
void Send(const WindowEvent& input)
{
    if (input.kind == WindowEvent::Key) ImGuiOnKey(input.code, 0, input.action, 0);
    else if (input.kind == WindowEvent::Character) ImGuiOnChar(unsigned(input.code));
    else ImGuiOnMouseButton(input.code, input.action, 0);
}

// A key pressed and released, typing a character between when it types.
std::vector<WindowEvent> Tap(int key, unsigned int character = 0)
{
    std::vector<WindowEvent> taps = {KeyEvent(key, GLFW_PRESS)};
    // The character goes between press and release, the order GLFW reports a typing key in; a
    // character of 0 means a key that types nothing.
    if (character) taps.push_back({WindowEvent::Character, int(character), 0});
    taps.push_back(KeyEvent(key, GLFW_RELEASE));
    return taps;
}
// Letters, digits and '.' tapped (their keys are their upper-case codes).
std::vector<WindowEvent> Type(const char* text)
{
    std::vector<WindowEvent> taps;
    for (const char* c = text; *c; c++) {
        // GLFW's codes for the keys A to Z, 0 to 9 and '.' equal the ASCII codes of 'A' to 'Z',
        // '0' to '9' and '.', so toupper gives the key and the char itself the character: "a" taps
        // GLFW_KEY_A typing 'a'.
        const std::vector<WindowEvent> tap = Tap(toupper(*c), unsigned(*c));
        taps.insert(taps.end(), tap.begin(), tap.end());
    }
    return taps;
}
// first is taken by value so it can be extended and returned as the joined list.
std::vector<WindowEvent> Then(std::vector<WindowEvent> first, const std::vector<WindowEvent>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

// Everything between two frames reaches the GUI, one change of a key or
// button a frame and in the order it came: a tap is down in one frame and up
// in the next, however long the frame was.
TEST_F(Glue, EachKeyAndButtonChangesAtMostOnceAFrame)
{
    const int enter = GLFW_KEY_ENTER, a = GLFW_KEY_A, b = GLFW_KEY_B, left = GLFW_KEY_LEFT, right = GLFW_KEY_RIGHT;
    // Each case sends its events between two frames, then runs one frame per letter of frames and
    // records D or U for the watched key or button; for a double click, "DUDUU" shows press,
    // release, press, release on four frames and stays up on the fifth.
    const struct Case {
        const char* what;
        std::vector<WindowEvent> events;  // all between two frames
        WindowEvent watched;              // the key or button whose state is shown
        const char* frames;               // its state in each frame after: Down or Up
    } cases[] = {
        {"a key tapped", Tap(enter), KeyEvent(enter, 0), "DUU"},
        {"a key tapped twice", Then(Tap(enter), Tap(enter)), KeyEvent(enter, 0), "DUDUU"},
        {"a key held", {KeyEvent(enter, GLFW_PRESS)}, KeyEvent(enter, 0), "DDD"},
        {"a key released that was never pressed", {KeyEvent(enter, GLFW_RELEASE)}, KeyEvent(enter, 0), "UU"},
        {"two typing keys tapped together",
         {KeyEvent(a, GLFW_PRESS),
          {WindowEvent::Character, 'a', 0},
          KeyEvent(b, GLFW_PRESS),
          {WindowEvent::Character, 'b', 0},
          KeyEvent(a, GLFW_RELEASE),
          KeyEvent(b, GLFW_RELEASE)},
         KeyEvent(b, 0),
         "DUU"},
        // A field takes one editing key a frame.
        {"two editing keys tapped together",
         {KeyEvent(left, GLFW_PRESS), KeyEvent(right, GLFW_PRESS), KeyEvent(left, GLFW_RELEASE),
          KeyEvent(right, GLFW_RELEASE)},
         KeyEvent(right, 0),
         "UDUU"},
        {"a click", {ButtonEvent(0, GLFW_PRESS), ButtonEvent(0, GLFW_RELEASE)}, ButtonEvent(0, 0), "DUU"},
        {"a double click",
         {ButtonEvent(1, GLFW_PRESS), ButtonEvent(1, GLFW_RELEASE), ButtonEvent(1, GLFW_PRESS),
          ButtonEvent(1, GLFW_RELEASE)},
         ButtonEvent(1, 0),
         "DUDUU"},
        {"a click after a key press", Then({KeyEvent(a, GLFW_PRESS)}, {ButtonEvent(0, GLFW_PRESS)}), ButtonEvent(0, 0),
         "UDD"},
        {"a key after a click", Then({ButtonEvent(0, GLFW_PRESS)}, Tap(enter)), KeyEvent(enter, 0), "UDU"},
    };
    // Typing keys with characters share a frame (B is down in the first frame with A), but a
    // second editing key waits: Right shows "UDUU" because Left takes the first frame. A button
    // pressed after a key, or a key tapped after a click, likewise shows one frame late.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Re-initialising for each case starts it from a fresh context, so no key state from the
        // previous case shows.
        enImGuiInit(nullptr);
        for (const WindowEvent& input : c.events) Send(input);
        std::string frames;
        for (size_t frame = 0; frame < strlen(c.frames); frame++) {
            enImGuiNewFrame();
            const ImGuiIO& io = ImGui::GetIO();
            // The watched event's kind decides whether KeysDown or MouseDown is read, indexed by
            // its code.
            const bool down =
                c.watched.kind == WindowEvent::Key ? io.KeysDown[c.watched.code] : io.MouseDown[c.watched.code];
            frames += down ? 'D' : 'U';
            enImGuiRender();
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// An engine frame that draws no GUI (hidden, or the project inactive) turns
// what waits into the state it leads to: a tap made meanwhile does not reach
// the GUI when it is drawn again, a held key is down. Where the GUI draws,
// the engine's frame leaves the queue alone.
TEST_F(Glue, AnEngineFrameWithoutTheGUIFoldsTheQueue)
{
    const int escape = GLFW_KEY_ESCAPE, enter = GLFW_KEY_ENTER;
    const struct Case {
        bool drawn;  // a GUI frame before the engine's frame
        const char* escapeFrames;
        const char* enterFrames;  // after Escape tapped and Return pressed
    } cases[] = {
        {false, "UU", "DD"}, {true, "DUU", "UDD"},  // Return is a second editing key: a frame later
    };
    // Not drawn: the fold turns Escape's tap into nothing and Return's press into a held key,
    // giving "UU" and "DD". Drawn: the first frame takes Escape down with Return held back, the
    // fold then finds a drawn frame and leaves the queue, so Escape comes up next and Return goes
    // down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn ? "drawn" : "not drawn");
        enImGuiInit(nullptr);
        // Called before any input, so here it has nothing to fold; the call after the optional
        // frame is the one each case checks.
        GUIFoldIfNotDrawn();
        for (const WindowEvent& input : Then(Tap(escape), {KeyEvent(enter, GLFW_PRESS)})) Send(input);
        std::string escapeFrames, enterFrames;
        auto frame = [&] {
            enImGuiNewFrame();
            escapeFrames += ImGui::GetIO().KeysDown[escape] ? 'D' : 'U';
            enterFrames += ImGui::GetIO().KeysDown[enter] ? 'D' : 'U';
            enImGuiRender();
        };
        // Only the drawn case runs a GUI frame between the input and the engine's frame.
        if (c.drawn) frame();
        GUIFoldIfNotDrawn();
        for (int i = 0; i < 2; i++) frame();
        EXPECT_EQ(escapeFrames, c.escapeFrames);
        EXPECT_EQ(enterFrames, c.enterFrames);
    }
}

// Characters and the keys that edit, typed between two frames into an active
// field, edit it in the order they were typed; Return then commits.
TEST_F(Glue, TypingAndReturnBetweenTwoFramesReachTheField)
{
    // In the expected results, typing into the freshly focused field replaces its text ("old"
    // becomes "new"); End first moves the cursor after the last letter so the editing cases work
    // on "ab" from its end.
    const std::vector<WindowEvent> enter = Tap(GLFW_KEY_ENTER), end = Tap(GLFW_KEY_END);
    const struct Case {
        const char* what;
        bool number;  // an InputFloat, else an InputText
        const char* text;
        std::vector<WindowEvent> typed;
        const char* expected;
    } cases[] = {
        {"a number and Return", true, "1", Then(Type("2.5"), enter), "2.5"},
        {"a text and Return", false, "old", Then(Type("new"), enter), "new"},
        {"Backspace, then a character", false, "ab", Then(Then(end, Tap(GLFW_KEY_BACKSPACE)), Then(Type("x"), enter)),
         "ax"},
        {"a character, then Backspace", false, "ab", Then(Then(end, Type("x")), Then(Tap(GLFW_KEY_BACKSPACE), enter)),
         "ab"},
        {"Left, then a character", false, "ab", Then(Then(end, Tap(GLFW_KEY_LEFT)), Then(Type("x"), enter)), "axb"},
        {"Shift for a capital", false, "",
         Then(Then({KeyEvent(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS)}, Tap(GLFW_KEY_A, 'A')),
              Then({KeyEvent(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE)}, enter)),
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enImGuiInit(nullptr);
        // A display size is set by hand because no window supplies one here.
        ImGui::GetIO().DisplaySize = ImVec2(640, 480);
        // Both the text buffer and the number start from c.text; only the one the case names is
        // drawn.
        char text[32] = {};
        snprintf(text, sizeof(text), "%s", c.text);
        float number = float(atof(c.text));
        int commits = 0;
        bool focus = true;
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(300, 100));
            ImGui::Begin("Field");
            // Keyboard focus is requested only in the first frame; focus stays false for the rest
            // of the case.
            if (focus) ImGui::SetKeyboardFocusHere();
            focus = false;
            // With EnterReturnsTrue the widget returns true when Return commits, so commits counts
            // Returns that reached the field.
            const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
            if (c.number ? ImGui::InputFloat("##field", &number, 0, 0, "%.3f", flags)
                         : ImGui::InputText("##field", text, sizeof(text), flags))
                commits++;
            ImGui::End();
        };
        // Two frames are run before typing, after which the field must be active, as the assertion
        // checks.
        for (int frame = 0; frame < 2; frame++) Frame(draw);
        ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field is active";
        for (const WindowEvent& input : c.typed) Send(input);
        // One frame per event is at least as many as a queue that releases one change a frame
        // needs, so every typed event reaches the field.
        for (size_t frame = 0; frame < c.typed.size(); frame++) Frame(draw);
        // Exactly one commit: Return reached the field once, after all the typing before it.
        EXPECT_EQ(commits, 1);
        // Example, "Left, then a character" on "ab": End puts the cursor after b, Left moves it
        // between a and b, and x lands there, giving "axb".
        if (c.number) EXPECT_FLOAT_EQ(number, float(atof(c.expected)));
        else EXPECT_STREQ(text, c.expected);
    }
}

// Two clicks closer than the double-click time are a double click, measured
// between the presses themselves and not between the frames that took them.
TEST_F(Glue, TwoClicksInTimeAreADoubleClickHoweverSlowTheFrames)
{
    // Static so the capture-less lambda passed as the counter hook can read it.
    static int64_t ticks = 0;
    PlatformSetCounterHook([] { return ticks; });
    // Counter ticks per millisecond; every time below is a multiple of it, in the counter's own
    // units.
    const int64_t ms = int64_t(PlatformCounterFrequency()) / 1000;
    const struct Case {
        int frameMs, gapMs;  // between frames, between the presses
        bool doubleClick;
    } cases[] = {
        {200, 150, true}, {16, 150, true},   {1000, 150, true}, {200, 290, true},
        {16, 400, false}, {200, 400, false}, {50, 310, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gapMs) + " ms apart, frames of " + std::to_string(c.frameMs) + " ms");
        enImGuiInit(nullptr);
        // With 300 ms as the limit, gaps of 150 and 290 ms must be double clicks and 310 and 400
        // ms must not, whatever the frame length; with 1000 ms frames both clicks fall before the
        // second frame.
        ImGui::GetIO().MouseDoubleClickTime = 0.3f;
        // Each press held 50 ms, the first one half a frame after a frame.
        const int64_t start = 10000 * ms, first = start + c.frameMs * ms / 2;
        const struct {
            int64_t at;
            int action;
        } events[] = {
            {first, GLFW_PRESS},
            {first + 50 * ms, GLFW_RELEASE},
            {first + c.gapMs * ms, GLFW_PRESS},
            {first + (c.gapMs + 50) * ms, GLFW_RELEASE},
        };
        int clicks = 0, doubleClicks = 0;
        size_t next = 0;
        // Enough frames to pass the second release plus six more, so a queue giving one change a
        // frame delivers all four; 200 ms frames and a 150 ms gap give (100 + 150 + 50) / 200 + 6
        // = 7 frames.
        const int frames = (c.frameMs / 2 + c.gapMs + 50) / c.frameMs + 6;
        for (int frame = 0; frame < frames; frame++) {
            const int64_t now = start + frame * c.frameMs * ms;
            // Events earlier than this frame are sent in order, each with the counter set to its
            // own moment, so a counter read inside the handler sees the event's time and not the
            // frame's.
            for (; next < 4 && events[next].at < now; next++) {
                ticks = events[next].at;
                ImGuiOnMouseButton(0, events[next].action, 0);
            }
            // The frame itself then reads the frame's time.
            ticks = now;
            enImGuiNewFrame();
            clicks += ImGui::IsMouseClicked(0);
            doubleClicks += ImGui::IsMouseDoubleClicked(0);
            enImGuiRender();
        }
        // Both clicks must register, each on its own frame, even when both were made within one
        // frame.
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(doubleClicks, c.doubleClick ? 1 : 0);
    }
}

TEST_F(Glue, WheelCharactersAndModifiers)
{
    ImGuiIO& io = ImGui::GetIO();
    // Wheel offsets reach io at once and add up until used: horizontal 1 + 0.5 = 1.5, vertical 2 -
    // 1 = 1.
    ImGuiOnScroll(1, 2);
    ImGuiOnScroll(0.5, -1);
    EXPECT_FLOAT_EQ(io.MouseWheelH, 1.5f);
    EXPECT_FLOAT_EQ(io.MouseWheel, 1.0f);

    // Characters reach the GUI with the next frame.
    for (unsigned int codepoint : {0u, 0x10000u, 0x41u, 0xFFFFu}) ImGuiOnChar(codepoint);
    // Of the four codepoints sent, 0 and 0x10000 are dropped and 0x41 and 0xFFFF arrive in that
    // order, as the checks require.
    enImGuiNewFrame();
    ASSERT_EQ(io.InputQueueCharacters.Size, 2);
    EXPECT_EQ(io.InputQueueCharacters[0], 0x41);
    EXPECT_EQ(io.InputQueueCharacters[1], 0xFFFF);
    enImGuiRender();

    // Each left and right modifier key must set its io flag once pressed, keep it through a repeat
    // and clear it on release, each change seen after a frame.
    struct Case {
        int key;
        bool ImGuiIO::*flag;
    } cases[] = {
        {GLFW_KEY_LEFT_CONTROL, &ImGuiIO::KeyCtrl}, {GLFW_KEY_RIGHT_CONTROL, &ImGuiIO::KeyCtrl},
        {GLFW_KEY_LEFT_SHIFT, &ImGuiIO::KeyShift},  {GLFW_KEY_RIGHT_SHIFT, &ImGuiIO::KeyShift},
        {GLFW_KEY_LEFT_ALT, &ImGuiIO::KeyAlt},      {GLFW_KEY_RIGHT_ALT, &ImGuiIO::KeyAlt},
        {GLFW_KEY_LEFT_SUPER, &ImGuiIO::KeySuper},  {GLFW_KEY_RIGHT_SUPER, &ImGuiIO::KeySuper},
    };
    for (const Case& c : cases) {
        ImGuiOnKey(c.key, 0, GLFW_PRESS, 0);
        Frame();
        // io.*c.flag reads the member the case points at, such as KeyCtrl.
        EXPECT_TRUE(io.*c.flag) << c.key;
        EXPECT_TRUE(io.KeysDown[c.key]);
        ImGuiOnKey(c.key, 0, GLFW_REPEAT, 0);
        Frame();
        EXPECT_TRUE(io.*c.flag) << c.key;
        ImGuiOnKey(c.key, 0, GLFW_RELEASE, 0);
        Frame();
        EXPECT_FALSE(io.*c.flag) << c.key;
    }
}

TEST_F(Glue, KeysOutsideTheKeyStateAreIgnored)
{
    ImGuiIO& io = ImGui::GetIO();
    // The whole key state is copied so any change made by an out-of-range key shows up.
    const std::vector<bool> before(io.KeysDown, io.KeysDown + IM_ARRAYSIZE(io.KeysDown));
    // Negative codes and codes from 512 up are each pressed and released.
    for (int key : {-1, -1000, 512, 100000})
        for (int action : {GLFW_PRESS, GLFW_RELEASE}) ImGuiOnKey(key, 0, action, 0);
    // Three frames give anything queued time to reach the key state.
    for (int frame = 0; frame < 3; frame++) Frame();
    EXPECT_EQ(std::vector<bool>(io.KeysDown, io.KeysDown + IM_ARRAYSIZE(io.KeysDown)), before);
    // 511 is inside the state and is kept, so 512 is the first code rejected.
    ImGuiOnKey(511, 0, GLFW_PRESS, 0);
    Frame();
    EXPECT_TRUE(io.KeysDown[511]);
}

TEST_F(Glue, DeltaTimeIsNeverZero)
{
    static int64_t ticks = 0;
    // Counter ticks in one second.
    const int64_t second = int64_t(PlatformCounterFrequency());
    ticks = 10 * second;
    PlatformSetCounterHook([] { return ticks; });
    Frame();
    // With no earlier frame to measure from, the first frame is given 1/60 s.
    EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 1.0f / 60.0f);  // the first frame
    Frame();                                                  // no time passed
    // Equal counter readings must still give a positive delta.
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    ticks = 9 * second;
    // Going back from 10 s to 9 s must not give a zero or negative delta either.
    Frame();  // the clock went back
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    // Half a second after 9 s gives 0.5 s, so the next delta is measured from the reading the
    // clock went back to.
    ticks += second / 2;
    Frame();
    EXPECT_NEAR(ImGui::GetIO().DeltaTime, 0.5f, 1e-4);
}

TEST_F(Glue, TestListBoxIsOneWindowAtTheTopLeft)
{
    static const char* const items[] = {"a", "b", "c"};
    // data is read as the array of item strings.
    auto getter = [](void* data, int index, const char** text) {
        *text = static_cast<const char* const*>(data)[index];
        return true;
    };
    int current = 1;
    enImGuiNewFrame();
    // Each call reports no change, and current stays at 1.
    EXPECT_FALSE(enImGuiTestListBox(120, 90, &current, const_cast<char**>(items), 3, getter));
    // A negative count with no current index.
    EXPECT_FALSE(enImGuiTestListBox(120, 90, nullptr, const_cast<char**>(items), -4, getter));
    // Null items and a null getter.
    EXPECT_FALSE(enImGuiTestListBox(120, 90, &current, nullptr, 3, nullptr));
    // All three calls share one window named TestListBox, at (0, 0) and sized by the width and
    // height passed in, 120 by 90.
    ImGuiWindow* window = ImGui::FindWindowByName("TestListBox");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 0);
    EXPECT_EQ(window->Pos.y, 0);
    EXPECT_EQ(window->Size.x, 120);
    EXPECT_EQ(window->Size.y, 90);
    EXPECT_EQ(current, 1);
    enImGuiRender();
}

// ---------------------------------------------------------------------------
// The editor's time keys
// ---------------------------------------------------------------------------

namespace {

// Each seek the host's time control receives, in order.
std::vector<int> gSeeks;
// The time the control reports when read.
int gHostTime = 0;
// The two reads return a fixed 300000 and gHostTime, the seek appends its target to gSeeks, and
// the last entry is null.
TimeControl gControl = {
    [] { return 300000; },
    [] { return gHostTime; },
    [](int ms) { gSeeks.push_back(ms); },
    nullptr,
};

class TimeKeys : public Glue {
protected:
    // The engine is made after the glue, set active at 125 bpm and 1000 ms; each test changes only
    // what it checks.
    void SetUp() override
    {
        Glue::SetUp();
        ASSERT_TRUE(enNew(1280, 720));
        gEngine->active = true;
        gEngine->sync.bpm = 125;
        gEngine->sync.time = 1000;
        gSeeks.clear();
    }
    void TearDown() override
    {
        delete gEngine;
        gEngine = nullptr;
        Glue::TearDown();
    }
    // Modifiers are always 0; Shift is given through enWindowSetKey instead.
    void Press(int key, int action = GLFW_PRESS) { ImGuiOnKey(key, 0, action, 0); }
};

}  // namespace

TEST_F(TimeKeys, PagesStepOrdersAndTheKeypadStepsRows)
{
    // At 125 bpm the keypad moves by 120 (1000 to 1080 is 960 + 120, 8640 to 8520) and the pages
    // by 7680 from a multiple of 120 (1000 to 8640 is 960 + 7680, 8640 to 960); Page Up near the
    // end stops at 300000.
    struct Case {
        int key, from, to;
    } cases[] = {
        {GLFW_KEY_PAGE_UP, 1000, 8640},     {GLFW_KEY_PAGE_DOWN, 8640, 960},    {GLFW_KEY_KP_ADD, 1000, 1080},
        {GLFW_KEY_KP_SUBTRACT, 8640, 8520}, {GLFW_KEY_PAGE_UP, 299000, 300000},
    };
    for (const Case& c : cases) {
        gEngine->sync.time = c.from;
        // The step happens inside the key handler, before any frame runs.
        Press(c.key);
        EXPECT_EQ(gEngine->sync.time, c.to) << c.key << " from " << c.from;
        Frame();
        EXPECT_TRUE(ImGui::GetIO().KeysDown[c.key]);  // the GUI sees the key as well
        Press(c.key, GLFW_REPEAT);                    // holding it steps once
        EXPECT_EQ(gEngine->sync.time, c.to);
        Press(c.key, GLFW_RELEASE);
        Frame();
        EXPECT_FALSE(ImGui::GetIO().KeysDown[c.key]);
    }
}

TEST_F(TimeKeys, WithShiftTheKeysGoToTheNextOrPreviousKey)
{
    // Parameter a gets two keys, at 500 and 3000, by toggling a key with the sync time at each.
    Parameters set("keys");
    set.AddFloat("a", 0);
    for (int time : {500, 3000}) {
        gEngine->sync.time = time;
        set.records.at("a")->ToggleKey();
    }
    gEngine->sync.time = 1000;
    // With Shift held the step keys jump between keys: from 1000 forward to 3000, then back to
    // 500.
    enWindowSetKey(GLFW_KEY_RIGHT_SHIFT, true);
    Press(GLFW_KEY_KP_ADD);
    EXPECT_EQ(gEngine->sync.time, 3000);
    Press(GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(gEngine->sync.time, 500);
    // Shift is let go so the tests after this one do not see it held.
    enWindowSetKey(GLFW_KEY_RIGHT_SHIFT, false);
}

TEST_F(TimeKeys, OnlyTheEditorModeStepsAndOnlyWithATempo)
{
    // In GUI modes 1 and 2 the time keys do not step, though the GUI still receives the key.
    for (int mode : {1, 2}) {
        gEngine->guiMode = mode;
        Press(GLFW_KEY_PAGE_UP);
        EXPECT_EQ(gEngine->sync.time, 1000) << mode;
        Frame();
        EXPECT_TRUE(ImGui::GetIO().KeysDown[GLFW_KEY_PAGE_UP]);
        Press(GLFW_KEY_PAGE_UP, GLFW_RELEASE);
        Frame();
    }
    // Mode 0 is the mode whose steps the rest of the test checks.
    gEngine->guiMode = 0;
    // A tempo of 0, a negative one and one of 20000 all leave the time alone.
    for (int bpm : {0, -1, 20000}) {
        gEngine->sync.bpm = bpm;
        Press(GLFW_KEY_KP_ADD);
        EXPECT_EQ(gEngine->sync.time, 1000) << bpm;
    }
    gEngine->sync.bpm = 125;
    Press(GLFW_KEY_HOME);  // an ordinary key inside the range of the time keys
    EXPECT_EQ(gEngine->sync.time, 1000);
}

TEST_F(TimeKeys, TheHostsTimeSourceIsReadAndSeeked)
{
    // With a time control set, the step starts from the host's time, 8640, and goes out as a seek
    // to 8520, while sync.time stays 1000.
    gEngine->sync.timeControl = &gControl;
    gHostTime = 8640;
    Press(GLFW_KEY_KP_SUBTRACT);
    EXPECT_EQ(gSeeks, std::vector<int>{8520});
    EXPECT_EQ(gEngine->sync.time, 1000);

    // Not active: the step goes to the Sync's own time.
    gEngine->active = false;
    // Not active: no new seek, and sync.time becomes 16320 = 8640 + 7680, so the step still
    // started from the host's time.
    Press(GLFW_KEY_PAGE_UP);
    EXPECT_EQ(gSeeks.size(), 1u);
    EXPECT_EQ(gEngine->sync.time, 16320);
}

// ---------------------------------------------------------------------------
// Renderer
// ---------------------------------------------------------------------------

namespace {

// Every piece of GL state the renderer touches, as numbers.
std::vector<double> GLStateSnapshot()
{
    // Doubles hold both integer and float queries, so one vector compares the whole state with ==.
    std::vector<double> state;
    auto ints = [&state](GLenum name, int count) {
        // Sixteen slots fit the largest query, a 4 by 4 matrix.
        GLint values[16] = {};
        glGetIntegerv(name, values);
        state.insert(state.end(), values, values + count);
    };
    auto floats = [&state](GLenum name, int count) {
        GLfloat values[16] = {};
        glGetFloatv(name, values);
        state.insert(state.end(), values, values + count);
    };
    // The active unit is saved and put back after the loop, since selecting each unit to read it
    // changes GL_ACTIVE_TEXTURE itself.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        glActiveTexture(unit);
        ints(GL_TEXTURE_BINDING_2D, 1);
        state.push_back(glIsEnabled(GL_TEXTURE_2D));
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        state.push_back(mode);
        floats(GL_TEXTURE_MATRIX, 16);
    }
    glActiveTexture(GLenum(active));
    for (GLenum name : {GL_CURRENT_PROGRAM, GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE, GL_ARRAY_BUFFER_BINDING,
                        GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING, GL_FRAMEBUFFER_BINDING,
                        GL_MATRIX_MODE, GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                        GL_BLEND_EQUATION_RGB, GL_SHADE_MODEL, GL_SAMPLER_BINDING})
        ints(name, 1);
    ints(GL_VIEWPORT, 4);
    ints(GL_SCISSOR_BOX, 4);
    ints(GL_POLYGON_MODE, 2);
    floats(GL_MODELVIEW_MATRIX, 16);
    floats(GL_PROJECTION_MATRIX, 16);
    floats(GL_CURRENT_COLOR, 4);
    for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_STENCIL_TEST,
                       GL_ALPHA_TEST, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
        state.push_back(glIsEnabled(cap));
    return state;
}

// A pixel of the bound framebuffer by GUI coordinates (y down).
std::array<int, 4> PixelAt(int x, int y, int height)
{
    // GL counts rows from the bottom: a GUI y of 16 in a 64-pixel target reads row 64 - 1 - 16 =
    // 47.
    const std::vector<unsigned char> rgba = ReadFramebufferRGBA(x, height - 1 - y, 1, 1);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Each colour channel may be off by 2 for rounding in blending; alpha is not compared.
void ExpectColour(std::array<int, 4> pixel, int r, int g, int b, const char* where)
{
    EXPECT_NEAR(pixel[0], r, 2) << where;
    EXPECT_NEAR(pixel[1], g, 2) << where;
    EXPECT_NEAR(pixel[2], b, 2) << where;
}

// A 1 by 1 opaque white texture, so rectangles drawn with it are expected in their vertex colour.
GLuint WhiteTexture()
{
    static const unsigned char white[4] = {255, 255, 255, 255};
    return MakeTextureRGBA(1, 1, white);
}

// Counts calls of the draw list's own callback.
int gCallbacks = 0;

// A host's state, made as unlike the GUI's as it can be.
struct HostState {
    GLuint textures[2] = {0, 0};
    GLuint buffers[2] = {0, 0};
    Program* program = nullptr;

    // Each setting here differs from the GL default, so the snapshot comparison catches any the
    // renderer changes and does not put back.
    void Apply()
    {
        program = enProgramLoadFromShaders("void main() { gl_Position = gl_Vertex; }", nullptr,
                                           "void main() { gl_FragColor = vec4(1.0); }");
        ASSERT_NE(program, nullptr);
        glUseProgram(enProgramGetId(program));
        glGenTextures(2, textures);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glActiveTexture(GL_TEXTURE1);  // the host left unit 1 active

        // Bound buffers would turn the GUI's array pointers into offsets.
        static const float junk[64] = {};
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(junk), junk, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(junk), junk, GL_STATIC_DRAW);
        // The normal array is enabled at offset 0 into the bound array buffer.
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, nullptr);

        glViewport(1, 2, 30, 40);
        glScissor(3, 4, 5, 6);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glShadeModel(GL_FLAT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
        // Apply ends with the projection matrix mode selected.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScalef(2, 2, 2);
    }
    // Restores GL defaults; the first glLoadIdentity acts on the projection matrix that Apply left
    // selected. It also runs from TearDown after a test's own call or with no Apply at all, where
    // the names are 0, which glDelete ignores.
    void Release()
    {
        glUseProgram(0);
        glDisableClientState(GL_NORMAL_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(2, buffers);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(2, textures);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(1, 1, 1, 1);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

class Renderer : public GLTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGLContext());
        // Here the glue gets the real window, so GUIReady must report true.
        enImGuiInit(enWindowGet());
        ASSERT_TRUE(GUIReady());
        // A 64 by 64 colour-only target, cleared to green so any pixel the GUI leaves alone reads
        // green.
        ASSERT_TRUE(target.Create(64, 64, false, 0, false));
        target.Bind();
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Pending GL errors are drained so each test's glGetError checks see only errors raised
        // after setup.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        host.Release();
        target.UnBind();
        target.Release();
        glClearColor(0, 0, 0, 0);
        enImGuiDestroy();
    }

    BoxCapture boxes;
    FBO target;
    HostState host;
};

}  // namespace

TEST_F(Renderer, KnownDrawDataGivesKnownPixelsAndKeepsTheGLState)
{
    const GLuint white = WhiteTexture();
    // A draw list built by hand, outside any frame, gives the renderer exact draw data.
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(64, 64));
    list.PushTextureID(ImTextureID(intptr_t(white)));
    list.AddRectFilled(ImVec2(8, 8), ImVec2(24, 24), IM_COL32(255, 0, 0, 255));
    // A callback that spoils the blending, then the reset that repairs it.
    gCallbacks = 0;
    // This callback leaves blending at (ZERO, ONE), which keeps the destination; the reset after
    // it must restore the renderer's own state so the half-transparent blue still blends.
    list.AddCallback([](const ImDrawList*, const ImDrawCmd*) { gCallbacks++, glBlendFunc(GL_ZERO, GL_ONE); }, nullptr);
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    // Blue at alpha 128 over green gives about (0, 255 × 127 / 255, 128) = (0, 127, 128), the
    // colour checked below.
    list.AddRectFilled(ImVec2(32, 8), ImVec2(48, 24), IM_COL32(0, 0, 255, 128));
    // The yellow rectangle spans the lower half but is clipped to the square from (8, 40) to (16,
    // 48).
    list.PushClipRect(ImVec2(8, 40), ImVec2(16, 48));
    list.AddRectFilled(ImVec2(0, 32), ImVec2(64, 64), IM_COL32(255, 255, 0, 255));
    list.PopClipRect();
    list.PushClipRect(ImVec2(20, 20), ImVec2(60, 60));
    list.AddRectFilled(ImVec2(0, 0), ImVec2(64, 64), IM_COL32(255, 0, 255, 255));
    list.PopClipRect();
    list.CmdBuffer[list.CmdBuffer.Size - 2].ClipRect = ImVec4(60, 60, 20, 20);  // inside out: drawn nowhere

    ImDrawList* lists[] = {&list};
    // One list, origin 0 and scale 1, so GUI coordinates are target pixels.
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(64, 64);
    data.FramebufferScale = ImVec2(1, 1);

    host.Apply();
    // Taken after the host state is applied; the renderer must leave every value as it found it.
    const std::vector<double> before = GLStateSnapshot();
    ImGuiRenderDrawLists(&data);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(GLStateSnapshot(), before);
    EXPECT_EQ(gCallbacks, 1);

    ExpectColour(PixelAt(16, 16, 64), 255, 0, 0, "opaque");
    ExpectColour(PixelAt(40, 16, 64), 0, 127, 128, "blended over the green");
    ExpectColour(PixelAt(12, 44, 64), 255, 255, 0, "inside its clip");
    ExpectColour(PixelAt(40, 44, 64), 0, 255, 0, "outside its clip");
    ExpectColour(PixelAt(56, 56, 64), 0, 255, 0, "an empty clip");
    ExpectColour(PixelAt(28, 4, 64), 0, 255, 0, "untouched");

    // Nothing to draw into: nothing drawn, nothing changed.
    data.DisplaySize = ImVec2(0, 64);
    // Cleared to green again, so the check after Release shows nothing was drawn with a zero
    // width.
    glClear(GL_COLOR_BUFFER_BIT);
    ImGuiRenderDrawLists(&data);
    EXPECT_EQ(GLStateSnapshot(), before);
    host.Release();
    ExpectColour(PixelAt(16, 16, 64), 0, 255, 0, "a zero-sized display");
    glDeleteTextures(1, &white);
}

// A host whose texture, projection and model-view stacks are full gets the
// GUI drawn, no overflow, and every entry of its stacks back.
TEST_F(Renderer, FullMatrixStacksKeepEveryEntry)
{
    const GLuint white = WhiteTexture();
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(64, 64));
    list.PushTextureID(ImTextureID(intptr_t(white)));
    list.AddRectFilled(ImVec2(8, 8), ImVec2(24, 24), IM_COL32(255, 0, 0, 255));
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(64, 64);
    data.FramebufferScale = ImVec2(1, 1);

    // Texture, projection and model-view stacks are filled first; the renderer must still draw
    // with no GL error, and ExpectFullMatrixStacksAndPop then checks each entry.
    const std::vector<unsigned> stacks = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
    FillMatrixStacks(stacks);
    const std::vector<double> before = GLStateSnapshot();
    ImGuiRenderDrawLists(&data);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(GLStateSnapshot(), before);
    ExpectColour(PixelAt(16, 16, 64), 255, 0, 0, "drawn");
    ExpectFullMatrixStacksAndPop(stacks, true);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &white);
}

// A window of more vertices than 16-bit indices reach: the GUI library splits
// its list, and each part is drawn from its own first vertex.
TEST_F(Renderer, AListBeyondSixteenBitIndicesDrawsEachPartFromItsOffset)
{
    enImGuiNewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(64, 64));
    // A black window background, so the pixel at (32, 32) between the rectangles reads black.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 1));
    ImGui::Begin("many", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // 17000 rectangles of 4 vertices each make 68000, past the 65536 a 16-bit index reaches, so
    // the list must be split and the last command drawn from a nonzero vertex offset.
    for (int i = 0; i < 17000; i++) list->AddRectFilled(ImVec2(40, 40), ImVec2(48, 48), IM_COL32(0, 0, 255, 255));
    // The red rectangle's vertices come after all of those, in the last part.
    list->AddRectFilled(ImVec2(8, 8), ImVec2(24, 24), IM_COL32(255, 0, 0, 255));
    ImGui::End();
    ImGui::PopStyleColor();
    enImGuiRender();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    EXPECT_GT(list->VtxBuffer.Size, 1 << 16);
    EXPECT_GT(list->CmdBuffer.back().VtxOffset, 0u);
    ExpectColour(PixelAt(16, 16, 64), 255, 0, 0, "the last rectangle, past 64K vertices");
    ExpectColour(PixelAt(44, 44, 64), 0, 0, 255, "the many before it");
    ExpectColour(PixelAt(32, 32, 64), 0, 0, 0, "the window");
}

TEST_F(Renderer, AFrameDrawsItsWindowsWithTheFontTexture)
{
    enImGuiNewFrame();
    // After NewFrame the font atlas has a GL texture whose name is held as its texture ID.
    const GLuint font = GLuint(intptr_t(ImGui::GetIO().Fonts->TexID));
    EXPECT_NE(font, 0u);
    EXPECT_TRUE(glIsTexture(font));
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 64);  // the window's size
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(40, 40));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 0, 0, 1));
    ImGui::Begin("red", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    ImGui::PopStyleColor();
    // The host state is applied after the frame is built and before rendering, so only
    // enImGuiRender's GL work is compared.
    host.Apply();
    const std::vector<double> before = GLStateSnapshot();
    enImGuiRender();
    EXPECT_EQ(GLStateSnapshot(), before);
    ExpectColour(PixelAt(30, 30, 64), 255, 0, 0, "the window");
    ExpectColour(PixelAt(5, 5, 64), 0, 255, 0, "beside it");

    // The font texture goes with the context, in its own GL context.
    host.Release();
    enImGuiDestroy();
    EXPECT_FALSE(glIsTexture(font));
}
