// The entry function of each Windows DLL.  On process attach it tells the
// loader not to call it for thread attach and detach, and does nothing
// else: the libraries have no other initialisation and no clean-up.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    static_cast<void>(reserved);
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}
#endif
