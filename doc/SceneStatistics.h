#pragma once

#include "model/TextureCache.h"

#include <cstdint>
#include <set>

class CKvaDoc;
class CSceneNode;
class QTreeWidget;

// The counts the statistics show for a subtree.
struct SceneStatistics {
    uint32_t subobjects = 0;
    uint32_t faces = 0;
    uint32_t holes = 0;
    uint32_t vertices = 0;
    uint32_t pictures = 0;
    uint32_t movies = 0;
    uint32_t cameras = 0;
    uint32_t sounds = 0;
    uint32_t links = 0;
    std::set<TextureHandle> textures;  // the distinct face textures
};

// Counts the subtree of node: groups and objects are descended into; an object counts one
// subobject (not the node itself), its sound and its link; a picture counts a picture, or a
// movie when it has several frames, with its sound and link, and nothing below it; a face set
// counts faces, holes, the vertices of every contour and its distinct textures; a camera
// counts one camera. The faces of a large subtree are counted on several threads (the tree is
// only read; the caller must keep it from changing until the count returns).
SceneStatistics CountSceneStatistics(const CSceneNode* node);
// The same count with the faces counted on up to threads threads, at most 8 (1: on the
// calling thread alone), whatever the subtree's size. The counts do not depend on the number
// of threads.
SceneStatistics CountSceneStatistics(const CSceneNode* node, unsigned threads);

// Fills a report list (two columns "Category" and "Value", two thirds and one third of the
// list's width) with the 14 rows of the statistics of node; the document gives the scene's
// title. Loaded textures asks the installed texture loader for each texture's state.
void FillStatistics(QTreeWidget* list, CSceneNode* node, CKvaDoc* document);
