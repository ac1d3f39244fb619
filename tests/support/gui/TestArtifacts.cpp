/*
 * Creates the artifact folder on demand, because QImage::save does not, and prints the path only
 * once the PNG is written.
 */
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QDir>
#include <QtGui/QImage>

#include <iostream>

QString WriteTestArtifact(const QImage& image, const QString& fileName)
{
    const QString folder = QStringLiteral(VIREON_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(fileName);
    if (!image.save(path, "PNG"))
        return {};
    std::cout << "wrote " << path.toStdString() << '\n';
    return path;
}
