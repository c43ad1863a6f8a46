/* Holds the Wine desktop open for the life of a test run.
 * Wine closes a desktop a moment after the last program on it ends, and the
 * next program starts a new one (explorer.exe /desktop) before its first
 * window: each start then costs 3 to 10 s (more once the session's RPC
 * service has gone), which a suite of a few hundred short GUI test programs
 * cannot afford. This program keeps one hidden window on the desktop until it
 * is killed (wineserver -k at the desktop's end).
 *   desktop-keeper.exe           prints KEEPING once its window exists */
#define UNICODE
#include <windows.h>
#include <stdio.h>

int main(void) {
  WNDCLASSW wc = {0};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(NULL);
  wc.lpszClassName = L"LumivexDesktopKeeper";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"desktop keeper", 0, 0, 0, 0, 0, NULL, NULL,
                              wc.hInstance, NULL);
  if (!window) {
    printf("FAILED %lu\n", GetLastError());
    return 1;
  }
  printf("KEEPING\n");
  fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
