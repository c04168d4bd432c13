// mirview's entry point.
#include "app/startup.h"

int main(int argc, char** argv)
{
    return RunMirview(argc, argv);
}
