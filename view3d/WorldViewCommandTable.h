#pragma once

// The entries of the 3D view's command table for the commands of WorldViewCommands.cpp, kept
// beside their handlers so that the view's own table stays short.
#define WORLD_VIEW_COMMAND_ENTRIES                                                              \
    ON_COMMAND(ID_CAMERA_DUPLICATE, OnCameraDuplicate)                                           \
    ON_COMMAND(ID_CAMERA_RENAME, OnCameraRename)                                                 \
    ON_UPDATE_COMMAND_UI(ID_CAMERA_RENAME, OnUpdateCameraActive)                                 \
    ON_COMMAND(ID_CAMERA_DELETE, OnCameraDelete)                                                 \
    ON_UPDATE_COMMAND_UI(ID_CAMERA_DELETE, OnUpdateCameraActive)                                 \
    ON_COMMAND(ID_WORLD_HIDE, OnHide)                                                            \
    ON_COMMAND(ID_CAMERA_PROPERTIES, OnProperties)                                               \
    ON_COMMAND(ID_FACE_GO_TO, OnFaceGoTo)                                                        \
    ON_COMMAND(ID_FACE_GO_TO_OBJECT, OnFaceGoToObject)                                           \
    ON_UPDATE_COMMAND_UI(ID_FACE_GO_TO_OBJECT, OnUpdateFaceObject)                               \
    ON_COMMAND(ID_FACE_EDIT, OnFaceEdit)                                                         \
    ON_UPDATE_COMMAND_UI(ID_FACE_EDIT, OnUpdateFaceEdit)                                         \
    ON_COMMAND(ID_FACE_CUT, OnFaceCut)                                                           \
    ON_UPDATE_COMMAND_UI(ID_FACE_CUT, OnUpdateFaceCutCopy)                                       \
    ON_COMMAND(ID_FACE_COPY, OnFaceCopy)                                                         \
    ON_UPDATE_COMMAND_UI(ID_FACE_COPY, OnUpdateFaceCutCopy)                                      \
    ON_COMMAND(ID_FACE_PASTE, OnFacePaste)                                                       \
    ON_UPDATE_COMMAND_UI(ID_FACE_PASTE, OnUpdateFacePaste)                                       \
    ON_COMMAND(ID_FACE_MAP_TEXTURE, OnFaceMapTexture)                                            \
    ON_COMMAND(ID_FACE_EDIT_TEXTURE, OnFaceEditTexture)                                          \
    ON_UPDATE_COMMAND_UI(ID_FACE_EDIT_TEXTURE, OnUpdateFaceEditTexture)                          \
    ON_COMMAND(ID_FACE_SET_DEFAULT_HEIGHT, OnFaceSetDefaultHeight)                               \
    ON_COMMAND(ID_PICTURE_DELETE, OnPictureDelete)                                               \
    ON_COMMAND(ID_PICTURE_LINK_URL, OnPictureLinkUrl)                                            \
    ON_UPDATE_COMMAND_UI(ID_PICTURE_LINK_URL, OnUpdatePicturePicked)                             \
    ON_COMMAND(ID_PICTURE_REMOVE_URL, OnPictureRemoveUrl)                                        \
    ON_UPDATE_COMMAND_UI(ID_PICTURE_REMOVE_URL, OnUpdatePictureRemoveUrl)                        \
    ON_COMMAND_RANGE(ID_PICTURE_PLAY_FORWARD, ID_PICTURE_PLAY_PINGPONG, OnPicturePlayOrder)      \
    ON_UPDATE_COMMAND_UI_RANGE(ID_PICTURE_PLAY_FORWARD, ID_PICTURE_PLAY_PINGPONG, OnUpdatePicturePlayOrder) \
    ON_COMMAND(ID_PICTURE_ATTACH_SOUND, OnPictureAttachSound)                                    \
    ON_UPDATE_COMMAND_UI(ID_PICTURE_ATTACH_SOUND, OnUpdatePicturePicked)                         \
    ON_COMMAND(ID_PICTURE_PLAY_SOUND, OnPicturePlaySound)                                        \
    ON_UPDATE_COMMAND_UI(ID_PICTURE_PLAY_SOUND, OnUpdatePictureSound)                            \
    ON_COMMAND(ID_PICTURE_DETACH_SOUND, OnPictureDetachSound)                                    \
    ON_UPDATE_COMMAND_UI(ID_PICTURE_DETACH_SOUND, OnUpdatePictureSound)                          \
    ON_COMMAND(ID_PICTURE_PIN, OnPicturePin)                                                     \
    ON_UPDATE_COMMAND_UI(ID_PICTURE_PIN, OnUpdatePicturePin)                                     \
    ON_COMMAND(ID_WORLD_SPREAD, OnSpread)                                                        \
    ON_UPDATE_COMMAND_UI(ID_WORLD_SPREAD, OnUpdateSpread)                                        \
    ON_COMMAND(ID_WORLD_FILL, OnFill)                                                            \
    ON_UPDATE_COMMAND_UI(ID_WORLD_FILL, OnUpdateFill)
