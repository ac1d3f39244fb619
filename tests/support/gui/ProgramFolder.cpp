/*
 * Fills a temporary folder with links and small stub files, then makes it the program folder. The
 * base class creates the folder before this constructor runs and deletes it after this destructor,
 * so the previous program folder is back in force before the files go. Deleting removes the links
 * themselves, not what they point to.
 */
#include "tests/support/gui/ProgramFolder.h"

#include "platform/base/ProgramDir.h"

#include <QtCore/QCoreApplication>

#include <filesystem>
#include <system_error>

namespace vireon::test {

namespace fs = std::filesystem;

CPrivateProgramFolder::CPrivateProgramFolder(Content content)
    : CTempFolder("program"), m_previous(GetProgramDir())
{
    std::error_code ec;
    const fs::path testFolder = QCoreApplication::applicationDirPath().toStdString();
    for (fs::directory_iterator it(testFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".so")
            fs::create_symlink(it->path(), Path(it->path().filename().string()), ec);
    // What ships beside the program (tips, templates, ground scenes) is reached as data/.
    if (fs::exists(testFolder / "data", ec))
        fs::create_symlink(fs::canonical(testFolder / "data", ec), Path("data"), ec);
    if (content == Content::kGalleries) {
        Put("Scenes/Hall.wrl", "#VRML V2.0 utf8\n");
        Put("Textures/Sample/Stone.bmp", "BM");
        Put("Pictures/Sunset.bmp", "BM");
        Put("Movies/Clip001.bmp", "BM");
        Put("Shapes/Sample/Arch.ctd", "");
        Put("Objects/Sample/Chair.vcd", "");
    }
    SetProgramDir(ProgramDir());
}

CPrivateProgramFolder::~CPrivateProgramFolder()
{
    SetProgramDir(m_previous);
}

std::string CPrivateProgramFolder::ProgramDir() const
{
    return Folder().string() + "/";
}

} // namespace vireon::test
