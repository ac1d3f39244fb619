#include "model/ShapeApply.h"

#include "model/ModelStrings.h"
#include "model/SceneNode.h"
#include "model/ShapeMesh.h"
#include "model/ShapeRecording.h"
#include "model/UndoManager.h"
#include "platform/base/UserException.h"

ToolTilingSettings& GetToolTilingSettings()
{
    static ToolTilingSettings settings;
    return settings;
}

std::recursive_mutex& ShapeOpLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// Decorates a built mesh as the options ask, for a part applied in the given mode.
void DecorateMesh(CShapeMesh& mesh, CShapePart& part, const ShapeApplyOptions& options, int mode, bool record)
{
    const uint32_t flags = options.flags;
    if (flags & ShapeApplyOptions::kRandomColors)
        mesh.RandomFaceColors();
    if (flags & ShapeApplyOptions::kShade) {
        // Extracted faces end up reversed, so they are shaded for the opposite light.
        const CVector3 light = mode == 1 ? options.light * -1.0 : options.light;
        mesh.ShadeFaces(light, options.low, options.high);
    }
    // A texture that cannot be acquired leaves the part untextured; the application goes on.
    if ((flags & ShapeApplyOptions::kPartTexture) && !part.m_texture.empty()) {
        mesh.SpreadPartTexture(part.m_texture, part.m_texCoords);
    } else if ((flags & ShapeApplyOptions::kTexture) && !options.textureName.empty()) {
        const ToolTilingSettings& tiling = GetToolTilingSettings();
        const CTexCoord start = (flags & ShapeApplyOptions::kStart) ? options.start : CTexCoord{0, 0};
        const CTexCoord first = (flags & ShapeApplyOptions::kFirstPoint)
                                    ? options.firstPoint
                                    : CTexCoord{static_cast<float>(tiling.toolTileSmpt), 0};
        const CTexCoord second = (flags & ShapeApplyOptions::kSecondPoint)
                                     ? options.secondPoint
                                     : CTexCoord{0, static_cast<float>(tiling.toolTileTmpt)};
        std::span<CTexCoord> recorded;
        if (record) {
            if (part.m_texCoords.empty())
                part.m_texCoords.resize(part.m_faces.size() + 2);
            recorded = part.m_texCoords;
        }
        mesh.SpreadTexture(options.textureName, &start, &first, &second, recorded);
    }
    if (flags & ShapeApplyOptions::kMask)
        mesh.SetMask(options.mask);
}

} // namespace

int CShapeDescription::ApplyToNode(CSceneNode* node, const CVector3& scale, const CFrame& frame,
                                   const ShapeApplyOptions& options, int extract)
{
    if (m_parts.empty() || !node)
        return 0;
    // Cut and Copy collect with the first part only. Applying later parts to the scene as
    // plain adds or extracts would make a Copy change the scene and a Cut put solid blocks
    // back, so a shape of more than one part is refused before anything changes.
    const bool collect = (options.flags & ShapeApplyOptions::kCollect) && options.collector;
    if (collect && m_parts.size() > 1)
        return 0;

    std::lock_guard lock(ShapeOpLock());
    CUndoManager* manager = node->GetLive() ? GetCurrentUndoManager() : nullptr;
    const bool record = !(options.flags & ShapeApplyOptions::kCollect) && IsShapeRecordingFor(node);
    bool openResult = false;
    auto apply = [&](bool checkInputs) {
        if (manager)
            manager->BeginGroup(extract ? kStringExtractingShape : kStringAddingShape);
        try {
            bool changed = false;
            for (CShapePart& part : m_parts) {
                const int mode = (extract != 0) != (part.m_inverted != 0) ? 1 : 0;
                CShapeMesh mesh;
                if (!mesh.Build(part, scale, frame))
                    throw CUserException("the shape part is not a closed convex solid");
                DecorateMesh(mesh, part, options, mode, record);
                mesh.SetCheckInputShells(checkInputs);
                const int result = collect ? mesh.ClipSceneBySolidCollect(node, options.collector, mode)
                                           : mesh.ClipSceneBySolid(node, mode);
                if (!result) {
                    openResult = mesh.OpenResult();
                    throw CUserException("the solid operation failed");
                }
                changed = changed || mesh.ChangedScene();
            }
            // The recording copies the parts with the texture coordinates spread for it; an
            // application that changed nothing leaves no undo step, so it is not recorded.
            if (record && (changed || !manager))
                if (CShapeRecording* recording = GetShapeRecording())
                    recording->AddShape(*this, scale, frame, options, extract);
            // Texture coordinates made for a recording are dropped again from parts that have
            // no texture of their own.
            if (options.flags & ShapeApplyOptions::kTexture)
                for (CShapePart& part : m_parts)
                    if (part.m_texture.empty())
                        part.m_texCoords.clear();
            // Edits that cancel out (a hole inserted and the face emitted as it was) leave no
            // undo step: the group is dropped, its actions undone back to the same scene.
            if (manager) {
                if (changed)
                    manager->EndGroup();
                else
                    manager->AbortGroup();
            }
            return 1;
        } catch (...) {
            // The user exception of a failed part, and anything an edit throws: the group's
            // actions are undone and dropped.
            if (manager)
                manager->AbortGroup();
            return 0;
        }
    };
    // On a live node the first attempt takes the solids it touches for closed and checks only
    // its results; a result left open may come from an open input, so the application is
    // made again (its group undone first) checking each solid as it was. A node that is not
    // live cannot be put back, so it is checked that way at once.
    if (!manager)
        return apply(true);
    const int first = apply(false);
    if (first || !openResult)
        return first;
    return apply(true);
}
