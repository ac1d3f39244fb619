#pragma once

#include <QtCore/QString>

class QImage;

// Writes the picture as a PNG into the build tree's test-artifacts folder (build/test/
// test-artifacts/) and answers its path; an empty path when it could not be written.
QString WriteTestArtifact(const QImage& image, const QString& fileName);
