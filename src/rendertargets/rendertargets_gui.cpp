// The "RenderTargets" window and the texture viewers.

#include "rendertargets/rendertargets.h"

#include <GL/glew.h>
#include <cstdlib>
#include <imgui.h>

#include "data/widgets.h"
#include "log/strings.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// GUI
// ---------------------------------------------------------------------------

static const ImVec4 kHeaderColor(0.5f, 0.5f, 0.5f, 1.0f);
static const ImVec4 kBlack(0.0f, 0.0f, 0.0f, 1.0f);
static const ImVec4 kRefusedColor(1.0f, 0.4f, 0.4f, 1.0f);
// The combo shows kSampleNames[k] and stores kSampleChoices[k] for the chosen item k, so the two
// arrays must keep the same order and the count of four used by the loop and Combo below.
static const int kSampleChoices[] = {0, 2, 4, 8};
static const char* const kSampleNames[] = {"0", "2", "4", "8"};
// Menu labels are int(zoom * 100) with a percent sign, so 0.25 reads "25%"; levels below 1 shrink
// the window to the image, and the others centre it on the display.
static const float kZooms[] = {0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

// The row highlighted in the window.
static int gSelectedTarget = -1;

// Draws one open viewer; a target that is out of range or has no live framebuffer shows texture 0
// at size 0, so the window stays but is empty.
void RenderTargets::ViewerGUI(const std::string& key, TextureViewer& viewer)
{
    if (!viewer.window.open) return;
    RenderTarget* target = Get(viewer.target);
    // A framebuffer of a context that is gone names stale GL objects, so it counts as no target.
    if (target && !target->fbo.Live()) target = nullptr;
    GLuint texture = target ? target->fbo.color.id : 0;
    float width = target ? float(target->fbo.width) : 0.0f;
    float height = target ? float(target->fbo.height) : 0.0f;
    const ImVec2 display = ImGui::GetIO().DisplaySize;

    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kBlack);
    viewer.window.Draw(key, ImGuiWindowFlags_HorizontalScrollbar, [&] {
        // The texture coordinates run from (0,1) to (1,0), which flips the image vertically for
        // display.
        ImGui::Image(GUITexture(texture), ImVec2(width * viewer.zoom, height * viewer.zoom), ImVec2(0, 1),
                     ImVec2(1, 0));
        // Only a right click on this viewer, and a popup inside its own ID
        // scope, so one viewer's choice never changes another's zoom.
        if (ImGui::IsWindowHovered() && ImGui::GetIO().MouseDownDuration[1] == 0.0f)
            ImGui::OpenPopup("open_popup_zoom");
        if (ImGui::BeginPopup("open_popup_zoom")) {
            for (float zoom : kZooms) {
                std::string label = StringFormat("%d%%", int(zoom * 100.0f));
                if (!ImGui::MenuItem(label.c_str(), nullptr, viewer.zoom == zoom)) continue;
                viewer.zoom = zoom;
                if (zoom < 1.0f) {
                    // For example, a 1920x1080 image at 25% asks for a 512x305 window.
                    ImGui::SetWindowSize(key.c_str(), ImVec2(width * zoom + 32, height * zoom + 35));
                } else {
                    // The window moves to one eighth of the display and takes three quarters of
                    // it: on 1600x900 that is position 200,112.5 and size 1200x675.
                    ImGui::SetWindowPos(key.c_str(), ImVec2(display.x * 0.125f, display.y * 0.125f));
                    ImGui::SetWindowSize(key.c_str(), ImVec2(display.x * 0.75f, display.y * 0.75f));
                }
            }
            if (ImGui::MenuItem("Fit to Window"))
                ImGui::SetWindowSize(key.c_str(), ImVec2(width * viewer.zoom + 32, height * viewer.zoom + 35));
            ImGui::EndPopup();
        }
    });
    // Done after Draw, by title, so the window already exists on its first frame; the flag is then
    // cleared so later user resizing sticks.
    if (viewer.fitRequest) {
        ImGui::SetWindowSize(key.c_str(), ImVec2(width * viewer.zoom + 32, height * viewer.zoom + 35));
        viewer.fitRequest = false;
    }
    // This pop matches the push before Draw, so the style stack balances whether or not the window
    // drew its contents.
    ImGui::PopStyleColor();
}

void RenderTargets::GUI()
{
    // A new GL context makes every framebuffer of the list before any viewer or row reads a
    // texture name.
    if (generation != GLContextGeneration()) CreateAll();
    for (auto& entry : viewers) ViewerGUI(entry.first, entry.second);

    DrawWindow(0, [this] { Contents(); });
}

void RenderTargets::Contents()
{
    if (ImGui::Button("Create")) Append();

    // The size fields keep room for five digits and a sign beside their step
    // buttons, which would otherwise take all of a ninth of the window.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for "-00000" with its frame padding, two step buttons with their inner spacing, and
    // item spacing on both sides.
    const float sizeColumn = ImGui::CalcTextSize("-00000").x + 2 * style.FramePadding.x +
                             2 * (ImGui::GetFrameHeight() + style.ItemInnerSpacing.x) + 2 * style.ItemSpacing.x;
    const float widths[6] = {32, 32, sizeColumn, sizeColumn, 32, 32};
    // The first six columns get fixed widths by setting each next offset, e.g. seq 0 to 32 and id
    // 32 to 64; the last three share what is left.
    ImGui::Columns(9, "RenderTargetsTable", true);
    for (int column = 0; column < 6; column++)
        ImGui::SetColumnOffset(column + 1, ImGui::GetColumnOffset(column) + widths[column]);
    const char* headers[] = {"seq", "id", "width", "height", "C", "D", "samples", "mipmap", ""};
    const char* tooltips[] = {nullptr, nullptr, nullptr, nullptr, "color texture id", "depth texture id",
                              nullptr, nullptr, nullptr};
    for (int column = 0; column < 9; column++) {
        ImGui::TextColored(kHeaderColor, "%s", headers[column]);
        if (tooltips[column] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltips[column]);
        ImGui::NextColumn();
    }
    ImGui::Separator();

    for (unsigned int i = 0; i < targets.size(); i++) {
        RenderTarget& target = *targets[i];
        FBO& fbo = target.fbo;

        std::string label = StringFormat("%u", i);
        // The selection is a file static, shared by every RenderTargets window, and only
        // highlights the row.
        if (ImGui::Selectable(label.c_str(), gSelectedTarget == int(i))) gSelectedTarget = int(i);
        ImGui::NextColumn();

        ImGui::Text("%u", fbo.fbo);
        ImGui::NextColumn();

        // The fields show the size the document holds (a 0 as the Engine's
        // size it follows; a typed 0 follows it again), in red with the reason
        // when it has no framebuffer.
        int size[2] = {target.EffectiveWidth(), target.EffectiveHeight()};
        const char* sizeLabels[2] = {"##%u_width", "##%u_height"};
        const bool refused = !target.refusal.empty();
        for (int k = 0; k < 2; k++) {
            std::string id = StringFormat(sizeLabels[k], i);
            ImGui::PushItemWidth(-1);
            if (refused) ImGui::PushStyleColor(ImGuiCol_Text, kRefusedColor);
            if (ImGui::InputInt(id.c_str(), &size[k], 1, 100, ImGuiInputTextFlags_EnterReturnsTrue))
                SetSize(i, k == 0 ? size[0] : target.width, k == 1 ? size[1] : target.height);
            if (refused) {
                ImGui::PopStyleColor();
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("refused: %s\nthe document keeps %dx%d; no framebuffer is made",
                                      target.refusal.c_str(), target.width, target.height);
            }
            ImGui::PopItemWidth();
            ImGui::NextColumn();
        }

        std::string color = StringFormat("%u##%u_color", fbo.color.id, i);
        if (ImGui::Button(color.c_str())) OpenViewer(i);
        // Guards against a zero-size framebuffer; the preview is a quarter of the width and keeps
        // the aspect, e.g. 1280x720 gives 320x180.
        if (fbo.width > 0 && fbo.height > 0) {
            float w = fbo.width / 4.0f;
            GUITextureTooltip(fbo.color.id, ImVec2(w, w / (float(fbo.width) / float(fbo.height))));
        }
        ImGui::NextColumn();

        ImGui::Text("%u", fbo.depth.id);
        ImGui::NextColumn();

        // A stored count that is not offered shows the first item until one is chosen.
        int choice = 0;
        for (int k = 0; k < 4; k++)
            if (kSampleChoices[k] == target.samples) choice = k;
        std::string samples = StringFormat("##%u_samples", i);
        if (ImGui::Combo(samples.c_str(), &choice, kSampleNames, 4)) SetSamples(i, kSampleChoices[choice]);
        ImGui::NextColumn();

        bool mipmap = target.mipmap;
        std::string mip = StringFormat("##%u_mipmap", i);
        if (ImGui::Checkbox(mip.c_str(), &mipmap)) SetMipmap(i, mipmap);
        ImGui::NextColumn();

        std::string remove = StringFormat("del##%u_delete", i);
        if (ImGui::Button(remove.c_str()))
            deletion.Ask(std::to_string(i), StringFormat("Delete render target %u?", i), RemovalDetails(i));
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    // Removal waits until the row loop has ended, so targets never shift while rows are being
    // drawn; Remove returns false for an index that is out of range.
    if (deletion.Confirmed()) Remove(unsigned(std::strtoul(deletion.subject.c_str(), nullptr, 10)));
}
