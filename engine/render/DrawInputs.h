#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RenderTypes.h"
#include "engine/render/ShaderGlobals.h"

namespace Oradun::Engine::Render {

// A uniform a program declares (a sampler takes a texture).
struct ProgramInput {
    std::string name;
    bool sampler = false;
};

// What a draw feeds the program: for each input the draw's own value, else
// the global of that name; inputs neither sets are left out.
struct ResolvedInputs {
    std::vector<Uniform> uniforms;
    std::vector<TextureBinding> textures;  // texture unit = index
};
ResolvedInputs ResolveInputs(const std::vector<ProgramInput>& inputs, const DrawCall& draw,
                             const ShaderGlobals& globals);

// The uniforms a GLSL source declares ("uniform [precision] type name[;[]"),
// for the device that compiles nothing.
std::vector<ProgramInput> DeclaredUniforms(const std::string& source);

// The text put before a program's stage: the #version line (and precision
// lines for ES), then one "#define NAME" line per keyword.
std::string StagePreamble(ShaderDialect dialect, const std::vector<std::string>& defines);

// Checks shared by both devices; each throws RenderError naming the fault.
void CheckTextureDesc(const TextureDesc& desc, const RenderCaps& caps);
// A whole-texture upload: no bytes, or exactly the texture's.
void CheckTexturePixels(const TextureDesc& desc, size_t bytes);
// A sub-rect upload: a colour texture, rect inside it, bytes of exactly rect.
void CheckTextureUpdate(const TextureDesc& desc, const RectInt& rect, size_t bytes);
void CheckTargetDesc(const TargetDesc& desc, const RenderCaps& caps);
void CheckDrawShape(const DrawCall& draw);
// The buffer behind an id as the checks see it: its kind and size in bytes
// (throws RenderError for an unknown id).
using BufferLookup = std::function<std::pair<BufferKind, size_t>(BufferId)>;
// Throws when an attribute would read past its buffer's end (GL would read
// garbage or fault) or names no vertex buffer; lastVertex is the largest
// vertex the draw reads (-1 for none).
void CheckAttributeReads(const DrawCall& draw, int64_t lastVertex, const BufferLookup& buffer);

}  // namespace Oradun::Engine::Render
