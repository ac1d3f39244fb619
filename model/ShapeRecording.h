#pragma once

#include "model/Geometry.h"
#include "model/SceneNode.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ShapeApplyOptions;

// Shape recording: while a recording exists for a scene node, every shape added to that node or
// extracted from it is copied, already scaled and placed in the node's coordinates, into the
// recording. The recording follows undo and redo of those applications. One recording exists
// at a time, on the user-interface thread only.
class CShapeRecording {
public:
    CShapeRecording(CSceneNode* target, bool single, uint32_t number);
    CShapeRecording(const CShapeRecording&) = delete;
    CShapeRecording& operator=(const CShapeRecording&) = delete;

    // Records one application of description to the target: its parts, scaled, placed by
    // frame, inverted when extracted and given the options' texture name where they have none.
    // The recorded count moves through an undo action, so the application's group undoes and
    // redoes the recording with it. A single recording that has its shape records nothing more.
    // Call inside the application's open undo group, after every part was applied.
    void AddShape(const CShapeDescription& description, const CVector3& scale, const CFrame& frame,
                  const ShapeApplyOptions& options, int extract);

    // The recorded parts as one normalised composite shape named name, default scale the size
    // of the composition, keep 0. Null when nothing is recorded, a recorded part has no
    // vertices, or the composition has no extent on some axis.
    std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> BuildShape(const std::string& name) const;

    int GetRecordedCount() const { return m_nRecorded; }
    // The recorded parts (the first GetRecordedCount entries).
    const CShapePart& GetPart(int index) const { return *m_parts[static_cast<size_t>(index)]; }
    CSceneNode* GetTarget() const { return m_target.Get(); }
    bool IsSingle() const { return m_bSingle; }
    uint32_t GetNumber() const { return m_nNumber; }

    // Sets the recorded count (limited to the parts held) and returns the previous one; the
    // undo action's half of the exchange.
    int ExchangeRecordedCount(int count);

private:
    friend bool IsSingleShapeRecorded();
    friend int StopShapeRecording();

    std::vector<std::unique_ptr<CShapePart>> m_parts;
    // Null once the target leaves the scene, so that nothing more is recorded and a new node
    // at the same address is never taken for it.
    CWatchedNodePtr<CSceneNode> m_target;
    // Leading entries of m_parts that count; those beyond were left by undone applications
    // and are freed when the next application is recorded.
    int m_nRecorded = 0;
    bool m_bSingle = false;
    // A single recording has recorded its shape and waits for the stop.
    bool m_bStopPending = false;
    uint32_t m_nNumber = 0;
};

// Discards any current recording and starts a new, empty one for target (null: none starts).
// A single recording stops after its first recorded application.
void StartShapeRecording(CSceneNode* target, bool single);
// Discards the current recording, if any, without saving.
void CancelShapeRecording();
// Saves the current recording through the installed saver and ends it; answers the save's
// result (1 saved). Without a recording or a saver, 0 (the recording is discarded). When the
// saver reports a failure (a negative result: no gallery folder, or the write failed) the
// recording is kept, so the user can put things right and stop again; the answer is then 0.
int StopShapeRecording();
// 0 not recording, 1 recording with nothing recorded, 2 recording with recorded parts.
int GetShapeRecordingState();
// Whether the current recording is a single one.
bool IsSingleShapeRecording();
// Whether a single recording has recorded its shape and waits to be stopped. The plan's Add
// and Extract handlers stop it once ApplyToNode has returned and the node's lock is released,
// so that the Save Shape dialog never runs under a lock or inside an open undo group.
bool IsSingleShapeRecorded();
// The current recording; null when none.
CShapeRecording* GetShapeRecording();

// The recording's save: 1 saved, 0 nothing saved (cancelled, nothing recorded), negative when
// the save failed and the recording should be kept. Installed by the application at start-up,
// because saving opens a dialog. Returns the previous saver.
using ShapeRecordingSaver = std::function<int(const CShapeRecording&)>;
ShapeRecordingSaver SetShapeRecordingSaver(ShapeRecordingSaver saver);

// Holds the count of one recorded application. Its Exchange touches only the recording that
// made it: once that recording has ended, undoing or redoing the application leaves any later
// recording alone.
class CRecordingUndoAction final : public CUndoAction {
public:
    CRecordingUndoAction(uint32_t recording, int count) : m_nRecording(recording), m_nCount(count) {}
    void Exchange(bool keep) override;

private:
    uint32_t m_nRecording;
    int m_nCount;
};
