#pragma once

#include "tests/support/TempFolder.h"

#include <string>

namespace vireon::test {

// A private program folder for a test that builds the main frame, so that no test touches the
// gallery folders of the build's program folder: the render plug-ins and the data folder of the
// test program's folder are linked in, and, unless told otherwise, each gallery's folder holds one file (the
// categorised galleries in a category "Sample"). The program folder points here while the
// object lives and is restored afterwards.
class CPrivateProgramFolder : public CTempFolder {
public:
    enum class Content { kGalleries, kEmpty };
    explicit CPrivateProgramFolder(Content content = Content::kGalleries);
    ~CPrivateProgramFolder();

    // The folder as the program names it, ending with "/".
    std::string ProgramDir() const;

private:
    std::string m_previous;
};

} // namespace vireon::test
