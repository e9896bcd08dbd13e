#include "engine/render/Painter.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/GlInternal.hpp"
#include "engine/render/Picture.hpp"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace engine {

namespace {

const char* fontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* fontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Atlas sizes in pixels; text picks the smallest at least as large as it is drawn.
constexpr float fontSizes[] = {18, 36, 72};

const ImWchar glyphRanges[] = {
    0x0020, 0x00FF, // Latin-1
    0x0100, 0x017F, // Latin Extended-A
    0x2010, 0x205E, // punctuation (dashes, quotes, bullet, ellipsis)
    0x20A0, 0x20BF, // currency signs
    0x2190, 0x2199, // arrows
    0x2605, 0x2606, // stars
    0x2665, 0x2665, // heart
    0x2713, 0x2717, // check and cross marks
    0,
};

ImU32 colorOf(glm::vec4 c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

} // namespace

// The interface's fonts, rasterised apart from any ImGui context so that it can happen on
// a worker thread while the window and its GL context open.
struct FontSet {
    ImFontAtlas atlas;
    ImFont* regular[3] = {};
    ImFont* bold[3] = {};
};

struct Painter::Impl {
    std::unique_ptr<FontSet> fonts; // shared with the context, which does not own it
    GLuint fontTexture = 0;
    ImGuiContext* context = nullptr;
    Window* window = nullptr;
    ImDrawList* list = nullptr;  // the layer being added to
    ImDrawList* front = nullptr; // ImGui's own background list, drawn at the end
    std::unique_ptr<ImDrawList> back;
    bool backDrawn = false;
    std::map<std::string, GLuint, std::less<>> textures;
    std::map<std::string, bool, std::less<>> missing;

    ImFont* font(bool isBold, float pixels) const {
        ImFont* const* set = isBold ? fonts->bold : fonts->regular;
        for (int i = 0; i < 3; ++i)
            if (set[i] && (set[i]->FontSize >= pixels || i == 2))
                return set[i];
        return ImGui::GetFont();
    }

    // A picture and its smaller levels, made on a worker thread.
    struct Levels {
        const Picture* picture = nullptr;
        std::vector<Picture> smaller;
    };
    struct Pending {
        std::string name;
        GLuint texture = 0;
        std::future<Levels> levels;
    };
    std::vector<Pending> pending; // textures named this frame, filled before it is drawn

    // The texture for a picture. A new one gets its name at once and its pixels at the end
    // of the frame: the picture is made meanwhile on a worker thread, while the rest of the
    // interface is laid out and the 3D picture drawn (the first frame needs several).
    GLuint texture(std::string_view name) {
        if (auto it = textures.find(name); it != textures.end())
            return it->second;
        if (!PictureLibrary::contains(name)) {
            warnMissing(name);
            return 0;
        }
        GLuint t = 0;
        glGenTextures(1, &t);
        textures.emplace(std::string(name), t);
        auto make = [](std::string n) {
            Levels l;
            l.picture = PictureLibrary::find(n);
            if (l.picture && l.picture->width > 0 && l.picture->height > 0)
                l.smaller = mipLevels(*l.picture);
            return l;
        };
        // On this thread after all when no thread can be started.
        pending.push_back(
            {std::string(name), t,
             std::async(std::launch::async | std::launch::deferred, make, std::string(name))});
        return t;
    }

    void warnMissing(std::string_view name) {
        if (!missing.count(name)) {
            missing.emplace(std::string(name), true);
            Log::warning("no picture called \"" + std::string(name) + "\"");
        }
    }

    void uploadPending() {
        for (Pending& p : pending) {
            Levels l = p.levels.get();
            glBindTexture(GL_TEXTURE_2D, p.texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const Picture* pic = l.picture;
            if (!pic || pic->width <= 0 || pic->height <= 0) {
                // A made picture without pixels: drawn as its tint alone.
                warnMissing(p.name);
                const std::uint8_t white[4] = {255, 255, 255, 255};
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                continue;
            }
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic->width, pic->height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, pic->rgba.data());
            int level = 0;
            for (const Picture& m : l.smaller)
                glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, m.width, m.height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, m.rgba.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            GLint wrap = pic->tiles ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        }
        if (!pending.empty())
            glBindTexture(GL_TEXTURE_2D, 0);
        pending.clear();
    }

    bool createDeviceObjects();
};

// ImGui's OpenGL back end would upload the atlas at the first frame as RGBA: four times the
// bytes of its coverage, every colour white (16 MB that llvmpipe copies and tiles). Its
// shader and buffers are made here over a 1 x 1 stand-in atlas instead, and the real atlas
// goes up as one channel that samples as white with the coverage as alpha, which is what
// the RGBA form holds.
bool Painter::Impl::createDeviceObjects() {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas standIn;
    standIn.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
    standIn.TexPixelsRGBA32[0] = IM_COL32_WHITE;
    standIn.TexWidth = standIn.TexHeight = 1;
    io.Fonts = &standIn;
    const bool made = ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts = &fonts->atlas;
    if (!made)
        return false;

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    fonts->atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint whiteWithAlpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, whiteWithAlpha);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    fonts->atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(fontTexture)));
    return true;
}

struct PainterFonts {
    bool haveFiles = false;
    std::future<std::unique_ptr<FontSet>> building;
};

namespace {

std::unique_ptr<FontSet> buildFonts(bool haveFiles) {
    auto set = std::make_unique<FontSet>();
    if (haveFiles) {
        for (int i = 0; i < 3; ++i) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            set->regular[i] =
                set->atlas.AddFontFromFileTTF(fontRegular, fontSizes[i], &cfg, glyphRanges);
            set->bold[i] = set->atlas.AddFontFromFileTTF(fontBold, fontSizes[i], &cfg, glyphRanges);
        }
    } else {
        set->atlas.AddFontDefault();
    }
    // Rasterised here rather than at the first frame; uploaded as it comes (one channel).
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    set->atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    return set;
}

} // namespace

std::shared_ptr<PainterFonts> Painter::prepareFonts() {
    auto fonts = std::make_shared<PainterFonts>();
    fonts->haveFiles = std::filesystem::exists(fontRegular) && std::filesystem::exists(fontBold);
    // On this thread after all when no thread can be started.
    fonts->building =
        std::async(std::launch::async | std::launch::deferred, buildFonts, fonts->haveFiles);
    return fonts;
}

std::unique_ptr<Painter> Painter::create(Window& window, std::string& error,
                                         std::shared_ptr<PainterFonts> fonts) {
    if (!fonts)
        fonts = prepareFonts();
    if (!fonts->haveFiles)
        Log::warning(std::string("the DejaVu fonts are missing (") + fontRegular +
                     "); text uses ImGui's built-in font");
    std::unique_ptr<Painter> p(new Painter());
    p->impl_ = std::make_unique<Impl>();
    Impl& m = *p->impl_;
    m.window = &window;
    m.fonts = fonts->building.get();
    IMGUI_CHECKVERSION();
    m.context = ImGui::CreateContext(&m.fonts->atlas);
    ImGui::SetCurrentContext(m.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    if (!ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.glContext())) {
        error = "cannot start ImGui's SDL back end";
        ImGui::DestroyContext(m.context);
        m.context = nullptr;
        return nullptr;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330")) {
        error = "cannot start ImGui's OpenGL back end";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(m.context);
        m.context = nullptr;
        return nullptr;
    }
    if (!m.createDeviceObjects()) {
        error = "cannot make ImGui's OpenGL objects";
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(m.context);
        m.context = nullptr;
        return nullptr;
    }
    return p;
}

Painter::~Painter() {
    if (!impl_ || !impl_->context)
        return;
    ImGui::SetCurrentContext(impl_->context);
    for (auto& [name, t] : impl_->textures)
        glDeleteTextures(1, &t);
    glDeleteTextures(1, &impl_->fontTexture);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->context);
}

void Painter::observe(const void* sdlEvent) {
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
}

void Painter::beginFrame(glm::ivec2 size) {
    ImGui::SetCurrentContext(impl_->context);
    size_ = size;
    transform_ = glm::mat3(1);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // We draw in drawable pixels, whatever the window's point size.
    io.DisplaySize = ImVec2(float(size.x), float(size.y));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();
    impl_->front = impl_->list = ImGui::GetBackgroundDrawList();
    // Shapes are drawn in local coordinates and moved afterwards, so nothing may be cut
    // against the screen while they are made.
    impl_->front->PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    if (!impl_->back)
        impl_->back = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    ImDrawList& back = *impl_->back;
    back._ResetForNewFrame();
    back.PushTextureID(io.Fonts->TexID);
    back.PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    impl_->backDrawn = false;
}

void Painter::setLayer(Layer layer) {
    if (!impl_->front)
        return;
    if (layer == Layer::Front)
        impl_->list = impl_->front;
    else
        impl_->list = impl_->backDrawn ? nullptr : impl_->back.get();
}

bool Painter::hasBack() const {
    return impl_->front && !impl_->backDrawn && impl_->back->VtxBuffer.Size > 0;
}

void Painter::drawBack() {
    if (!hasBack())
        return;
    ImGui::SetCurrentContext(impl_->context);
    impl_->uploadPending();
    ImDrawList* back = impl_->back.get();
    back->PopClipRect();
    back->_PopUnusedDrawCmd();
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = &back;
    data.CmdListsCount = 1;
    data.TotalVtxCount = back->VtxBuffer.Size;
    data.TotalIdxCount = back->IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(float(size_.x), float(size_.y));
    data.FramebufferScale = ImVec2(1, 1);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    impl_->backDrawn = true;
    if (impl_->list == back)
        impl_->list = impl_->front;
}

void Painter::endFrame() {
    ImGui::SetCurrentContext(impl_->context);
    impl_->uploadPending();
    impl_->front->PopClipRect();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    impl_->list = impl_->front = nullptr;
}

// Vertices were written in local coordinates with y down; move them to the screen.
void Painter::finishShape(int firstVertex) {
    ImDrawList* dl = impl_->list;
    float h = float(size_.y);
    for (int i = firstVertex; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        glm::vec3 s = transform_ * glm::vec3(v.pos.x, -v.pos.y, 1);
        v.pos = ImVec2(s.x, h - s.y);
    }
}

void Painter::fillPolygon(std::span<const glm::vec2> points, glm::vec4 color, bool smooth) {
    if (!impl_->list || points.size() < 3)
        return;
    std::vector<ImVec2> pts;
    pts.reserve(points.size());
    for (glm::vec2 p : points)
        pts.emplace_back(p.x, -p.y);
    ImDrawList* dl = impl_->list;
    int first = dl->VtxBuffer.Size;
    ImDrawListFlags flags = dl->Flags;
    if (!smooth)
        dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    dl->AddConvexPolyFilled(pts.data(), int(pts.size()), colorOf(color));
    dl->Flags = flags;
    finishShape(first);
}

void Painter::fillPolygon(std::span<const glm::vec2> points, std::span<const glm::vec2> uvs,
                          std::string_view picture, glm::vec4 color) {
    if (!impl_->list || points.size() < 3)
        return;
    GLuint tex = impl_->texture(picture);
    if (!tex || uvs.size() != points.size()) {
        fillPolygon(points, color);
        return;
    }
    ImDrawList* dl = impl_->list;
    dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex)));
    int first = dl->VtxBuffer.Size;
    int n = int(points.size());
    dl->PrimReserve((n - 2) * 3, n);
    ImU32 col = colorOf(color);
    auto base = ImDrawIdx(dl->_VtxCurrentIdx);
    for (int i = 0; i < n; ++i) {
        glm::vec2 p = points[std::size_t(i)];
        glm::vec2 uv = uvs[std::size_t(i)];
        // Pictures are stored top row first; v counts up from the bottom.
        dl->PrimWriteVtx(ImVec2(p.x, -p.y), ImVec2(uv.x, 1 - uv.y), col);
    }
    for (int i = 1; i + 1 < n; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(ImDrawIdx(base + i));
        dl->PrimWriteIdx(ImDrawIdx(base + i + 1));
    }
    dl->PopTextureID();
    finishShape(first);
}

void Painter::fillRect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float rounding) {
    if (!impl_->list)
        return;
    int first = impl_->list->VtxBuffer.Size;
    impl_->list->AddRectFilled(ImVec2(min.x, -max.y), ImVec2(max.x, -min.y), colorOf(color),
                               rounding);
    finishShape(first);
}

void Painter::strokePolyline(std::span<const glm::vec2> points, glm::vec4 color, float thickness,
                             bool closed) {
    if (!impl_->list || points.size() < 2)
        return;
    std::vector<ImVec2> pts;
    for (glm::vec2 p : points)
        pts.emplace_back(p.x, -p.y);
    int first = impl_->list->VtxBuffer.Size;
    impl_->list->AddPolyline(pts.data(), int(pts.size()), colorOf(color),
                             closed ? ImDrawFlags_Closed : ImDrawFlags_None, thickness);
    finishShape(first);
}

void Painter::fillCircle(glm::vec2 centre, float radius, glm::vec4 color) {
    if (!impl_->list)
        return;
    int first = impl_->list->VtxBuffer.Size;
    impl_->list->AddCircleFilled(ImVec2(centre.x, -centre.y), radius, colorOf(color), 0);
    finishShape(first);
}

namespace {

struct Line {
    const char* begin;
    const char* end;
    float width;
};

std::vector<Line> layoutLines(const ImFont* font, float size, std::string_view text,
                              float wrapWidth) {
    std::vector<Line> lines;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    float scale = size / font->FontSize;
    while (p <= end) {
        const char* nl = std::find(p, end, '\n');
        const char* q = p;
        do {
            const char* lineEnd = nl;
            if (wrapWidth > 0) {
                lineEnd = font->CalcWordWrapPositionA(scale, q, nl, wrapWidth);
                if (lineEnd <= q) { // one word wider than the box: take one character
                    lineEnd = q + 1;
                    while (lineEnd < nl && (static_cast<unsigned char>(*lineEnd) & 0xC0) == 0x80)
                        ++lineEnd;
                }
                lineEnd = std::min(lineEnd, nl);
            }
            const char* trimmed = lineEnd;
            while (trimmed > q && (trimmed[-1] == ' ' || trimmed[-1] == '\r'))
                --trimmed;
            float w = font->CalcTextSizeA(size, FLT_MAX, 0, q, trimmed).x;
            lines.push_back({q, trimmed, w});
            q = lineEnd;
            while (q < nl && *q == ' ')
                ++q;
        } while (q < nl);
        if (nl == end)
            break;
        p = nl + 1;
    }
    return lines;
}

} // namespace

void Painter::text(std::string_view text, glm::vec2 min, glm::vec2 max, const TextStyle& style) {
    if (!impl_->list || text.empty() || style.size <= 0)
        return;
    float scale = std::sqrt(std::abs(glm::determinant(glm::mat2(transform_))));
    ImFont* font = impl_->font(style.bold, style.size * scale);
    float boxW = max.x - min.x, boxH = max.y - min.y;
    auto lines = layoutLines(font, style.size, text, style.wrap ? std::max(1.0f, boxW) : 0);
    float lineH = style.size * style.lineSpacing;
    float totalH = lineH * float(lines.size() - 1) + style.size;
    // Local y-down layout: the box's top is at -max.y.
    float top = -max.y + (boxH - totalH) * (1 - style.align.y);
    ImU32 col = colorOf(style.color);
    int first = impl_->list->VtxBuffer.Size;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.begin == l.end)
            continue;
        float x = min.x + (boxW - l.width) * style.align.x;
        impl_->list->AddText(font, style.size, ImVec2(x, top + lineH * float(i)), col, l.begin,
                             l.end);
    }
    finishShape(first);
}

glm::vec2 Painter::measureText(std::string_view text, float size, bool bold,
                               float wrapWidth) const {
    if (!impl_ || text.empty())
        return {0, 0};
    ImGui::SetCurrentContext(impl_->context);
    const ImFont* font = impl_->font(bold, size);
    auto lines = layoutLines(font, size, text, wrapWidth);
    float w = 0;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    return {w, size * float(lines.size())};
}

} // namespace engine
