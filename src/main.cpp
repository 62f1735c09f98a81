#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "Quillet: the phrase manager window is not part of this build yet; exiting.\n");
    return 0;
}
