; The Windows installer: quorvel.exe and maf.exe, a Start menu entry, the
; .MAF file association with "Извлечь сюда" in Explorer's menu, maf.exe on
; PATH if asked for, and an uninstaller that leaves nothing behind.
; Installs for all users (Program Files, the association under HKLM) when
; run with administrator rights or /AllUsers, otherwise for the current
; user alone (the user's programs folder, the association under HKCU).
; /AddToPath chooses "maf.exe в PATH" for a silent installation (/S).
;
; makensis -DVERSION=0.1.0 -DSTAGE=<folder with the programs> -DOUTFILE=<installer> [-DWIN64] quorvel.nsi

; A 64-bit installer for the 64-bit programs: it runs where 32-bit programs
; cannot (a 64-bit Wine without its 32-bit part).
!ifdef WIN64
  Target amd64-unicode
!else
  Unicode true
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Quorvel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define CLASS "Quorvel.Archive"
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!ifdef WIN64
  !define MULTIUSER_USE_PROGRAMFILES64
!endif
!include MultiUser.nsh
!include MUI2.nsh
!include x64.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include WinMessages.nsh
!include Sections.nsh

Name "${PRODUCT}"
!if "${ICON}" != ""
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
OutFile "${OUTFILE}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "MIT license"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function un.onInit
  !ifdef WIN64
    SetRegView 64
  !endif
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; The PATH of all users or of the current one, as MultiUser chose.
!macro ReadPath result
  ${If} $MultiUser.InstallMode == "AllUsers"
    ReadRegStr ${result} HKLM "${SYSTEM_ENVIRONMENT}" "Path"
  ${Else}
    ReadRegStr ${result} HKCU "Environment" "Path"
  ${EndIf}
!macroend
!macro WritePath value
  ${If} $MultiUser.InstallMode == "AllUsers"
    WriteRegExpandStr HKLM "${SYSTEM_ENVIRONMENT}" "Path" "${value}"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" "${value}"
  ${EndIf}
  ; Programs started from now on see the new PATH.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend


Section "Quorvel" SectionMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/quorvel.exe"
  File "${STAGE}/maf.exe"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quorvel.exe"

  ; SHCTX is HKLM for all users and HKCU for one, as MultiUser chose.
  WriteRegStr SHCTX "Software\Classes\.MAF" "" "${CLASS}"
  WriteRegStr SHCTX "Software\Classes\${CLASS}" "" "Архив MAF"
  WriteRegStr SHCTX "Software\Classes\${CLASS}\DefaultIcon" "" '"$INSTDIR\quorvel.exe",0'
  WriteRegStr SHCTX "Software\Classes\${CLASS}\shell" "" "open"
  WriteRegStr SHCTX "Software\Classes\${CLASS}\shell\open\command" "" '"$INSTDIR\quorvel.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\${CLASS}\shell\extract_here" "" "Извлечь сюда"
  WriteRegStr SHCTX "Software\Classes\${CLASS}\shell\extract_here\command" "" \
    '"$INSTDIR\quorvel.exe" --extract-here "%1"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Quorvel Developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\quorvel.exe",0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; Explorer shows the new association at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; maf.exe in every new console: the programs' folder at the end of PATH,
; once.
Section /o "maf.exe в PATH" SectionPath
  !insertmacro ReadPath $0
  ${If} "$0" == ""
    StrCpy $1 "$INSTDIR"
  ${Else}
    ${WordAdd} "$0" ";" "+$INSTDIR" $1
  ${EndIf}
  !insertmacro WritePath "$1"
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\maf.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; The extension goes only while it is still this program's.
  ReadRegStr $0 SHCTX "Software\Classes\.MAF" ""
  StrCmp $0 "${CLASS}" 0 +2
    DeleteRegKey SHCTX "Software\Classes\.MAF"
  DeleteRegKey SHCTX "Software\Classes\${CLASS}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The programs' folder leaves PATH, whoever added it; the rest of PATH
  ; stays as it is.
  !insertmacro ReadPath $0
  ${un.WordAdd} "$0" ";" "-$INSTDIR" $1
  ${If} "$1" != "$0"
    !insertmacro WritePath "$1"
  ${EndIf}
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; After the sections, whose names it selects.
Function .onInit
  !ifdef WIN64
    ${IfNot} ${RunningX64}
      MessageBox MB_ICONSTOP "Эта программа работает только в 64-разрядной Windows."
      Abort
    ${EndIf}
    SetRegView 64
  !endif
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AddToPath" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
FunctionEnd
