#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/TextureSearchFolders.h"

// Resolves a texture name, as written in a scene, a shape description or a dropped file path,
// to an image file. Both '\' and '/' separate components; the result uses '/' and is the file's
// name as it stands on disk. Components are matched ignoring case where the exact name is
// missing (CNoCasePathLookup), so names written on Windows find their files.
//
// - A name containing "//" (a URL, or a path written so) or an empty name is accepted unchanged.
// - A leading "../" (one or more) is taken against the folder of the base path.
// - A drive-letter path ("X:\...") never names a file here: it loses its "X:\" and is searched
//   as a relative path.
// - An absolute path is tried as given, then with the image extensions; failing both, it loses
//   its leading "/" and is searched as a relative path.
// - A relative path is tried in each search folder in turn: the working and then the media
//   folder of each existing gallery bar (Textures, Pictures, Movies), the base path's folder,
//   the program folder. In one folder the whole path is tried first, then the path without its
//   first component, and so on down to the file name alone; each candidate only under the image
//   extensions ".bmp", ".gif", ".jpg", ".tif", ".pcx", in that order, replacing its own
//   extension (the last '.' of the file name), and only when the candidate's folder exists.
//
// True when path now names an existing file (path is replaced by it) or was accepted unchanged;
// false leaves path as it was.
bool ResolveTextureFile(std::string& path, std::optional<std::string_view> basePath,
                        const CTextureSearchFolders::Snapshot& folders);
