; The Windows installer: makensis -DFOLDER=... -DLISTS=... -DVERSION=...
; -DOUTFILE=... glossik.nsi (scripts/build-windows.sh runs it).
; FOLDER is the gathered window folder; LISTS holds installed.nsh and
; removed.nsh, the File and Delete lines for exactly its files, so that the
; uninstaller removes what was installed and nothing the user put beside.
;
; A per-user install: no administrator rights, into the user's own
; programs folder, with the Start-menu entry and the uninstaller's entry in
; the user's part of the registry. /S installs or uninstalls silently.
Unicode true
; The programs are 64-bit, and so is the installer: wine64 alone runs it.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\glossik"
; Where the window keeps its settings (the described key).
!define SETTINGS_KEY "mivo\glossik"

Name "用語検索 (glossik)"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\glossik"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${FOLDER}/glossik.ico"
!define MUI_UNICON "${FOLDER}/glossik.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "glossik"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "用語検索 (glossik) のインストーラー"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "mivo"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "glossik maintainers"

Section "glossik"
    SetShellVarContext current
    !include "${LISTS}/installed.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; Started from the entry, the window's working folder is the install,
    ; where the sample glossary lies.
    CreateShortCut "$SMPROGRAMS\用語検索.lnk" "$INSTDIR\glossik.exe" "" "$INSTDIR\glossik.ico" 0 \
        SW_SHOWNORMAL "" "用語集から用語を検索"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "用語検索 (glossik)"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "mivo"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\glossik.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    !include "${LISTS}/removed.nsh"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: a folder the user chose may hold files of theirs.
    RMDir "$INSTDIR"
    RMDir "$LOCALAPPDATA\Programs"
    Delete "$SMPROGRAMS\用語検索.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
    ; The window's settings, its search history and its hand-over locks go
    ; with it. The user's own glossary (my-glossary.tsv), which holds terms
    ; they wrote, stays, and so does every folder that is not empty.
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "mivo"
    Delete "$PROFILE\.local\state\glossik\history"
    Delete "$PROFILE\.local\state\glossik\history.lock"
    RMDir "$PROFILE\.local\state\glossik"
    RMDir "$PROFILE\.local\state"
    RMDir "$PROFILE\.local"
    Delete "$TEMP\glossik-*.lock"
SectionEnd
