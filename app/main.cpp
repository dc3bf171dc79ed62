// The KR7 application. The measuring application is not built yet: the
// program tells its version and what it cannot do yet.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kr7 %s\n", KR7_VERSION);
            return 0;
        }
    }
    std::printf("kr7 %s\n", KR7_VERSION);
    std::printf("The measuring application is not available yet: this build holds the platform layer,\n"
                "the logger and the worker threads only. It cannot measure, show pages or open projects.\n");
    return 0;
}
