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
; Profiles\profiles.cfg is not among them: the user may have changed it,
; and a changed one is kept (see InstallProfiles).
; /S installs or uninstalls silently.
;
; A running copy of the installed program holds talvane.exe: before any
; file is touched it is asked to quit (talvane.exe --quit, which finishes a
; take as Quit does) and the installer waits until talvane.exe can be
; replaced. When it cannot, nothing is changed and the installer or
; uninstaller fails loudly: a message, and status 2 with /S.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef LUMIVEX_VERSION | LUMIVEX_STAGE | LUMIVEX_FILES | LUMIVEX_SIZE_KB | LUMIVEX_OUTFILE
  !error "scripts/build-windows passes LUMIVEX_VERSION, LUMIVEX_STAGE, LUMIVEX_FILES, LUMIVEX_SIZE_KB and LUMIVEX_OUTFILE"
!endif

; With LUMIVEX_SIGN (scripts/windows/sign, given by scripts/build-windows
; when a certificate is set up) the uninstaller is signed before it goes
; into the installer, and the installer once it is written.
!ifdef LUMIVEX_SIGN
  !uninstfinalize '"${LUMIVEX_SIGN}" "%1"' = 0
  !finalize '"${LUMIVEX_SIGN}" "%1"' = 0
!endif

!define PRODUCT "Lumivex Screen Recorder"
!define PUBLISHER "The Lumivex developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LumivexScreenRecorder"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${LUMIVEX_FILES}"

; How long a running copy gets to quit (a take's MP4 file is rewritten at
; its end: seconds for an hour's take), in half seconds.
!define QUIT_WAIT_STEPS 90
; File errors are never skipped: a file that cannot be written ends the
; installation instead of leaving the old one in place unsaid.
AllowSkipFiles off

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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; ---- a running copy ----

; ProgramFileFree: $0 is 1 when $INSTDIR\talvane.exe is missing or can be
; written (no running program maps it), else 0.
!macro ProgramFileFree un
Function ${un}ProgramFileFree
  StrCpy $0 1
  IfFileExists "$INSTDIR\talvane.exe" 0 free
  ClearErrors
  FileOpen $9 "$INSTDIR\talvane.exe" a
  IfErrors busy
  FileClose $9
  Goto free
busy:
  StrCpy $0 0
free:
FunctionEnd
!macroend
!insertmacro ProgramFileFree ""
!insertmacro ProgramFileFree "un."

; EnsureProgramReplaceable: asks a running copy to quit and waits until
; talvane.exe can be replaced; when it cannot, says so (interactively the
; user may try again) and aborts with status 2.
!macro EnsureProgramReplaceable un
Function ${un}EnsureProgramReplaceable
  Call ${un}ProgramFileFree
  StrCmp $0 1 done
  DetailPrint "${PRODUCT} is running: asking it to quit"
  ; The running program's own command: it finishes a take as Quit does.
  ExecWait '"$INSTDIR\talvane.exe" --quit'
again:
  StrCpy $1 0
wait:
  Call ${un}ProgramFileFree
  StrCmp $0 1 done
  IntOp $1 $1 + 1
  IntCmp $1 ${QUIT_WAIT_STEPS} 0 0 refused
  Sleep 500
  Goto wait
refused:
  MessageBox MB_RETRYCANCEL|MB_ICONSTOP "${PRODUCT} is still running, or another program \
      holds $INSTDIR\talvane.exe, so it cannot be replaced.$\r$\n$\r$\nQuit ${PRODUCT} \
      (its tray menu's Quit) and choose Retry, or Cancel to leave it as it is." \
      /SD IDCANCEL IDRETRY again
  DetailPrint "$INSTDIR\talvane.exe is in use: nothing was changed"
  SetErrorLevel 2
  Abort "$INSTDIR\talvane.exe is in use: nothing was changed."
done:
FunctionEnd
!macroend
!insertmacro EnsureProgramReplaceable ""
!insertmacro EnsureProgramReplaceable "un."

; ---- the delivered profiles ----

; ProfilesStamp: $2 is the size and modification time of
; $INSTDIR\Profiles\profiles.cfg ("" when there is none): what the
; installation notes of the file it installed, to know later whether the
; user changed it.
!macro ProfilesStamp un
Function ${un}ProfilesStamp
  StrCpy $2 ""
  IfFileExists "$INSTDIR\Profiles\profiles.cfg" 0 none
  ClearErrors
  GetFileTime "$INSTDIR\Profiles\profiles.cfg" $3 $4
  FileOpen $5 "$INSTDIR\Profiles\profiles.cfg" r
  IfErrors none
  FileSeek $5 0 END $6
  FileClose $5
  StrCpy $2 "$6 $3 $4"
none:
FunctionEnd
!macroend
!insertmacro ProfilesStamp ""
!insertmacro ProfilesStamp "un."

; ProfilesAreTheUsers: $0 is 1 when $INSTDIR\Profiles\profiles.cfg is not
; the file the last installation put there (the user changed it, or an
; installation from before these notes left it), else 0.
!macro ProfilesAreTheUsers un
Function ${un}ProfilesAreTheUsers
  StrCpy $0 0
  IfFileExists "$INSTDIR\Profiles\profiles.cfg" 0 done
  Call ${un}ProfilesStamp
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "ProfilesStamp"
  StrCmp $1 $2 done
  StrCpy $0 1
done:
FunctionEnd
!macroend
!insertmacro ProfilesAreTheUsers ""
!insertmacro ProfilesAreTheUsers "un."

; SameFiles <a> <b>: $0 is 1 when both files hold the same bytes.
Function SameFiles
  Exch $R1  ; b
  Exch
  Exch $R0  ; a
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $0 0
  ClearErrors
  FileOpen $R2 $R0 r
  IfErrors done
  FileOpen $R3 $R1 r
  IfErrors closeA
  FileSeek $R2 0 END $R4
  FileSeek $R3 0 END $R5
  StrCmp $R4 $R5 0 closeB
  FileSeek $R2 0 SET
  FileSeek $R3 0 SET
  StrCpy $0 1
compare:
  ClearErrors
  FileReadByte $R2 $R4
  IfErrors closeB  ; the end of both
  FileReadByte $R3 $R5
  StrCmp $R4 $R5 compare
  StrCpy $0 0
closeB:
  FileClose $R3
closeA:
  FileClose $R2
done:
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R0
  Pop $R1
FunctionEnd

; InstallProfiles: the delivered Profiles\profiles.cfg, unless the user
; changed the one there: that one is kept, the delivered one goes beside it
; as profiles.cfg.new, and the user is told.
Function InstallProfiles
  SetOutPath "$INSTDIR\Profiles"
  Call ProfilesAreTheUsers
  ${If} $0 == 1
    File "/oname=$PLUGINSDIR\profiles.cfg" "${LUMIVEX_STAGE}\Profiles\profiles.cfg"
    Push "$INSTDIR\Profiles\profiles.cfg"
    Push "$PLUGINSDIR\profiles.cfg"
    Call SameFiles
    ${If} $0 == 0
      File "/oname=profiles.cfg.new" "${LUMIVEX_STAGE}\Profiles\profiles.cfg"
      DetailPrint "Kept Profiles\profiles.cfg as it was; the new profiles are in Profiles\profiles.cfg.new"
      ; $1: what the last installation noted (nothing: one from before the notes).
      ${If} $1 == ""
        StrCpy $7 "The output profiles in $INSTDIR\Profiles\profiles.cfg differ from this \
            version's and may be your own: they were kept as they are."
      ${Else}
        StrCpy $7 "Your changed output profiles were kept: \
            $INSTDIR\Profiles\profiles.cfg is as you left it."
      ${EndIf}
      MessageBox MB_OK|MB_ICONINFORMATION "$7$\r$\n$\r$\nThe profiles of this version are \
          beside it, in profiles.cfg.new: copy what you want of them into your file, or \
          replace it with that one." /SD IDOK
      Return
    ${EndIf}
  ${EndIf}
  File "${LUMIVEX_STAGE}\Profiles\profiles.cfg"
  Delete "$INSTDIR\Profiles\profiles.cfg.new"
  Call ProfilesStamp
  WriteRegStr HKCU "${UNINSTALL_KEY}" "ProfilesStamp" $2
FunctionEnd

; ---- the folder ----

; FolderWritable: $0 is 1 when the user can make files in $INSTDIR (made
; for the test when it is missing, and removed again).
Function FolderWritable
  StrCpy $0 0
  StrCpy $8 0
  IfFileExists "$INSTDIR\*.*" exists
  ClearErrors
  CreateDirectory "$INSTDIR"
  IfErrors done
  StrCpy $8 1
exists:
  ClearErrors
  FileOpen $9 "$INSTDIR\lumivex-write-test.tmp" w
  IfErrors cleanup
  FileClose $9
  Delete "$INSTDIR\lumivex-write-test.tmp"
  StrCpy $0 1
cleanup:
  StrCmp $8 1 0 done
  RMDir "$INSTDIR"
done:
FunctionEnd

; The folder page refuses a folder the user cannot write to (a system
; folder, another user's, a read-only medium) at once, before anything is
; installed.
Function DirectoryLeave
  Call FolderWritable
  StrCmp $0 1 +3
  MessageBox MB_OK|MB_ICONEXCLAMATION "You cannot write to $INSTDIR.$\r$\n$\r$\nChoose a \
      folder of your own (the proposed one needs no administrator rights)."
  Abort
FunctionEnd

; The program's base folder is its current directory at start: the finish
; page's "Start" runs it from the installation folder, as the shortcut does.
Function .onInit
  SetShellVarContext current
  SetRegView 64
  InitPluginsDir
FunctionEnd

Function un.onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

Section "Install"
  ; /S skips the folder page: the folder given with /D is checked here.
  Call FolderWritable
  ${If} $0 == 0
    SetErrorLevel 2
    Abort "You cannot write to $INSTDIR: nothing was installed."
  ${EndIf}
  Call EnsureProgramReplaceable
  !insertmacro lumivex_install_files
  Call InstallProfiles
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
  ; Nothing is removed while the program runs: it would keep running, with
  ; its icon, from a folder half gone.
  Call un.EnsureProgramReplaceable
  Delete "${SHORTCUT}"
  ; The program's own shortcut for starting with the session, made when the
  ; user turned that on: it would start nothing once the program is gone.
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  !insertmacro lumivex_uninstall_files
  ; The delivered profiles go; a file the user changed stays.
  Delete "$INSTDIR\Profiles\profiles.cfg.new"
  Call un.ProfilesAreTheUsers
  StrCmp $0 1 +2
  Delete "$INSTDIR\Profiles\profiles.cfg"
  RMDir "$INSTDIR\Profiles"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
