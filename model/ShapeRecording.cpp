/*
 * Keeps one current recording of the shapes applied to a scene node and turns it into a new shape.
 * Each application appends transformed copies of its parts and then hands the new total to an undo
 * action, whose exchange moves the recorded count back and forth; the parts themselves stay put.
 * Stopping passes the recording to the installed saver, and the result decides whether it is
 * discarded or kept for another try.
 */
#include "model/ShapeRecording.h"

#include "model/ShapeApply.h"

#include <algorithm>
#include <utility>

namespace {

// The one recording, on the user-interface thread only.
std::unique_ptr<CShapeRecording> g_pRecording;
// Goes up with each start, so an undo action left from an ended recording cannot match a later
// one.
uint32_t g_nLastRecordingNumber = 0;

ShapeRecordingSaver& Saver()
{
    static ShapeRecordingSaver saver;
    return saver;
}

} // namespace

CShapeRecording::CShapeRecording(CSceneNode* target, bool single, uint32_t number)
    : m_target(target), m_bSingle(single), m_nNumber(number)
{
}

void CShapeRecording::AddShape(const CShapeDescription& description, const CVector3& scale, const CFrame& frame,
                               const ShapeApplyOptions& options, int extract)
{
    CSceneNode* target = m_target.Get();
    if (target == nullptr || (m_bSingle && m_nRecorded > 0) || description.m_parts.empty())
        return;
    // Entries left over from undone applications can never count again.
    m_parts.resize(static_cast<size_t>(m_nRecorded));
    // The options' texture name fills in only for parts that name none themselves.
    const bool texture = (options.flags & ShapeApplyOptions::kTexture) != 0;
    for (const CShapePart& source : description.m_parts) {
        auto part = std::make_unique<CShapePart>();
        part->Copy(source);
        if (extract)
            part->m_inverted = part->m_inverted ? 0 : 1;
        if (texture && part->m_texture.empty())
            part->m_texture = options.textureName;
        for (CVector3& v : part->m_vertices)
            v = TransformPoint(CVector3(scale.x * v.x, scale.y * v.y, scale.z * v.z), frame);
        m_parts.push_back(std::move(part));
    }
    if (m_bSingle)
        m_bStopPending = true;
    // The count changes through the action, not here. With 2 parts recorded and 3 added, the
    // action holds 5; its exchange sets the count to 5 and keeps 2, which undo puts back.
    AddUndoActionOf<CRecordingUndoAction>(target->GetLive() != 0, m_nNumber, static_cast<int>(m_parts.size()));
}

int CShapeRecording::ExchangeRecordedCount(int count)
{
    const int previous = m_nRecorded;
    // The limit keeps every counted index inside m_parts.
    m_nRecorded = std::clamp(count, 0, static_cast<int>(m_parts.size()));
    return previous;
}

std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> CShapeRecording::BuildShape(const std::string& name) const
{
    std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> shape;
    if (m_nRecorded <= 0)
        return shape;
    for (int i = 0; i < m_nRecorded; ++i)
        if (m_parts[static_cast<size_t>(i)]->m_vertices.empty())
            return shape;
    shape.reset(new CShapeDescription());
    shape->m_name = name;
    shape->m_parts.resize(static_cast<size_t>(m_nRecorded));
    for (int i = 0; i < m_nRecorded; ++i)
        shape->m_parts[static_cast<size_t>(i)].Copy(*m_parts[static_cast<size_t>(i)]);
    if (!shape->Normalize())
        shape.reset();
    return shape;
}

void CRecordingUndoAction::Exchange(bool)
{
    CShapeRecording* recording = GetShapeRecording();
    if (recording == nullptr || recording->GetNumber() != m_nRecording)
        return;
    // Swapping the two counts lets the same code serve undo and redo.
    m_nCount = recording->ExchangeRecordedCount(m_nCount);
}

void StartShapeRecording(CSceneNode* target, bool single)
{
    g_pRecording.reset();
    if (target == nullptr)
        return;
    g_pRecording = std::make_unique<CShapeRecording>(target, single, ++g_nLastRecordingNumber);
}

void CancelShapeRecording()
{
    g_pRecording.reset();
}

int StopShapeRecording()
{
    if (!g_pRecording)
        return 0;
    // Cleared before the save, so a recording kept after a failure no longer reports itself as
    // waiting to be stopped.
    g_pRecording->m_bStopPending = false;
    // The saver runs a modal dialog; the recording stays current until it returns, so an
    // undo action exchanged meanwhile still finds it.
    const ShapeRecordingSaver saver = Saver();
    // The saver is called through a local copy, so installing another one during the dialog does
    // not destroy the one running.
    const int result = saver ? saver(*g_pRecording) : 0;
    if (result < 0)
        return 0;
    g_pRecording.reset();
    return result;
}

int GetShapeRecordingState()
{
    if (!g_pRecording)
        return 0;
    return g_pRecording->GetRecordedCount() > 0 ? 2 : 1;
}

bool IsSingleShapeRecording()
{
    return g_pRecording && g_pRecording->IsSingle();
}

bool IsSingleShapeRecorded()
{
    return g_pRecording && g_pRecording->m_bStopPending;
}

CShapeRecording* GetShapeRecording()
{
    return g_pRecording.get();
}

ShapeRecordingSaver SetShapeRecordingSaver(ShapeRecordingSaver saver)
{
    return std::exchange(Saver(), std::move(saver));
}

bool IsShapeRecordingFor(const CSceneNode* node)
{
    // Without the null check, a null node would match a recording whose target has left the scene.
    return node != nullptr && g_pRecording && g_pRecording->GetTarget() == node;
}
