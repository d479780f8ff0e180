// Takes the single-instance name given as its argument and ends as the program's entry point
// does: -1 when another process holds the name, 0 when it took it, 1 when it failed.
#include "platform/single_instance.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: single_instance_probe <name>\n");
        return 1;
    }
    const platform::SingleInstanceResult result = platform::acquireSingleInstance(argv[1]);
    switch (result.status) {
    case platform::SingleInstanceResult::Status::acquired:
        return 0;
    case platform::SingleInstanceResult::Status::alreadyRunning:
        return -1;
    case platform::SingleInstanceResult::Status::failed:
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    return 1;
}
