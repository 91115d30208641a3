// A library that the stand-in needs and that lies beside it, so tests show that the binding finds
// a library's dependencies in the library's own folder.
extern "C" int standin_dependency_marker()
{
    return 1;
}
