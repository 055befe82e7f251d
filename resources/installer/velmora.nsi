; The Windows installer: a per-user install of velmora.exe and its picture, with a
; Start-menu shortcut, an optional sign-in shortcut and an uninstaller.
;
; Built by scripts/package.sh, which passes:
;   makensis -DVERSION=1.2.3 -DVERSION_QUAD=1.2.3.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe>
;            -DICON=<velmora.ico> -DWIZARD_BITMAP=<wizard.bmp> velmora.nsi
; STAGE holds velmora.exe, aquarius.bmp and LICENSE.txt.
;
; One Velmora per user: one Uninstall entry and one Start-menu shortcut. Installing
; into another folder than an earlier install's first removes that install (its files,
; shortcuts and entry) with its own uninstaller.
;
; Silent use: setup.exe /S [/STARTUP] [/D=C:\some\folder] (/D= last, unquoted);
; uninstall.exe /S.

!ifndef VERSION | VERSION_QUAD | STAGE | OUTFILE | ICON | WIZARD_BITMAP
  !error "VERSION, VERSION_QUAD, STAGE, OUTFILE, ICON and WIZARD_BITMAP must be defined (see scripts/package.sh)"
!endif

; Trap: the default target is a 32-bit installer, which a 64-bit-only Wine (and a
; Windows without WOW64) cannot start. The clock is 64-bit anyway.
Target amd64-unicode
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define APP_NAME "Velmora"
!define PUBLISHER "the Velmora developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
; The clock's window class (platform/win32/win32_platform.h).
!define CLOCK_CLASS "VelmoraClock"
!define SHORTCUT_NAME "Velmora.lnk"
; How long a running clock gets to end after the close request.
!define CLOSE_WAIT_MS 5000

Name "${APP_NAME}"
OutFile "${OUTFILE}"
; Per user: no administrator rights, nothing outside the user's own profile.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Velmora"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"

; The uninstaller is made from the same stub and so carries the same version
; information; uninstaller_version.py rewrites its descriptive strings in place (to
; the uninstaller's, no longer than these), then mends the stub's checksum.
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} setup program"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "InternalName" "velmora-setup"
VIAddVersionKey /LANG=1033 "OriginalFilename" "velmora-${VERSION}-setup.exe"
!uninstfinalize 'python3 "${__FILEDIR__}/uninstaller_version.py" "%1" "${VERSION}"' = 0

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
; The welcome and finish pages' picture, drawn by velmora-make-icon.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Velmora now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartClock
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Asks every running clock to close, as closing its window by hand does: the clock's
; own exit then removes its tray icon. Waits for the process to end, so none of the
; files is still in use. A clock that does not end (a box of it still open, say) is
; the user's to close: Retry looks again, Cancel (and a silent run) gives up.
!macro DEFINE_CLOSE_CLOCK prefix
Function ${prefix}CloseClock
  Push $0
  Push $1
  Push $2
  Push $3
  retry:
  StrCpy $3 0  ; clocks asked so far; a bound in case one keeps coming back
  ${Do}
    FindWindow $0 "${CLOCK_CLASS}"
    ${If} $0 = 0
    ${OrIf} $3 >= 5
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
    DetailPrint "Closing the running Velmora clock"
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
    ; SYNCHRONIZE: enough to wait for the process.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    ; Trap: SendMessage without a timeout would hang the setup on a clock that does
    ; not answer.
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=${CLOSE_WAIT_MS}
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${Else}
      ; The process cannot be opened: its window going away is the next best sign.
      StrCpy $1 0
      wait_window:
      IsWindow $0 0 window_gone
      IntCmp $1 ${CLOSE_WAIT_MS} window_gone 0 window_gone
      Sleep 100
      IntOp $1 $1 + 100
      Goto wait_window
      window_gone:
    ${EndIf}
  ${Loop}
  FindWindow $0 "${CLOCK_CLASS}"
  ${If} $0 <> 0
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Velmora is still running. Exit it from its tray icon's menu, then choose Retry." \
      /SD IDCANCEL IDRETRY retry
    Pop $3
    Pop $2
    Pop $1
    Pop $0
    SetErrorLevel 2
    Abort "Velmora is still running."
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_CLOCK ""
!insertmacro DEFINE_CLOSE_CLOCK "un."

; The folder of an earlier install, from its Uninstall entry ("" when there is none),
; without a trailing backslash.
Function EarlierInstall
  Push $0
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  Push $0
  Call TrimBackslash
  Exch
  Pop $0
FunctionEnd

; Takes a folder from the stack and puts it back without a trailing backslash, unless
; it is a drive's root ("C:\").
Function TrimBackslash
  Exch $0
  Push $1
  StrCpy $1 $0 1 -1
  ${If} $1 == "\"
    StrLen $1 $0
    ${If} $1 > 3
      StrCpy $0 $0 -1
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Pushes 1 when the install folder may be used: it holds none of the files the
; install writes, or it is an earlier install's folder. Else 0 and, in $R9, the first
; file found. Files of the same names that are the user's would be overwritten, and
; the uninstaller would then delete them.
Function FolderIsUsable
  Push $0
  Push $1
  Push $INSTDIR
  Call TrimBackslash
  Pop $0
  Call EarlierInstall
  Pop $1
  StrCpy $R9 ""
  ${If} $1 == ""
  ${OrIf} $1 != $0  ; StrCmp: without regard to case, as Windows compares names
    ${If} ${FileExists} "$0\velmora.exe"
      StrCpy $R9 "velmora.exe"
    ${ElseIf} ${FileExists} "$0\aquarius.bmp"
      StrCpy $R9 "aquarius.bmp"
    ${ElseIf} ${FileExists} "$0\LICENSE.txt"
      StrCpy $R9 "LICENSE.txt"
    ${ElseIf} ${FileExists} "$0\uninstall.exe"
      StrCpy $R9 "uninstall.exe"
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
  ${If} $R9 == ""
    Push 1
  ${Else}
    Push 0
  ${EndIf}
FunctionEnd

!define FOREIGN_FILES_TEXT "already holds a file named"
Function DirectoryLeave
  Call FolderIsUsable
  Pop $0
  ${If} $0 = 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "The folder $INSTDIR ${FOREIGN_FILES_TEXT} $R9 that is not from an earlier Velmora install. Choose another folder, so that it is not overwritten."
    Abort
  ${EndIf}
FunctionEnd

Section "Velmora" SecClock
  SectionIn RO
  Call CloseClock

  ; An earlier install in another folder goes first, by its own uninstaller: it waits
  ; (_?=) and so cannot remove itself, which is done here.
  Call EarlierInstall
  Pop $0
  Push $INSTDIR
  Call TrimBackslash
  Pop $1
  ${If} $0 != ""
  ${AndIf} $0 != $1
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    DetailPrint "Removing the earlier install in $0"
    ExecWait '"$0\uninstall.exe" /S _?=$0' $2
    ${If} $2 = 0
      Delete "$0\uninstall.exe"
      RMDir "$0"
    ${EndIf}
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\velmora.exe"
  File "${STAGE}\aquarius.bmp"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The clock loads "aquarius.bmp" from its current folder: each shortcut starts it
  ; in the install folder (CreateShortcut takes the working folder from SetOutPath).
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\velmora.exe" "" \
    "$INSTDIR\velmora.exe" 0 SW_SHOWNORMAL "" "Velmora desktop clock"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section /o "Start Velmora when I sign in" SecStartup
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMSTARTUP\${SHORTCUT_NAME}" "$INSTDIR\velmora.exe" "" \
    "$INSTDIR\velmora.exe" 0 SW_SHOWNORMAL "" "Velmora desktop clock"
SectionEnd

Section "-Finish"
  ; Installed again without the sign-in option: the user no longer wants it.
  ${IfNot} ${SectionIsSelected} ${SecStartup}
    Delete "$SMSTARTUP\${SHORTCUT_NAME}"
  ${EndIf}
  ; Our files only (in KB), not whatever else the chosen folder may hold.
  SectionGetSize ${SecClock} $0
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
  ; Trap: a folder read back from the registry comes with a trailing backslash, which
  ; the folder page would show.
  Push $INSTDIR
  Call TrimBackslash
  Pop $INSTDIR
  ; Without pages the folder is checked here; a silent setup that cannot use it ends
  ; with status 2 and changes nothing.
  ${If} ${Silent}
    Call FolderIsUsable
    Pop $0
    ${If} $0 = 0
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  ; An earlier install that starts the clock at sign-in keeps doing so by default.
  ${If} ${FileExists} "$SMSTARTUP\${SHORTCUT_NAME}"
    !insertmacro SelectSection ${SecStartup}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/STARTUP" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecStartup}
  ${EndIf}
FunctionEnd

Function StartClock
  ; Exec starts the program in $OUTPATH, where its picture is.
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\velmora.exe"'
FunctionEnd

Section "Uninstall"
  Call un.CloseClock

  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  Delete "$SMSTARTUP\${SHORTCUT_NAME}"
  Delete "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\aquarius.bmp"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Without /r: a folder that still holds files of the user's stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
