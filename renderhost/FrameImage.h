// A context's finished frame as a picture of its own, for a window that paints it on the
// user-interface thread while the render thread goes on drawing the next one.
#pragma once

class CRenderContext;
class QImage;

// Copies the context's last frame into image, top row first: 8-bit frames with the application
// palette as colour table, 16, 24 and 32-bit ones in their own formats. The image is remade when
// its size or format differ, and written in place otherwise (so an image shared with another
// thread must not be passed). False, and the image left alone, when the context has no usable
// frame.
bool CopyFrameImage(CRenderContext& context, QImage& image);
