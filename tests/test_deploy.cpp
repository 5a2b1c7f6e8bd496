// Deployed textures: the list, naming, deleting, redeploying, the document
// keys, the naming dialog and the list window.

#include <gtest/gtest.h>

#include <engine.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <memory>
#include <new>

#include "engine/engine.h"
#include "imgui_fixture.h"
#include "layers/deploytextures.h"
#include "test_support.h"

using jsonxx::Object;

namespace {

// A layer stand-in: it deploys its texture into one list, or nothing while
// it has none (a layer without a framebuffer).
struct FakeLayer : DeploySource {
    // Holds the list by reference, so the list must outlive the layer; a texture of 0 stands for a
    // layer without a framebuffer.
    FakeLayer(DeployTextures& list, unsigned int texture) : list(list), texture(texture) {}
    void DeployColorTexture() override
    {
        if (texture) list.Deploy(this, texture);
    }
    DeployTextures& list;
    unsigned int texture;
};

// Builds "name=texture " for each entry in the list's own order, which the expectations show is
// sorted by name; an empty list gives "".
std::string Names(const DeployTextures& list)
{
    std::string names;
    for (const auto& entry : list.textures) names += entry.first + "=" + std::to_string(entry.second) + " ";
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

TEST(DeployTextures, DeployAsksForANameAndSaveNameGivesTheTextureOneName)
{
    DeployTextures list;
    FakeLayer first(list, 7), second(list, 9);

    first.DeployColorTexture();
    // A deploy outside loading asks for a name and records the texture and the layer that sent it.
    EXPECT_TRUE(list.request);
    EXPECT_EQ(list.lastTexture, 7u);
    EXPECT_EQ(list.LastSource(), &first);
    // SaveName binds the name to the last texture and writes the name back into the deploying
    // layer's deployTexture.
    ASSERT_TRUE(list.SaveName("x"));
    EXPECT_EQ(Names(list), "x=7 ");
    EXPECT_EQ(first.deployTexture, "x");

    // The same texture under a second name loses the first one.
    first.DeployColorTexture();
    ASSERT_TRUE(list.SaveName("y"));
    EXPECT_EQ(Names(list), "y=7 ");
    EXPECT_EQ(first.deployTexture, "y");

    // An existing name for another texture is overwritten; the layer that
    // named it first keeps its name.
    second.DeployColorTexture();
    ASSERT_TRUE(list.SaveName("y"));
    EXPECT_EQ(Names(list), "y=9 ");
    EXPECT_EQ(first.deployTexture, "y");
    EXPECT_EQ(second.deployTexture, "y");

    // An empty name is refused and leaves the entries as they were.
    EXPECT_FALSE(list.SaveName(""));
    EXPECT_EQ(Names(list), "y=9 ");
}

TEST(DeployTextures, WhileLoadingADeployOnlyRecordsTheTexture)
{
    DeployTextures list;
    FakeLayer first(list, 7), second(list, 9);
    first.DeployColorTexture();
    // The request is cleared first so that the check below shows the loading deploy did not raise
    // it again.
    list.request = false;
    list.loading = true;
    second.DeployColorTexture();
    EXPECT_EQ(list.lastTexture, 9u);
    EXPECT_FALSE(list.request);
    // The last source stays the first layer: while loading, only lastTexture moves.
    EXPECT_EQ(list.LastSource(), &first);
}

TEST(DeployTextures, DeleteEntryClearsTheNameOnEveryLayerThatUsedIt)
{
    DeployTextures list;
    FakeLayer a(list, 1), b(list, 2), c(list, 3);
    list.textures = {{"shared", 2}, {"other", 3}};
    a.deployTexture = "shared";
    b.deployTexture = "shared";
    c.deployTexture = "other";
    // Neither a nor b ever deployed, yet both lose the name, while c keeps its unrelated one.
    list.DeleteEntry("shared");
    EXPECT_EQ(Names(list), "other=3 ");
    EXPECT_EQ(a.deployTexture, "");
    EXPECT_EQ(b.deployTexture, "");
    EXPECT_EQ(c.deployTexture, "other");
}

TEST(DeployTextures, RedeployGivesEveryNamedLayerItsOwnTextureOrZero)
{
    DeployTextures list;
    // Each loaded name starts with texture 0 until a layer deploys it.
    list.Load(Parse(R"({"deployTextureList": ["lit", "dark", "unused"]})"));
    // The unnamed layer has texture 8 but no name, so the redeploy must not add an entry for it.
    FakeLayer lit(list, 5), dark(list, 0), unnamed(list, 8);
    lit.deployTexture = "lit";
    dark.deployTexture = "dark";  // no framebuffer yet
    // A texture from an earlier deploy must not land on "dark".
    list.lastTexture = 42;

    // Expected result: lit takes 5, dark stays 0 because its layer deploys nothing, and unused
    // keeps 0; neither 42 nor 8 appears.
    list.Redeploy();
    EXPECT_EQ(Names(list), "dark=0 lit=5 unused=0 ");
    EXPECT_FALSE(list.loading);
    EXPECT_FALSE(list.request) << "a redeploy opens no naming dialog";
}

TEST(DeployTextures, NamingNeverWritesThroughALayerThatIsGone)
{
    DeployTextures list;
    auto layer = std::make_unique<FakeLayer>(list, 7);
    layer->DeployColorTexture();
    layer.reset();
    // Destroying the layer is enough for the list to forget it as the last source.
    EXPECT_EQ(list.LastSource(), nullptr);
    // Naming with no live source fails and adds nothing.
    EXPECT_FALSE(list.SaveName("x"));
    EXPECT_TRUE(list.textures.empty());

    // A new layer made at the old one's address is not the one that deployed.
    alignas(FakeLayer) unsigned char storage[sizeof(FakeLayer)];
    FakeLayer* first = new (storage) FakeLayer(list, 7);
    first->DeployColorTexture();
    first->~FakeLayer();
    FakeLayer* second = new (storage) FakeLayer(list, 8);
    // The list tells the second layer apart from the first even though both sit at the same
    // address.
    EXPECT_EQ(list.LastSource(), nullptr);
    EXPECT_FALSE(list.SaveName("x"));
    // The new layer is never written through: its name stays empty.
    EXPECT_EQ(second->deployTexture, "");
    second->~FakeLayer();
}

TEST(DeployTextures, ATextureThatWentLeavesItsNameAtZero)
{
    DeployTextures list;
    list.textures = {{"a", 4}, {"b", 5}};
    list.lastTexture = 4;
    // Only entries holding texture 4 drop to 0, and lastTexture is cleared because it matched; b
    // keeps 5.
    list.TextureGone(4);
    EXPECT_EQ(Names(list), "a=0 b=5 ");
    EXPECT_EQ(list.lastTexture, 0u);
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

TEST(DeployTextures, LoadAndSaveTheNamesAndTheWindowAtTheTopLevel)
{
    DeployTextures list;
    list.textures = {{"kept", 3}};
    list.Load(Parse(R"({"deployTextureList": "not an array"})"));
    EXPECT_EQ(Names(list), "kept=3 ") << "a missing or wrong list keeps the entries";

    // Non-string items (7, null) are skipped and the repeated "a" is kept once; a valid list
    // replaces the earlier entries, so "kept" goes.
    list.Load(Parse(R"({"deployTextureList": ["b", "a", 7, null, "a"],
                        "guiguiDeployTextureList": {"open": 1}})"));
    EXPECT_EQ(Names(list), "a=0 b=0 ");
    EXPECT_TRUE(list.window.open);

    Object saved;
    // Save writes the names in sorted order and the window state under its own top-level key.
    list.Save(saved);
    EXPECT_EQ(saved.json(), Parse(R"({"deployTextureList": ["a", "b"],
                                      "guiguiDeployTextureList": {"open": 1}})")
                                .json());
}

TEST(DeployTextures, TheHostLooksNamesUpInTheEnginesList)
{
    ScopedEngine engine;
    const std::string text = R"({"deployTextureList": ["glow"]})";
    gEngine->Load(text.c_str(), int(text.size()), true);
    // The list the host queries is the one owned by the engine's measurements.
    DeployTextures& list = *gEngine->measurements.deployTextures;
    EXPECT_EQ(list.textures.size(), 1u);
    // A loaded name that has not been deployed resolves to 0.
    EXPECT_EQ(enPostProcessGetTexture("glow"), 0u) << "loaded but not deployed yet";
    list.textures["glow"] = 12;
    EXPECT_EQ(enPostProcessGetTexture("glow"), 12u);
    EXPECT_EQ(enPostProcessGetTexture("missing"), 0u);
    // A missing name and a null name both give 0.
    EXPECT_EQ(enPostProcessGetTexture(nullptr), 0u);

    Object document = gEngine->Document();
    EXPECT_TRUE(document.has<jsonxx::Array>("deployTextureList"));
    EXPECT_TRUE(document.has<Object>("guiguiDeployTextureList"));

    Engine* current = gEngine;
    // With no engine the lookup gives 0; the pointer is restored so the scoped engine tears down
    // the one it made.
    gEngine = nullptr;
    EXPECT_EQ(enPostProcessGetTexture("glow"), 0u);
    gEngine = current;
}

// ---------------------------------------------------------------------------
// GUI
// ---------------------------------------------------------------------------

namespace {

class DeployGUI : public HeadlessGUI {
protected:
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        // Each frame draws the list's GUI, then records inside the same frame whether the naming
        // popup is open.
        scene = [this] {
            list.GUI();
            dialogOpen = ImGui::IsPopupOpen("DeployTextureWindow");
        };
    }
    void Draw() { Frame(scene); }
    // Press and release over a point; then the mouse leaves.
    void ClickAndLeave(ImVec2 at)
    {
        Click(at);
        // Moving the mouse far off screen keeps the clicked widget from staying hovered in later
        // frames.
        Hover(ImVec2(-1000, -1000));
    }

    DeployTextures list;
    bool dialogOpen = false;
};

}  // namespace

TEST_F(DeployGUI, TheDialogOffersTheTexturesNameAndSavesIt)
{
    FakeLayer layer(list, 7);
    // Both names point at texture 7, so the dialog has two names to offer.
    list.textures = {{"first", 7}, {"second", 7}};
    layer.DeployColorTexture();
    Draw();
    ASSERT_TRUE(dialogOpen);
    // The first frame turns the pending request into the open popup and clears the request.
    EXPECT_FALSE(list.request);
    Draw();  // a new auto-sized window shows from its second frame

    const ImVec4 button = ImGui::GetStyle().Colors[ImGuiCol_Button];
    // The Save button is found by the style's button colour inside the dialog window.
    std::vector<ImRect> save = Rects("DeployTextureWindow", button);
    ASSERT_EQ(save.size(), 1u) << "one Save button";
    // The field holds "first"; Save gives the texture that name and drops
    // the last other name it had.
    ClickAndLeave(save[0].GetCenter());
    EXPECT_FALSE(dialogOpen);
    // "second" is gone because the texture now holds only the name that was saved.
    EXPECT_EQ(Names(list), "first=7 ");
    EXPECT_EQ(layer.deployTexture, "first");
}

TEST_F(DeployGUI, AnEmptyNameShowsNoSaveButton)
{
    FakeLayer layer(list, 7);
    layer.DeployColorTexture();
    Draw();
    Draw();
    ASSERT_TRUE(dialogOpen);
    const ImGuiStyle& style = ImGui::GetStyle();
    // With no name for texture 7 the field is empty, so only the frame background shows.
    EXPECT_EQ(Rects("DeployTextureWindow", style.Colors[ImGuiCol_FrameBg]).size(), 1u) << "the name field";
    EXPECT_TRUE(Rects("DeployTextureWindow", style.Colors[ImGuiCol_Button]).empty());
}

TEST_F(DeployGUI, TheDialogClosesWhenItsLayerGoes)
{
    auto layer = std::make_unique<FakeLayer>(list, 7);
    layer->DeployColorTexture();
    Draw();
    ASSERT_TRUE(dialogOpen);
    layer.reset();
    // Two frames after the layer is destroyed, the dialog has closed without saving anything.
    Draw();
    Draw();
    EXPECT_FALSE(dialogOpen);
    EXPECT_TRUE(list.textures.empty());
}

// Each row's del asks first about its own row: Cancel, Escape and the close
// button keep it, the question's Delete removes it, from the document too.
TEST_F(DeployGUI, EachRowsDeleteButtonDeletesItsOwnRowWhenAsked)
{
    // After a load every entry holds texture 0: the rows' labels are equal.
    list.Load(Parse(R"({"deployTextureList": ["a", "b", "c"]})"));
    FakeLayer layer(list, 0);
    layer.deployTexture = "b";
    list.window.open = true;
    Draw();
    // The delete buttons are found by their dark red colour, one per row.
    std::vector<ImRect> del = Rects("DeployTextureList", ImVec4(0.25f, 0, 0, 1));
    ASSERT_EQ(del.size(), 3u);
    // The three non-confirming replies leave row "b" in place, so del[1] stays on "b" until
    // Confirm removes it on the last pass.
    for (Reply reply : {Reply::Cancel, Reply::Escape, Reply::Close, Reply::Confirm}) {
        SCOPED_TRACE(ReplyName(reply));
        ClickAndLeave(del[1].GetCenter());
        EXPECT_EQ(Names(list), "a=0 b=0 c=0 ") << "one click";
        EXPECT_EQ(list.deletion.question, "Delete deployed texture \"b\"?");
        ASSERT_TRUE(Answer("Delete?", reply));
        Draw();
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 0) << "the question closed";
        EXPECT_TRUE(list.window.open) << "the list stays";
        // The layer's name is cleared only when the deletion is confirmed.
        EXPECT_EQ(layer.deployTexture, reply == Reply::Confirm ? "" : "b");
    }
    EXPECT_EQ(Names(list), "a=0 c=0 ");
    EXPECT_EQ(layer.deployTexture, "");
    jsonxx::Object saved;
    // Saving and reloading into a fresh list shows the deletion reaches the document as well.
    list.Save(saved);
    DeployTextures read;
    read.Load(saved);
    EXPECT_EQ(Names(read), "a=0 c=0 ");
}
