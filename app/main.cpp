#include <cstdio>
#include <cstring>

#ifndef KX_VERSION
#define KX_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kxplayer %s\n", KX_VERSION);
        return 0;
    }
    std::printf("[DARidevi] - [kxplayer] starting %s\n", KX_VERSION);
    std::printf("[DARidevi] - [kxplayer] no game to play yet\n");
    return 0;
}
