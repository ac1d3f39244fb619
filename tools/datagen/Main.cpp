/*
 * Takes exactly one argument, the data folder, and exits with 0 on success, 1 when writing fails
 * and 2 on wrong usage.
 */
#include "tools/datagen/DataGen.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vireon_datagen <data folder>\n");
        return 2;
    }
    if (!WriteStarterContent(argv[1])) {
        std::fprintf(stderr, "vireon_datagen: could not write the content into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
