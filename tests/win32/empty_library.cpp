// A library that loads but has none of the password entries.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI MirvaneUnrelatedEntry()
{
    return 0;
}
