// roboclient: prints what it is and which protocol and content it speaks.
#include <cstdio>

#include "app/Version.h"

int main() {
    std::printf("roboclient %s\n", Roboclient::kClientVersion);
    std::printf("protocol %s\n", Roboclient::kProtocolVersion);
    std::printf("content %s\n", Roboclient::kContentVersion);
    return 0;
}
