/* Docks a throw-away tray icon for a few seconds, then removes it and ends.
 * The first icon that a fresh Wine session docks into the X tray host stays
 * blank and takes no clicks; the Wine desktop (wine-desktop.sh) sacrifices
 * this one so that the program's icon is not the first. (Later icons still
 * come up blank now and then: the tests dock those again, see
 * wine_redock_tray_icons.)
 *   tray-warmup.exe <seconds>    prints DOCKED after adding the icon */
#define UNICODE
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

static void CALLBACK Done(HWND window, UINT message, UINT_PTR id, DWORD time) {
  (void)window; (void)message; (void)id; (void)time;
  PostQuitMessage(0);
}

int main(int argc, char** argv) {
  int seconds = argc > 1 ? atoi(argv[1]) : 3;
  WNDCLASSW wc = {0};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(NULL);
  wc.lpszClassName = L"LumivexTrayWarmup";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"tray warm-up", 0, 0, 0, 0, 0, NULL, NULL,
                              wc.hInstance, NULL);
  NOTIFYICONDATAW icon = {0};
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = 1;
  icon.uFlags = NIF_ICON | NIF_TIP;
  icon.hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
  lstrcpyW(icon.szTip, L"warm-up");
  if (!window || !Shell_NotifyIconW(NIM_ADD, &icon)) {
    printf("FAILED %lu\n", GetLastError());
    return 1;
  }
  printf("DOCKED\n");
  fflush(stdout);
  SetTimer(NULL, 0, (UINT)seconds * 1000, Done);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  Shell_NotifyIconW(NIM_DELETE, &icon);
  return 0;
}
