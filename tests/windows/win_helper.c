/* What the Windows tests need another program for, under Wine:
 *   win_helper.exe post <class> <message-only: 0|1> <message> <wParam> <lParam>
 *       posts a message to the first window of that class (a message-only
 *       one with 1) and prints POSTED, or NOWINDOW
 *   win_helper.exe hotkey <modifiers> <virtual key> <seconds>
 *       holds the hot key (MOD_* flags) for that long and prints HELD, or
 *       REFUSED <error> when it cannot be had
 *   win_helper.exe run <command line>
 *       starts the command line as it stands (one argument: Wine would
 *       quote each word apart, which NSIS's _?= does not take), waits for
 *       it and prints EXIT <status>; its status is the helper's
 *   win_helper.exe hold <file> <seconds>
 *       keeps the file open for reading only, sharing nothing but reading
 *       (no program can write, delete or rename it meanwhile); HELD or
 *       NOFILE <error>
 * Numbers are decimal or 0x hexadecimal. Output is flushed line by line. */
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static unsigned long long Number(const wchar_t* text) { return wcstoull(text, NULL, 0); }

static void Say(const char* text, unsigned long error) {
  if (error)
    printf("%s %lu\n", text, error);
  else
    printf("%s\n", text);
  fflush(stdout);
}

static int Post(int argc, wchar_t** argv) {
  if (argc < 7) return 2;
  HWND parent = Number(argv[3]) ? HWND_MESSAGE : NULL;
  HWND window = FindWindowExW(parent, NULL, argv[2], NULL);
  if (!window) {
    Say("NOWINDOW", 0);
    return 1;
  }
  if (!PostMessageW(window, (UINT)Number(argv[4]), (WPARAM)Number(argv[5]),
                    (LPARAM)Number(argv[6]))) {
    Say("NOTPOSTED", GetLastError());
    return 1;
  }
  Say("POSTED", 0);
  return 0;
}

static void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    const DWORD now = GetTickCount();
    if ((LONG)(end - now) <= 0) return;
    MsgWaitForMultipleObjects(0, NULL, FALSE, end - now, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

static int HotKey(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  HWND window = CreateWindowW(L"STATIC", L"lumivex test hot key", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              NULL, GetModuleHandleW(NULL), NULL);
  if (!RegisterHotKey(window, 1, (UINT)Number(argv[2]), (UINT)Number(argv[3]))) {
    Say("REFUSED", GetLastError());
    return 1;
  }
  Say("HELD", 0);
  Pump((DWORD)Number(argv[4]) * 1000);
  return 0;
}

static int Hold(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    Say("NOFILE", GetLastError());
    return 1;
  }
  Say("HELD", 0);
  Sleep((DWORD)Number(argv[3]) * 1000);
  CloseHandle(file);
  return 0;
}

static int Run(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {0};
  if (!CreateProcessW(NULL, argv[2], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    Say("NOTSTARTED", GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  printf("EXIT %lu\n", (unsigned long)status);
  fflush(stdout);
  return (int)status;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  if (!wcscmp(argv[1], L"post")) return Post(argc, argv);
  if (!wcscmp(argv[1], L"hotkey")) return HotKey(argc, argv);
  if (!wcscmp(argv[1], L"hold")) return Hold(argc, argv);
  if (!wcscmp(argv[1], L"run")) return Run(argc, argv);
  return 2;
}
