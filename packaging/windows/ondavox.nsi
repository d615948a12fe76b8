; The Ondavox installer: per user, without administrator rights, into the
; user's programs folder. makensis -DVERSION=... -DSTAGE=... -DOUTFILE=...
; -DFILES=... (the include of the uninstaller's Delete lines, made by
; scripts/package-windows from the staged folder).
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Ondavox"
!define PUBLISHER "Studio Arvenna"
!define EXE "ondavox.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ondavox"
; "Open with": the program as an application with the types it plays. It never
; becomes any type's default program.
!define APPLICATION_KEY "Software\Classes\Applications\${EXE}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${STAGE}\ondavox.ico"
!define MUI_UNICON "${STAGE}\ondavox.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licenses\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Italian"

!macro SupportedType EXT
    WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" "${EXT}" ""
    ; Lists the program in the type's "Open with" menu; the type's default
    ; value (its default program) is left as it is.
    WriteRegStr HKCU "Software\Classes\${EXT}\OpenWithList\${EXE}" "" ""
!macroend

!macro RemoveSupportedType EXT
    DeleteRegKey HKCU "Software\Classes\${EXT}\OpenWithList\${EXE}"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithList"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
!macroend

Section "Ondavox"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

    WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${APPLICATION_KEY}\shell\open" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
    !insertmacro SupportedType ".mp3"
    !insertmacro SupportedType ".wav"
    !insertmacro SupportedType ".m3u"
    !insertmacro SupportedType ".m3u8"
    ; Explorer reads the new association at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Removes what the installer put there, file by file, and nothing else: the
; user's settings (HKCU\Software\Studio Arvenna) and saved queue (in the local
; application data folder) stay for a later install.
Section "Uninstall"
    SetShellVarContext current
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${APPLICATION_KEY}"
    !insertmacro RemoveSupportedType ".mp3"
    !insertmacro RemoveSupportedType ".wav"
    !insertmacro RemoveSupportedType ".m3u"
    !insertmacro RemoveSupportedType ".m3u8"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
