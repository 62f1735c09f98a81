/* A shared library with no function of the library whose name it carries. */
int quillet_empty_library;
