; The Windows installer: a per-user installation (no administrator rights)
; into %LOCALAPPDATA%\Programs, where the program's base folder, which holds
; config.plist, stays writable for its user. Built by scripts/build-windows:
;   makensis -DLUMIVEX_VERSION=<x.y.z> -DLUMIVEX_STAGE=<folder> \
;            -DLUMIVEX_FILES=<files.nsh> -DLUMIVEX_SIZE_KB=<n> \
;            -DLUMIVEX_OUTFILE=<setup.exe> installer.nsi
; LUMIVEX_STAGE holds talvane.exe with Themes\ and Profiles\ beside it (the
; portable folder); LUMIVEX_FILES defines the macros lumivex_install_files
; and lumivex_uninstall_files, written from that folder, so that the
; uninstaller removes by name exactly what was installed and leaves what the
; user added (config.plist, own profiles, movies and snapshots kept there).
; /S installs or uninstalls silently.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef LUMIVEX_VERSION | LUMIVEX_STAGE | LUMIVEX_FILES | LUMIVEX_SIZE_KB | LUMIVEX_OUTFILE
  !error "scripts/build-windows passes LUMIVEX_VERSION, LUMIVEX_STAGE, LUMIVEX_FILES, LUMIVEX_SIZE_KB and LUMIVEX_OUTFILE"
!endif

!define PRODUCT "Lumivex Screen Recorder"
!define PUBLISHER "The Lumivex developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LumivexScreenRecorder"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include "MUI2.nsh"
!include "${LUMIVEX_FILES}"

Name "${PRODUCT}"
OutFile "${LUMIVEX_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${LUMIVEX_VERSION}"
VIProductVersion "${LUMIVEX_VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${LUMIVEX_VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${LUMIVEX_VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\talvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The program's base folder is its current directory at start: the finish
; page's "Start" runs it from the installation folder, as the shortcut does.
Function .onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

Section "Install"
  !insertmacro lumivex_install_files
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; CreateShortcut takes the working folder from the output path.
  SetOutPath "$INSTDIR"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\talvane.exe" "" "$INSTDIR\talvane.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${LUMIVEX_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\talvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${LUMIVEX_SIZE_KB}
SectionEnd

; Only the installed files by name, then their folders without /r: a folder
; the user put something into stays with it, and so does the base folder
; with config.plist.
Section "Uninstall"
  Delete "${SHORTCUT}"
  ; The program's own shortcut for starting with the session, made when the
  ; user turned that on: it would start nothing once the program is gone.
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  !insertmacro lumivex_uninstall_files
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
