#pragma once

#include <string_view>

#include "libs/sceneio/SceneIo.h"

class CVrmlFileSource;

// SIOReadScene's read path over bytes already in memory (the fuzz targets and tests use it);
// path names the file for messages and is the base of relative references.
int SIOReadSceneFromMemory(CSceneNode* node, std::string_view data, const char* path, SceneParseCallback callback);
// The same with Inline and EXTERNPROTO files taken from files rather than the disk.
int SIOReadSceneFromMemory(CSceneNode* node, std::string_view data, const char* path, SceneParseCallback callback,
                           CVrmlFileSource& files);
