// Takes the place of the updater program in tests: writes its arguments, one a line, to the file named
// by BRIMLO_UPDATER_RECORD, then ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* recordPath = std::getenv("BRIMLO_UPDATER_RECORD");
    if (!recordPath) {
        return 2;
    }
    std::FILE* record = std::fopen(recordPath, "w");
    if (!record) {
        return 3;
    }
    for (int i = 1; i < argc; ++i) {
        std::fprintf(record, "%s\n", argv[i]);
    }
    return std::fclose(record) == 0 ? 0 : 4;
}
