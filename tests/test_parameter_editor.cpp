// The parameter editor driven through its widgets: value widgets and their
// bounds, the key button, the input popup (binding and interpolation type),
// the schema window, the filter, and the editor state forgetting sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <engine.h>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

#include "cameras/cameras.h"
#include "engine/engine.h"
#include "layers/layer.h"
#include "layers/layers.h"
#include "parameter_table.h"
#include "parameters/parameters.h"
#include "test_support.h"

using jsonxx::Array;
using jsonxx::Object;

namespace {

// Adds to the table fixture two readers of ImGui's open-popup stack and two helpers that open a
// record's popup and then one of its menus. Each helper asserts the stack depth after one more
// Step, so OpenMenu must follow OpenPopup. Because these are gtest ASSERTs in void helpers, a
// failure returns from the helper only and the test goes on.
class ParameterEditor : public ParameterTable {
protected:
    // The popup of the table and a menu opened from it.
    static std::string Popup()
    {
        ImGuiContext& g = *GImGui;
        // Index 0 is read only when the stack holds an entry; with nothing open the placeholder is
        // returned and the stack is never indexed.
        return g.OpenPopupStack.Size ? std::string(g.OpenPopupStack[0].Window->Name) : std::string("(no popup)");
    }
    static std::string Menu()
    {
        ImGuiContext& g = *GImGui;
        // A menu opened from the popup sits one level above it at index 1; a lone popup gives Size
        // 1, which fails the > 1 test and yields the placeholder.
        return g.OpenPopupStack.Size > 1 ? std::string(g.OpenPopupStack[1].Window->Name) : std::string("(no menu)");
    }
    // Opens the popup of a record with a right click on its name.
    void OpenPopup(const char* name)
    {
        // Mouse button 1 is ImGui's right button; the Step after the click gives the popup a frame
        // in which to open before the depth is checked.
        ASSERT_TRUE(ClickItem(kTable, name, 1));
        Step();
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << "the popup opened";
    }
    // Hovers a menu of the popup until it opens.
    void OpenMenu(const char* menu)
    {
        ASSERT_TRUE(Find(Popup(), menu)) << menu;
        Step();
        // Depth 2 is the popup plus this menu, the state in which Menu() names the menu's window.
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 2) << "the menu opened";
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Value widgets
// ---------------------------------------------------------------------------

TEST_F(ParameterEditor, AFloatEditedThroughItsSliderStaysInItsBoundsAndIsSaved)
{
    // Declared at 5 with bounds 0 and 10; the returned pointer is the record's live value, so
    // every check below reads it directly.
    float* gain = set->AddFloatRange("gain", 5, 0, 10);
    Step();
    ImVec2 at;
    ASSERT_TRUE(Find(kTable, "##gain", &at));
    // The found point is taken as the slider's left end, so the click must lower the value from 5
    // yet not below the minimum.
    Click(at);
    EXPECT_LT(*gain, 5.0f) << "a click at the slider's left end";
    EXPECT_GE(*gain, 0.0f);

    // The wheel steps a hundredth of the range; past the top the clamp holds.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    // From any start of at least 0, 120 notches at 0.1 each add 12 and would pass 10, so the
    // equality shows the clamp at the top.
    for (int i = 0; i < 120; i++) {
        io.MouseWheel = 1;
        Step();
    }
    EXPECT_EQ(*gain, 10.0f);
    // Three notches down from 10 at 0.1 each give 9.7; the tolerance covers float rounding of the
    // steps.
    for (int i = 0; i < 3; i++) {
        io.MouseWheel = -1;
        Step();
    }
    EXPECT_NEAR(*gain, 9.7f, 1e-4f);

    // The set holds this one record, so it is element 0 of the saved "map"; its saved value and
    // maximum must match the edit and the declaration.
    Object saved;
    set->Save(saved);
    const Object& record = saved.get<Array>("map").get<Object>(0);
    EXPECT_NEAR(record.get<Array>("values").get<jsonxx::Number>(0), 9.7, 1e-4);
    EXPECT_EQ(record.get<Array>("max").get<jsonxx::Number>(0), 10.0);
}

TEST_F(ParameterEditor, WidgetsOfEachKindEditTheirValues)
{
    float* count = set->AddInt("count", 3, 0, 10);
    float* free = set->AddFloat("free", 0);
    Parameter* loose = set->Add("loose", Parameter::INT, 1, nullptr);
    loose->min = std::vector<float>{0};
    loose->max = std::vector<float>{5};
    loose->min.reset();  // one bound only: a field, clamped to what there is
    float* flag = set->AddBool("flag");
    float* screen = set->AddScreen("spot", 0.25f, 0.75f);
    Step();

    // An int slider stores whole numbers.
    ImVec2 at;
    ASSERT_TRUE(Find(kTable, "##count", &at));
    // A click 37 px right of the found point moves the value off 3, and floor(value) == value
    // shows the int slider stores whole numbers only.
    Click(ImVec2(at.x + 37, at.y));
    EXPECT_NE(*count, 3.0f);
    EXPECT_EQ(*count, std::floor(*count));

    // A field types its number; an int field truncates and clamps.
    ASSERT_TRUE(ClickItem(kTable, "##free"));
    // Selecting all first makes the typed text replace the field's 0 rather than join it.
    SelectAll();
    Type("2.5");
    Press(257);
    EXPECT_FLOAT_EQ(*free, 2.5f);
    ASSERT_TRUE(ClickItem(kTable, "##loose"));
    // Whatever the field text becomes with the typed 9, the number is above the maximum of 5, so
    // the check sees the clamp alone.
    Type("9");
    Press(257);
    EXPECT_EQ(loose->value[0], 5.0f) << "typed 9 over a maximum of 5";

    // Each click flips the bool between 0 and 1, so the second click returns it to 0.
    ASSERT_TRUE(ClickItem(kTable, "##flag"));
    EXPECT_EQ(*flag, 1.0f);
    ASSERT_TRUE(ClickItem(kTable, "##flag"));
    EXPECT_EQ(*flag, 0.0f);

    // The screen position's switch is value[2], the follow-the-mouse bit.
    ASSERT_TRUE(ClickItem(kTable, "##spot_bool"));
    // The switch's click writes only value[2]; component 0 keeps its declared 0.25.
    EXPECT_EQ(screen[2], 1.0f);
    EXPECT_EQ(screen[0], 0.25f);
}

TEST_F(ParameterEditor, AComboOutsideItsItemsShowsNoneAndTheWheelStaysInRange)
{
    // Three items give indices 0 to 2; the starting index 7 matches none of them.
    float* mode = set->AddCombo("mode", "add,mul,max", 7);
    Step();
    ImVec2 at;
    ASSERT_TRUE(Find(kTable, "##mode", &at));
    ImGuiIO& io = ImGui::GetIO();
    io.MouseWheel = -1;
    Step();
    EXPECT_EQ(*mode, 7.0f) << "an index no item has stays until one is picked";
    *mode = std::nanf("");
    // A NaN index must also survive a frame unchanged; isnan is used because NaN never compares
    // equal.
    Step();
    EXPECT_TRUE(std::isnan(*mode));

    // Each case is start index, wheel turn and expected index: wheel −1 raises the index and +1
    // lowers it, and both ends hold, so 2 with −1 stays 2 and 0 with +1 stays 0.
    struct Case {
        float from;
        float wheel;
        float to;
    } cases[] = {{2, -1, 2}, {2, 1, 1}, {0, 1, 0}, {0, -1, 1}};
    for (const Case& c : cases) {
        *mode = c.from;
        // The mouse is set back on the combo before each turn of the wheel.
        io.MousePos = at;
        io.MouseWheel = c.wheel;
        Step();
        EXPECT_EQ(*mode, c.to) << c.from << " wheel " << c.wheel;
    }

    // Picking an item from the list.
    Click(at);
    // The click above opened the combo's list; "##Combo" is the list's window and "max" is item 2.
    ASSERT_TRUE(ClickItem("##Combo", "max"));
    EXPECT_EQ(*mode, 2.0f);
}

// While a BlendFixed preset decides the factors, their rows show the
// preset's, greyed: the wheel and a click change nothing, and the records
// keep the user's factors. With "None" the rows edit them again.
TEST_F(ParameterEditor, APresetsFactorsAreShownNotEditedAndTheRecordsKeepTheirs)
{
    // owner is pointed at this layer for the test and set back to null at its end, before blend's
    // unique_ptr frees the layer at scope exit.
    std::unique_ptr<Layer> blend(Layers().Create("BlendFixed"));
    ASSERT_NE(blend, nullptr);
    owner = blend.get();
    float* sFactor = blend->Value("sFactor");
    float* dFactor = blend->Value("dFactor");
    *sFactor = 2;
    *dFactor = 3;
    // A nonzero preset is the case where the preset decides the factors; setting it back to 0
    // below is the "None" case.
    blend->Value("preset")[0] = 1;
    ImGuiIO& io = ImGui::GetIO();
    ImVec2 at[2];
    ASSERT_TRUE(Find(kTable, "##sFactor", &at[0]));
    // HoveredIdDisabled is read right after each Find, so it reflects the row just found.
    EXPECT_TRUE(GImGui->HoveredIdDisabled) << "greyed";
    ASSERT_TRUE(Find(kTable, "##dFactor", &at[1]));
    EXPECT_TRUE(GImGui->HoveredIdDisabled) << "greyed";
    // Each greyed row gets a wheel turn and a click with a frame after each; neither may open the
    // list or change the stored 2 and 3.
    for (const ImVec2& row : at) {
        io.MousePos = row;
        io.MouseWheel = -1;
        Step();
        Click(row);
        Step();
    }
    EXPECT_FALSE(PopupShown()) << "no list opened";
    EXPECT_EQ(*sFactor, 2);
    EXPECT_EQ(*dFactor, 3);

    blend->Value("preset")[0] = 0;
    ASSERT_TRUE(Find(kTable, "##sFactor", &at[0]));
    EXPECT_FALSE(GImGui->HoveredIdDisabled);
    // With the preset at 0, one notch of wheel −1 raises sFactor from the user's 2 to 3, the same
    // direction the combo test shows.
    io.MouseWheel = -1;
    Step();
    EXPECT_EQ(*sFactor, 3) << "the user's own factor, edited";
    owner = nullptr;
}

TEST_F(ParameterEditor, BoundsADocumentCarriesToTheExtremesDrawWithoutFault)
{
    // ±3e38 lie near the float limit and ±3e9 lie beyond the 32-bit int range, and n gets a NaN
    // maximum after load; a click on each row must keep f finite and i whole.
    set->Load(Parse(R"({"map": [
        {"name": "f", "type": 0, "size": 1, "values": [1], "input": "", "min": [-3e38], "max": [3e38]},
        {"name": "i", "type": 1, "size": 1, "values": [1], "input": "", "min": [-3e9], "max": [3e9]},
        {"name": "n", "type": 0, "size": 1, "values": [1], "input": "", "min": [0], "max": [1]}]})"));
    Record("n")->max = std::vector<float>{std::nanf("")};
    Step();
    for (const char* label : {"##f", "##i", "##n"}) {
        ImVec2 at;
        ASSERT_TRUE(Find(kTable, label, &at)) << label;
        Click(at);
    }
    EXPECT_TRUE(std::isfinite(Record("f")->value[0]));
    EXPECT_EQ(Record("i")->value[0], std::floor(Record("i")->value[0]));
}

TEST_F(ParameterEditor, ABoolOfAnotherSizeHasNoWidgetAndIsReportedOnce)
{
    LogCapture log;
    Parameter* odd = set->Add("odd", Parameter::BOOL, 2, nullptr);
    // Five frames draw the row five times, yet every captured line is scanned and the size-2 bool
    // report must appear once only.
    for (int i = 0; i < 5; i++) Step();
    int lines = 0;
    for (const std::string& line : log.Lines())
        if (line.find("NotFound Parameter::BOOL 2!") != std::string::npos) lines++;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(Find(kTable, "##odd"));
    EXPECT_EQ(odd->value[0], 0.0f);
}

TEST_F(ParameterEditor, TheWidgetEditsTheSelectedKeyNotTheLiveValue)
{
    // A key holding 1 is made at 1000 ms, the clock goes back to 0 and the key framer selects
    // 1000; the typed 4 must land in that key while the live value stays 1.
    float* level = set->AddFloat("level", 1);
    gEngine->sync.time = 1000;
    Record("level")->ToggleKey();
    gEngine->sync.time = 0;
    set->keyFramer->selectedTime = 1000;
    Step();
    ASSERT_TRUE(ClickItem(kTable, "##level"));
    SelectAll();
    Type("4");
    Press(257);
    EXPECT_EQ(Record("level")->animation->FindKey(1000)->value[0], 4.0f);
    EXPECT_EQ(*level, 1.0f);
}

// ---------------------------------------------------------------------------
// Key button
// ---------------------------------------------------------------------------

TEST_F(ParameterEditor, TheKeyButtonTogglesOneRecordOrInCollectiveModeAll)
{
    // The key button's label is the record's key count before ## and its name: "0##a" adds one key
    // at the current 2000 ms and "1##a" removes it, dropping the whole track.
    set->AddFloat("a", 1);
    set->AddFloat("b", 2);
    gEngine->sync.time = 2000;
    Step();
    ASSERT_TRUE(ClickItem(kTable, "0##a"));
    ASSERT_NE(Record("a")->animation, nullptr);
    EXPECT_EQ(Record("a")->animation->Keys().size(), 1u);
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 2000);
    EXPECT_EQ(Record("b")->animation, nullptr);
    ASSERT_TRUE(ClickItem(kTable, "1##a")) << "the count is the label";
    EXPECT_EQ(Record("a")->animation, nullptr);

    // With collective on, one click on b's button keys both records at the same 2000 ms.
    collective = true;
    Step();
    ASSERT_TRUE(ClickItem(kTable, "0##b"));
    for (const char* name : {"a", "b"}) {
        ASSERT_NE(Record(name)->animation, nullptr) << name;
        EXPECT_EQ(Record(name)->animation->Keys()[0].time, 2000);
    }
    // Collective names select nothing.
    ASSERT_TRUE(ClickItem(kTable, "a"));
    // Bit 0 stays clear after the click on a's name in this mode.
    EXPECT_FALSE(set->IsSelected(0));
}

TEST_F(ParameterEditor, ANameClickTogglesItsSelectionBitEvenForDeclaredRecords)
{
    set->AddFloat("a", 1);
    set->AddFloat("b", 2);
    // After the first click on b only bit 1 is set; the second click on the same name clears it
    // again.
    ASSERT_TRUE(set->selected.empty()) << "adders set no bits";
    Step();
    ASSERT_TRUE(ClickItem(kTable, "b"));
    EXPECT_FALSE(set->IsSelected(0));
    EXPECT_TRUE(set->IsSelected(1));
    ASSERT_TRUE(ClickItem(kTable, "b"));
    EXPECT_FALSE(set->IsSelected(1));
}

TEST_F(ParameterEditor, ACameraWindowShowsItsParametersAndKeysThemAllAtOnce)
{
    // The camera's window is drawn instead of the table; its parameter table is
    // "main/childParameters", and one click on eye's button keys all five records at 1500, as
    // KeyCount and each record's first key show.
    Cameras& cameras = gEngine->cameras;
    Camera* camera = cameras.Get("main");
    camera->window.open = true;
    draw = [&] { cameras.GUI(); };
    gEngine->sync.time = 1500;
    Step();
    const std::string table = "main/childParameters";
    for (const char* name : {"fovy", "cutting", "eye", "center", "up"}) EXPECT_TRUE(Find(table, name)) << name;
    EXPECT_NE(Window("main/main childKeyFrames"), nullptr);
    ASSERT_TRUE(ClickItem(table, "0##eye"));
    EXPECT_EQ(camera->KeyCount(), 5) << "one key on each of the five";
    for (const Parameter* record : camera->order) EXPECT_EQ(record->animation->Keys()[0].time, 1500);
    Step();
    // The Step after the click lets the title, "key(1)", show fovy's single key.
    EXPECT_NE(Window("main key(1)"), nullptr) << "the title counts fovy's keys";
}

// ---------------------------------------------------------------------------
// Input popup
// ---------------------------------------------------------------------------

TEST_F(ParameterEditor, BindingAnInputByNameMakesTheHostDriveTheValue)
{
    // The inputs list declares only "beat", so any other typed name has no input to bind to.
    gEngine->inputs.Load(Parse(R"({"values": ["beat"]})"));
    float* level = set->AddFloat("level", 0.25f);
    Step();

    // A name no input has: the message, no binding, the popup stays.
    Record("level")->inputName = "stale";
    // The stale name set just before must be dropped by the failed bind, so inputName ends empty
    // rather than "stale" or "nope".
    OpenPopup("level");
    OpenMenu("Input");
    const std::string menu = Menu();
    ASSERT_TRUE(ClickItem(menu, "##input_name"));
    SelectAll();
    Type("nope");
    // Clicking the Input item tries the typed name; with no such input both popup and menu stay
    // open, depth 2.
    ASSERT_TRUE(ClickItem(menu, "Input"));
    EXPECT_FALSE(Record("level")->IsBound());
    EXPECT_EQ(Record("level")->inputName, "") << "no stale name is saved";
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 2) << "still open for a correction";

    // The right name binds and closes.
    ASSERT_TRUE(ClickItem(menu, "##input_name"));
    SelectAll();
    Type("beat");
    ASSERT_TRUE(ClickItem(menu, "Input"));
    EXPECT_EQ(Record("level")->inputName, "beat");
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    // enInput1 sends 0.7 for beat, and CalcAnimations copies it into the bound value.
    enInput1("beat", 0.7f);
    set->CalcAnimations();
    EXPECT_FLOAT_EQ(*level, 0.7f);
    // A bound row has no key button.
    EXPECT_FALSE(Find(kTable, "0##level"));

    // An empty name unbinds.
    OpenPopup("level");
    OpenMenu("Input");
    // The field is emptied by select-all and key code 259, and clicking Input with no name
    // unbinds; a later 0.9 on beat then leaves the value at 0.7.
    ASSERT_TRUE(ClickItem(Menu(), "##input_name"));
    SelectAll();
    Press(259);
    ASSERT_TRUE(ClickItem(Menu(), "Input"));
    EXPECT_FALSE(Record("level")->IsBound());
    enInput1("beat", 0.9f);
    set->CalcAnimations();
    EXPECT_FLOAT_EQ(*level, 0.7f);
}

TEST_F(ParameterEditor, ChoosingAnInterpolationTypeChangesTheCurveEnOutputReads)
{
    Parameters& engineSet = gEngine->parameters;
    // Keys hold 1 at 0 ms and 3 at 1000 ms; the first reading, 1.5, is 1 + (3 − 1) × 0.25, a
    // straight line at 250 of 1000 ms.
    engineSet.Load(Parse(R"({"map": [{"name": "glow", "type": 0, "size": 1, "values": [0], "input": "",
        "animation": {"type": 0, "keys": [{"time": 0, "value": [1]}, {"time": 1000, "value": [3]}], "mode": 0}}]})"));
    draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 300));
        ImGui::Begin("editor");
        engineSet.GUIParameters(false);
        ImGui::End();
    };
    const float* glow = enOutput("glow");
    gEngine->sync.time = 250;
    engineSet.CalcAnimations();
    EXPECT_FLOAT_EQ(*glow, 1.5f);

    Step();
    ASSERT_TRUE(ClickItem(kTable, "glow", 1));
    Step();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    OpenMenu("Type");
    // cos is stored as type 4; its reading 1.292893 matches 1 + 2 × (1 − cos(π/4)) / 2 at the same
    // 250 ms.
    ASSERT_TRUE(ClickItem(Menu(), "cos"));
    EXPECT_EQ(engineSet.records.at("glow")->animation->type, 4);
    engineSet.CalcAnimations();
    EXPECT_NEAR(*glow, 1.292893f, 1e-5f);

    // A record without a track offers only the input.
    engineSet.records.at("glow")->animation.reset();
    // With the track reset, the same right click opens a popup that holds Input and no Type menu.
    ASSERT_TRUE(ClickItem(kTable, "glow", 1));
    Step();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    EXPECT_FALSE(Find(Popup(), "Type"));
    EXPECT_TRUE(Find(Popup(), "Input"));
}

TEST_F(ParameterEditor, ThePopupForgetsARecordWhoseSetIsClearedOrGoes)
{
    set->AddFloat("level", 1);
    Step();
    OpenPopup("level");
    // Clear removes the record the popup was opened for; three frames follow before the check.
    set->Clear();
    for (int i = 0; i < 3; i++) Step();
    EXPECT_FALSE(PopupShown()) << "no popup for a record that went";

    set->AddFloat("level", 1);
    Step();
    OpenPopup("level");
    // The set itself is destroyed while its popup is open; the draw callback is swapped for an
    // empty window so the next frames never reach the freed set.
    set.reset();
    draw = [] {
        ImGui::Begin("editor");
        ImGui::End();
    };
    for (int i = 0; i < 3; i++) Step();
    // A new set at the same address sees no popup of the old one.
    set = std::make_unique<Parameters>("fx");
    set->AddFloat("level", 1);
    draw = nullptr;
    for (int i = 0; i < 3; i++) Step();
    EXPECT_FALSE(PopupShown());
}

// ---------------------------------------------------------------------------
// Schema and the set's window
// ---------------------------------------------------------------------------

namespace {

// Draws the engine's own parameter window instead of a fixture set, and closes a Schema window
// left open by an earlier test. kList and kForm are the child windows holding the list of names
// and the form of the chosen name.
class SchemaEditor : public ParameterEditor {
protected:
    void SetUp() override
    {
        ParameterEditor::SetUp();
        gEngine->parameters.window.open = true;
        draw = [] { gEngine->parameters.GUI(); };
        // The Schema window stays open from an earlier test: close it.
        Step();
        if (Window("Schema")) {
            ASSERT_TRUE(Find("Schema", "#CLOSE"));
            // Find leaves the mouse on the close button, so a click at the current mouse position
            // presses it.
            Click(io().MousePos);
            Step();
            ASSERT_EQ(Window("Schema"), nullptr);
        }
    }
    static constexpr const char* kList = "Schema/childParameters";
    static constexpr const char* kForm = "Schema/childParameter_";
};

}  // namespace

TEST_F(SchemaEditor, AMissingNameBecomesARecordThatIsSavedAndLoadedBack)
{
    // Asking twice for the same unknown name gives the dummy both times, and the "Schema not
    // found: 1" button shows it was counted once.
    float* before = enOutput("fx");
    EXPECT_EQ(before, gParameterDummy);
    EXPECT_EQ(enOutput("fx"), gParameterDummy);
    Step();
    ASSERT_TRUE(ClickItem("Parameters", "Schema not found: 1"));
    ASSERT_TRUE(ClickItem(kList, "fx"));
    ASSERT_TRUE(Find(kForm, "##type_size"));
    // The size slider's right end, then a minimum.
    ImVec2 at;
    ASSERT_TRUE(Find(kForm, "##type_size", &at));
    // A drag far past the slider's right end sets size 4; set##set_min then gives a minimum of
    // four zeros and no maximum.
    Drag(at, ImVec2(at.x + 1000, at.y));
    ASSERT_TRUE(ClickItem(kForm, "set##set_min"));
    ASSERT_TRUE(ClickItem(kForm, "Add"));

    Parameters& engineSet = gEngine->parameters;
    ASSERT_EQ(engineSet.records.count("fx"), 1u);
    const Parameter& fx = *engineSet.records.at("fx");
    EXPECT_EQ(fx.type, Parameter::FLOAT);
    EXPECT_EQ(fx.size, 4);
    ASSERT_TRUE(fx.min.has_value());
    EXPECT_EQ(*fx.min, std::vector<float>(4, 0.0f));
    EXPECT_FALSE(fx.max.has_value());
    EXPECT_TRUE(engineSet.missing.empty());
    EXPECT_NE(enOutput("fx"), gParameterDummy);
    Step();
    ASSERT_EQ(engineSet.order.size(), 1u) << "the table rebuilt its order";

    // The document's text is loaded into a fresh engine to show that size and minimum come back
    // from it.
    const Object document = gEngine->Document();
    const std::string text = document.json();
    ASSERT_TRUE(enNew(1280, 720));
    gEngine->Load(text.data(), int(text.size()), false);
    ASSERT_EQ(gEngine->parameters.records.count("fx"), 1u);
    const Parameter& loaded = *gEngine->parameters.records.at("fx");
    EXPECT_EQ(loaded.size, 4);
    EXPECT_EQ(*loaded.min, std::vector<float>(4, 0.0f));
}

TEST_F(SchemaEditor, DelTakesTheRecordOutOfTableFrameAndDocumentAndKeepsPointersReadable)
{
    gEngine->parameters.Load(Parse(R"({"map": [{"name": "glow", "type": 0, "size": 1, "values": [2], "input": "",
        "animation": {"type": 0, "keys": [{"time": 0, "value": [2]}], "mode": 0}}]})"));
    float* glow = enOutput("glow");
    const size_t tracks = Animations().size();
    gEngine->parameters.CalcAnimations();
    gEngine->parameters.window.open = true;
    Step();
    ASSERT_TRUE(ClickItem("Parameters", "Schema"));
    ASSERT_TRUE(ClickItem(kList, "glow"));
    // Del removes the record, its order entry and its track from the live list; the pointer
    // enOutput gave before stays writable, while enOutput afterwards gives the dummy and glow is
    // listed as missing.
    ASSERT_TRUE(ClickItem(kForm, "Del"));

    Parameters& engineSet = gEngine->parameters;
    EXPECT_EQ(engineSet.records.count("glow"), 0u);
    EXPECT_TRUE(engineSet.order.empty());
    EXPECT_EQ(Animations().size(), tracks - 1) << "its track left the list of live tracks";
    *glow = 5;  // the host's old pointer stays writable memory
    engineSet.CalcAnimations();
    for (int i = 0; i < 3; i++) Step();
    EXPECT_FALSE(Find("Parameters/childParameters", "glow"));

    const Object document = gEngine->Document();
    EXPECT_EQ(document.get<Object>("Parameters").get<Array>("map").size(), 0u);
    EXPECT_EQ(enOutput("glow"), gParameterDummy);
    EXPECT_EQ(engineSet.missing, std::vector<std::string>{"glow"});
}

TEST_F(SchemaEditor, TheFormForgetsItsSubjectWhenTheSetIsCleared)
{
    gEngine->parameters.AddFloat("level", 1);
    enOutput("fx");
    Step();
    ASSERT_TRUE(ClickItem("Parameters", "Schema not found: 1"));
    ASSERT_TRUE(ClickItem(kList, "level"));
    ASSERT_TRUE(Find(kForm, "Del"));
    // The form is showing level when the set is cleared beneath it; a frame later it shows neither
    // Del nor the type combo.
    gEngine->parameters.Clear();
    Step();
    EXPECT_FALSE(Find(kForm, "Del"));
    EXPECT_FALSE(Find(kForm, "##type_combo"));

    // A missing name chosen, then the engine rebuilt under the form.
    enOutput("fx");
    Step();
    ASSERT_TRUE(ClickItem(kList, "fx"));
    ASSERT_TRUE(Find(kForm, "Add"));
    // enNew rebuilds the engine while the form shows the missing fx; the window is reopened and fx
    // asked for again so it is listed, yet the old choice must not bring back Add.
    ASSERT_TRUE(enNew(1280, 720));
    gEngine->parameters.window.open = true;
    enOutput("fx");
    Step();
    EXPECT_FALSE(Find(kForm, "Add"));
}

TEST_F(SchemaEditor, ColourRaisesTheFormSizeAndItsBoundsFollow)
{
    enOutput("tint");
    gEngine->parameters.AddFloat("level", 1);
    Parameter* level = gEngine->parameters.records.at("level");
    level->min = std::vector<float>{5};
    level->max = std::vector<float>{10};
    Step();
    ASSERT_TRUE(ClickItem("Parameters", "Schema not found: 1"));

    // A missing name: float size 1 with a minimum, then colour.
    ASSERT_TRUE(ClickItem(kList, "tint"));
    ASSERT_TRUE(ClickItem(kForm, "set##set_min"));
    ASSERT_TRUE(ClickItem(kForm, "##type_combo"));
    ASSERT_TRUE(ClickItem("##Combo", "color"));
    ASSERT_TRUE(ClickItem(kForm, "Add"));
    const Parameter& tint = *gEngine->parameters.records.at("tint");
    EXPECT_EQ(tint.type, Parameter::COLOR);
    EXPECT_EQ(tint.size, 3);
    ASSERT_TRUE(tint.min.has_value());
    EXPECT_EQ(tint.min->size(), 3u) << "bounds as many as the size";

    // A record takes the type at once, the size only from the slider, and a
    // new size drops its bounds to zeros.
    ASSERT_TRUE(ClickItem(kList, "level"));
    ASSERT_TRUE(ClickItem(kForm, "##type_combo"));
    ASSERT_TRUE(ClickItem("##Combo", "int"));
    EXPECT_EQ(level->type, Parameter::INT);
    EXPECT_EQ(level->size, 1);
    ImVec2 at;
    ASSERT_TRUE(Find(kForm, "##type_size", &at));
    Drag(at, ImVec2(at.x + 1000, at.y));
    EXPECT_EQ(level->size, 4);
    EXPECT_EQ(*level->min, std::vector<float>(4, 0.0f));
    EXPECT_EQ(*level->max, std::vector<float>(4, 0.0f));
    // unset##set_max removes the maximum altogether, so the record keeps only its minimum.
    ASSERT_TRUE(ClickItem(kForm, "unset##set_max"));
    EXPECT_FALSE(level->max.has_value());
}

TEST_F(ParameterEditor, TheFilterListsNamesByPrefixAndSizesTheTable)
{
    for (const char* name : {"a1", "a2", "b1"}) set->AddFloat(name, 0);
    struct Case {
        const char* filter;
        size_t listed;
        float height;
    } cases[] = {{"a", 2, 58}, {"b", 1, 35}, {"A", 0, 16}, {"", 3, 81}};
    for (const Case& c : cases) {
        set->filter = c.filter;
        Step();
        EXPECT_EQ(set->visible.size(), c.listed) << c.filter;
        ImGuiWindow* table = Window(kTable);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Size.y, c.height) << c.filter;
    }
}

TEST_F(SchemaEditor, TheFilterFieldSetsTheSetsFilter)
{
    Parameters& engineSet = gEngine->parameters;
    for (const char* name : {"a1", "a2", "b1"}) engineSet.AddFloat(name, 0);
    Step();
    // Typing b in the filter field sets the set's filter at once, and visible then holds b1 alone.
    ASSERT_TRUE(ClickItem("Parameters/childFilter", "##filter_text"));
    Type("b");
    EXPECT_EQ(engineSet.filter, "b");
    EXPECT_EQ(engineSet.visible.size(), 1u);
    // The field's text is the editor's, kept for the next window.
    SelectAll();
    // Emptying the field with select-all and key code 259 sets the filter back to empty.
    Press(259);
    EXPECT_EQ(engineSet.filter, "");
}
