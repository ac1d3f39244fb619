// Do-nothing interface objects: the host's stand-ins for objects a plug-in does not make.
#pragma once

#include "libs/render/RenderPlugin.h"

// A new do-nothing object of the id (count 1) whose operations take their arguments and do
// nothing, or null for the renderer (which has no stand-in) and for unknown ids.
CPluginObject* CreateDefaultRenderObject(int id);
