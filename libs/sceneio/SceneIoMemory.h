#pragma once

#include <string_view>

#include "libs/sceneio/SceneIo.h"

// SIOReadScene's read path over bytes already in memory (the fuzz targets and tests use it);
// path names the file for messages and is the base of relative references.
int SIOReadSceneFromMemory(CSceneNode* node, std::string_view data, const char* path, SceneParseCallback callback);
